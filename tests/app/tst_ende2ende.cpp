// The unattended job end to end: the real program, started offscreen with a configuration of
// its own whose countdown is 0 and which ends by itself, sends the new files of its auto
// projects to a real FTP server, clears their flags, writes its log and exits. A stalled
// transfer ends it through the watchdog, which leaves the log behind.
#include "support/testumgebung.h"

#include "platform/uploadstatus.h"
#include "support/ftpfakeserver.h"
#include "support/ftprelais.h"
#include "support/ftptestserver.h"
#include "support/programmlauf.h"
#include "support/sshdtestserver.h"
#include "tst_senden_aufbau.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// The program under test in its private folders, with the files these tests read.
struct Programm : ProgrammLauf {
    Programm() : ProgrammLauf(QStringLiteral("tarvik-e2e")) {}

    void konfigurieren(const QList<TestProjekt>& projekte, const Schluessel& einstellungen,
                       const QByteArray& asc) {
        DateiSchreiben(benutzer() + QStringLiteral("tarvik.ini"), IniText(projekte, einstellungen));
        DateiSchreiben(benutzer() + QStringLiteral("tarvik.asc"), asc);
    }

    QString log() const {
        QStringDecoder cp1252("windows-1252");
        return cp1252(DateiLesen(benutzer() + QStringLiteral("tarvik.log")));
    }
    bool neu(const QString& relativ) const {
        UploadStatus speicher(benutzer() + QStringLiteral("tarvik.db"));
        return speicher.ArchivBitGesetzt(lokal(relativ));
    }
};

void Leeren(const QString& ordner) {
    QDir d(ordner);
    for (const QString& n : d.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFileInfo i(d.filePath(n));
        if (i.isDir())
            QDir(i.filePath()).removeRecursively();
        else
            QFile::remove(i.filePath());
    }
}

} // namespace

class TestEnde2Ende : public QObject {
    Q_OBJECT
private slots:
    void unbeaufsichtigterLauf() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Programm prog;

        const QString umlaut = QStringLiteral("Größe und Übersicht.txt");
        QByteArray binaer;
        for (int i = 0; i < 256; ++i)
            binaer.append(char(i));
        binaer += "\r\n\n\r";
        const QMap<QString, QByteArray> eins{
            {QStringLiteral("index.htm"), "<p>a</p>\r\n<p>b</p>\r\n"},
            {umlaut, "zeile eins\r\nzeile zwei\r\n"},
            {QStringLiteral("leer.dat"), ""},
            {QStringLiteral(".htaccess"), "Options -Indexes\r\n"},
            {QStringLiteral("bilder/2006/tief/unten/bild.bin"), binaer},
            {QStringLiteral("privat.htm"), "nicht senden"},
            {QStringLiteral("bilder/privat/geheim.bin"), "nicht senden"},
        };
        for (auto it = eins.begin(); it != eins.end(); ++it)
            QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("eins/") + it.key()), it.value()));
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("zwei/zwei.htm")), "zwei"));
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("drei/drei.htm")), "drei\r\n"));
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("drei/a/b/c/d.bin")), "d\r\n"));

        auto projekt = [&](const QString& name, const QString& ordner, bool autoProjekt) {
            TestProjekt p;
            p.name = name;
            p.port = server.port();
            p.lokal = prog.lokal(ordner + u'/');
            p.serverVerzeichnis = u'/' + ordner;
            p.autoProjekt = autoProjekt;
            return p;
        };
        TestProjekt p1 = projekt(QStringLiteral("Eins Ä"), QStringLiteral("eins"), true);
        p1.nichtSenden = QStringLiteral("privat");
        p1.sicher = true; // temporary names, renamed over the targets: none may be left
        TestProjekt p3 = projekt(QStringLiteral("Drei"), QStringLiteral("drei"), true);
        p3.serverVerzeichnis = QStringLiteral("/web/drei");
        prog.konfigurieren({p1, projekt(QStringLiteral("Zwei"), QStringLiteral("zwei"), false), p3},
                           {{QStringLiteral("Abbruch-Zeit"), "0"},
                            {QStringLiteral("Automatisch beenden"), "1"},
                            {QStringLiteral("Verbindung trennen"), "2"},
                            {QStringLiteral("Kopie in Temp"), "1"}},
                           "HTM\r\nTXT\r\n");

        // First start: exactly the new files of the two auto projects, text files with their
        // line ends converted by the server, binary files byte for byte.
        QCOMPARE(prog.laufen(), 0);
        const QStringList erwartet{QStringLiteral("eins/.htaccess"),
                                   QStringLiteral("eins/bilder/2006/tief/unten/bild.bin"),
                                   QStringLiteral("eins/index.htm"),
                                   QStringLiteral("eins/leer.dat"),
                                   QStringLiteral("eins/") + umlaut,
                                   QStringLiteral("web/drei/a/b/c/d.bin"),
                                   QStringLiteral("web/drei/drei.htm")};
        QStringList sortiert = erwartet;
        sortiert.sort();
        QCOMPARE(DateienUnter(server.wurzel()), sortiert);
        QCOMPARE(DateiLesen(server.pfad("eins/index.htm")), QByteArray("<p>a</p>\n<p>b</p>\n"));
        QCOMPARE(DateiLesen(server.pfad("eins/" + umlaut)), QByteArray("zeile eins\nzeile zwei\n"));
        QCOMPARE(DateiLesen(server.pfad("eins/.htaccess")), QByteArray("Options -Indexes\r\n"));
        QCOMPARE(DateiLesen(server.pfad("eins/bilder/2006/tief/unten/bild.bin")), binaer);
        QCOMPARE(DateiLesen(server.pfad("eins/leer.dat")), QByteArray());
        QCOMPARE(DateiLesen(server.pfad("web/drei/a/b/c/d.bin")), QByteArray("d\r\n"));
        QVERIFY(prog.neu(QStringLiteral("eins/privat.htm")));
        QVERIFY(prog.neu(QStringLiteral("zwei/zwei.htm")));
        QVERIFY(!prog.neu(QStringLiteral("eins/") + umlaut));

        const QString log1 = prog.log();
        QCOMPARE(log1.count(QStringLiteral(" erfolgreich gesendet\r\n")), 7);
        QVERIFY(log1.contains(prog.lokal(QStringLiteral("eins/")) + umlaut +
                              QStringLiteral(" erfolgreich gesendet\r\n")));
        QVERIFY(log1.contains(QStringLiteral("Übertragungs-Modus: ASCII")));
        QVERIFY(log1.contains(QStringLiteral("CLOSE: Server-Verbindung ordnungsgemäss getrennt")));
        // Every temporary name was recorded before its upload, also while the run's marks
        // were gathered in an open transaction.
        QVERIFY2(!log1.contains(QStringLiteral("vermerkt werden")), qPrintable(log1));
        QVERIFY(log1.endsWith(QStringLiteral("Log-Datei gespeichert\r\n")));
        QVERIFY(QDir(prog.home())
                    .entryList({QStringLiteral("_temp*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());

        // Second start: nothing is new, nothing is sent.
        Leeren(server.wurzel());
        QCOMPARE(prog.laufen(), 0);
        QVERIFY(DateienUnter(server.wurzel()).isEmpty());
        const QString log2 = prog.log();
        QVERIFY(log2.startsWith(log1)); // the earlier runs stay in front
        QCOMPARE(log2.count(QStringLiteral(" erfolgreich gesendet\r\n")), 7);

        // Third start after one file changed: that file alone goes out.
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("eins/bilder/2006/tief/unten/bild.bin")),
                               "neu"));
        QCOMPARE(prog.laufen(), 0);
        QCOMPARE(DateienUnter(server.wurzel()),
                 QStringList{QStringLiteral("eins/bilder/2006/tief/unten/bild.bin")});
        QCOMPARE(DateiLesen(server.pfad("eins/bilder/2006/tief/unten/bild.bin")),
                 QByteArray("neu"));
        QCOMPARE(prog.log().count(QStringLiteral(" erfolgreich gesendet\r\n")), 8);
    }

    // The same job over SFTP: the first run sends all, the second nothing, the third exactly
    // the change; text files reach the server with LF line ends. A host key that nobody
    // trusts fails the project without a question.
    // Every run ends with one line that sums it up, in the status list (standard output) and
    // in the log: over one connection and over several, sending and then deleting.
    void bilanzZeile_data() {
        QTest::addColumn<int>("verbindungen");
        QTest::newRow("one connection") << 1;
        QTest::newRow("two connections") << 2;
    }
    void bilanzZeile() {
        QFETCH(int, verbindungen);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Programm prog;
        // 1 258 291 bytes together: 1,2 MB.
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("a.bin")), QByteArray(700000, 'a')));
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("b.bin")), QByteArray(500000, 'b')));
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("sub/c.bin")), QByteArray(58291, 'c')));
        TestProjekt p;
        p.port = server.port();
        p.lokal = prog.lokal();
        p.serverVerzeichnis = QStringLiteral("/web");
        p.autoProjekt = true;
        p.loeschen = true;
        p.verbindungen = verbindungen;
        prog.konfigurieren(
            {p},
            {{QStringLiteral("Abbruch-Zeit"), "0"}, {QStringLiteral("Automatisch beenden"), "1"}},
            "");
        // The run's closing lines, as "files|MB|deleted|failed".
        const QRegularExpression bilanz(
            QStringLiteral("(\\d+) Dateien \\((\\d+,\\d) MB\\) in \\d+,\\d s gesendet, (\\d+) auf "
                           "dem Server gelöscht, (\\d+) fehlgeschlagen\r?$"),
            QRegularExpression::MultilineOption);
        auto bilanzen = [&](const QString& text) {
            QStringList b;
            for (auto it = bilanz.globalMatch(text); it.hasNext();) {
                const auto m = it.next();
                b << QStringList{m.captured(1), m.captured(2), m.captured(3), m.captured(4)}.join(
                    u'|');
            }
            return b;
        };

        QCOMPARE(prog.laufen(), 0);
        QCOMPARE(bilanzen(prog.ausgabe), QStringList{QStringLiteral("3|1,2|0|0")});
        QCOMPARE(bilanzen(prog.log()), QStringList{QStringLiteral("3|1,2|0|0")});

        // The next run sends nothing and deletes the file gone locally.
        QVERIFY(QFile::remove(prog.lokal(QStringLiteral("b.bin"))));
        QCOMPARE(prog.laufen(), 0);
        QVERIFY(!QFileInfo::exists(server.pfad(QStringLiteral("web/b.bin"))));
        QCOMPARE(bilanzen(prog.ausgabe), QStringList{QStringLiteral("0|0,0|1|0")});
        QCOMPARE(bilanzen(prog.log()),
                 QStringList({QStringLiteral("3|1,2|0|0"), QStringLiteral("0|0,0|1|0")}));
    }

    void unbeaufsichtigtUeberSftp() {
        qunsetenv("SSH_AUTH_SOCK");
        SshdTestServer server;
        if (!server.laeuft())
            QSKIP(qPrintable(server.fehler()));
        Programm prog;
        const QString web = server.wurzel() + QStringLiteral("/web");
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("s/index.htm")), "<p>a</p>\r\n"));
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("s/bilder/bild.bin")),
                               QByteArray("b\r\n\0", 4)));
        QVERIFY(DateiSchreiben(web + QStringLiteral("/fremd.txt"), "bleibt"));
        for (const char* n : {"s/index.htm", "s/bilder/bild.bin"}) {
            QFile f(prog.lokal(QLatin1String(n)));
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC),
                                  QFileDevice::FileModificationTime));
        }
        const QString hex = server.hostSchluesselPin();
        TestProjekt p;
        p.name = QStringLiteral("Sftp");
        p.port = server.port();
        p.benutzer = server.benutzer();
        p.kennwort.clear();
        p.lokal = prog.lokal(QStringLiteral("s/"));
        p.serverVerzeichnis = web;
        p.autoProjekt = true;
        p.sicher = true;
        p.zusatz = {{QStringLiteral("Protokoll"), QStringLiteral("1")},
                    {QStringLiteral("Schluesseldatei"), server.schluesseldatei()},
                    {QStringLiteral("Hostschluessel-SHA256"), hex}};
        const Schluessel einstellungen{{QStringLiteral("Abbruch-Zeit"), "0"},
                                       {QStringLiteral("Automatisch beenden"), "1"},
                                       {QStringLiteral("Verbindung trennen"), "2"}};
        prog.konfigurieren({p}, einstellungen, "HTM\r\n");

        QCOMPARE(prog.laufen(), 0);
        QCOMPARE(DateienUnter(web),
                 QStringList({QStringLiteral("bilder/bild.bin"), QStringLiteral("fremd.txt"),
                              QStringLiteral("index.htm")}));
        QCOMPARE(DateiLesen(web + QStringLiteral("/index.htm")), QByteArray("<p>a</p>\n"));
        QCOMPARE(DateiLesen(web + QStringLiteral("/bilder/bild.bin")), QByteArray("b\r\n\0", 4));
        // The server's files carry the local files' times (setstat).
        for (const char* n : {"index.htm", "bilder/bild.bin"})
            QCOMPARE(QFileInfo(web + u'/' + QLatin1String(n)).lastModified().toUTC(),
                     QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC));
        QCOMPARE(prog.log().count(QStringLiteral(" erfolgreich gesendet\r\n")), 2);
        QVERIFY(prog.log().contains(QStringLiteral("SSH-2.0-")));

        QVERIFY(QFile::remove(web + QStringLiteral("/index.htm")));
        QCOMPARE(prog.laufen(), 0); // nothing new: nothing sent
        QVERIFY(!QFileInfo::exists(web + QStringLiteral("/index.htm")));

        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("s/bilder/bild.bin")), "neu"));
        QCOMPARE(prog.laufen(), 0);
        QCOMPARE(DateiLesen(web + QStringLiteral("/bilder/bild.bin")), QByteArray("neu"));
        QVERIFY(!QFileInfo::exists(web + QStringLiteral("/index.htm")));
        QCOMPARE(prog.log().count(QStringLiteral(" erfolgreich gesendet\r\n")), 3);

        // Nobody trusts the key: the unattended run asks nothing and fails the project.
        p.zusatz.removeLast();
        prog.konfigurieren({p}, einstellungen, "HTM\r\n");
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("s/bilder/bild.bin")), "noch neuer"));
        QCOMPARE(prog.laufen(), 1);
        QCOMPARE(DateiLesen(web + QStringLiteral("/bilder/bild.bin")), QByteArray("neu"));
        QVERIFY2(prog.log().contains(QStringLiteral("SHA256:")),
                 qPrintable(prog.log().right(2000)));
    }

    // A wrong password fails its project only: the other auto project still goes out, and
    // the exit status tells the scheduler that something failed.
    void fehlgeschlagenesProjektGibtStatusEins() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Programm prog;
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("a/a.htm")), "a"));
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("b/b.htm")), "b"));
        auto projekt = [&](const QString& ordner, const QString& kennwort) {
            TestProjekt p;
            p.name = ordner;
            p.port = server.port();
            p.kennwort = kennwort;
            p.lokal = prog.lokal(ordner + u'/');
            p.serverVerzeichnis = u'/' + ordner;
            p.autoProjekt = true;
            return p;
        };
        prog.konfigurieren(
            {projekt(QStringLiteral("a"), QStringLiteral("falsch")),
             projekt(QStringLiteral("b"), QStringLiteral("geheim"))},
            {{QStringLiteral("Abbruch-Zeit"), "0"}, {QStringLiteral("Automatisch beenden"), "1"}},
            {});
        QCOMPARE(prog.laufen(), 1);
        QCOMPARE(DateienUnter(server.wurzel()), QStringList{QStringLiteral("b/b.htm")});
        QVERIFY(prog.neu(QStringLiteral("a/a.htm")));
        QVERIFY(!prog.neu(QStringLiteral("b/b.htm")));
        QVERIFY(
            prog.log().contains(QStringLiteral("Verbindung mit Server 127.0.0.1 nicht möglich")));

        // Once the password is right, everything goes through.
        prog.konfigurieren(
            {projekt(QStringLiteral("a"), QStringLiteral("geheim")),
             projekt(QStringLiteral("b"), QStringLiteral("geheim"))},
            {{QStringLiteral("Abbruch-Zeit"), "0"}, {QStringLiteral("Automatisch beenden"), "1"}},
            {});
        QCOMPARE(prog.laufen(), 0);
        QVERIFY(QFile::exists(server.pfad("a/a.htm")));
    }

    // A line that breaks during the unattended run: with every file through in the end the
    // exit status is 0; a login refused on the new connection ends it with 1 and the reason.
    void unterbrochenerLauf_data() {
        QTest::addColumn<QStringList>("stoerungen");
        QTest::addColumn<int>("status");
        QTest::newRow("Steuerung zwischen vielen Dateien gekappt")
            << QStringList{"--steuerung-kappen=5"} << 0;
        QTest::newRow("Daten in grosser Datei gekappt")
            << QStringList{QStringLiteral("--abbruch-nach=%1").arg(10 << 20)} << 0;
        QTest::newRow("Anmeldung beim neuen Versuch verweigert")
            << QStringList{QStringLiteral("--abbruch-nach=%1").arg(10 << 20), "--einmal-anmelden"}
            << 1;
    }
    void unterbrochenerLauf() {
        QFETCH(QStringList, stoerungen);
        QFETCH(int, status);
        FtpTestServer::Optionen o;
        o.stoerungen = stoerungen;
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Programm prog;
        QList<QPair<QString, QByteArray>> dateien{{"gross.bin", ZufallsBytes(20 << 20, 23)}};
        for (int i = 0; i < 10; ++i)
            dateien.append({QStringLiteral("d%1.htm").arg(i), ZufallsBytes(2000 + i, quint32(i))});
        for (const auto& d : dateien)
            QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("w/") + d.first), d.second));
        TestProjekt p;
        p.name = QStringLiteral("w");
        p.port = server.port();
        p.lokal = prog.lokal(QStringLiteral("w/"));
        p.serverVerzeichnis = QStringLiteral("/w");
        p.autoProjekt = true;
        p.sicher = true;
        prog.konfigurieren(
            {p},
            {{QStringLiteral("Abbruch-Zeit"), "0"}, {QStringLiteral("Automatisch beenden"), "1"}},
            {});
        QCOMPARE(prog.laufen(), status);
        if (status != 0) {
            QVERIFY2(prog.log().contains(QStringLiteral("Authentication failed")),
                     qPrintable(prog.log()));
            return;
        }
        for (const auto& d : dateien)
            QVERIFY2(DateiLesen(server.pfad(QStringLiteral("w/") + d.first)) == d.second,
                     qPrintable(d.first));
        QVERIFY(QDir(server.pfad(QStringLiteral("w")))
                    .entryList({QStringLiteral(".tarvik-*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
    }

    // The line breaks at a folder change or a new folder of the run's walk, or the server is
    // away for 40 s in the middle of the run (a provider's forced reconnect): every file still
    // reaches its own folder, whole, and the run ends with 0.
    void leitungBrichtBeiOrdnernUndDateien_data() {
        QTest::addColumn<QByteArray>("befehl");
        QTest::addColumn<int>("nummer");
        QTest::addColumn<int>("wegMs");
        QTest::addColumn<int>("verbindungen");
        QTest::newRow("Ordnerwechsel, eine Verbindung") << QByteArray("CWD") << 3 << 0 << 1;
        QTest::newRow("Ordnerwechsel, vier Verbindungen") << QByteArray("CWD") << 3 << 0 << 4;
        QTest::newRow("neuer Ordner, eine Verbindung") << QByteArray("MKD") << 2 << 0 << 1;
        QTest::newRow("neuer Ordner, vier Verbindungen") << QByteArray("MKD") << 2 << 0 << 4;
        QTest::newRow("Server 40 s weg") << QByteArray("STOR") << 4 << 40000 << 2;
    }
    void leitungBrichtBeiOrdnernUndDateien() {
        QFETCH(QByteArray, befehl);
        QFETCH(int, nummer);
        QFETCH(int, wegMs);
        QFETCH(int, verbindungen);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        FtpRelais relais(server.port());
        relais.kappenBei(befehl, nummer, wegMs);
        Programm prog;
        QList<QPair<QString, QByteArray>> dateien;
        for (const char* ordner : {"", "a/", "b/", "b/c/"})
            for (int i = 0; i < 3; ++i)
                dateien.append({QString::fromLatin1(ordner) + QStringLiteral("d%1.htm").arg(i),
                                ZufallsBytes(3000 + i, quint32(dateien.size()))});
        for (const auto& d : dateien)
            QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("w/") + d.first), d.second));
        TestProjekt p;
        p.name = QStringLiteral("w");
        p.port = relais.port();
        p.lokal = prog.lokal(QStringLiteral("w/"));
        p.serverVerzeichnis = QStringLiteral("/w");
        p.autoProjekt = true;
        p.sicher = true;
        p.verbindungen = verbindungen;
        prog.konfigurieren(
            {p},
            {{QStringLiteral("Abbruch-Zeit"), "0"}, {QStringLiteral("Automatisch beenden"), "1"}},
            {});
        QElapsedTimer uhr;
        uhr.start();
        const int status = prog.laufen(180000);
        QVERIFY2(status == 0, qPrintable(prog.log()));
        const QList<QByteArray> befehle = relais.befehle();
        QVERIFY2(std::count_if(befehle.cbegin(), befehle.cend(),
                               [&](const QByteArray& b) { return b.startsWith(befehl); }) >= nummer,
                 "the line never broke");
        QVERIFY2(prog.log().contains(QStringLiteral("neuer Versuch")), qPrintable(prog.log()));
        if (wegMs > 0)
            QVERIFY2(uhr.elapsed() >= wegMs, qPrintable(QString::number(uhr.elapsed())));
        for (const auto& d : dateien)
            QVERIFY2(DateiLesen(server.pfad(QStringLiteral("w/") + d.first)) == d.second,
                     qPrintable(d.first));
        // Nothing went elsewhere, and nothing hidden stays behind.
        QCOMPARE(
            QDir(server.wurzel()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"w"});
        QDirIterator alle(server.pfad("w"), {".tarvik-*"}, QDir::Files | QDir::Hidden,
                          QDirIterator::Subdirectories);
        QVERIFY(!alle.hasNext());
        for (const auto& d : dateien)
            QVERIFY2(!prog.neu(QStringLiteral("w/") + d.first), qPrintable(d.first));
    }

    // A run killed in the middle of a big safe upload leaves its temporary file; the next run
    // continues it (REST) instead of sending the file again, and ends with exit status 0. (A
    // run that sends temporary copies has a new copy each time: its leftover is deleted.)
    void abgeschossenerLaufWirdFortgesetzt() {
        QTemporaryDir protokoll;
        FtpTestServer::Optionen o;
        o.drossel = 1024 * 1024;
        FtpTestServer::TlsOptionen t;
        t.protokoll = protokoll.filePath(QStringLiteral("befehle.log"));
        FtpTestServer server(o, t);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QVERIFY(QDir(server.wurzel()).mkdir(QStringLiteral("a")));
        Programm prog;
        const QByteArray gross = ZufallsBytes(4 * 1024 * 1024, 17);
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("a/gross.bin")), gross));
        TestProjekt p;
        p.name = QStringLiteral("a");
        p.port = server.port();
        p.lokal = prog.lokal(QStringLiteral("a/"));
        p.serverVerzeichnis = QStringLiteral("/a");
        p.autoProjekt = true;
        p.sicher = true;
        prog.konfigurieren({p},
                           {{QStringLiteral("Abbruch-Zeit"), "0"},
                            {QStringLiteral("Kopie in Temp"), "0"},
                            {QStringLiteral("Automatisch beenden"), "1"}},
                           {});
        const auto reste = [&] {
            return QDir(server.pfad(QStringLiteral("a")))
                .entryInfoList({QStringLiteral(".tarvik-*")}, QDir::Files | QDir::Hidden);
        };
        prog.laufen(60000, {}, {}, [&](const QByteArray&) {
            const QFileInfoList r = reste();
            return !r.isEmpty() && r.first().size() > 1536 * 1024;
        });
        QVERIFY(prog.abgeschossen);
        QCOMPARE(reste().size(), 1);

        QCOMPARE(prog.laufen(), 0);
        QVERIFY(DateiLesen(server.pfad(QStringLiteral("a/gross.bin"))) == gross);
        QVERIFY(reste().isEmpty());
        QVERIFY(!prog.neu(QStringLiteral("a/gross.bin")));
        const QString befehle = QString::fromUtf8(DateiLesen(t.protokoll));
        QVERIFY2(befehle.contains(QStringLiteral("\nREST ")), qPrintable(befehle));
    }

    // A user folder that can't be created leaves nothing to do: exit status 2.
    void benutzerverzeichnisFehltGibtStatusZwei() {
        Programm prog;
        const QString datei = prog.wurzel.path() + QStringLiteral("/keinordner");
        QVERIFY(DateiSchreiben(datei, "eine Datei, kein Ordner"));
        prog.konfiguration = datei; // the user folder would have to go below a plain file
        QCOMPARE(prog.laufen(60000, {QStringLiteral("-ohnefenster")}), 2);
        QVERIFY2(prog.ausgabe.contains(QStringLiteral("Das Benutzerverzeichnis ") + datei +
                                       QStringLiteral("/Tarvik/ kann nicht angelegt werden")),
                 qPrintable(prog.ausgabe));
    }

    // Without a display, or with "-ohnefenster", the program needs no desktop: it runs
    // offscreen, writes its status lines to standard output and ends after the unattended run,
    // even when the settings don't say so.
    void ohneFenster_data() {
        QTest::addColumn<QStringList>("argumente");
        QTest::addColumn<QString>("display");
        QTest::newRow("kein DISPLAY") << QStringList{} << QString();
        // A display that does not exist: a program that tried to use it would fail to start.
        QTest::newRow("-ohnefenster")
            << QStringList{QStringLiteral("-ohnefenster")} << QStringLiteral(":97531");
        QTest::newRow("/OhneFenster")
            << QStringList{QStringLiteral("/OhneFenster")} << QStringLiteral(":97531");
    }
    void ohneFenster() {
        QFETCH(QStringList, argumente);
        QFETCH(QString, display);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Programm prog;
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("seite.htm")), "seite"));
        TestProjekt p;
        p.port = server.port();
        p.lokal = prog.lokal(QString());
        p.autoProjekt = true;
        prog.konfigurieren(
            {p},
            {{QStringLiteral("Abbruch-Zeit"), "0"}, {QStringLiteral("Automatisch beenden"), "0"}},
            {});
        const QMap<QString, QString> umgebung{{QStringLiteral("QT_QPA_PLATFORM"), QString()},
                                              {QStringLiteral("DISPLAY"), display},
                                              {QStringLiteral("WAYLAND_DISPLAY"), QString()}};
        QCOMPARE(prog.laufen(60000, argumente, umgebung), 0);
        QVERIFY(QFile::exists(server.pfad("seite.htm")));
        const QStringList zeilen = prog.ausgabe.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(zeilen.size() > 3, qPrintable(prog.ausgabe));
        for (const QString& z : zeilen)
            QVERIFY2(z.startsWith(QStringLiteral("<<- ")) || z.startsWith(QStringLiteral("->> ")),
                     qPrintable(z));
        QVERIFY(prog.ausgabe.contains(prog.lokal(QStringLiteral("seite.htm")) +
                                      QStringLiteral(" erfolgreich gesendet\n")));
        // The same lines as the log file, which also holds its own closing lines.
        const QString log = prog.log();
        for (const QString& z : zeilen)
            QVERIFY2(log.contains(z + QStringLiteral("\r\n")), qPrintable(z));
    }

    // A first start without any project says how to create one, then ends by itself.
    void ersterStartOhneProjekt() {
        Programm prog;
        prog.konfigurieren({}, {{QStringLiteral("Abbruch-Zeit"), "0"}}, {});
        QCOMPARE(prog.laufen(60000, {QStringLiteral("-ohnefenster")}), 0);
        QVERIFY2(prog.ausgabe.contains(QStringLiteral(
                     "Noch kein Projekt vorhanden - bitte mit \"Projekte bearbeiten\" eines "
                     "anlegen")),
                 qPrintable(prog.ausgabe));
    }

    // A server's reply that carries terminal commands (a new window title, a cleared screen)
    // reaches standard output, standard error and the log with its control characters
    // visible: nothing in them is taken for a command by the terminal that shows a cron mail.
    void steuerzeichenDesServersSichtbar() {
        const QByteArray boese = "\x1b]0;Besetzt\x07\x1b[2J\x9b"
                                 "31mAnmeldung\rabgelehnt";
        FtpFakeServer fake;
        fake.sende("220 Fake bereit.\r\n")
            .antworte("USER", "331 Passwort bitte.")
            .antworte("PASS", "530 " + boese)
            .schliesse();
        Programm prog;
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("seite.htm")), "neu"));
        TestProjekt p;
        p.port = fake.port();
        p.lokal = prog.lokal(QString());
        p.autoProjekt = true;
        prog.konfigurieren(
            {p},
            {{QStringLiteral("Abbruch-Zeit"), "0"}, {QStringLiteral("Automatisch beenden"), "1"}},
            {});
        prog.laufen(60000);
        const QString log = prog.log();
        const QString sichtbar = QStringLiteral("\\x1b]0;Besetzt\\x07\\x1b[2J");
        QVERIFY2(prog.ausgabe.contains(sichtbar), qPrintable(prog.ausgabe));
        QVERIFY2(log.contains(sichtbar), qPrintable(log));
        for (const QString& text : {prog.ausgabe, prog.fehlerausgabe, log}) {
            QVERIFY2(!text.contains(QChar(0x1b)), qPrintable(text));
            QVERIFY(!text.contains(QChar(0x07)));
            QVERIFY(!text.contains(QChar(0x9b)));
        }
        // One line for each line the program wrote: the reply's CR split none of them.
        for (const QString& zeile : prog.ausgabe.split(u'\n', Qt::SkipEmptyParts))
            QVERIFY2(!zeile.contains(u'\r'), qPrintable(zeile));
    }

    void waechterBeendetHaengendenLauf() {
        FtpFakeServer fake;
        fake.anmeldung()
            .antworte("CWD", "250 ok")
            .antworte("PWD", "257 \"/\"")
            .passiv()
            .antworte("STOR", "150 go")
            .warte(60000); // takes no data and never answers
        Programm prog;
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("gross.dat")), QByteArray(64 << 20, 'g')));
        TestProjekt p;
        p.port = fake.port();
        p.lokal = prog.lokal(QString());
        p.autoProjekt = true;
        prog.konfigurieren({p},
                           {{QStringLiteral("Abbruch-Zeit"), "0"},
                            {QStringLiteral("Automatisch beenden"), "1"},
                            {QStringLiteral("ZwangsAusstieg"), "2"}},
                           {});
        QElapsedTimer uhr;
        uhr.start();
        QCOMPARE(prog.laufen(30000), 1);
        QVERIFY(uhr.elapsed() < 25000);
        const QString log = prog.log();
        QVERIFY2(log.contains(QStringLiteral("Aktuelles Verzeichnis: /")), qPrintable(log));
        QVERIFY(log.contains(QStringLiteral(
            "Seit 2 Sekunden kein Übertragungsfortschritt - Programm wird beendet")));
        QVERIFY(log.endsWith(QStringLiteral("Log-Datei gespeichert\r\n")));
        QVERIFY(!log.contains(QStringLiteral("CLOSE: ")));
        QVERIFY(prog.neu(QStringLiteral("gross.dat")));
        QVERIFY(QDir(prog.home())
                    .entryList({QStringLiteral("_temp*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
    }
};

TARVIK_TEST_MAIN(TestEnde2Ende)
#include "tst_ende2ende.moc"
