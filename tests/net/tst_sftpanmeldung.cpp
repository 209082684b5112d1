// SFTP login as hosts set it up, against real OpenSSH servers: passwords by keyboard-interactive
// through PAM (no "password" method), a key file that can't be used (missing, refused, its
// passphrase unknown) giving way to the password, and the agent tried before the key file, so
// a working agent never leads to a passphrase question.
#include "support/testumgebung.h"

#include "support/sshdtestserver.h"

#include "net/ftpsitzung.h"
#include "net/sftp/sftpmaschine.h"

#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <memory>

using namespace tarvik;
using tarvik::test::SshdTestServer;

class TestSftpAnmeldung : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<SshdTestServer> pam;     // keyboard-interactive through PAM only
    std::unique_ptr<SshdTestServer> einfach; // the "password" method
    QTemporaryDir tmp;
    QString fremd;          // a key sshd does not know
    QString verschluesselt; // a key with the passphrase "geheim", not known to sshd either

    SshdTestServer& server(bool mitPam) { return mitPam ? *pam : *einfach; }

private slots:
    void initTestCase() {
        qunsetenv("SSH_AUTH_SOCK");
        pam = std::make_unique<SshdTestServer>(QStringLiteral("ed25519"), true);
        if (!pam->laeuft())
            QSKIP(qPrintable(pam->fehler()));
        if (!pam->chrootFehler().isEmpty())
            QSKIP(qPrintable(pam->chrootFehler()));
        einfach = std::make_unique<SshdTestServer>();
        QVERIFY2(einfach->laeuft(), qPrintable(einfach->fehler()));
        fremd = tmp.filePath(QStringLiteral("fremd"));
        verschluesselt = tmp.filePath(QStringLiteral("verschluesselt"));
        QString fehler;
        QVERIFY2(SshdTestServer::SchluesselErzeugen(fremd, {}, &fehler), qPrintable(fehler));
        QVERIFY2(
            SshdTestServer::SchluesselErzeugen(verschluesselt, QStringLiteral("geheim"), &fehler),
            qPrintable(fehler));
    }

    // The chrooted account by its password; a key file that fails is noted and the password
    // logs in all the same.
    void passwortNachSchluessel_data() {
        QTest::addColumn<bool>("mitPam");
        QTest::addColumn<QString>("datei"); // "" none, "fehlt", "fremd", "verschluesselt"
        QTest::addColumn<bool>("richtig");  // the right password
        QTest::addColumn<QString>("hinweis");
        QTest::newRow("PAM") << true << QString() << true << QString();
        QTest::newRow("PAM, falsches Passwort") << true << QString() << false << QString();
        QTest::newRow("PAM, Schlüsseldatei fehlt")
            << true << QStringLiteral("fehlt") << true << QStringLiteral("fehlt");
        QTest::newRow("PAM, Schlüssel abgelehnt")
            << true << QStringLiteral("fremd") << true << QStringLiteral("nicht an");
        QTest::newRow("PAM, Passphrase unbekannt")
            << true << QStringLiteral("verschluesselt") << true << QStringLiteral("Passphrase");
        QTest::newRow("password, Schlüsseldatei fehlt")
            << false << QStringLiteral("fehlt") << true << QStringLiteral("fehlt");
        QTest::newRow("password, Schlüssel abgelehnt")
            << false << QStringLiteral("fremd") << true << QStringLiteral("nicht an");
        QTest::newRow("password, falsch, Schlüssel abgelehnt")
            << false << QStringLiteral("fremd") << false << QStringLiteral("nicht an");
    }
    void passwortNachSchluessel() {
        QFETCH(bool, mitPam);
        QFETCH(QString, datei);
        QFETCH(bool, richtig);
        QFETCH(QString, hinweis);
        SshdTestServer& s = server(mitPam);
        SftpMaschine m;
        m.setTimeout(10000);
        m.setHostSchluesselPin(s.hostSchluesselPin());
        if (!datei.isEmpty())
            m.setSchluesseldatei(tmp.filePath(datei));
        m.verbinden(QStringLiteral("127.0.0.1"), s.port());
        const QString kennwort = richtig ? s.chrootKennwort() : QStringLiteral("falsch");
        try {
            m.anmelden(SshdTestServer::chrootBenutzer(), kennwort);
            QVERIFY(richtig);
            QCOMPARE(m.anmeldeweg(), QStringLiteral("Passwort"));
            QCOMPARE(m.pwd(), QStringLiteral("/"));
            QCOMPARE(m.anmeldeHinweise().size(), hinweis.isEmpty() ? 0 : 1);
            if (!hinweis.isEmpty())
                QVERIFY2(m.anmeldeHinweise().first().contains(hinweis),
                         qPrintable(m.anmeldeHinweise().first()));
        } catch (const FtpFehler& e) {
            QVERIFY2(!richtig, qPrintable(e.text() + u'\n' + s.protokoll()));
            QVERIFY2(e.text().contains(QStringLiteral("abgelehnt")), qPrintable(e.text()));
            // The reason the key file was not used is in the message.
            QVERIFY2(e.text().contains(hinweis), qPrintable(e.text()));
            QVERIFY(!m.verbunden());
        }
    }

    // An agent holding the accepted key logs in before the key file is looked at: the
    // encrypted key file, which sshd would refuse anyway, is never asked about.
    void agentVorSchluesseldatei() {
        QProcess agent;
        const QString sock = tmp.filePath(QStringLiteral("agent.sock"));
        auto ende = qScopeGuard([&] {
            qunsetenv("SSH_AUTH_SOCK");
            agent.kill();
            agent.waitForFinished(3000);
        });
        agent.start(QStringLiteral("ssh-agent"),
                    {QStringLiteral("-D"), QStringLiteral("-a"), sock});
        QVERIFY(agent.waitForStarted(5000));
        QTRY_VERIFY(QFileInfo::exists(sock));
        qputenv("SSH_AUTH_SOCK", QFile::encodeName(sock));
        QProcess hinzu;
        hinzu.start(QStringLiteral("ssh-add"), {einfach->schluesseldatei()});
        QVERIFY(hinzu.waitForFinished(10000) && hinzu.exitCode() == 0);

        FtpSitzung s;
        s.setProtokoll(SitzungsProtokoll::Sftp);
        s.setHost(QStringLiteral("127.0.0.1"));
        s.setPort(einfach->port());
        s.setUsername(einfach->benutzer());
        s.setSchluesseldatei(verschluesselt);
        s.setHostSchluesselSHA256(einfach->hostSchluesselPin());
        s.setHostSchluesselFuer(QStringLiteral("127.0.0.1:%1").arg(einfach->port()));
        s.setTimeout(10000);
        int gefragt = 0;
        s.setPassphraseFrage([&](const QString&) -> std::optional<QString> {
            ++gefragt;
            return std::nullopt;
        });
        s.Verbinden();
        QVERIFY(s.Verbunden());
        QCOMPARE(gefragt, 0);
    }

    // Without an agent the question comes when the key file's turn is there; without an
    // answer the password follows.
    void passphraseFrageOhneAntwort() {
        FtpSitzung s;
        s.setProtokoll(SitzungsProtokoll::Sftp);
        s.setHost(QStringLiteral("127.0.0.1"));
        s.setPort(pam->port());
        s.setUsername(SshdTestServer::chrootBenutzer());
        s.setPassword(pam->chrootKennwort());
        s.setSchluesseldatei(verschluesselt);
        s.setHostSchluesselSHA256(pam->hostSchluesselPin());
        s.setHostSchluesselFuer(QStringLiteral("127.0.0.1:%1").arg(pam->port()));
        s.setTimeout(10000);
        QStringList gefragt;
        s.setPassphraseFrage([&](const QString& pfad) -> std::optional<QString> {
            gefragt << pfad;
            return std::nullopt;
        });
        s.Verbinden();
        QVERIFY(s.Verbunden());
        QCOMPARE(gefragt, QStringList{verschluesselt});
        QCOMPARE(s.Pwd(), QStringLiteral("/"));
    }

    void cleanupTestCase() {
        if (pam && QTest::currentTestFailed())
            qWarning("%s", qPrintable(pam->protokoll()));
    }
};

TARVIK_TEST_MAIN(TestSftpAnmeldung)
#include "tst_sftpanmeldung.moc"
