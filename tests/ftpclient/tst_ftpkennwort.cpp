// The FTP client window with a project whose password comes from its command: fetched when
// the user connects (the field stays empty), a failing command named in the status list; a
// password typed into the field comes first.
#include "support/testumgebung.h"

#include "config/einstellungen.h"
#include "ftpclient/ftpclienttest.h"
#include "ftpclient/tf_ftp.h"
#include "support/ftptestserver.h"
#include "support/nmcliattrappe.h"

#include <QLineEdit>
#include <QListWidget>

using tarvik::TF_FTP;
using tarvik::test::Eintraege;
using tarvik::test::FtpTestServer;
using tarvik::test::NmcliAttrappe;

// Each data row plays one connect against a fresh FTP server: the test writes a project with a
// password command, opens the window on it, optionally fills the password field and connects.
// QtTest runs init and cleanup around every row, so the shared project data and program settings
// start from defaults each time.
class TestFtpKennwort : public QObject {
    Q_OBJECT

    std::unique_ptr<NmcliAttrappe> m_nmcli;

private slots:
    void init() {
        m_nmcli = std::make_unique<NmcliAttrappe>();
        tarvik::ProjektDaten() = tarvik::TProjektDaten{};
        tarvik::ProgrammEinstellungen() = tarvik::TProgrammEinstellungen{};
    }
    void cleanup() { m_nmcli.reset(); }

    void kennwortBefehl_data() {
        QTest::addColumn<QString>("befehl");
        QTest::addColumn<QString>("feld");
        QTest::addColumn<bool>("verbunden");
        QTest::addColumn<QString>("meldung");
        // %1 is replaced by the server's password in the test body. The command prints a line end
        // after it, and the login must still succeed.
        QTest::newRow("Befehl") << QStringLiteral("printf %1\\n") << QString() << true << QString();
        // The expected message joins both results of the command: exit 4 and the stderr text give
        // "Status 4: gesperrt".
        QTest::newRow("Befehl scheitert")
            << QStringLiteral("sh -c \"echo gesperrt >&2; exit 4\"") << QString() << false
            << QStringLiteral("Status 4: gesperrt");
        // This command can only fail, so a connection proves that the typed password was used.
        QTest::newRow("Feld geht vor")
            << QStringLiteral("sh -c \"exit 4\"") << QString::fromLatin1(FtpTestServer::kPasswort)
            << true << QString();
    }
    void kennwortBefehl() {
        QFETCH(QString, befehl);
        QFETCH(QString, feld);
        QFETCH(bool, verbunden);
        QFETCH(QString, meldung);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        tarvik::TProjektEditorWerte p = tarvik::test::TestProjekt(server);
        // Without this a password stored in the project could make the login succeed and hide a
        // broken command.
        p.Kennwort.clear();
        // QString::arg warns when the text has no placeholder, so only the first row goes through
        // it.
        p.KennwortBefehl = befehl.contains(u'%')
                               ? befehl.arg(QString::fromLatin1(FtpTestServer::kPasswort))
                               : befehl;
        tarvik::test::ProjekteSchreiben({{QStringLiteral("Befehl"), p}}, server.port());

        TF_FTP w;
        w.FormActivate();
        QVERIFY(w.edPasswort->text().isEmpty());
        w.edPasswort->setText(feld);
        w.btConnectClick();
        QCOMPARE(w.Verbunden, verbunden);
        QVERIFY(w.edPasswort->text() == feld); // the fetched password is not shown
        if (!meldung.isEmpty()) {
            const QString alle = Eintraege(w).join(u'\n');
            QVERIFY2(alle.contains(QStringLiteral("Projekt \"Befehl\"")), qPrintable(alle));
            QVERIFY2(alle.contains(meldung), qPrintable(alle));
        }
    }
};

TARVIK_TEST_MAIN(TestFtpKennwort)
#include "tst_ftpkennwort.moc"
