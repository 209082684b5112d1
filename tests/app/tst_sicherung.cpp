// Backups on the server, end to end: with "Sicherungsordner" every file a run replaces or
// deletes is first moved to <Sicherungsordner>/<yyyy-mm-dd_hhmmss>/<relative path>, and only
// "SicherungenBehalten" run folders stay. A server that can't move files there gets one line
// and the run goes on without backups. Against pyftpdlib and OpenSSH.
#include "support/testumgebung.h"

#include "net/serversicherung.h"
#include "support/ftptestserver.h"
#include "support/programmlauf.h"
#include "support/sshdtestserver.h"
#include "tst_senden_aufbau.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// The derived type ties one project to repeated program runs: konfigurieren writes the ini file
// into the user folder, and laufen may then be called as often as needed, so that between two runs
// only the local files differ.
struct Programm : ProgrammLauf {
    Programm() : ProgrammLauf(QStringLiteral("tarvik-sicherung")) {}
    // Has to come before the first laufen and after the last change to the project, because the
    // file is written from the values p holds at this moment.
    void konfigurieren(const TestProjekt& p) {
        DateiSchreiben(benutzer() + QStringLiteral("tarvik.ini"),
                       IniText({p}, {{QStringLiteral("Abbruch-Zeit"), "0"},
                                     {QStringLiteral("Automatisch beenden"), "1"},
                                     {QStringLiteral("Kopie in Temp"), "0"}}));
    }
    // Returns the exit status the tests compare with 0. The call names the base class because this
    // member hides the base's function of the same name, so a bare call with arguments would not
    // compile.
    int laufen() {
        return ProgrammLauf::laufen(120000,
                                    {QStringLiteral("-ohnefenster"), QStringLiteral("-nolimit")});
    }
};

// Returns only the folders that the program itself takes for run folders, sorted by name. The
// names begin with the year and end with the seconds, so this order is also the order in time and
// the last entry is the newest run. A missing folder gives an empty list.
QStringList Laeufe(const QString& ordner) {
    QStringList l = QDir(ordner).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    l.removeIf([](const QString& n) { return !ServerSicherung::IstLaufOrdner(n); });
    return l;
}

} // namespace

// Both tests work in two runs: the first fills the server with files holding "eins", the second
// has two of them to replace and one to delete. Only this second run has anything to back up.
class TestSicherung : public QObject {
    Q_OBJECT
private slots:
    void sicherung_data() {
        QTest::addColumn<bool>("sftp");
        QTest::addColumn<bool>("sicher");
        QTest::addColumn<int>("verbindungen");
        QTest::addColumn<bool>("aufEinmal"); // all files staged, then switched together
        QTest::newRow("sicher") << false << true << 1 << false;
        QTest::newRow("direkt") << false << false << 1 << false;
        QTest::newRow("mehrere Verbindungen") << false << true << 4 << false;
        QTest::newRow("SFTP") << true << true << 1 << false;
        QTest::newRow("alles auf einmal") << false << true << 4 << true;
        QTest::newRow("alles auf einmal, SFTP") << true << true << 2 << true;
    }
    // Four old run folders are there, the second run adds a fifth and three may stay, so folders 3
    // and 4 and the new one must be left.
    void sicherung() {
        QFETCH(bool, sftp);
        QFETCH(bool, sicher);
        QFETCH(int, verbindungen);
        QFETCH(bool, aufEinmal);
        // Without this variable no SSH agent is found, so the login depends on the key file set
        // below and not on keys of the machine.
        qunsetenv("SSH_AUTH_SOCK");
        std::unique_ptr<FtpTestServer> ftp;
        std::unique_ptr<SshdTestServer> ssh;
        TestProjekt p;
        QString wurzel; // the server's root on disk
        QString vorne;  // the server's root as the project names it
        if (sftp) {
            ssh = std::make_unique<SshdTestServer>();
            // A machine where sshd doesn't start skips the SFTP rows, while an FTP server that
            // doesn't start fails the test.
            if (!ssh->laeuft())
                QSKIP(qPrintable(ssh->fehler()));
            wurzel = ssh->wurzel();
            // Over SFTP the project names the same absolute path as the disk. Over FTP vorne stays
            // empty, so "/web" counts from the root that the FTP server shows.
            vorne = wurzel;
            p.port = ssh->port();
            p.benutzer = ssh->benutzer();
            p.kennwort.clear();
            p.zusatz = {{QStringLiteral("Protokoll"), QStringLiteral("1")},
                        {QStringLiteral("Schluesseldatei"), ssh->schluesseldatei()},
                        {QStringLiteral("Hostschluessel-SHA256"), ssh->hostSchluesselPin()}};
        } else {
            ftp = std::make_unique<FtpTestServer>();
            QVERIFY2(ftp->laeuft(), qPrintable(ftp->fehler()));
            wurzel = ftp->pfad(QString());
            // The paths below add their own leading slash.
            if (wurzel.endsWith(u'/'))
                wurzel.chop(1);
            p.port = ftp->port();
        }
        QVERIFY(QDir().mkpath(wurzel + QStringLiteral("/web")));
        // Four runs before this one; three run folders are kept.
        for (int i = 1; i <= 4; ++i) {
            // Gives the folders numbers 1 to 4. Their dates lie before that of a run made now, so
            // the new folder sorts behind them and they are the first to go.
            const QString alt = wurzel + QStringLiteral("/sicher/2020-01-0%1_000000").arg(i);
            QVERIFY(DateiSchreiben(alt + QStringLiteral("/tief/alt.htm"), "alt"));
            // A folder can be removed only when it is empty, so the clean-up has to find this
            // hidden file and go down into "tief" as well.
            QVERIFY(DateiSchreiben(alt + QStringLiteral("/.htaccess"), "alt"));
        }
        Programm prog;
        for (const char* n : {"a.htm", "sub/b.htm", "c.htm"})
            QVERIFY(DateiSchreiben(prog.lokal(QLatin1String(n)), "eins"));
        p.lokal = prog.lokal();
        p.serverVerzeichnis = vorne + QStringLiteral("/web");
        p.autoProjekt = true;
        p.loeschen = true;
        p.sicher = sicher;
        p.verbindungen = verbindungen;
        // Appended, not assigned: in the SFTP rows the list already holds the protocol and key
        // settings, which an assignment would drop.
        p.zusatz << QPair<QString, QString>{QStringLiteral("Sicherungsordner"),
                                            vorne + QStringLiteral("/sicher")}
                 << QPair<QString, QString>{QStringLiteral("SicherungenBehalten"),
                                            QStringLiteral("3")};
        if (aufEinmal)
            p.zusatz << QPair<QString, QString>{QStringLiteral("AllesAufEinmal"),
                                                QStringLiteral("1")};
        prog.konfigurieren(p);
        // Nothing replaced, nothing deleted: no run folder, none removed.
        QVERIFY2(prog.laufen() == 0, qPrintable(prog.ausgabe));
        // Four folders are one more than the limit of 3, and still all stay: a run that backs
        // nothing up doesn't thin out the old ones either.
        QCOMPARE(Laeufe(wurzel + QStringLiteral("/sicher")).size(), 4);

        // The new text has 9 bytes instead of 4, so the change shows in the size and not only in
        // the time stamp.
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("a.htm")), "zwei, neu"));
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("sub/b.htm")), "zwei, neu"));
        QVERIFY(QFile::remove(prog.lokal(QStringLiteral("c.htm"))));
        QVERIFY2(prog.laufen() == 0, qPrintable(prog.ausgabe));
        QCOMPARE(DateiLesen(wurzel + QStringLiteral("/web/a.htm")), QByteArray("zwei, neu"));
        QCOMPARE(DateiLesen(wurzel + QStringLiteral("/web/sub/b.htm")), QByteArray("zwei, neu"));
        QVERIFY(!QFileInfo::exists(wurzel + QStringLiteral("/web/c.htm")));

        const QStringList laeufe = Laeufe(wurzel + QStringLiteral("/sicher"));
        QCOMPARE(laeufe.size(), 3);
        QCOMPARE(laeufe.mid(0, 2), (QStringList{QStringLiteral("2020-01-03_000000"),
                                                QStringLiteral("2020-01-04_000000")}));
        // The third and newest entry is the folder of the second run.
        const QString neu = wurzel + QStringLiteral("/sicher/") + laeufe.last();
        // The backup holds the bytes from before the run, below the same relative paths. For
        // c.htm, which was deleted, it is the only copy left on the server.
        for (const char* n : {"/a.htm", "/sub/b.htm", "/c.htm"})
            QCOMPARE(DateiLesen(neu + QLatin1String(n)), QByteArray("eins"));
        QVERIFY(!prog.ausgabe.contains(QStringLiteral("Sicherung auf dem Server nicht möglich")));
        // The older run folders went, hidden files and subfolders with them.
        QVERIFY(!QFileInfo::exists(wurzel + QStringLiteral("/sicher/2020-01-01_000000")));
        QVERIFY(!QFileInfo::exists(wurzel + QStringLiteral("/sicher/2020-01-02_000000")));
    }

    // The backup folder can't be made (a file is in its way): one line, and the run replaces
    // and deletes without backups.
    void ohneSicherungWeiter() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QVERIFY(QDir().mkpath(server.pfad(QStringLiteral("web"))));
        // A plain file named "datei" stands where the path /datei/sicher needs a folder, so no
        // server can create the backup folder below it.
        QVERIFY(DateiSchreiben(server.pfad(QStringLiteral("datei")), "im Weg"));
        Programm prog;
        for (const char* n : {"a.htm", "b.htm", "c.htm"})
            QVERIFY(DateiSchreiben(prog.lokal(QLatin1String(n)), "eins"));
        TestProjekt p;
        p.port = server.port();
        p.lokal = prog.lokal();
        p.serverVerzeichnis = QStringLiteral("/web");
        p.autoProjekt = true;
        p.loeschen = true;
        p.sicher = true;
        p.zusatz = {{QStringLiteral("Sicherungsordner"), QStringLiteral("/datei/sicher")}};
        prog.konfigurieren(p);
        QCOMPARE(prog.laufen(), 0);
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("a.htm")), "zwei, neu"));
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("b.htm")), "zwei, neu"));
        QVERIFY(QFile::remove(prog.lokal(QStringLiteral("c.htm"))));
        QVERIFY2(prog.laufen() == 0, qPrintable(prog.ausgabe));
        // Three files would need a backup, two replaced and one deleted, yet the line comes once:
        // the refusal counts for the whole run and not for each file.
        QCOMPARE(prog.ausgabe.count(QStringLiteral("Sicherung auf dem Server nicht möglich")), 1);
        QCOMPARE(DateiLesen(server.pfad(QStringLiteral("web/a.htm"))), QByteArray("zwei, neu"));
        QCOMPARE(DateiLesen(server.pfad(QStringLiteral("web/b.htm"))), QByteArray("zwei, neu"));
        QVERIFY(!QFileInfo::exists(server.pfad(QStringLiteral("web/c.htm"))));
        // The file in the way belongs to the user and must be neither replaced nor deleted to make
        // room.
        QCOMPARE(DateiLesen(server.pfad(QStringLiteral("datei"))), QByteArray("im Weg"));
    }
};

TARVIK_TEST_MAIN(TestSicherung)
#include "tst_sicherung.moc"
