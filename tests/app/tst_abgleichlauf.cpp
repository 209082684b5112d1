// The switch "abgleich" end to end: the real program, unattended, compares its auto project
// with the server before it sends (FTP with MLSD, FTP with LIST only, SFTP against OpenSSH),
// sends what the server lacks or what was changed there without asking, and with "vorschau" only
// reports the differences: exit status 0 when the server matches, 3 when it differs, 1 when the
// comparison could not be made.
#include "support/testumgebung.h"

#include "platform/uploadstatus.h"

#include "support/ftptestserver.h"
#include "support/programmlauf.h"
#include "support/sshdtestserver.h"
#include "tst_senden_aufbau.h"

#include <QFileInfo>

#include <memory>

using namespace tarvik;
using namespace tarvik::test;

namespace {

struct Programm : ProgrammLauf {
    Programm() : ProgrammLauf(QStringLiteral("tarvik-abgleich")) {}
    void konfigurieren(const TestProjekt& projekt) {
        DateiSchreiben(benutzer() + QStringLiteral("tarvik.ini"),
                       IniText({projekt}, {{QStringLiteral("Abbruch-Zeit"), "0"},
                                           {QStringLiteral("Automatisch beenden"), "1"},
                                           {QStringLiteral("Kopie in Temp"), "0"}}));
    }
    int laufen(const QStringList& argumente) {
        return ProgrammLauf::laufen(
            120000,
            QStringList{QStringLiteral("-ohnefenster"), QStringLiteral("-nolimit")} + argumente);
    }
    // The recorded time of a server path (-1: none or unknown), read from the program's store.
    qint64 mzeit(const QString& serverpfad) {
        UploadStatus speicher(benutzer() + QStringLiteral("tarvik.db"));
        const ServerKonto konto{QStringLiteral("127.0.0.1:%1").arg(port), benutzername};
        for (const ServerDatei& d : speicher.ServerDateienLesen(konto))
            if (d.serverpfad == serverpfad)
                return d.stand.mzeit;
        return -1;
    }
    int port = 0;
    QString benutzername;
};

const QStringList Abgleich{QStringLiteral("-abgleich")};
const QStringList Pruefung{QStringLiteral("-abgleich"), QStringLiteral("-vorschau")};

} // namespace

class TestAbgleichLauf : public QObject {
    Q_OBJECT
private slots:
    void unbeaufsichtigt_data() {
        QTest::addColumn<QString>("art");
        QTest::newRow("FTP MLSD") << QStringLiteral("mlsd");
        QTest::newRow("FTP LIST") << QStringLiteral("list");
        QTest::newRow("SFTP") << QStringLiteral("sftp");
    }
    void unbeaufsichtigt() {
        QFETCH(QString, art);
        qunsetenv("SSH_AUTH_SOCK");
        std::unique_ptr<FtpTestServer> ftp;
        std::unique_ptr<SshdTestServer> sftp;
        Programm prog;
        TestProjekt p;
        QString web; // the server folder on this machine's disk
        if (art == QLatin1String("sftp")) {
            sftp = std::make_unique<SshdTestServer>();
            if (!sftp->laeuft())
                QSKIP(qPrintable(sftp->fehler()));
            web = sftp->wurzel() + QStringLiteral("/web");
            p.port = sftp->port();
            p.benutzer = sftp->benutzer();
            p.kennwort.clear();
            p.serverVerzeichnis = web;
            p.zusatz = {{QStringLiteral("Protokoll"), QStringLiteral("1")},
                        {QStringLiteral("Schluesseldatei"), sftp->schluesseldatei()},
                        {QStringLiteral("Hostschluessel-SHA256"), sftp->hostSchluesselPin()}};
        } else {
            FtpTestServer::Optionen o;
            o.mlst = art == QLatin1String("mlsd");
            ftp = std::make_unique<FtpTestServer>(o);
            QVERIFY2(ftp->laeuft(), qPrintable(ftp->fehler()));
            web = ftp->pfad(QStringLiteral("web"));
            p.port = ftp->port();
            p.serverVerzeichnis = QStringLiteral("/web");
        }
        const QString basis = p.serverVerzeichnis;
        prog.port = p.port;
        prog.benutzername = p.benutzer;
        p.lokal = prog.lokal();
        p.autoProjekt = true;
        p.verbindungen = 3;
        for (const QString& d : {QStringLiteral("a.htm"), QStringLiteral("b.htm"),
                                 QStringLiteral("c.htm"), QStringLiteral("sub/d.htm")})
            QVERIFY(DateiSchreiben(prog.lokal(d), d.toUtf8()));
        prog.konfigurieren(p);

        // The first run finds nothing there and sends it all.
        QVERIFY2(prog.laufen(Abgleich) == 0, qPrintable(prog.ausgabe));
        QCOMPARE(DateiLesen(web + QStringLiteral("/sub/d.htm")), QByteArray("sub/d.htm"));
        // The check finds the server as sent; a run confirms the record with the listing.
        QVERIFY2(prog.laufen(Pruefung) == 0, qPrintable(prog.ausgabe));
        QVERIFY2(prog.ausgabe.contains(QStringLiteral("Abgleich Web: Server stimmt überein")),
                 qPrintable(prog.ausgabe));
        QVERIFY2(prog.laufen(Abgleich) == 0, qPrintable(prog.ausgabe));
        QVERIFY(prog.mzeit(basis + QStringLiteral("/c.htm")) >= 0);

        // Behind Tarvik's back: one file deleted, one edited with its size kept, one added.
        const QString c = web + QStringLiteral("/c.htm");
        QVERIFY(QFile::remove(web + QStringLiteral("/b.htm")));
        QVERIFY(DateiSchreiben(c, "C.HTM"));
        {
            QFile f(c);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-7200),
                                  QFileDevice::FileModificationTime));
        }
        QVERIFY(DateiSchreiben(web + QStringLiteral("/fremd.htm"), "fremd"));
        const qint64 vorher = prog.mzeit(basis + QStringLiteral("/c.htm"));

        // The site check names the differences, changes nothing and ends with 3.
        QVERIFY2(prog.laufen(Pruefung) == 3, qPrintable(prog.ausgabe));
        for (const QString& zeile : {QStringLiteral("fehlt auf dem Server: %1/b.htm"),
                                     QStringLiteral("auf dem Server geändert: %1/c.htm"),
                                     QStringLiteral("nur auf dem Server: %1/fremd.htm")})
            QVERIFY2(prog.ausgabe.contains(zeile.arg(basis)), qPrintable(prog.ausgabe));
        QVERIFY(!prog.ausgabe.contains(QStringLiteral("a.htm")));
        QVERIFY(prog.ausgabe.contains(QStringLiteral("Abgleich Web: Server weicht ab")));
        QVERIFY(!QFileInfo::exists(web + QStringLiteral("/b.htm")));
        QCOMPARE(DateiLesen(c), QByteArray("C.HTM"));
        QCOMPARE(prog.mzeit(basis + QStringLiteral("/c.htm")), vorher);

        // The run sends both without a question; the foreign file stays.
        QVERIFY2(prog.laufen(Abgleich) == 0, qPrintable(prog.ausgabe));
        QVERIFY(!prog.fehlerausgabe.contains(QStringLiteral("Frage")));
        QCOMPARE(DateiLesen(web + QStringLiteral("/b.htm")), QByteArray("b.htm"));
        QCOMPARE(DateiLesen(c), QByteArray("c.htm"));
        QCOMPARE(DateiLesen(web + QStringLiteral("/fremd.htm")), QByteArray("fremd"));
        // Now the server matches again; the foreign file is no difference.
        QVERIFY2(prog.laufen(Pruefung) == 0, qPrintable(prog.ausgabe));
        QVERIFY(
            prog.ausgabe.contains(QStringLiteral("nur auf dem Server: %1/fremd.htm").arg(basis)));
    }

    // A comparison that cannot be made fails the run: exit status 1, also for the check.
    void fehlschlag() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Programm prog;
        TestProjekt p;
        p.port = server.port();
        p.kennwort = QStringLiteral("falsch");
        p.lokal = prog.lokal();
        p.autoProjekt = true;
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("a.htm")), "a"));
        prog.konfigurieren(p);
        QCOMPARE(prog.laufen(Pruefung), 1);
        QCOMPARE(prog.laufen(Abgleich), 1);
        QVERIFY(!QFileInfo::exists(server.pfad(QStringLiteral("a.htm"))));
    }
};

TARVIK_TEST_MAIN(TestAbgleichLauf)
#include "tst_abgleichlauf.moc"
