// The upload run: target folders, the exclusion list, temporary copies, the speed text, and
// runs of the main window against a real FTP server, including the ways a run fails.
#include "support/testumgebung.h"

#include "app/lokaledateienmodell.h"
#include "app/sendeziel.h"
#include "app/statusleiste.h"
#include "app/statuslistbox.h"
#include "app/tarvikanwendung.h"
#include "app/tf_uploader.h"
#include "config/verzeichnisse.h"
#include "net/ftpsitzung.h"
#include "platform/sound.h"
#include "platform/uploadstatus.h"
#include "support/ftpfakeserver.h"
#include "support/ftptestserver.h"
#include "tst_senden_lauf.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include <sys/stat.h>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// Settings for starten that switch the temporary copy off, the same key and value that the
// "direct" row of laufSendetMarkierteDateien passes. Tests that don't care about copies use it.
const Schluessel OhneKopie{{QStringLiteral("Kopie in Temp"), QStringLiteral("0")}};

} // namespace

// The first half calls free functions and TempKopie directly with table rows. The second half
// drives a Lauf, and there the order matters: set the fields of l.projekt and write the local
// files, mark files as sent where needed, then call starten with the server's port, and only then
// NeueSenden. Results are checked from several sides: the files in the server's root, the list
// texts, the status panel, and whether a local file still counts as new.
class TestSenden : public QObject {
    Q_OBJECT
private slots:
    // --- Pieces without a window ----------------------------------------------------------

    void serverZiel_data() {
        // The local base is /h/web in all rows. What follows the base in ordner is appended to the
        // server folder, and the result has no trailing slash unless it is the root itself.
        QTest::addColumn<QString>("serverVerzeichnis");
        QTest::addColumn<QString>("ordner");
        QTest::addColumn<QString>("ziel");
        QTest::newRow("base folder") << "/wetter"
                                     << "/h/web/"
                                     << "/wetter";
        QTest::newRow("trailing slash") << "/wetter/"
                                        << "/h/web/"
                                        << "/wetter";
        QTest::newRow("subfolders") << "/wetter"
                                    << "/h/web/bilder/2006/"
                                    << "/wetter/bilder/2006";
        // The root is the one result that keeps its slash; cutting it like the others would leave
        // nothing.
        QTest::newRow("root stays") << "/"
                                    << "/h/web/"
                                    << "/";
        // Joining must not double the slash: "/" and "a/" give "/a", not "//a".
        QTest::newRow("root and sub") << "/"
                                      << "/h/web/a/"
                                      << "/a";
        QTest::newRow("empty is top") << ""
                                      << "/h/web/a/b/"
                                      << "/a/b";
        // Blanks belong to folder names, so neither the leading one in " alt " nor the trailing
        // one may be trimmed while the path is put together.
        QTest::newRow("blanks kept") << "/w"
                                     << "/h/web/ alt /x y/"
                                     << "/w/ alt /x y";
        QTest::newRow("umlauts") << "/w"
                                 << "/h/web/Größe/"
                                 << "/w/Größe";
        // A folder that doesn't lie under /h/web has no relative part, so the target falls back to
        // the server folder alone.
        QTest::newRow("outside base") << "/w"
                                      << "/anderswo/"
                                      << "/w";
    }
    void serverZiel() {
        QFETCH(QString, serverVerzeichnis);
        QFETCH(QString, ordner);
        QFETCH(QString, ziel);
        // The base is passed through LokaleBasisBilden without a trailing slash, while the folders
        // in the rows carry one, so the two have to work together here.
        QCOMPARE(ServerZielBilden(serverVerzeichnis, LokaleBasisBilden(QStringLiteral("/h/web")),
                                  ordner),
                 ziel);
    }

    void nichtSenden_data() {
        // The two tests on an entry differ: a file name must begin with it, but the folder path
        // only has to contain it somewhere. erlaubt is true when the file may be sent.
        QTest::addColumn<QString>("liste");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ordner");
        QTest::addColumn<bool>("erlaubt");
        QTest::newRow("name begins") << "temp"
                                     << "temp.htm"
                                     << "/h/web/" << false;
        QTest::newRow("folder contains") << "temp"
                                         << "index.htm"
                                         << "/h/web/temp/" << false;
        // The folder match is a plain substring, not a whole path component: "temp" also hits
        // "/h/web/xtempx/".
        QTest::newRow("folder part") << "temp"
                                     << "a.htm"
                                     << "/h/web/xtempx/" << false;
        // "seitetemp.htm" holds the entry but doesn't begin with it, and the folder doesn't
        // contain it either, so the file is sent.
        QTest::newRow("name contains only") << "temp"
                                            << "seitetemp.htm"
                                            << "/h/web/andere/" << true;
        QTest::newRow("case counts") << "Temp"
                                     << "temp.htm"
                                     << "/h/web/" << true;
        // The list is split at semicolons and blanks and tabs are cut from each entry: " x ;
        // temp\t" becomes "x" and "temp", and the second one matches.
        QTest::newRow("entries trimmed") << " x ; temp\t"
                                         << "temp.htm"
                                         << "/h/web/" << false;
        // Entries with nothing left after trimming have to be skipped. Every name begins with an
        // empty string, so a stray semicolon would otherwise block every file.
        QTest::newRow("empty entries") << ";; ;"
                                       << "a.htm"
                                       << "/h/web/" << true;
        QTest::newRow("second entry") << "privat;.htaccess"
                                      << ".htaccess"
                                      << "/h/web/" << false;
    }
    void nichtSenden() {
        QFETCH(QString, liste);
        QFETCH(QString, name);
        QFETCH(QString, ordner);
        QFETCH(bool, erlaubt);
        QCOMPARE(SendenErlaubtPruefen(liste, name, ordner), erlaubt);
    }

    void nichtSendenAnwenden_data() {
        // Decides whether the exclusion list counts for a run at all; the matching itself is
        // covered by nichtSenden. With nurAuto set, the list applies to the run with the
        // AutoProjekt action and not to the interactive one.
        QTest::addColumn<QString>("liste");
        QTest::addColumn<bool>("nurAuto");
        QTest::addColumn<QString>("aktion");
        QTest::addColumn<bool>("anwenden");
        QTest::newRow("always") << "temp" << false << "" << true;
        QTest::newRow("auto only, interactive") << "temp" << true << "" << false;
        QTest::newRow("auto only, auto run") << "temp" << true << "AutoProjekt" << true;
        // Without entries the answer is false even though nurAuto is off and the action is
        // AutoProjekt.
        QTest::newRow("empty list") << "" << false << "AutoProjekt" << false;
    }
    void nichtSendenAnwenden() {
        QFETCH(QString, liste);
        QFETCH(bool, nurAuto);
        QFETCH(QString, aktion);
        QFETCH(bool, anwenden);
        QCOMPARE(NichtSendenAnwenden(liste, nurAuto, aktion), anwenden);
    }

    void tempName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("endung");
        QTest::newRow("no dot") << "LIESMICH"
                                << "";
        QTest::newRow("one dot") << "index.html"
                                 << ".html";
        // The ending starts at the first dot, not the last, so "archiv.tar.gz" keeps ".tar.gz" and
        // not just ".gz".
        QTest::newRow("first dot") << "archiv.tar.gz"
                                   << ".tar.gz";
        // With the dot in front, the whole name is the ending, and the copy is called
        // "_temp-<pid>-<number>.htaccess".
        QTest::newRow("hidden") << ".htaccess"
                                << ".htaccess";
    }
    void tempName() {
        QFETCH(QString, name);
        QFETCH(QString, endung);
        QCOMPARE(TempEndung(name), endung);
        const QString n = TempKopie::Name(name, 7);
        // The process id keeps two running programs apart, the number keeps copies within one
        // program apart. For "index.html" and 7 the name is "_temp-<pid>-7.html".
        QCOMPARE(n, QStringLiteral("_temp-") + QString::number(QCoreApplication::applicationPid()) +
                        QStringLiteral("-7") + endung);
        // Same file name, different number: the results must differ, or two copies of one file
        // would collide.
        QVERIFY(TempKopie::Name(name, 8) != n);
    }

    void tempKopie() {
        QTemporaryDir ordner;
        const QString quelle = ordner.filePath(QStringLiteral("archiv.tar.gz"));
        // 3 MiB plus 4 bytes, 3145732 in all. The length is no round block size, so a copy loop
        // that lost a short last block would fail the comparison below.
        const QByteArray inhalt = QByteArray(3 << 20, 'x') + "ende";
        QVERIFY(DateiSchreiben(quelle, inhalt));
        QString pfad;
        {
            // Both objects live only in this inner block. Their destructors run at its closing
            // brace, which is what the checks after it rely on; pfad is declared outside so that
            // the path outlives them.
            TempKopie a, b;
            QVERIFY(a.anlegen(quelle, ordner.path(), QStringLiteral("archiv.tar.gz")));
            QVERIFY(b.anlegen(quelle, ordner.path(), QStringLiteral("archiv.tar.gz")));
            pfad = a.pfad();
            // Both copies come from the same source into the same folder and exist side by side,
            // so they need names of their own.
            QVERIFY(pfad != b.pfad());
            QVERIFY(QFileInfo(pfad).fileName().startsWith(QStringLiteral("_temp")));
            QVERIFY(pfad.endsWith(QStringLiteral(".tar.gz")));
            QCOMPARE(DateiLesen(pfad), inhalt);
            // Private from the start, as the documents folder may be open to others.
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(pfad).constData(), &st), 0);
            // The mask 07777 strips the file type bits and leaves the permissions: a regular file
            // with mode 0100600 yields 0600, read and write for the owner only.
            QCOMPARE(st.st_mode & 07777, 0600u);
        }
        QVERIFY(!QFile::exists(pfad)); // removed in every outcome
        // Looks at the whole folder, so the second copy, whose path was not kept, is covered as
        // well. The source must survive.
        QCOMPARE(DateienUnter(ordner.path()), QStringList{QStringLiteral("archiv.tar.gz")});

        TempKopie fehlt;
        // The source is missing here, the target folder in the next call. Both must return false,
        // and the same object can be asked again after a failure.
        QVERIFY(!fehlt.anlegen(ordner.filePath(QStringLiteral("fehlt")), ordner.path(),
                               QStringLiteral("fehlt")));
        QVERIFY(!fehlt.anlegen(quelle, ordner.filePath(QStringLiteral("kein/ordner")),
                               QStringLiteral("archiv.tar.gz")));
        // Neither failed attempt may leave a partly written or empty copy behind.
        QCOMPARE(DateienUnter(ordner.path()), QStringList{QStringLiteral("archiv.tar.gz")});
    }

    void geschwindigkeit_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<qint64>("bytes");
        // One kB is 1024 bytes: 3072 bytes in 2000 ms are 1536 bytes per second, shown as 1.50.
        // The decimal sign follows the default locale.
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<qint64>("datei");
        QTest::addColumn<QString>("text");
        QTest::newRow("German") << "de_DE" << qint64(2048) << qint64(1000) << qint64(0)
                                << "2,00 kB/s";
        QTest::newRow("English") << "en_US" << qint64(3072) << qint64(2000) << qint64(0)
                                 << "1.50 kB/s";
        // 2048000 bytes in one second are 2000 kB/s. The number is written without a thousands
        // separator, although German would normally show 2.000,00.
        QTest::newRow("no separators")
            << "de_DE" << qint64(2048000) << qint64(1000) << qint64(0) << "2000,00 kB/s";
        // With 0 ms there is nothing to divide by. The function still has to give a number, here
        // 6,00 kB/s for a file of 1024 bytes.
        QTest::newRow("no time yet")
            << "de_DE" << qint64(0) << qint64(0) << qint64(1024) << "6,00 kB/s";
        // Whole days are taken out of the elapsed time: 86401000 ms count as 1000 ms, which gives
        // 1,00 kB/s. With the full time the text would be 0,00.
        QTest::newRow("days drop")
            << "de_DE" << qint64(1024) << qint64(86400000 + 1000) << qint64(0) << "1,00 kB/s";
    }
    void geschwindigkeit() {
        QFETCH(QString, locale);
        QFETCH(qint64, bytes);
        QFETCH(qint64, ms);
        QFETCH(qint64, datei);
        QFETCH(QString, text);
        // A default-constructed QLocale holds the current default, kept here to be put back later.
        const QLocale vorher;
        QLocale::setDefault(QLocale(locale));
        const QString ergebnis = GeschwindigkeitText(bytes, ms, datei);
        // The old locale is restored before the comparison, because a failing QCOMPARE leaves the
        // function at once and would hand the changed locale to the following tests.
        QLocale::setDefault(vorher);
        QCOMPARE(ergebnis, text);
    }

    void klangQuelle() {
        // The program's own sound is built in; a file in the current folder would win.
        QVERIFY(KlangQuelle(QStringLiteral("ok.wav")).isValid());
        // A name found nowhere gives an empty result instead of a path to a file that doesn't
        // exist.
        QVERIFY(KlangQuelle(QStringLiteral("fehlt.wav")).isEmpty());
        KlangAbspielen(QStringLiteral("ok.wav")); // no audio device here: nothing fails
        // There is no result to compare; the check is that playing a missing sound returns
        // normally.
        KlangAbspielen(QStringLiteral("fehlt.wav"));
    }

    // --- Runs of the main window ------------------------------------------------------------

    void laufSendetMarkierteDateien_data() {
        // The same run with and without the detour over a temporary copy; the outcome on the
        // server and in the window must not depend on it.
        QTest::addColumn<bool>("kopie");
        QTest::newRow("temporary copy") << true;
        QTest::newRow("direct") << false;
    }
    void laufSendetMarkierteDateien() {
        QFETCH(bool, kopie);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Lauf l;
        l.projekt.serverVerzeichnis = QStringLiteral("/site");
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("index.htm")), "<p>\n"));
        // This file covers several cases at once: nested folders the run has to create, a blank in
        // the name, and a CR LF pair that a text mode transfer could change.
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("bilder/2006/bild 1.jpg")), "\x01\r\n"));
        // An empty file is sent in a full run, unlike with DateisendenClick, which refuses it.
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("leer.dat")), ""));
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("alt.txt")), "schon da"));
        // Has to happen before starten so that the row comes up unmarked: four files exist, three
        // are marked.
        UploadStatus::Standard().AlsGesendetMarkieren(QFile::encodeName(l.datei("alt.txt")));
        l.starten(server.port(),
                  {{QStringLiteral("Kopie in Temp"), kopie ? QStringLiteral("1") : "0"}});
        QCOMPARE(l.fenster->AnzahlMarkiert, 3);

        l.fenster->NeueSenden(l.fenster->BitBtn_Senden);

        // The full list also proves what is absent: alt.txt was not sent, and nothing extra was
        // left on the server.
        QCOMPARE(DateienUnter(server.wurzel()),
                 (QStringList{"site/bilder/2006/bild 1.jpg", "site/index.htm", "site/leer.dat"}));
        QCOMPARE(DateiLesen(server.pfad("site/bilder/2006/bild 1.jpg")), QByteArray("\x01\r\n"));
        QCOMPARE(l.fenster->AnzahlGesendet, 3);
        // The window's counter goes down as rows are sent, from 3 to 0, while AnzahlGesendet goes
        // up to 3. The model keeps a count of its own, which is checked below.
        QCOMPARE(l.fenster->AnzahlMarkiert, 0);
        for (const char* n : {"index.htm", "leer.dat", "bilder/2006/bild 1.jpg"})
            QVERIFY2(!l.neu(QString::fromUtf8(n)), n);
        QCOMPARE(l.modell()->AnzahlMarkiert(), 0);
        const QStringList t = l.texte();
        QVERIFY(t.contains(l.datei("index.htm") + " erfolgreich gesendet"));
        QVERIFY(t.contains(l.datei("bilder/2006/bild 1.jpg") + " erfolgreich gesendet"));
        QVERIFY(t.contains("Aktuelles Verzeichnis: /site/bilder/2006"));
        QVERIFY(!t.contains(l.datei("alt.txt") + " erfolgreich gesendet"));
        QCOMPARE(l.fenster->Label4->text(), QStringLiteral("0 Dateien zum Senden markiert"));
        QCOMPARE(l.panel(1), QString());
        // From here on, the controls must be back in their idle state: sending possible, abort
        // button hidden, project box free, countdown timer stopped.
        QVERIFY(l.fenster->BitBtn_Senden->isEnabled());
        QVERIFY(l.fenster->BitBtn_Abbrechen->isHidden());
        QVERIFY(l.fenster->CBProjekte->isEnabled());
        QVERIFY(!l.fenster->Timer_Abbruch->isActive());
        // The run had to connect and left the connection open: "Disconnect" is usable.
        QVERIFY(l.fenster->IstVerbunden());
        QVERIFY(l.fenster->BitBtn_Disconnect->isEnabled());
        // No temporary copy is left in the documents folder.
        QVERIFY(QDir(DokumenteVerzeichnis)
                    .entryList({QStringLiteral("_temp*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
    }

    void ohneMarkierungGeschiehtNichts() {
        Lauf l;
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("a.htm")), "a"));
        // The only file is already sent, so the grid has a row but no mark.
        UploadStatus::Standard().AlsGesendetMarkieren(QFile::encodeName(l.datei("a.htm")));
        l.starten(1); // nothing listens there: any attempt to connect would show
        // Taken after starten, so lines written during start-up don't count; any line added by
        // NeueSenden breaks the comparison.
        const QStringList vorher = l.texte();
        const QString panel = l.panel(0);
        l.fenster->NeueSenden(l.fenster->BitBtn_Senden);
        QCOMPARE(l.texte(), vorher);
        QCOMPARE(l.panel(0), panel);
        QVERIFY(!l.fenster->IstVerbunden());
    }

    void attributSetzen_data() {
        // attribut decides whether a sent file loses its "new" state, but only for an auto
        // project. A plain project clears the state even with attribut off, as the last row shows.
        QTest::addColumn<bool>("autoProjekt");
        QTest::addColumn<bool>("attribut");
        QTest::addColumn<bool>("bleibtNeu");
        QTest::newRow("auto, leave new") << true << false << true;
        QTest::newRow("auto, clear") << true << true << false;
        QTest::newRow("plain project ignores it") << false << false << false;
    }
    void attributSetzen() {
        QFETCH(bool, autoProjekt);
        QFETCH(bool, attribut);
        QFETCH(bool, bleibtNeu);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Lauf l;
        l.projekt.autoProjekt = autoProjekt;
        l.projekt.attribut = attribut;
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("a.htm")), "a"));
        l.starten(server.port(), OhneKopie);
        // The sender passed here is the window itself, not the send button as in the other runs.
        l.fenster->NeueSenden(l.fenster.get());
        QCOMPARE(DateiLesen(server.pfad("a.htm")), QByteArray("a"));
        QCOMPARE(l.neu(QStringLiteral("a.htm")), bleibtNeu);
        // The grid shows the row as sent either way; the next read marks it again if new.
        QVERIFY(!l.modell()->Markiert(0));
        // Reads the folder again, so the marks now come from the state on disk and no longer from
        // the finished run.
        l.fenster->Zuordnen(nullptr);
        QCOMPARE(l.modell()->Markiert(0), bleibtNeu);
    }

    void ausgeschlosseneZeileBleibtMarkiert() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Lauf l;
        // One entry excludes both files in different ways: privat.htm because its name begins with
        // it, privat/b.htm because its folder contains it.
        l.projekt.nichtSenden = QStringLiteral("privat");
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("a.htm")), "a"));
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("privat.htm")), "p"));
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("privat/b.htm")), "b"));
        l.starten(server.port(), OhneKopie);
        l.fenster->NeueSenden(l.fenster->BitBtn_Senden);
        QCOMPARE(DateienUnter(server.wurzel()), QStringList{"a.htm"});
        // Excluded files keep their "new" state, so they are offered again on the next read.
        QVERIFY(l.neu("privat.htm"));
        QVERIFY(l.neu("privat/b.htm"));
        QVERIFY(l.modell()->Markiert(l.zeile("privat.htm")));
        // Excluded rows got a number and still count in the rest shown below the grid.
        QCOMPARE(l.fenster->DateiNummer, 3);
        // privat.htm and privat/b.htm remain, two files of one byte each, which makes both
        // arguments 2.
        QCOMPARE(l.fenster->Label4->text(), l.fenster->MarkierungZusammenfassen(2, 2));
    }

    void einzelneDateiSenden() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Lauf l;
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("a.htm")), "aaa"));
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("leer.htm")), ""));
        UploadStatus::Standard().AlsGesendetMarkieren(QFile::encodeName(l.datei("a.htm")));
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("a.htm")), "bbb")); // unchanged size
        // The marking is repeated after the last write, so that the file counts as sent when
        // starten reads the folder.
        UploadStatus::Standard().AlsGesendetMarkieren(QFile::encodeName(l.datei("a.htm")));
        l.starten(server.port(), OhneKopie);
        QVERIFY(!l.modell()->Markiert(l.zeile("a.htm")));

        // An empty file cannot be sent this way: nothing happens.
        l.fenster->StringGridLokal->setCurrentIndex(l.modell()->index(l.zeile("leer.htm"), 0));
        // DateisendenClick works on the current row of the grid, so the index has to be set before
        // each call.
        l.fenster->DateisendenClick();
        // That no connection exists shows that the click did nothing. This part must come before
        // the successful upload, which leaves the connection open.
        QVERIFY(!l.fenster->IstVerbunden());

        // An unmarked row is sent all the same.
        l.fenster->StringGridLokal->setCurrentIndex(l.modell()->index(l.zeile("a.htm"), 0));
        l.fenster->DateisendenClick();
        // The server holds the second content, so the upload read the file as it is now.
        QCOMPARE(DateiLesen(server.pfad("a.htm")), QByteArray("bbb"));
        QVERIFY(l.texte().contains(l.datei("a.htm") + " erfolgreich gesendet"));
        QVERIFY(!l.neu("a.htm"));
        QVERIFY(l.fenster->BitBtn_Senden->isEnabled());
        QVERIFY(l.fenster->IstVerbunden());
        QVERIFY(l.fenster->BitBtn_Disconnect->isEnabled());
    }

    // --- How runs fail ------------------------------------------------------------------------

    void storVerweigert() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Lauf l;
        // Logs in with the test server's reader account. The login succeeds, and it is the upload
        // itself that is refused.
        l.projekt.benutzer = QLatin1String(FtpTestServer::kLeser);
        l.projekt.kennwort = QLatin1String(FtpTestServer::kLeserPasswort);
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("a.htm")), "a"));
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("b.htm")), "b"));
        l.starten(server.port());
        l.fenster->NeueSenden(l.fenster->BitBtn_Senden);
        QVERIFY(DateienUnter(server.wurzel()).isEmpty());
        // A refused file must stay new, as must the one the run never reached, so that a later run
        // picks both up.
        QVERIFY(l.neu("a.htm"));
        QVERIFY(l.neu("b.htm"));
        const QStringList t = l.texte();
        QVERIFY(t.contains("Fehler beim Senden von: " + l.datei("a.htm")));
        QVERIFY(!t.contains("Fehler beim Senden von: " + l.datei("b.htm"))); // the run stopped
        // A refused upload aborts the whole run, in contrast to a file that has vanished, which is
        // only skipped.
        QVERIFY(l.fenster->Abgebrochen);
        QCOMPARE(l.panel(0), QStringLiteral("Übertragung abgebrochen !"));
        QVERIFY(l.modell()->Markiert(l.zeile("a.htm"))); // read again from disk
        QVERIFY(QDir(DokumenteVerzeichnis)
                    .entryList({QStringLiteral("_temp*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
    }

    // The line breaks during a big file: the run connects again, re-enters the folder and
    // goes on (a safe upload where its temporary file ends); a login refused on the new
    // connection ends the run as a broken connection did before, with the reason.
    void verbindungBrichtAb_data() {
        QTest::addColumn<bool>("sicher");
        QTest::addColumn<bool>("anmeldungVerweigert");
        QTest::newRow("sicher, fortgesetzt") << true << false;
        QTest::newRow("direkt, neu gesendet") << false << false;
        QTest::newRow("Anmeldung verweigert") << true << true;
    }
    void verbindungBrichtAb() {
        QFETCH(bool, sicher);
        QFETCH(bool, anmeldungVerweigert);
        FtpTestServer::Optionen o;
        // The line is cut after 10 MiB (10485760 bytes), about halfway through the 20 MiB file, so
        // the break falls inside a.dat.
        o.stoerungen = QStringList{QStringLiteral("--abbruch-nach=%1").arg(10 << 20)};
        if (anmeldungVerweigert)
            o.stoerungen << QStringLiteral("--einmal-anmelden");
        // The options must be complete at this point, as the server is built from them.
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Lauf l;
        l.projekt.sicher = sicher;
        l.projekt.serverVerzeichnis = QStringLiteral("/site");
        // With random content, a stretch that is lost or sent twice at the point of the break
        // shows up in the comparison; uniform bytes could hide a shifted part.
        const QByteArray gross = ZufallsBytes(20 << 20, 7);
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("a.dat")), gross));
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("b.dat")), "b"));
        l.starten(server.port());
        l.fenster->NeueSenden(l.fenster->BitBtn_Senden);
        const QStringList t = l.texte();
        // Expected in all three rows: the break is noticed and the first retry announced, even
        // where the new login then fails.
        QVERIFY2(t.contains("Verbindung unterbrochen – neuer Versuch 1 von 5 in 2 s"),
                 qPrintable(t.join('\n')));
        if (anmeldungVerweigert) {
            QVERIFY2(t.contains("Fehler beim Senden von: " + l.datei("a.dat")),
                     qPrintable(t.join('\n')));
            QVERIFY(t.join('\n').contains("Authentication failed"));
            // Searched in the joined text, so b.dat may not appear in any line at all: the run
            // ended before it.
            QVERIFY(!t.join('\n').contains(l.datei("b.dat")));
            QVERIFY(l.neu("a.dat"));
            QVERIFY(l.neu("b.dat"));
            QCOMPARE(l.fenster->AnzahlGesendet, 0);
            QCOMPARE(l.panel(0), QStringLiteral("Übertragung abgebrochen !"));
            // The remaining checks describe a run that recovered and don't apply to a refused
            // login.
            return;
        }
        QVERIFY2(DateiLesen(server.pfad("site/a.dat")) == gross, "a.dat differs");
        QCOMPARE(DateiLesen(server.pfad("site/b.dat")), QByteArray("b"));
        // Each file is reported once and in order; the retry of a.dat must not add a second entry.
        QCOMPARE(l.gesendet(), (QStringList{"a.dat", "b.dat"}));
        QCOMPARE(l.fenster->AnzahlGesendet, 2);
        QVERIFY(!l.neu("a.dat"));
        // Only the safe upload continues where its temporary file ends, which gives one such line.
        // The direct one starts the file again from the beginning and gives none.
        QCOMPARE(t.filter("fortgesetzt").size(), sicher ? 1 : 0);
        // The temporary files on the server begin with a dot, so QDir::Hidden is needed for the
        // check to see them.
        QVERIFY(QDir(server.pfad("site"))
                    .entryList({QStringLiteral(".tarvik-*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
    }

    void abbruchWaehrendDatei() {
        FtpTestServer::Optionen o;
        // The throttle and the 8 MiB file together keep the transfer going long enough for the
        // click to land in the middle of it.
        o.drossel = 256 * 1024;
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Lauf l;
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("a.dat")), QByteArray(8 << 20, 'a')));
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("b.dat")), "b"));
        l.starten(server.port());
        // The caption the button has once the countdown is over.
        l.fenster->BitBtn_Abbrechen->setText(QStringLiteral("Übertragung &abbrechen"));
        // Presses the abort button as soon as the first bytes have moved.
        bool gedrueckt = false;
        // NeueSenden returns only when the run is over, so the click has to come from a signal
        // raised during it. Work comes repeatedly; the flag keeps it to one click, and the
        // visibility check waits until the button can be used.
        QObject::connect(l.fenster->IdFTP1, &FtpSitzung::Work, l.fenster.get(), [&] {
            if (!gedrueckt && !l.fenster->BitBtn_Abbrechen->isHidden()) {
                gedrueckt = true;
                l.fenster->BitBtn_Abbrechen->click();
            }
        });
        l.fenster->NeueSenden(l.fenster->BitBtn_Senden);
        // Without this, a run in which the button was never pressed would fail further down with a
        // misleading message.
        QVERIFY(gedrueckt);
        const QStringList t = l.texte();
        const qsizetype abgebrochen = t.indexOf("Übertragung vom Anwender ABGEBROCHEN");
        QVERIFY2(abgebrochen >= 0, qPrintable(t.join('\n')));
        // Also catches a missing line: indexOf then returns -1, which is never greater than the
        // position found above.
        QVERIFY(t.indexOf("Übertragung wurde abgebrochen") > abgebrochen);
        QVERIFY(!t.contains(l.datei("a.dat") + " erfolgreich gesendet"));
        // Aborting ends the run, not just the current file; b.dat must not be mentioned anywhere.
        QVERIFY(!t.join('\n').contains(l.datei("b.dat")));
        QVERIFY(l.neu("a.dat"));
        QVERIFY(l.modell()->Markiert(l.zeile("a.dat")));
        QCOMPARE(l.panel(0), QStringLiteral("Übertragung abgebrochen !"));
        QVERIFY(!l.fenster->Timer_Abbruch->isActive());
    }

    void verschwundeneDatei() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Lauf l;
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("a.htm")), "a"));
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("b.htm")), "b"));
        l.starten(server.port());
        // Deleted after starten, so the grid still has a marked row for a file that is gone by the
        // time it is to be sent.
        QFile::remove(l.datei("a.htm"));
        l.fenster->NeueSenden(l.fenster->BitBtn_Senden);
        QVERIFY(l.texte().contains("Datei " + l.datei("a.htm") + " existiert nicht"));
        // The run reports the missing file and goes on with the next one, and it doesn't count as
        // aborted.
        QCOMPARE(DateienUnter(server.wurzel()), QStringList{"b.htm"});
        QVERIFY(!l.fenster->Abgebrochen);
    }

    void ordnerNichtAnlegbar() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        // A file where the folder should be: the folder can be neither entered nor created.
        QVERIFY(DateiSchreiben(server.pfad("sub"), "im Weg"));
        Lauf l;
        // One file in the top folder and two in the blocked one: the first shows what was sent
        // before the failure, the other two that nothing follows it.
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("a.htm")), "a"));
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("sub/b.htm")), "b"));
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("sub/c.htm")), "c"));
        l.starten(server.port());
        l.fenster->NeueSenden(l.fenster->BitBtn_Senden);
        // "sub" in this list is the file put there above, not a folder; neither b.htm nor c.htm
        // arrived.
        QCOMPARE(DateienUnter(server.wurzel()), (QStringList{"a.htm", "sub"}));
        QVERIFY(l.texte().contains("Fehler beim Wechseln auf Verzeichnis /sub"));
        QVERIFY(l.neu("sub/b.htm"));
        QVERIFY(l.fenster->Abgebrochen);
        // The abort doesn't take back what was done before it: a.htm was sent first and stays
        // marked as sent.
        QVERIFY(!l.neu("a.htm"));
    }
};

// The runs open a TF_Uploader, so the test's main is set up with the program's own application
// class.
TARVIK_TEST_MAIN_MIT(tarvik::TarvikAnwendung, TestSenden)
#include "tst_senden.moc"
