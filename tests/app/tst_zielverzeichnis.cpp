// Reaching a server folder from the main window (entering, climbing, creating what is missing)
// and choosing the transfer type by extension, against a real FTP server; a scripted server
// supplies the replies that real servers rarely give.
#include "support/testumgebung.h"

#include "detailzeilen.h"

#include "app/statuslistbox.h"
#include "app/tarvikanwendung.h"
#include "app/tf_uploader.h"
#include "app/zielverzeichnis.h"
#include "config/einstellungen.h"
#include "net/ftpsitzung.h"
#include "support/ftpfakeserver.h"
#include "support/ftptestserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

using tarvik::test::FtpFakeServer;
using tarvik::test::FtpTestServer;

namespace {

using tarvik::test::Details;

// p is a reference to the one global project record, so every assignment here changes what the
// windows built later will read. The record is first set back to its defaults, because fields that
// are not filled below would otherwise keep the values of the preceding test. With leser=true the
// account is the one that cannot create folders, as ordnerNichtAnlegbar needs. The project folder
// is "/" until a test overwrites it.
void Projekt(const QString& host, quint16 port, bool leser = false) {
    tarvik::TProjektDaten& p = tarvik::ProjektDaten();
    p = tarvik::TProjektDaten{};
    p.Server = host;
    p.Port = port;
    p.Benutzer = QString::fromLatin1(leser ? FtpTestServer::kLeser : FtpTestServer::kBenutzer);
    p.Kennwort =
        QString::fromLatin1(leser ? FtpTestServer::kLeserPasswort : FtpTestServer::kPasswort);
    p.ServerVerzeichnis = QStringLiteral("/");
    p.LanVerbindung = true;
}

} // namespace

// Each test that needs a connection builds its own server and window, fills the project record,
// logs in and then compares only the detail lines written after the login. Order matters: the
// server must run before Projekt is called, because its port goes into the record.
class TestZielverzeichnis : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and every data row. The tests read their results from the
    // detail lines, so the switch for them is set anew each time. AsciiEndungen is not reset here,
    // which is why the tests of the transfer type set it themselves.
    void init() { tarvik::ProgrammEinstellungen().LogDetailmeldungen = true; }

    // "start" is the folder the session stands in before the call, "projekt" the project folder,
    // "ziel" the target. "zeilen" is the complete log of the call in order, so an extra or a
    // missing step fails the row as well.
    void wechseln_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("projekt");
        QTest::addColumn<QString>("ziel");
        QTest::addColumn<QStringList>("zeilen");
        // The walk begins at the project folder, not at the start folder. What remains of the
        // target below /wetter is archiv/2006, taken level by level: archiv is missing, so it is
        // created and then entered, and the same happens to 2006.
        QTest::newRow("Beispiel: fehlende Ebenen unter dem Projektordner")
            << "/wetter/bilder"
            << "/wetter"
            << "/wetter/archiv/2006" << QStringList{"Auf Verzeichnis /wetter gewechselt",
                                                    "Verzeichnis archiv neu erstellt",
                                                    "Auf Verzeichnis archiv gewechselt",
                                                    "Verzeichnis 2006 neu erstellt",
                                                    "Auf Verzeichnis 2006 gewechselt",
                                                    "Aktuelles Verzeichnis: /wetter/archiv/2006"};
        // Even when nothing has to move, the project folder is entered and reported. No levels
        // remain below it, so the closing line follows directly.
        QTest::newRow("Ziel ist der aktuelle Ordner")
            << "/wetter"
            << "/wetter"
            << "/wetter"
            << QStringList{"Auf Verzeichnis /wetter gewechselt", "Aktuelles Verzeichnis: /wetter"};
        // Same expected lines as in the row before although the session starts one level deeper:
        // the jump to /wetter is absolute, so the start folder leaves no trace in the log.
        QTest::newRow("Ziel liegt oberhalb")
            << "/wetter/bilder"
            << "/wetter"
            << "/wetter"
            << QStringList{"Auf Verzeichnis /wetter gewechselt", "Aktuelles Verzeichnis: /wetter"};
        // bilder exists on the server and yields a single line. Only neu, which is missing, gets
        // the pair of "erstellt" and "gewechselt".
        QTest::newRow("vorhandene Ebene wird betreten")
            << "/"
            << "/wetter"
            << "/wetter/bilder/neu"
            << QStringList{"Auf Verzeichnis /wetter gewechselt",
                           "Auf Verzeichnis bilder gewechselt", "Verzeichnis neu neu erstellt",
                           "Auf Verzeichnis neu gewechselt",
                           "Aktuelles Verzeichnis: /wetter/bilder/neu"};
        // The project folder itself is missing here, so the walk cannot begin there and falls back
        // to "/". From the root both neu and a are created, the project folder like an ordinary
        // level.
        QTest::newRow("fehlender Projektordner ab der Wurzel")
            << "/"
            << "/neu"
            << "/neu/a"
            << QStringList{"Auf Verzeichnis / gewechselt",   "Verzeichnis neu neu erstellt",
                           "Auf Verzeichnis neu gewechselt", "Verzeichnis a neu erstellt",
                           "Auf Verzeichnis a gewechselt",   "Aktuelles Verzeichnis: /neu/a"};
        // /wetter is no folder on the way to /wetterstation: nothing is created below it.
        QTest::newRow("Nachbarordner mit gleichem Anfang")
            << "/wetter/bilder"
            << "/wetter"
            << "/wetterstation/x"
            << QStringList{"Auf Verzeichnis /wetter gewechselt",
                           "Verzeichnis wetterstation neu erstellt",
                           "Auf Verzeichnis wetterstation gewechselt",
                           "Verzeichnis x neu erstellt",
                           "Auf Verzeichnis x gewechselt",
                           "Aktuelles Verzeichnis: /wetterstation/x"};
    }
    void wechseln() {
        QFETCH(QString, start);
        QFETCH(QString, projekt);
        QFETCH(QString, ziel);
        QFETCH(QStringList, zeilen);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        // Made on the server's disk and not through FTP, so the session and the log know nothing
        // of it. The rows rely on /wetter and /wetter/bilder being there and on everything else
        // being absent.
        QVERIFY(QDir().mkpath(server.pfad(QStringLiteral("wetter/bilder"))));
        tarvik::TF_Uploader w;
        Projekt(server.host(), server.port());
        QVERIFY(w.ConnectToServer(&w));
        // Moves the session itself, past the window's own method, so that the row's start folder
        // leaves no detail line that belongs to the walk.
        w.IdFTP1->Cwd(start);
        // Set after the login: ConnectToServer still saw "/", and the row's project folder, which
        // may not exist yet, matters only to the call under test.
        tarvik::ProjektDaten().ServerVerzeichnis = projekt;
        // The login has already written lines. Their number is kept so that mid(vorher) later cuts
        // out just those of the call.
        const int vorher = Details(w).size();

        QVERIFY(w.AufZielVerzeichnisWechseln(&w, ziel));
        QCOMPARE(Details(w).mid(vorher), zeilen);
        // The result is compared in three places that could drift apart: the folder the window
        // remembers, the folder the session reports and the folder on disk. mid(1) drops the
        // leading "/", because pfad() is given paths relative to the server's root.
        QCOMPARE(w.AktuellesServerVerzeichnis, ziel);
        QCOMPARE(w.IdFTP1->Pwd(), ziel);
        QVERIFY(QFileInfo(server.pfad(ziel.mid(1))).isDir());
        // Comparing the paths as mere text would find /wetter at the front of /wetterstation/x and
        // leave station/x to be created below it. Neither that folder nor a stray x may appear
        // under /wetter, in any row.
        QVERIFY(!QFileInfo::exists(server.pfad(QStringLiteral("wetter/station"))));
        QVERIFY(!QFileInfo::exists(server.pfad(QStringLiteral("wetter/x"))));
    }

    void ordnerNichtAnlegbar() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        tarvik::TF_Uploader w;
        Projekt(server.host(), server.port(), /*leser=*/true);
        QVERIFY(w.ConnectToServer(&w));
        const int vorher = Details(w).size();

        QVERIFY(!w.AufZielVerzeichnisWechseln(&w, QStringLiteral("/fehlt/x")));
        // The first error names the level that failed, the second the whole target. There is no
        // line about x: the walk ends at the first level that can be neither entered nor created.
        QCOMPARE(Details(w).mid(vorher),
                 (QStringList{"Auf Verzeichnis / gewechselt",
                              "Fehler beim Wechsel auf Verzeichnis fehlt",
                              "Fehler beim Wechseln auf Verzeichnis /fehlt/x"}));
        // After a failure the window remembers the last folder it did reach, not the target.
        QCOMPARE(w.AktuellesServerVerzeichnis, QStringLiteral("/"));
    }

    void ordnerMitSchraegstrichAmEnde() {
        // The server names its folders with a trailing "/": the target is entered, yet the
        // report never matches it exactly, so the answer is false.
        FtpFakeServer fake;
        // The replies in the order they are used: /wetter is entered but reported as "/wetter/",
        // which does not equal the target, so the walk climbs with CDUP to "/". From there wetter
        // is entered by name and reported as "/wetter/" once more, and the comparison fails for
        // good.
        fake.anmeldung()
            .antworte("CWD", "250 OK.")
            .antworte("PWD", "257 \"/wetter/\" ist aktuell.")
            .antworte("CDUP", "250 OK.")
            .antworte("PWD", "257 \"/\" ist aktuell.")
            .antworte("CWD", "250 OK.")
            .antworte("PWD", "257 \"/wetter/\" ist aktuell.");
        tarvik::TF_Uploader w;
        Projekt(QStringLiteral("127.0.0.1"), fake.port());
        tarvik::ProjektDaten().ServerVerzeichnis = QStringLiteral("/wetter");
        QVERIFY(w.ConnectToServer(&w));
        const int vorher = Details(w).size();

        QVERIFY(!w.AufZielVerzeichnisWechseln(&w, QStringLiteral("/wetter")));
        QCOMPARE(
            Details(w).mid(vorher),
            (QStringList{"Auf Verzeichnis /wetter gewechselt", "Auf Verzeichnis wetter gewechselt",
                         "Fehler beim Wechseln auf Verzeichnis /wetter"}));
        // The folder exists, only its spelling differs. A mismatch of this kind must not end in an
        // attempt to create it.
        QVERIFY(fake.befehle().filter(QStringLiteral("MKD")).isEmpty());
    }

    // A new folder is entered at once: 21 new levels wait no 21 pauses of 100 ms.
    void neueOrdnerOhnePause() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        tarvik::TF_Uploader w;
        Projekt(server.host(), server.port());
        QVERIFY(w.ConnectToServer(&w));
        QString ziel;
        // Gives /n1/n2/.../n21, a single path 21 levels deep, of which no level exists.
        for (int i = 1; i <= 21; ++i)
            ziel += QStringLiteral("/n%1").arg(i);
        const int vorher = Details(w).size();
        // Started after the login, so that only the walk is measured.
        QElapsedTimer uhr;
        uhr.start();
        QVERIFY(w.AufZielVerzeichnisWechseln(&w, ziel));
        const qint64 dauer = uhr.elapsed();
        // Makes sure that the time was spent on creating 21 folders. Levels that already existed
        // would be fast with or without a pause.
        QCOMPARE(Details(w).mid(vorher).filter(QStringLiteral(" neu erstellt")).size(), 21);
        QCOMPARE(w.IdFTP1->Pwd(), ziel);
        // 21 pauses of 100 ms come to 2100 ms, so one pause per level cannot stay under 1050,
        // while the exchange with the server has about a second to itself.
        QVERIFY2(dauer < 1050, qPrintable(QString::number(dauer))); // half of the old pauses
    }

    // A server that lets a new folder be entered only a moment after creating it gets the
    // moment and one more try.
    void neuerOrdnerErstNachEinemMoment() {
        FtpFakeServer fake;
        // The direct jump to /neu fails, so the walk starts again at "/". There neu cannot be
        // entered, is created, is refused once more and is let in on the last try. The two failing
        // replies to "CWD neu" have different causes: the first means missing, the second not yet
        // ready.
        fake.anmeldung()
            .antworte("CWD /neu", "550 Nicht vorhanden.")
            .antworte("CWD /", "250 OK.")
            .antworte("PWD", "257 \"/\" ist aktuell.")
            .antworte("CWD neu", "550 Nicht vorhanden.")
            .antworte("MKD neu", "257 \"/neu\" angelegt.")
            .antworte("CWD neu", "550 Noch nicht bereit.")
            .antworte("CWD neu", "250 OK.")
            .antworte("PWD", "257 \"/neu\" ist aktuell.");
        tarvik::TF_Uploader w;
        Projekt(QStringLiteral("127.0.0.1"), fake.port());
        QVERIFY(w.ConnectToServer(&w));
        const int vorher = Details(w).size();
        QElapsedTimer uhr;
        uhr.start();

        QVERIFY(w.AufZielVerzeichnisWechseln(&w, QStringLiteral("/neu")));
        // The lower bound proves the pause: two tries in direct succession would be answered much
        // sooner.
        QVERIFY2(uhr.elapsed() >= 100, qPrintable(QString::number(uhr.elapsed())));
        // The refused try after MKD leaves no line, so the log reads like that of any other new
        // folder.
        QCOMPARE(Details(w).mid(vorher),
                 (QStringList{"Auf Verzeichnis / gewechselt", "Verzeichnis neu neu erstellt",
                              "Auf Verzeichnis neu gewechselt", "Aktuelles Verzeichnis: /neu"}));
        // One try before MKD, one right after it and one after the pause. "CWD /neu" is not
        // counted, since the slash keeps it from containing "CWD neu".
        QCOMPARE(fake.befehle().filter(QStringLiteral("CWD neu")).size(), 3);
    }

    // The ending is the part after the last dot in capitals, so every spelling of a name leads to
    // the same list entry.
    void endung_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("endung");
        QTest::newRow("gross") << "index.HTML"
                               << "HTML";
        QTest::newRow("klein") << "index.html"
                               << "HTML";
        QTest::newRow("gemischt") << "index.Html"
                                  << "HTML";
        // Only the last dot counts: "archiv.tar.gz" gives "GZ", not "TAR.GZ".
        QTest::newRow("letzter Punkt") << "archiv.tar.gz"
                                       << "GZ";
        QTest::newRow("ohne Punkt") << "README"
                                    << "";
        // Nothing follows the dot, so the result is empty, exactly as for a name without a dot.
        QTest::newRow("Punkt am Ende") << "datei."
                                       << "";
    }
    void endung() {
        QFETCH(QString, name);
        QFETCH(QString, endung);
        QCOMPARE(tarvik::UebertragungsEndung(name), endung);
    }

    void modus_data() {
        QTest::addColumn<QStringList>("liste");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ascii");
        // "css" is in small letters on purpose. The ending of a name is turned into capitals but
        // the list entries are compared as they stand, so "stil.css" becomes "CSS" and finds no
        // match.
        const QStringList liste{"HTML", "TXT", "css"};
        QTest::newRow("index.HTML") << liste << "index.HTML" << true;
        QTest::newRow("index.html") << liste << "index.html" << true;
        QTest::newRow("index.Html") << liste << "index.Html" << true;
        QTest::newRow("kleiner Listeneintrag passt nie") << liste << "stil.css" << false;
        QTest::newRow("Bild") << liste << "bild.jpg" << false;
        QTest::newRow("ohne Endung") << liste << "README" << false;
        // A name without a dot has the empty ending, and the empty entry in the list equals it:
        // README goes over as ASCII here, but as binary in the row before.
        QTest::newRow("ohne Endung, Leerzeile in der Liste")
            << QStringList{"HTML", ""} << "README" << true;
    }
    void modus() {
        QFETCH(QStringList, liste);
        QFETCH(QString, name);
        QFETCH(bool, ascii);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        tarvik::TF_Uploader w;
        Projekt(server.host(), server.port());
        tarvik::ProgrammEinstellungen().AsciiEndungen = liste;
        QVERIFY(w.ConnectToServer(&w));
        // The starting point of all rows. Because the session is binary after the login, the rows
        // with ascii=false can expect silence instead of a message.
        QCOMPARE(w.IdFTP1->TransferType(), tarvik::FtpTransferType::Binaer);
        const int vorher = Details(w).size();

        w.TransferModus(&w, name);
        QCOMPARE(w.IdFTP1->TransferType(),
                 ascii ? tarvik::FtpTransferType::Ascii : tarvik::FtpTransferType::Binaer);
        // Already binary: nothing to switch, nothing to say.
        QCOMPARE(Details(w).mid(vorher),
                 ascii ? QStringList{"Übertragungs-Modus: ASCII"} : QStringList{});
    }

    void modusNurBeiWechsel() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        tarvik::TF_Uploader w;
        Projekt(server.host(), server.port());
        tarvik::ProgrammEinstellungen().AsciiEndungen = {"HTML", "TXT"};
        QVERIFY(w.ConnectToServer(&w));
        const int vorher = Details(w).size();
        // The names ask for ASCII three times, binary twice and ASCII again. Only a.html, d.jpg
        // and f.txt differ from the type in force, hence three lines for six calls.
        for (const char* name : {"a.html", "b.HTML", "c.txt", "d.jpg", "e.png", "f.txt"})
            w.TransferModus(&w, QString::fromLatin1(name));
        QCOMPARE(Details(w).mid(vorher),
                 (QStringList{"Übertragungs-Modus: ASCII", "Übertragungs-Modus: BINÄR",
                              "Übertragungs-Modus: ASCII"}));
    }

    void modusAbgelehnt() {
        FtpFakeServer fake;
        // The refusal is queued behind the replies for the login, so it meets the switch to ASCII
        // that TransferModus asks for.
        fake.anmeldung().antworte("TYPE", "504 Nicht mit mir.");
        tarvik::TF_Uploader w;
        Projekt(QStringLiteral("127.0.0.1"), fake.port());
        tarvik::ProgrammEinstellungen().AsciiEndungen = {"HTML"};
        QVERIFY(w.ConnectToServer(&w));
        const int vorher = Details(w).size();
        w.TransferModus(&w, QStringLiteral("index.html"));
        QCOMPARE(Details(w).mid(vorher), QStringList{"Fehler beim Umschalten auf ASCII"});
        // The session must go on believing what the server believes. Noting ASCII after a refusal
        // would make the next ASCII file skip the switch.
        QCOMPARE(w.IdFTP1->TransferType(), tarvik::FtpTransferType::Binaer);
    }
};

// Names the application class that the window is to run under. The moc file has to be included
// below it because the class with Q_OBJECT is defined in this source file and not in a header.
TARVIK_TEST_MAIN_MIT(tarvik::TarvikAnwendung, TestZielverzeichnis)
#include "tst_zielverzeichnis.moc"
