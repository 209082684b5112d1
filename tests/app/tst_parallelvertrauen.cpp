// The upload run over several connections when the further connections meet another server
// than the first: another TLS certificate or SFTP host key. The program runs unattended, in a
// process of its own, behind a relay that sends connection 1 to the real server and the others
// to a second one.
#include "support/testumgebung.h"

#include "app/tarvikanwendung.h"
#include "config/einstellungen.h"
#include "net/ftpsitzung.h"
#include "net/sitzungeinrichten.h"
#include "platform/uploadstatus.h"
#include "support/ftprelais.h"
#include "support/ftptestserver.h"
#include "support/programmlauf.h"
#include "support/sshdtestserver.h"
#include "support/testzertifikate.h"
#include "tst_senden_aufbau.h"

#include <QTemporaryDir>

#include <memory>

using namespace tarvik;
using namespace tarvik::test;

namespace {

const QString Gesendet = QStringLiteral(" erfolgreich gesendet");

struct Programm : ProgrammLauf {
    Programm() : ProgrammLauf(QStringLiteral("tarvik-vertrauen")) {}
    void konfigurieren(TestProjekt p) {
        p.lokal = lokal();
        p.autoProjekt = true;
        DateiSchreiben(benutzer() + QStringLiteral("tarvik.ini"),
                       IniText({p}, {{QStringLiteral("Abbruch-Zeit"), "0"},
                                     {QStringLiteral("Automatisch beenden"), "1"},
                                     {QStringLiteral("Kopie in Temp"), "0"}}));
        DateiSchreiben(benutzer() + QStringLiteral("tarvik.asc"), "");
    }
    // The files reported sent by the last run, relative to the local folder.
    QStringList gesendet() const {
        QStringList g;
        for (const QString& z : ausgabe.split(u'\n')) {
            const qsizetype a = z.indexOf(lokal());
            if (a >= 0 && z.trimmed().endsWith(Gesendet))
                g << z.trimmed().mid(a + lokal().size()).chopped(Gesendet.size());
        }
        return g;
    }
    bool neu(const QString& relativ) const {
        UploadStatus speicher(benutzer() + QStringLiteral("tarvik.db"));
        return speicher.ArchivBitGesetzt(lokal(relativ));
    }
};

// What a first connection with the project's trust settings `p` says when it meets the server
// on `port`.
QString VertrauensMeldung(TProjektDaten p, quint16 port) {
    p.Port = port;
    FtpSitzung sitzung;
    SitzungEinrichten(sitzung, p);
    try {
        sitzung.Verbinden();
    } catch (const FtpFehler& f) {
        return QString(f.text()).replace(u'\n', u' ');
    }
    return {};
}

} // namespace

class TestParallelVertrauen : public QObject {
    Q_OBJECT
private slots:
    // Connections 2 to 4 meet another certificate or host key: a possible man in the middle,
    // not a limit of the server. The run fails (exit status 1) with the message the first
    // connection would give; nothing about the account goes to the other server, every file
    // reported sent is whole and recorded, the others stay to be sent.
    void fremderSchluesselWeitererVerbindungen_data() {
        QTest::addColumn<bool>("sftp");
        QTest::addColumn<int>("verzoegerung"); // of the further connections' line, ms
        QTest::newRow("FTP über TLS") << false << 0;
        // Connection 1 is through with the files before the others have their certificate.
        QTest::newRow("FTP über TLS, weitere langsam") << false << 400;
        QTest::newRow("SFTP") << true << 0;
    }
    void fremderSchluesselWeitererVerbindungen() {
        QFETCH(bool, sftp);
        QFETCH(int, verzoegerung);
        Programm prog;
        const QMap<QString, QByteArray> dateien = [&] {
            QMap<QString, QByteArray> d;
            for (int i = 0; i < 12; ++i) {
                const QString name = QStringLiteral("o%1/d%2.bin").arg(i % 3).arg(i);
                d.insert(name, ZufallsBytes(2000 + i, quint32(i)));
                DateiSchreiben(prog.lokal(name), d.value(name));
            }
            return d;
        }();
        TestProjekt p;
        p.verbindungen = 4;
        TProjektDaten echt; // the project's account and trust, as a session takes them
        echt.Server = p.server;
        echt.Benutzer = p.benutzer;
        echt.Kennwort = p.kennwort;
        QTemporaryDir ablage;
        TestZertifikate zert;
        std::unique_ptr<FtpTestServer> ftpEcht, ftpFremd;
        std::unique_ptr<SshdTestServer> sshEcht, sshFremd;
        quint16 portEcht = 0, portFremd = 0;
        QString wurzel; // where the files land
        if (sftp) {
            qunsetenv("SSH_AUTH_SOCK");
            sshEcht = std::make_unique<SshdTestServer>();
            sshFremd = std::make_unique<SshdTestServer>();
            if (!sshEcht->laeuft() || !sshFremd->laeuft())
                QSKIP(qPrintable(sshEcht->fehler() + sshFremd->fehler()));
            portEcht = sshEcht->port();
            portFremd = sshFremd->port();
            wurzel = sshEcht->wurzel() + QStringLiteral("/web");
            p.benutzer = echt.Benutzer = sshEcht->benutzer();
            p.kennwort = echt.Kennwort = QString();
            p.serverVerzeichnis = wurzel;
            p.zusatz = {{QStringLiteral("Protokoll"), QStringLiteral("1")},
                        {QStringLiteral("Schluesseldatei"), sshEcht->schluesseldatei()},
                        {QStringLiteral("Hostschluessel-SHA256"), sshEcht->hostSchluesselPin()}};
            echt.Protokoll = 1;
            echt.Schluesseldatei = sshEcht->schluesseldatei();
            echt.HostschluesselSHA256 = sshEcht->hostSchluesselPin();
        } else {
            const auto a = zert.selbstSigniert(QStringLiteral("echt"), {"IP:127.0.0.1"});
            const auto b = zert.selbstSigniert(QStringLiteral("fremd"), {"IP:127.0.0.1"});
            QVERIFY2(zert.ok(), qPrintable(zert.fehler()));
            // Both servers share one root: the other one could take the files.
            FtpTestServer::Optionen o;
            o.wurzel = ablage.filePath(QStringLiteral("wurzel"));
            QVERIFY(QDir().mkpath(o.wurzel));
            wurzel = o.wurzel;
            ftpEcht = std::make_unique<FtpTestServer>(
                o, FtpTestServer::TlsOptionen::Wiederaufnahme(
                       QStringLiteral("explicit"), a.zertifikat, a.schluessel,
                       ablage.filePath(QStringLiteral("echt.log"))));
            ftpFremd = std::make_unique<FtpTestServer>(
                o, FtpTestServer::TlsOptionen::Wiederaufnahme(
                       QStringLiteral("explicit"), b.zertifikat, b.schluessel,
                       ablage.filePath(QStringLiteral("fremd.log"))));
            QVERIFY2(ftpEcht->laeuft() && ftpFremd->laeuft(),
                     qPrintable(ftpEcht->fehler() + ftpFremd->fehler()));
            portEcht = ftpEcht->port();
            portFremd = ftpFremd->port();
            p.tls = echt.TLS = 1;
            p.zertifikat = echt.ZertifikatSHA256 = TestZertifikate::fingerabdruck(a.zertifikat);
        }
        FtpRelais relais(portEcht);
        relais.setWeitere(1, portFremd, verzoegerung);
        p.port = relais.port();
        prog.konfigurieren(p);
        const QString meldung = VertrauensMeldung(echt, portFremd);
        QVERIFY(!meldung.isEmpty());

        QCOMPARE(prog.laufen(), 1);
        if (verzoegerung > 0)
            QCOMPARE(prog.gesendet().size(), dateien.size());

        QVERIFY2(prog.ausgabe.contains(meldung), qPrintable(meldung + u'\n' + prog.ausgabe));
        QVERIFY2(!prog.ausgabe.contains(QStringLiteral("gleichzeitige Verbindungen")),
                 qPrintable(prog.ausgabe));
        const QStringList gesendet = prog.gesendet();
        for (auto it = dateien.begin(); it != dateien.end(); ++it) {
            if (gesendet.contains(it.key())) {
                QCOMPARE(DateiLesen(wurzel + u'/' + it.key()), it.value());
                QVERIFY2(!prog.neu(it.key()), qPrintable(it.key()));
            } else {
                QVERIFY2(prog.neu(it.key()), qPrintable(it.key()));
            }
        }
        // The other server saw the connections and nothing of the account.
        if (sftp) {
            const QString log = sshFremd->protokoll();
            QVERIFY2(log.contains(QStringLiteral("Connection from 127.0.0.1")), qPrintable(log));
            QVERIFY2(!log.contains(QStringLiteral("Accepted")) &&
                         !log.contains(QStringLiteral("Failed")) &&
                         !log.contains(QStringLiteral("authenticating user")),
                     qPrintable(log));
        } else {
            const QString log = TextLesen(ablage.filePath(QStringLiteral("fremd.log")));
            QVERIFY2(log.contains(QStringLiteral("AUTH TLS")), qPrintable(log));
            QVERIFY2(!log.contains(QStringLiteral("USER")) && !log.contains(QStringLiteral("PASS")),
                     qPrintable(log));
        }
    }
};

TARVIK_TEST_MAIN_MIT(tarvik::TarvikAnwendung, TestParallelVertrauen)
#include "tst_parallelvertrauen.moc"
