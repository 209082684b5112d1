// The server half of the main window against a real FTP server: listing into the grid, moving
// between folders, deleting, renaming, new folders, downloading and rights.
#include "support/testumgebung.h"

#include "detailzeilen.h"

#include "app/serveransicht.h"
#include "app/serverlistemodell.h"
#include "app/statusleiste.h"
#include "app/statuslistbox.h"
#include "app/tarvikanwendung.h"
#include "app/tf_uploader.h"
#include "config/einstellungen.h"
#include "dialogs/tf_chmod.h"
#include "net/ftpsitzung.h"
#include "support/ftptestserver.h"
#include "support/vsftpdtestserver.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

using tarvik::Antwort;
using tarvik::ServerListeModell;
using tarvik::test::FtpTestServer;
using tarvik::test::MeldungsAttrappe;
using tarvik::test::VsftpdTestServer;

namespace {

using tarvik::test::Details;

// Missing parent folders are created first, so a path such as "voll/x.txt" needs no separate
// mkpath. WriteOnly truncates, so existing content is replaced. The QVERIFY returns from this
// helper only: the test is marked as failed but carries on in its caller. The data is flushed when
// the QFile goes out of scope, so the file is complete once the call returns.
void Schreiben(const QString& pfad, const QByteArray& inhalt) {
    QDir().mkpath(QFileInfo(pfad).path());
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(inhalt);
}

// A file that can't be opened and an empty file both yield an empty array. A test that has to tell
// them apart must also ask QFile::exists.
QByteArray Lesen(const QString& pfad) {
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A window connected to the server and listing its root.
struct Aufbau {
    // The members, the window among them, are constructed before this body runs, so the project
    // data is filled in after the window exists and before FormularAnpassung() is called. Nothing
    // connects here; that is left to lesen() or to the test itself.
    explicit Aufbau(const FtpTestServer& server, bool leser = false) {
        tarvik::TProjektDaten& p = tarvik::ProjektDaten();
        // The project data is one global object shared by all tests in the program. Assigning a
        // fresh value first keeps fields that an earlier test set from leaking into this one.
        p = tarvik::TProjektDaten{};
        p.Server = server.host();
        p.Port = server.port();
        p.Benutzer = QString::fromLatin1(leser ? FtpTestServer::kLeser : FtpTestServer::kBenutzer);
        p.Kennwort =
            QString::fromLatin1(leser ? FtpTestServer::kLeserPasswort : FtpTestServer::kPasswort);
        p.ServerVerzeichnis = QStringLiteral("/");
        p.LanVerbindung = true;
        // QTemporaryDir::path() has no trailing slash, so one is added here.
        p.LokalesVerzeichnis = lokal.path() + QLatin1Char('/');
        w.FormularAnpassung();
        // The cast gives null if the grid has a different model. zeile(), namen() and waehlen()
        // use the pointer without checking it.
        modell = qobject_cast<ServerListeModell*>(w.StringGridServer->model());
    }
    // The result only tells whether the connection was made. A listing that fails still returns
    // true, so a test has to look at the grid or the detail lines to learn how the reading went.
    bool lesen(const QString& ordner = QStringLiteral("/")) {
        if (!w.ConnectToServer(&w))
            return false;
        w.ServerVerzeichnisLesen(&w, ordner);
        return true;
    }
    // Finds the first row with exactly this name, or -1 if there is none. Row numbers hold only
    // until the next listing, so look them up again after any action that refills the grid.
    int zeile(const QString& name) const {
        for (int z = 0; z < modell->rowCount(); ++z)
            if (modell->zelle(z, ServerListeModell::Name) == name)
                return z;
        return -1;
    }
    // Sorted, so that tests compare the contents without depending on the order in which the
    // server lists them. The order is by character code: capitals come before small letters, and
    // an empty grid's blank row appears as one empty string.
    QStringList namen() const {
        QStringList n;
        for (int z = 0; z < modell->rowCount(); ++z)
            n << modell->zelle(z, ServerListeModell::Name);
        n.sort();
        return n;
    }
    // Replaces the selection with the named rows. The list must not be empty, because its first
    // entry also becomes the current row.
    void waehlen(const QStringList& namen) {
        QTableView* g = w.StringGridServer;
        g->clearSelection();
        for (const QString& n : namen)
            g->selectionModel()->select(modell->index(zeile(n), 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the current cell without touching the selection. With a selecting flag,
        // the rows picked in the loop above could be lost or changed.
        g->selectionModel()->setCurrentIndex(modell->index(zeile(namen.first()), 0),
                                             QItemSelectionModel::NoUpdate);
    }

    // Declared before the window on purpose of lifetime: members are destroyed in reverse order,
    // so the window is gone before the temporary folder is deleted from disk.
    QTemporaryDir lokal;
    tarvik::TF_Uploader w;
    ServerListeModell* modell = nullptr;
};

// Answers the rights dialog once it is up: the boxes to click, then save or cancel.
void RechteDialogBeantworten(QStringList kaestchen, bool speichern) {
    // Call this before the code that opens the dialog, since the modal dialog runs its own event
    // loop and the caller gets no further until it closes. The timer fires inside that loop. The
    // arguments are captured by value because this function has long returned by then.
    QTimer::singleShot(20, [kaestchen, speichern] {
        auto* dialog = qobject_cast<tarvik::TF_ChMod*>(QApplication::activeModalWidget());
        // If no rights dialog is up yet, the function arms itself again and looks 20 ms later.
        // There is no upper limit on the tries, so it keeps polling for as long as events are
        // processed and no dialog appears.
        if (!dialog) {
            RechteDialogBeantworten(kaestchen, speichern);
            return;
        }
        // Each click toggles its box, so the outcome depends on what the dialog had ticked when it
        // opened. The names are the object names of the check boxes.
        for (const QString& name : kaestchen)
            QTest::mouseClick(dialog->findChild<QCheckBox*>(name), Qt::LeftButton);
        QTest::mouseClick(speichern ? dialog->btSpeichern : dialog->btAbbrechen, Qt::LeftButton);
    });
}

} // namespace

// Qt Test runs the private slots one by one, and a slot with a matching _data function once per
// row. Each server test starts its own server and window, so only the global project data and
// program settings outlive a test. Because the class has Q_OBJECT and lives in a .cpp file, the
// .moc include at the end is required.
class TestServeransicht : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and before every data row, so a changed setting can't carry over.
    // Many tests read the detail lines of the log.
    void init() { tarvik::ProgrammEinstellungen().LogDetailmeldungen = true; }

    // An empty folder leaves one blank row in the grid rather than none. rowCount() therefore
    // can't tell an empty folder from one with a single entry; the cell texts and the count in
    // Label9 can.
    void leererOrdner() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Aufbau a(server);
        // An arbitrary value other than zero, so that the check at the end notices if the listing
        // resets or adds to it.
        a.w.BytesMarkiert = 1234;
        QVERIFY(a.lesen());
        QCOMPARE(a.modell->rowCount(), 1);
        for (int s = 0; s < 4; ++s)
            QVERIFY(a.modell->zelle(0, s).isEmpty());
        QCOMPARE(a.w.Label9->text(), QStringLiteral("0 Dateien/Verz."));
        QCOMPARE(a.w.Label7->text(), QStringLiteral("/"));
        QCOMPARE(a.w.AktuellesServerVerzeichnis, QStringLiteral("/"));
        QVERIFY(a.w.BitBtnHoeher->isHidden());
        QCOMPARE(a.w.StatusBar->PanelText(0), QStringLiteral("Server-Verz.: / wurde gelesen."));
        QCOMPARE(Details(a.w).last(), QStringLiteral("Server-Verzeichnis / wurde gelesen"));
        QCOMPARE(a.w.BytesMarkiert, 1234); // set aside for the listing only
        QCOMPARE(a.w.BytesDatei, 0);
    }

    // vsftpd lists no dot files without "-a" (and offers no MLSD): .htaccess and .well-known
    // belong to the site and are shown, with the folder entries "." and ".." that "-a" adds.
    void versteckteDateienBeiVsftpd() {
        VsftpdTestServer vsftpd({});
        // The test is skipped, not failed, when this server can't be started, so it can run on
        // machines without it.
        if (!vsftpd.laeuft())
            QSKIP(qPrintable(vsftpd.fehler()));
        Schreiben(vsftpd.pfad(QStringLiteral(".htaccess")), "Deny from all");
        Schreiben(vsftpd.pfad(QStringLiteral("index.html")), "<p>");
        QVERIFY(QDir().mkpath(vsftpd.pfad(QStringLiteral(".well-known"))));
        // The same preparation as in Aufbau, written out because Aufbau accepts only an
        // FtpTestServer. A change to the set-up there probably has to be repeated here.
        tarvik::TProjektDaten& p = tarvik::ProjektDaten();
        p = tarvik::TProjektDaten{};
        p.Server = QStringLiteral("127.0.0.1");
        p.Port = vsftpd.port();
        p.Benutzer = QString::fromLatin1(VsftpdTestServer::kBenutzer);
        p.Kennwort = QStringLiteral("gast");
        p.ServerVerzeichnis = QStringLiteral("/");
        p.LanVerbindung = true;
        QTemporaryDir lokal;
        p.LokalesVerzeichnis = lokal.path() + QLatin1Char('/');
        tarvik::TF_Uploader w;
        w.FormularAnpassung();
        auto* modell = qobject_cast<ServerListeModell*>(w.StringGridServer->model());
        QVERIFY(w.ConnectToServer(&w));
        w.ServerVerzeichnisLesen(&w, QLatin1Char('/') +
                                         QLatin1String(VsftpdTestServer::kSchreibordner));
        QStringList namen;
        for (int z = 0; z < modell->rowCount(); ++z)
            namen << modell->zelle(z, ServerListeModell::Name);
        namen.sort();
        QCOMPARE(namen, (QStringList{".", "..", ".htaccess", ".well-known", "index.html"}));
        QCOMPARE(w.Label9->text(), QStringLiteral("5 Dateien/Verz."));
        // Every row except the two files must count as a folder, which includes "." and ".." as
        // well as .well-known.
        for (int z = 0; z < modell->rowCount(); ++z)
            QCOMPARE(modell->istOrdner(z),
                     modell->zelle(z, ServerListeModell::Name) != QLatin1String(".htaccess") &&
                         modell->zelle(z, ServerListeModell::Name) != QLatin1String("index.html"));
    }

    void unerreichbarerOrdnerBleibtLeer() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Schreiben(server.pfad(QStringLiteral("a.txt")), "abc");
        Aufbau a(server, /*leser=*/true);
        // The root is listed first so that the grid holds a real entry. Only then does the later
        // check show that a failed change of folder clears the old rows instead of leaving them
        // under the wrong path.
        QVERIFY(a.lesen());
        QCOMPARE(a.namen(), QStringList{QStringLiteral("a.txt")});
        a.w.BytesMarkiert = 77;
        a.w.ServerVerzeichnisLesen(&a.w, QStringLiteral("/fehlt"));
        QCOMPARE(a.modell->rowCount(), 1);
        QVERIFY(a.modell->zelle(0, 0).isEmpty());
        QCOMPARE(Details(a.w).last(),
                 QStringLiteral("Fehler beim Wechseln auf Verzeichnis /fehlt"));
        // The marked byte count must survive a listing that fails just as it survives one that
        // succeeds.
        QCOMPARE(a.w.BytesMarkiert, 77);
    }

    void zeilenUndDarstellung() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Schreiben(server.pfad(QStringLiteral("a.txt")), "abc");
        QVERIFY(QDir().mkpath(server.pfad(QStringLiteral("wetter"))));
        Aufbau a(server);
        QVERIFY(a.lesen());
        QCOMPARE(a.w.Label9->text(), QStringLiteral("2 Dateien/Verz."));
        const int datei = a.zeile(QStringLiteral("a.txt"));
        const int ordner = a.zeile(QStringLiteral("wetter"));
        QVERIFY(datei >= 0 && ordner >= 0);
        QCOMPARE(a.modell->zelle(datei, ServerListeModell::Groesse), QStringLiteral("3"));
        // Schreiben() sets no mode, so the expected text relies on new files getting 0644. With a
        // stricter umask the listing would show different letters, as rechte() demonstrates with
        // 0600.
        QCOMPARE(a.modell->zelle(datei, ServerListeModell::Attribute),
                 QStringLiteral("-rw-r--r--"));
        // The expected date is taken from the file itself and formatted with the system locale, so
        // the check depends neither on the day nor on the language of the machine.
        QCOMPARE(a.modell->zelle(datei, ServerListeModell::Datum),
                 QLocale::system().toString(QFileInfo(server.pfad("a.txt")).lastModified().date(),
                                            QLocale::ShortFormat));
        QVERIFY(a.modell->istOrdner(ordner));
        // Folder rows are painted silver. For file rows the model returns an invalid value, which
        // leaves the colour to the view.
        QCOMPARE(a.modell->index(ordner, 2).data(Qt::BackgroundRole).value<QColor>(),
                 QColor(192, 192, 192));
        QVERIFY(!a.modell->index(datei, 2).data(Qt::BackgroundRole).isValid());
        // Sizes are right-aligned so that their digits line up, and the heading of that column has
        // to follow, while the date column is centred.
        QCOMPARE(a.modell->index(datei, 1).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(a.modell->index(datei, 2).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignCenter));
        QCOMPARE(a.modell->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
        // Header texts may be set the way any model takes them.
        QVERIFY(a.modell->setHeaderData(0, Qt::Horizontal, QStringLiteral(" Datei-Name"),
                                        Qt::EditRole));
        QCOMPARE(a.modell->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral(" Datei-Name"));
    }

    // Walks down two levels by double click and up again, once with a real mouse click on the
    // button and once by calling its handler. The click also proves that the button is wired to
    // the handler.
    void betretenUndHoeher() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Schreiben(server.pfad(QStringLiteral("wetter/bilder/b.jpg")), "jpg");
        Aufbau a(server);
        QVERIFY(a.lesen());
        a.waehlen({QStringLiteral("wetter")});
        a.w.StringGridServerDblClick();
        QCOMPARE(a.w.Label7->text(), QStringLiteral("/wetter"));
        QCOMPARE(a.namen(), QStringList{QStringLiteral("bilder")});
        QVERIFY(!a.w.BitBtnHoeher->isHidden());
        // The button starts 15 pixels after the label's end. QRect::right() is the last column
        // inside the rectangle, hence the extra 1: a label at x 10 with width 40 has right() 49,
        // and the button belongs at 65. The label's width follows its text, so the position must
        // be worked out anew for each path.
        QCOMPARE(a.w.BitBtnHoeher->x(), a.w.Label7->geometry().right() + 1 + 15);

        a.waehlen({QStringLiteral("bilder")});
        a.w.StringGridServerDblClick();
        QCOMPARE(a.w.Label7->text(), QStringLiteral("/wetter/bilder"));
        // A double click on a file does nothing.
        a.waehlen({QStringLiteral("b.jpg")});
        a.w.StringGridServerDblClick();
        QCOMPARE(a.w.Label7->text(), QStringLiteral("/wetter/bilder"));

        QTest::mouseClick(a.w.BitBtnHoeher, Qt::LeftButton);
        QCOMPARE(a.w.Label7->text(), QStringLiteral("/wetter"));
        a.w.BitBtnHoeherClick();
        QCOMPARE(a.w.Label7->text(), QStringLiteral("/"));
        QVERIFY(a.w.BitBtnHoeher->isHidden());
    }

    // Both rows start in /wetter/tief. The entry "." leads to the root and not to the current
    // folder, whereas ".." goes up a single level to /wetter.
    void punktUndZweiPunkte_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ziel");
        QTest::newRow(".") << "."
                           << "/";
        QTest::newRow("..") << ".."
                            << "/wetter";
    }
    void punktUndZweiPunkte() {
        QFETCH(QString, name);
        QFETCH(QString, ziel);
        // A server that lists "." and "..": both become rows and count in Label9.
        FtpTestServer server(FtpTestServer::Optionen{{}, 0, QStringLiteral("punkte")});
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QVERIFY(QDir().mkpath(server.pfad(QStringLiteral("wetter/tief"))));
        Schreiben(server.pfad(QStringLiteral("wetter/tief/a.txt")), "abc");
        Aufbau a(server);
        QVERIFY(a.lesen(QStringLiteral("/wetter/tief")));
        // The two dot entries plus a.txt. They are checked at rows 0 and 1, so here the server's
        // order matters, unlike in tests that use namen().
        QCOMPARE(a.modell->rowCount(), 3);
        QCOMPARE(a.modell->zelle(0, ServerListeModell::Name), QStringLiteral("."));
        QCOMPARE(a.modell->zelle(1, ServerListeModell::Name), QStringLiteral(".."));
        QVERIFY(a.modell->zelle(0, ServerListeModell::Attribute).startsWith(u'd'));
        QVERIFY(a.modell->zelle(1, ServerListeModell::Attribute).startsWith(u'd'));
        QCOMPARE(a.w.Label9->text(), QStringLiteral("3 Dateien/Verz."));
        a.waehlen({name});
        a.w.StringGridServerDblClick();
        QCOMPARE(a.w.Label7->text(), ziel);
        // The label and the stored path are compared separately, because both have to follow the
        // move.
        QCOMPARE(a.w.AktuellesServerVerzeichnis, ziel);
    }

    // MS-DOS/IIS listings carry no mode text: folders are known by the listing's folder mark,
    // entered by double click, painted silver and removed as folders.
    void dosOrdner() {
        FtpTestServer server(FtpTestServer::Optionen{{}, 0, QStringLiteral("dos")});
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Schreiben(server.pfad(QStringLiteral("Bilder/b.jpg")), "jpg");
        Schreiben(server.pfad(QStringLiteral("a.txt")), "abc");
        QVERIFY(QDir().mkpath(server.pfad(QStringLiteral("leer"))));
        Aufbau a(server);
        QVERIFY(a.lesen());
        // "Bilder" comes first because the sort is by character code, where the capital B precedes
        // all small letters.
        QCOMPARE(a.namen(), (QStringList{"Bilder", "a.txt", "leer"}));
        QCOMPARE(a.w.Label9->text(), QStringLiteral("3 Dateien/Verz."));
        const int bilder = a.zeile(QStringLiteral("Bilder"));
        // The attribute cell is empty here, so code that recognises folders by a leading "d" in it
        // would take Bilder for a file. That is why istOrdner() must not rest on this text alone.
        QVERIFY(a.modell->zelle(bilder, ServerListeModell::Attribute).isEmpty());
        QCOMPARE(a.modell->data(a.modell->index(bilder, 0), Qt::BackgroundRole),
                 QVariant(QColor(192, 192, 192)));
        QVERIFY(
            !a.modell
                 ->data(a.modell->index(a.zeile(QStringLiteral("a.txt")), 0), Qt::BackgroundRole)
                 .isValid());

        // The empty folder is used for the removal, since the server refuses to remove one that
        // still has contents; loeschen() covers that case.
        a.waehlen({QStringLiteral("leer")});
        MeldungsAttrappe meldungen;
        meldungen.antworte(Antwort::Ja);
        a.w.BitBtnLoeschenClick();
        QVERIFY(Details(a.w).contains(QStringLiteral("Verzeichnis leer wurde entfernt")));
        QVERIFY(!QFileInfo::exists(server.pfad(QStringLiteral("leer"))));

        // The row is looked up again by name, because the number found before the deletion may no
        // longer fit.
        a.waehlen({QStringLiteral("Bilder")});
        a.w.StringGridServerDblClick();
        QCOMPARE(a.w.Label7->text(), QStringLiteral("/Bilder"));
        QCOMPARE(a.namen(), QStringList{QStringLiteral("b.jpg")});
    }

    void loeschen_data() {
        QTest::addColumn<bool>("ja");
        QTest::newRow("Ja") << true;
        QTest::newRow("Nein") << false;
    }
    // Deletes a file, an empty folder and a folder with contents in one go. One refusal must not
    // stop the others, and bleibt.txt, which is not selected, must remain.
    void loeschen() {
        QFETCH(bool, ja);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Schreiben(server.pfad(QStringLiteral("a.txt")), "abc");
        Schreiben(server.pfad(QStringLiteral("voll/x.txt")), "x");
        QVERIFY(QDir().mkpath(server.pfad(QStringLiteral("leer"))));
        Schreiben(server.pfad(QStringLiteral("bleibt.txt")), "b");
        Aufbau a(server);
        QVERIFY(a.lesen());
        a.waehlen({QStringLiteral("a.txt"), QStringLiteral("leer"), QStringLiteral("voll")});
        MeldungsAttrappe meldungen;
        meldungen.antworte(ja ? Antwort::Ja : Antwort::Nein);
        // Remembers how many detail lines exist so far. Taking mid(vorher) later yields just the
        // lines that the action itself added.
        const int vorher = Details(a.w).size();

        a.w.BitBtnLoeschenClick();
        QCOMPARE(meldungen.texte(),
                 QStringList{QStringLiteral("Sollen alle markierten Einträge gelöscht werden")});
        // After "Nein" the log must not grow at all, and the selected entries must still be on
        // disk.
        if (!ja) {
            QCOMPARE(Details(a.w).size(), vorher);
            QVERIFY(QFile::exists(server.pfad(QStringLiteral("a.txt"))));
            QVERIFY(QFileInfo::exists(server.pfad(QStringLiteral("leer"))));
            return;
        }
        const QStringList zeilen = Details(a.w).mid(vorher);
        QVERIFY(zeilen.contains(QStringLiteral("Datei a.txt wurde entfernt")));
        QVERIFY(zeilen.contains(QStringLiteral("Verzeichnis leer wurde entfernt")));
        // Only the folder voll may fail, so there is exactly one such line. What follows the
        // prefix is the reason given by the server.
        const QStringList fehler =
            zeilen.filter(QStringLiteral("Fehler beim Entfernen von Verzeichnis "));
        QCOMPARE(fehler.size(), 1);
        const QString grund =
            fehler.first().mid(QStringLiteral("Fehler beim Entfernen von Verzeichnis ").size());
        QVERIFY(!grund.isEmpty());
        // The reason is expected in capitals. This holds only for replies other than "File
        // exists", which OrdnerFehlerText() turns into the mixed-case "550 Datei vorhanden".
        QCOMPARE(grund, grund.toUpper());
        QVERIFY(zeilen.contains(QStringLiteral("Aktuelles Verzeichnis: /")));
        QCOMPARE(a.namen(), (QStringList{"bleibt.txt", "voll"}));
        QVERIFY(!QFile::exists(server.pfad(QStringLiteral("a.txt"))));
        // The contents of a refused folder must be untouched: deletion does not descend into
        // folders.
        QVERIFY(QFile::exists(server.pfad(QStringLiteral("voll/x.txt"))));
    }

    // One particular reply gets a German text; others are put in capitals. Line ends at the tail
    // are all cut off, not just one pair: "550 no\r\n\r\n" becomes "550 NO".
    void ordnerFehlerText_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("zeile");
        QTest::newRow("nicht leer") << "550 File exists\r\n"
                                    << "550 Datei vorhanden";
        QTest::newRow("anderer Grund") << "550 Directory not empty."
                                       << "550 DIRECTORY NOT EMPTY.";
        QTest::newRow("mehrere Zeilenenden") << "550 no\r\n\r\n"
                                             << "550 NO";
    }
    void ordnerFehlerText() {
        QFETCH(QString, server);
        QFETCH(QString, zeile);
        QCOMPARE(tarvik::OrdnerFehlerText(server), zeile);
    }

    // The answer is stored as an int, a type that Qt Test data columns accept without
    // registration, and cast back to Antwort in the test. The column danach names the file that
    // must exist afterwards, and fehlerbox tells whether an error message is expected.
    void umbenennen_data() {
        QTest::addColumn<int>("antwort");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("leser");
        QTest::addColumn<QString>("danach");
        QTest::addColumn<bool>("fehlerbox");
        QTest::newRow("neuer Name") << int(Antwort::Ok) << "neu.txt" << false << "neu.txt" << false;
        QTest::newRow("unveraendert")
            << int(Antwort::Ok) << "alt.txt" << false << "alt.txt" << false;
        QTest::newRow("abgebrochen")
            << int(Antwort::Abbrechen) << "neu.txt" << false << "alt.txt" << false;
        QTest::newRow("abgelehnt") << int(Antwort::Ok) << "neu.txt" << true << "alt.txt" << true;
        // FTP commands end at a line break, so this name sent as it stands would arrive as a
        // rename followed by a separate DELE command. The row expects an error message instead,
        // with alt.txt still in place.
        QTest::newRow("Zeilenumbruch")
            << int(Antwort::Ok) << "neu\r\nDELE alt.txt" << false << "alt.txt" << true;
    }
    void umbenennen() {
        QFETCH(int, antwort);
        QFETCH(QString, text);
        QFETCH(bool, leser);
        QFETCH(QString, danach);
        QFETCH(bool, fehlerbox);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Schreiben(server.pfad(QStringLiteral("alt.txt")), "abc");
        Aufbau a(server, leser);
        QVERIFY(a.lesen());
        a.waehlen({QStringLiteral("alt.txt")});
        MeldungsAttrappe meldungen;
        // The answer has to be set before the click, as the question is asked and answered within
        // that call.
        meldungen.antworte(Antwort(antwort), text);
        const int vorher = Details(a.w).size();

        a.w.DateiumbenennenClick();
        QCOMPARE(meldungen.anfragen.first().titel, QStringLiteral("Datei umbenennen"));
        QCOMPARE(meldungen.anfragen.first().text, QStringLiteral("alt.txt ändern auf:"));
        QCOMPARE(meldungen.anfragen.first().vorgabe, QStringLiteral("alt.txt"));
        QCOMPARE(meldungen.texte().contains(QStringLiteral("Fehler beim Umbenennen")), fehlerbox);
        QVERIFY(QFile::exists(server.pfad(danach)));
        // Applies to the rows "unveraendert" and "abgebrochen". The two refused rows also keep
        // alt.txt but report an error, so they are left out.
        if (danach == QStringLiteral("alt.txt") && !fehlerbox)
            QCOMPARE(Details(a.w).size(), vorher); // nothing sent, nothing listed
        if (danach == QStringLiteral("neu.txt"))
            QCOMPARE(a.namen(), QStringList{QStringLiteral("neu.txt")});
    }

    void neuesVerzeichnis_data() {
        QTest::addColumn<bool>("leser");
        QTest::addColumn<QString>("zeile");
        QTest::newRow("erzeugt") << false << "Verzeichnis neu wurde neu erzeugt";
        QTest::newRow("abgelehnt") << true << "Fehler beim Erstellen von Verzeichnis neu";
    }
    void neuesVerzeichnis() {
        QFETCH(bool, leser);
        QFETCH(QString, zeile);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QVERIFY(QDir().mkpath(server.pfad(QStringLiteral("wetter"))));
        Aufbau a(server, leser);
        // Starts in a subfolder to show that the new folder is created in the folder on display
        // and not in the root.
        QVERIFY(a.lesen(QStringLiteral("/wetter")));
        MeldungsAttrappe meldungen;
        meldungen.antworte(Antwort::Ok, QStringLiteral("neu"));
        a.w.VerzeichnisNeuClick();
        QCOMPARE(meldungen.anfragen.first().titel, QStringLiteral("Neues Verzeichnis"));
        QCOMPARE(meldungen.anfragen.first().text, QStringLiteral("Verzeichnisname: "));
        QVERIFY(Details(a.w).contains(zeile));
        // With the read-only login, neither the disk nor the grid may show the folder; with the
        // normal login, both must. The view stays in /wetter either way.
        QCOMPARE(QFileInfo(server.pfad(QStringLiteral("wetter/neu"))).isDir(), !leser);
        QCOMPARE(a.w.Label7->text(), QStringLiteral("/wetter"));
        QCOMPARE(a.namen().contains(QStringLiteral("neu")), !leser);
    }

    void herunterladen_data() {
        QTest::addColumn<bool>("vorhanden");
        QTest::addColumn<int>("antwort");
        QTest::addColumn<QString>("zeile");
        QTest::addColumn<QByteArray>("inhalt");
        // An answer of -1 means that none is prepared, because no question may come up when the
        // local file doesn't exist yet.
        QTest::newRow("neu, ohne Frage")
            << false << -1 << "Datei daten.bin wurde heruntergeladen" << QByteArray("hallo");
        QTest::newRow("vorhanden, Ja")
            << true << int(Antwort::Ja) << "Datei daten.bin wurde heruntergeladen"
            << QByteArray("hallo");
        QTest::newRow("vorhanden, Nein")
            << true << int(Antwort::Nein) << "Datei daten.bin konnte nicht heruntergeladen werden"
            << QByteArray("alt");
        // Cancelling differs from "Nein": an empty zeile means that no detail line may mention the
        // file, not even one about a failed download.
        QTest::newRow("vorhanden, Abbrechen")
            << true << int(Antwort::Abbrechen) << QString() << QByteArray("alt");
    }
    void herunterladen() {
        QFETCH(bool, vorhanden);
        QFETCH(int, antwort);
        QFETCH(QString, zeile);
        QFETCH(QByteArray, inhalt);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Schreiben(server.pfad(QStringLiteral("daten.bin")), "hallo");
        Aufbau a(server);
        const QString lokal = a.lokal.filePath(QStringLiteral("daten.bin"));
        if (vorhanden)
            Schreiben(lokal, "alt");
        QVERIFY(a.lesen());
        a.waehlen({QStringLiteral("daten.bin")});
        MeldungsAttrappe meldungen;
        if (antwort >= 0)
            meldungen.antworte(Antwort(antwort));
        const int vorher = Details(a.w).size();

        a.w.DateiherunterladenClick();
        QCOMPARE(meldungen.texte(),
                 vorhanden ? QStringList{QStringLiteral("Bestehende Datei überschreiben")}
                           : QStringList{});
        const QStringList zeilen = Details(a.w).mid(vorher);
        // A failure says why before it says that it failed.
        QStringList erwartet;
        // Only "Nein" gives two lines, first the reason and then the failure. The reason contains
        // the full local path, which ends in daten.bin, so the filter below catches it too.
        if (vorhanden && Antwort(antwort) == Antwort::Nein)
            erwartet << QStringLiteral("Die lokale Datei %1 existiert bereits.").arg(lokal);
        if (!zeile.isEmpty())
            erwartet << zeile;
        QCOMPARE(zeilen.filter(QStringLiteral("daten.bin")), erwartet);
        QCOMPARE(Lesen(lokal), inhalt);
        // The buttons must be usable again after every outcome, including refusal and cancelling.
        QVERIFY(a.w.BitBtn_Senden->isEnabled());
        QVERIFY(a.w.BitBtn_ServerLesen->isEnabled());
        if (!zeile.isEmpty())
            QCOMPARE(a.w.StatusBar->PanelText(0), QStringLiteral("Server-Verz.: / wurde gelesen."));
    }

    // A download's gauge and speed start from nothing, not from the previous transfer's total.
    void herunterladenFortschrittVonVorn() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        // The size is far below the 5000000 planted below, so a position that continues from the
        // old total can't be mistaken for a correct one.
        Schreiben(server.pfad(QStringLiteral("daten.bin")), QByteArray(200000, 'x'));
        Aufbau a(server);
        QVERIFY(a.lesen());
        a.waehlen({QStringLiteral("daten.bin")});
        // As an earlier upload leaves them.
        a.w.FortschrittErledigt = 5000000;
        a.w.FortschrittPosition = 5000000;
        // Only the download's own events count, not those of the listing that follows it.
        int beginn = -1;
        bool fertig = false;
        QList<QPair<qint64, qint64>> schritte; // (bytes of the event, position shown)
        // Serves as context for the connections. It is declared after the variables that the
        // lambdas capture and so is destroyed before them, which cuts the connections before those
        // references become invalid.
        QObject empfaenger;
        connect(a.w.IdFTP1, &tarvik::FtpSitzung::WorkBegin, &empfaenger, [&] {
            if (beginn < 0)
                beginn = a.w.ProgressBar->value();
        });
        // Slots on one signal run in the order they were connected, so this one sees the position
        // as left by handlers connected earlier.
        connect(a.w.IdFTP1, &tarvik::FtpSitzung::Work, &empfaenger,
                [&](tarvik::FtpWorkMode, qint64 n) {
                    if (!fertig)
                        schritte.append({n, a.w.FortschrittPosition});
                });
        connect(a.w.IdFTP1, &tarvik::FtpSitzung::WorkEnd, &empfaenger, [&] { fertig = true; });

        a.w.DateiherunterladenClick();
        QCOMPARE(Lesen(a.lokal.filePath(QStringLiteral("daten.bin"))).size(), 200000);
        QCOMPARE(beginn, 0);
        QVERIFY(!schritte.isEmpty());
        // The position must equal the byte count of the event itself. At 65536 bytes it has to
        // read 65536; had the old total been kept, it would be 5065536.
        for (const auto& [n, position] : schritte)
            QCOMPARE(position, n);
    }

    // The cells of a row are name, size, date and attributes. An empty meldung means that no
    // message box may appear, an empty detail that no line may be logged. An empty file is passed
    // over without either.
    void nichtHerunterladbar_data() {
        QTest::addColumn<QStringList>("zeile");
        QTest::addColumn<QString>("meldung");
        QTest::addColumn<QString>("detail");
        QTest::newRow("0 Bytes") << QStringList{"leer.txt", "0", "", "-rw-r--r--"} << QString()
                                 << QString();
        QTest::newRow("Ordner") << QStringList{"wetter", "4096", "", "drwxr-xr-x"}
                                << "Es können nur einzelne Dateien heruntergeladen werden!"
                                << QString();
        QTest::newRow("Name mit Schraegstrich")
            << QStringList{"../boese.txt", "5", "", "-rw-r--r--"} << QString()
            << "Datei ../boese.txt konnte nicht heruntergeladen werden";
        QTest::newRow("Name ..") << QStringList{"..", "5", "", "-rw-r--r--"} << QString()
                                 << "Datei .. konnte nicht heruntergeladen werden";
    }
    void nichtHerunterladbar() {
        QFETCH(QStringList, zeile);
        QFETCH(QString, meldung);
        QFETCH(QString, detail);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Schreiben(server.pfad(QStringLiteral("leer.txt")), "");
        Aufbau a(server);
        QVERIFY(a.lesen());
        // The row is put into the grid by hand, which allows names that the test server would not
        // list. Any new listing would replace it, so it is set after lesen().
        a.modell->setzeZeilen({zeile});
        a.waehlen({zeile.first()});
        MeldungsAttrappe meldungen;
        const int vorher = Details(a.w).size();
        a.w.DateiherunterladenClick();
        QCOMPARE(meldungen.texte(), meldung.isEmpty() ? QStringList{} : QStringList{meldung});
        QCOMPARE(Details(a.w).mid(vorher), detail.isEmpty() ? QStringList{} : QStringList{detail});
        QCOMPARE(QDir(a.lokal.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{});
        // Joined to the local folder, "../boese.txt" would end up in its parent: for /tmp/x that
        // is /tmp/boese.txt. The check of the folder itself would not notice such a file.
        QVERIFY(!QFile::exists(QFileInfo(a.lokal.path()).path() + QStringLiteral("/boese.txt")));
    }

    void rechte_data() {
        QTest::addColumn<bool>("speichern");
        QTest::newRow("Speichern") << true;
        QTest::newRow("Abbrechen") << false;
    }
    void rechte() {
        QFETCH(bool, speichern);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QString datei = server.pfad(QStringLiteral("datei.txt"));
        Schreiben(datei, "abc");
        // Starts from 0600 so that both boxes clicked later are unticked at first. Read for group
        // adds 040 and read for others 004, which gives the 0644 expected below.
        QVERIFY(QFile::setPermissions(datei, QFile::ReadOwner | QFile::WriteOwner));
        Aufbau a(server);
        QVERIFY(a.lesen());
        a.waehlen({QStringLiteral("datei.txt")});
        QCOMPARE(a.modell->zelle(a.zeile(QStringLiteral("datei.txt")), 3),
                 QStringLiteral("-rw-------"));
        const int vorher = Details(a.w).size();

        // Has to come before Rechte(), which does not return until the dialog has been answered.
        RechteDialogBeantworten({QStringLiteral("cbGLesen"), QStringLiteral("cbALesen")},
                                speichern);
        a.w.Rechte();
        const QStringList zeilen = Details(a.w).mid(vorher);
        if (!speichern) {
            QVERIFY(zeilen.filter(QStringLiteral("CHMOD")).isEmpty());
            QCOMPARE(QFileInfo(datei).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                     QFile::Permissions());
            return;
        }
        QCOMPARE(zeilen.mid(0, 2),
                 (QStringList{"CHMOD 0644 datei.txt wird gesendet",
                              "CHMOD 0644 datei.txt wurde erfolgreich ausgeführt"}));
        // Only the group and other bits are compared. Including the write bits in the mask shows
        // that no right was granted beyond the two that were clicked.
        QCOMPARE(QFileInfo(datei).permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::ReadGroup | QFile::ReadOther);
        // The grid must show the new rights too, not just the file on disk. The row is looked up
        // afresh in case the list was refilled.
        QCOMPARE(a.modell->zelle(a.zeile(QStringLiteral("datei.txt")), 3),
                 QStringLiteral("-rw-r--r--"));
    }

    void rechteAbgelehnt() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Schreiben(server.pfad(QStringLiteral("datei.txt")), "abc");
        Aufbau a(server, /*leser=*/true);
        QVERIFY(a.lesen());
        a.waehlen({QStringLiteral("datei.txt")});
        const int vorher = Details(a.w).size();
        // No box is clicked, so the dialog saves the rights it read from the row. The command is
        // sent even though nothing was changed, and the refusal comes from the server.
        RechteDialogBeantworten({}, true);
        a.w.Rechte();
        const QStringList zeilen = Details(a.w).mid(vorher);
        QCOMPARE(zeilen.first(), QStringLiteral("CHMOD 0644 datei.txt wird gesendet"));
        QVERIFY(zeilen.at(1).startsWith(QStringLiteral("CHMOD fehlgeschlagen - Grund: 550")));
    }

    void rechteMaustaste() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        for (const char* n : {"a.txt", "b.txt", "c.txt"})
            Schreiben(server.pfad(QString::fromLatin1(n)), "x");
        Aufbau a(server);
        QVERIFY(a.lesen());
        a.w.StringGridServer->selectAll();
        // visualRect() gives coordinates of the viewport, so the mouse events must go to the
        // viewport and not to the table. Sent to the table, they would be off by the size of the
        // headers.
        const QRect zelle = a.w.StringGridServer->visualRect(a.modell->index(1, 0));
        QVERIFY(zelle.isValid());
        QTest::mousePress(a.w.StringGridServer->viewport(), Qt::RightButton, {}, zelle.center());
        QTest::mouseRelease(a.w.StringGridServer->viewport(), Qt::RightButton, {}, zelle.center());
        const QModelIndexList zeilen = a.w.StringGridServer->selectionModel()->selectedRows();
        // All three rows were selected before. A right click must reduce the selection to the row
        // under the mouse, so that what follows applies to that row alone.
        QCOMPARE(zeilen.size(), 1);
        QCOMPARE(zeilen.first().row(), 1);
    }

    void serverLesenKnopfMitLeeremProjektordner() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Schreiben(server.pfad(QStringLiteral("index.html")), "<p>");
        Aufbau a(server);
        // Cleared after the window is set up, so the button finds an empty folder in the project.
        // It must fill in "/" and list the root. lesen() is not called, so connecting is also left
        // to the button.
        tarvik::ProjektDaten().ServerVerzeichnis.clear();
        a.w.ProgressBar->setValue(50);
        QTest::mouseClick(a.w.BitBtn_ServerLesen, Qt::LeftButton);
        QCOMPARE(tarvik::ProjektDaten().ServerVerzeichnis, QStringLiteral("/"));
        QCOMPARE(a.namen(), QStringList{QStringLiteral("index.html")});
        QCOMPARE(a.w.ProgressBar->value(), 0);
    }

    void ohneVerbindungGeschiehtNichts() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Aufbau a(server);
        // The grid is filled by hand and a row selected, so the missing connection is the only
        // thing that can keep the actions from going ahead.
        a.modell->setzeZeilen({{"a.txt", "3", "", "-rw-r--r--"}});
        a.waehlen({QStringLiteral("a.txt")});
        MeldungsAttrappe meldungen(Antwort::Ja);
        // Counts every entry of the list box, so that any output at all would be noticed.
        const int vorher = a.w.ListBox->count();
        a.w.BitBtnLoeschenClick();
        a.w.DateiumbenennenClick();
        a.w.VerzeichnisNeuClick();
        a.w.Rechte();
        a.w.BitBtnHoeherClick();
        QVERIFY(meldungen.anfragen.isEmpty());
        QCOMPARE(a.w.ListBox->count(), vorher);
    }
};

TARVIK_TEST_MAIN_MIT(tarvik::TarvikAnwendung, TestServeransicht)
#include "tst_serveransicht.moc"
