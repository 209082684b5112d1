// Remote file management of the FTP client window against a real FTP server: deleting files
// and whole folders, creating and renaming folders, renaming files, rights, and editing a
// server file in the text editor.
#include "support/testumgebung.h"

#include "config/einstellungen.h"
#include "config/projekte.h"
#include "config/verzeichnisse.h"
#include "dialogs/tf_chmod.h"
#include "dialogs/tfedit.h"
#include "ftpclient/ftpclienttest.h"
#include "ftpclient/serverdateienmodell.h"
#include "ftpclient/tf_ftp.h"
#include "net/ftpsitzung.h"
#include "support/ftpfakeserver.h"
#include "support/ftptestserver.h"
#include "support/nmcliattrappe.h"
#include "support/vsftpdtestserver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

using tarvik::Antwort;
using tarvik::TF_FTP;
using tarvik::test::Datei;
using tarvik::test::Eintraege;
using tarvik::test::FtpFakeServer;
using tarvik::test::FtpTestServer;
using tarvik::test::Inhalt;
using tarvik::test::Kind;
using tarvik::test::MeldungsAttrappe;
using tarvik::test::NmcliAttrappe;
using tarvik::test::ProjekteSchreiben;
using tarvik::test::TestProjekt;
using tarvik::test::VsftpdTestServer;

namespace {

// Writes one project, "Wetter", with the server's root as its server folder. Verbinden calls this
// before it builds the window, so the project is in place when FormActivate runs. The sicher flag
// becomes SicherHochladen, which bearbeiten later recognises by the name in the STOR command.
void ProjektAnlegen(const FtpTestServer& server, const QString& lokal, bool sicher) {
    tarvik::TProjektEditorWerte w = TestProjekt(server, QStringLiteral("/"), lokal);
    w.SicherHochladen = sicher;
    ProjekteSchreiben({{QStringLiteral("Wetter"), w}}, server.port());
}

// Searches the file list for an exact, case-sensitive name and gives its row in the current order.
// The row number goes stale when the list is refilled or sorted, so callers look it up again after
// an action. A missing name gives -1, which dateiUmbenennen uses as proof that the old name is
// gone.
int Zeile(const TF_FTP& w, const QString& name) {
    for (int i = 0; i < w.ServerDateien->rowCount(); ++i)
        if (w.ServerDateien->datei(i).name == name)
            return i;
    return -1;
}

// Makes the row of the file the current and only selected one.
void DateiWaehlen(TF_FTP& w, const QString& name) {
    const int zeile = Zeile(w, name);
    // QVERIFY2 returns from this helper only. With an unknown name the test is marked as failed,
    // but the caller's next lines still run with the selection as it was.
    QVERIFY2(zeile >= 0, qPrintable(name));
    // The current index and the selection are separate things in a Qt view. Both are set, so
    // window code that reads either one gets the same file.
    w.ListViewServerDateien->setCurrentIndex(w.ServerDateien->index(zeile, 0));
    w.ListViewServerDateien->selectRow(zeile);
}

// Runs aktion on the modal dialog of type T as soon as it shows (server calls before it run
// event loops of their own, so the dialog is looked for until it appears); counts the dialogs
// seen. Looking ends with the returned guard.
template <typename T>
std::unique_ptr<QTimer> ImDialog(std::function<void(T&)> aktion, int* gesehen = nullptr) {
    // The caller owns the timer and has to keep it in a variable across the call that opens the
    // dialog. If the result were dropped, the timer would die at once and nobody would answer the
    // modal dialog, so the call would not come back.
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    // The lambda holds the plain pointer because the unique_ptr itself moves to the caller; the
    // timer stays at the same address. The connection belongs to the timer and ends with it, so
    // the pointer can't outlive its object.
    QTimer* t = timer.get();
    QObject::connect(t, &QTimer::timeout, [t, aktion, gesehen] {
        // The cast gives null for a modal dialog of another type, just as when none is open. The
        // timer then keeps ticking and looks again 10 ms later.
        auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        // Stopping comes before aktion, because aktion may run an event loop itself, for example
        // when its click opens another dialog. A timer still ticking could then run aktion a
        // second time.
        t->stop();
        if (gesehen)
            ++*gesehen;
        // The std::function is copied into the connection, but what a test's lambda captures by
        // reference is not. Tests therefore declare their captured variables before the guard, so
        // that the guard is destroyed first.
        aktion(*d);
    });
    // Ticks arrive only while an event loop runs. The guard can thus be set up before the blocking
    // call and starts to act inside the dialog's own loop.
    timer->start();
    return timer;
}

// Files in a local folder, hidden ones included.
QStringList LokaleDateien(const QString& ordner) {
    // The names come back sorted and without their path, so tests can compare the whole list with
    // an expected one. An empty folder gives an empty list.
    return QDir(ordner).entryList(QDir::Files | QDir::Hidden);
}

// The temporary files of edits in the user's temporary folder.
QStringList TempDateien() {
    // This folder is shared with other programs and may hold files of earlier runs. Tests
    // therefore take this list before and after the edit and compare the two instead of expecting
    // it to be empty.
    return QDir(QDir::tempPath())
        .entryList({QStringLiteral("tarvik-bearbeiten-*")}, QDir::Files | QDir::Hidden);
}

// The copies of edits that could not be saved back, in the user folder.
QStringList Sicherungen() {
    // Gives bare file names. The caller puts UserVerzeichnisErmitteln() directly in front of one
    // to get the full path, with no separator added in between.
    return QDir(tarvik::UserVerzeichnisErmitteln())
        .entryList({QStringLiteral("Bearbeitet-*")}, QDir::Files);
}

} // namespace

// Each test lays files out on the server's disk, connects a window with Verbinden, sets up the
// answers to the coming questions and calls the window's methods directly. It then compares the
// disk with what the window shows in its status list, tree, file list and panel. Answers and
// dialog guards must be ready before the call, because the call returns only after the questions
// are dealt with.
class TestFtpDateiverwaltung : public QObject {
    Q_OBJECT

    std::unique_ptr<NmcliAttrappe> m_nmcli;
    // Started anew by init for each test. bearbeiten replaces it with a server that logs commands,
    // and does so before it connects.
    std::unique_ptr<FtpTestServer> m_server;
    std::unique_ptr<QTemporaryDir> m_lokal;
    // Declared last, so it would also be destroyed first if cleanup had not already done so. It
    // stays null in a test that keeps its window in a local variable.
    std::unique_ptr<TF_FTP> m_w;

    // A window connected to a fresh server whose files the test has laid out before.
    TF_FTP& Verbinden(bool sicher = true) {
        // The project must be written before the window exists, and the files a test expects in
        // the first listing must be on disk before this call. Whether the login worked is not
        // checked here: ordnerLoeschen does that itself with QVERIFY(w.Verbunden).
        ProjektAnlegen(*m_server, m_lokal->path() + QLatin1Char('/'), sicher);
        m_w = std::make_unique<TF_FTP>();
        m_w->FormActivate();
        m_w->btConnectClick();
        // DateiBearbeiten refuses to work without a chosen local folder, so one is set for every
        // test that connects this way. bearbeitenOhneLokalenOrdner takes it away again.
        m_w->LokalesVerzeichnisSetzen(m_lokal->path());
        return *m_w;
    }

    // The model's first node stands for "/". The index is fetched on each call instead of being
    // kept, since a plain QModelIndex must not be used after the tree has changed.
    QModelIndex Wurzel() const { return m_w->VSTModell->ersterKnoten(); }

private slots:
    void init() {
        m_nmcli = std::make_unique<NmcliAttrappe>();
        // The folder of the ini file may not exist yet on a first run, and the project is written
        // there later.
        QDir().mkpath(QFileInfo(tarvik::IniDateiPfad()).absolutePath());
        // Project data, program settings and the two static sort fields belong to the whole
        // process, not to a window. Without this reset a test would start with the project or the
        // sort order left by the one before it.
        tarvik::ProjektDaten() = tarvik::TProjektDaten{};
        tarvik::ProgrammEinstellungen() = tarvik::TProgrammEinstellungen{};
        TF_FTP::SortSpalte = 0;
        TF_FTP::SortUmgekehrt = false;
        m_server = std::make_unique<FtpTestServer>();
        QVERIFY2(m_server->laeuft(), qPrintable(m_server->fehler()));
        m_lokal = std::make_unique<QTemporaryDir>();
    }
    void cleanup() {
        m_w.reset();
        m_server.reset();
        m_lokal.reset();
        m_nmcli.reset();
    }

    // /a with files, /a/b with files, the empty /a/b/c, none listed before: all gone, deepest
    // first, each after its files; the tree then selects the parent of /a.
    void ordnerLoeschen() {
        // The folders a and a/b come into being with their files. The empty a/b/c has no file to
        // bring it along and needs mkpath.
        Datei(m_server->pfad(QStringLiteral("a/a1.txt")), "1");
        Datei(m_server->pfad(QStringLiteral("a/a2.txt")), "2");
        Datei(m_server->pfad(QStringLiteral("a/b/b1.txt")), "3");
        QDir().mkpath(m_server->pfad(QStringLiteral("a/b/c")));
        Datei(m_server->pfad(QStringLiteral("bleibt/x.txt")), "x");
        TF_FTP& w = Verbinden();
        QVERIFY(w.Verbunden);
        const QModelIndex a = Kind(w, Wurzel(), QStringLiteral("a"));
        // The only child of /a is still a placeholder, which proves that the tree has not listed
        // the folder. The deletion has to find the contents on the server by itself.
        QVERIFY(w.VSTModell->istPlatzhalter(w.VSTModell->index(0, 0, a)));
        w.VST->setCurrentIndex(a);

        MeldungsAttrappe meldungen;
        meldungen.antworte(Antwort::Ja);
        // Remembers how many status lines exist already. Eintraege(w).mid(vorher) then holds only
        // the lines this deletion wrote, not those of connecting.
        const int vorher = w.ListBoxStatus->count();
        w.VerzeichnisLoeschenClick();
        QCOMPARE(meldungen.texte(),
                 QStringList{QStringLiteral(
                     "Verzeichnis \"/a\" inkl. aller Dateien und Unterverzeichnisse löschen?")});
        QVERIFY(!QFileInfo::exists(m_server->pfad(QStringLiteral("a"))));
        QVERIFY(QFileInfo::exists(m_server->pfad(QStringLiteral("bleibt/x.txt"))));

        // Each folder goes after its files and after its subfolders (the files of one folder
        // come in the server's listing order).
        const QStringList eintraege = Eintraege(w).mid(vorher);
        // Gives the position of a status line, or -1 with a warning that names the missing text.
        // The combined QVERIFY below could not tell which of its six lines was absent.
        auto stelle = [&](const QString& text) {
            const qsizetype i = eintraege.indexOf(text);
            if (i < 0)
                qWarning("fehlt: %s", qPrintable(text));
            return i;
        };
        const qsizetype c = stelle(QStringLiteral("Verzeichnis /a/b/c wurde gelöscht"));
        const qsizetype b1 = stelle(QStringLiteral("Datei b1.txt wurde gelöscht"));
        const qsizetype b = stelle(QStringLiteral("Verzeichnis /a/b wurde gelöscht"));
        const qsizetype a1 = stelle(QStringLiteral("Datei a1.txt wurde gelöscht"));
        const qsizetype a2 = stelle(QStringLiteral("Datei a2.txt wurde gelöscht"));
        const qsizetype ende = stelle(QStringLiteral("Verzeichnis /a wurde gelöscht"));
        // Only c needs the test against 0, since each later position must be larger than one
        // before it. If the line for a1 were missing, qMin(a1, a2) would be -1 and b < -1 would
        // fail. The chain also demands that the subfolder b is gone before the first file of /a
        // itself is deleted.
        QVERIFY(c >= 0 && c < b1 && b1 < b && b < qMin(a1, a2) && qMax(a1, a2) < ende);
        for (const QString& t : eintraege)
            QVERIFY2(!t.startsWith(QStringLiteral("Fehler")), qPrintable(t));
        QVERIFY(!Kind(w, Wurzel(), QStringLiteral("a")).isValid());
        QCOMPARE(w.VST->currentIndex(), Wurzel());
        QCOMPARE(TF_FTP::AktVerzeichnis, QStringLiteral("/"));
        // isHidden() reads the button's own state. isVisible() would also be false just because
        // the window around the button is not shown, and would prove nothing.
        QVERIFY(w.btAbbruch->isHidden());
    }

    // vsftpd leaves dot entries out of a listing without "-a": the hidden folders and files
    // inside the folder (.git, .well-known, .htaccess) still go, and the folder with them.
    void ordnerLoeschenMitVersteckten() {
        // A machine without a usable vsftpd skips the test with the server's reason instead of
        // failing.
        VsftpdTestServer vsftpd({});
        if (!vsftpd.laeuft())
            QSKIP(qPrintable(vsftpd.fehler()));
        // Dot entries lie at several depths: a file and two folders directly in a, folders below
        // .git, and a hidden file inside a visible folder. Missing one at any level would leave
        // its folder non-empty, and the removal of that folder would fail.
        const QStringList dateien{"a/index.html",
                                  "a/.htaccess",
                                  "a/.git/HEAD",
                                  "a/.git/objects/ab/cdef",
                                  "a/.well-known/security.txt",
                                  "a/sichtbar/.versteckt"};
        for (const QString& d : dateien)
            Datei(vsftpd.pfad(d), "x");
        // The anonymous account may delete in every folder the test made.
        QDirIterator ordner(vsftpd.pfad(QStringLiteral("a")),
                            QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
        // The iterator yields only what lies below a, so a itself is opened here. Deleting an
        // entry needs write permission on the folder that holds it, so the rights of the files
        // don't matter. In Qt's flags the hex digits stand for owner, user, group and others, so
        // 0x7777 grants everything to all four.
        QFile::setPermissions(vsftpd.pfad(QStringLiteral("a")), QFileDevice::Permissions(0x7777));
        while (ordner.hasNext())
            QFile::setPermissions(ordner.next(), QFileDevice::Permissions(0x7777));

        // The values start from the usual test project. Account, password and the port given to
        // ProjekteSchreiben are then replaced, so the window logs in to vsftpd and not to
        // m_server.
        tarvik::TProjektEditorWerte p =
            TestProjekt(*m_server, QStringLiteral("/"), m_lokal->path() + QLatin1Char('/'));
        p.Benutzer = QString::fromLatin1(VsftpdTestServer::kBenutzer);
        p.Kennwort = QStringLiteral("gast");
        ProjekteSchreiben({{QStringLiteral("vsftpd"), p}}, vsftpd.port());
        m_w = std::make_unique<TF_FTP>();
        TF_FTP& w = *m_w;
        w.FormActivate();
        w.btConnectClick();
        QVERIFY(w.Verbunden);
        // The same folder has two names: vsftpd.pfad("a") on the disk, and "/", the writable
        // folder's name and "/a" as the FTP account sees it.
        const QString a = QStringLiteral("/") + QLatin1String(VsftpdTestServer::kSchreibordner) +
                          QStringLiteral("/a");
        // KnotenSuchen opens the tree along the path, so the node is found although it lies below
        // the first level. Kind only looks at the children of one given node.
        const QModelIndex knoten = w.KnotenSuchen(a);
        QVERIFY(knoten.isValid());
        w.VST->setCurrentIndex(knoten);
        MeldungsAttrappe meldungen(Antwort::Ja);
        w.VerzeichnisLoeschenClick();
        for (const QString& t : Eintraege(w))
            QVERIFY2(!t.startsWith(QStringLiteral("Fehler")), qPrintable(t));
        QVERIFY(!QFileInfo::exists(vsftpd.pfad(QStringLiteral("a"))));
        // These two lines show that the walk went into .git and down to its deepest folder, so the
        // folder did not vanish by some other way.
        QVERIFY(Eintraege(w).contains(QStringLiteral("Datei HEAD wurde gelöscht")));
        QVERIFY(Eintraege(w).contains(QStringLiteral("Verzeichnis ") + a +
                                      QStringLiteral("/.git/objects/ab wurde gelöscht")));
    }

    // "Abbrechen" during a folder deletion stops it between two files: the rest of the files
    // and the folder stay.
    void ordnerLoeschenAbbrechen() {
        // The names are padded to two digits, datei00.txt to datei39.txt. Forty files leave plenty
        // to delete when the click comes after the third.
        for (int i = 0; i < 40; ++i)
            Datei(m_server->pfad(QStringLiteral("a/datei%1.txt").arg(i, 2, 10, QLatin1Char('0'))),
                  "x");
        TF_FTP& w = Verbinden();
        w.VST->setCurrentIndex(Kind(w, Wurzel(), QStringLiteral("a")));
        int geloescht = 0;
        // The click comes while the third file's status line is written.
        QObject::connect(w.ListBoxStatus->model(), &QAbstractItemModel::rowsInserted, &w,
                         [&](const QModelIndex&, int zeile) {
                             // The signal reaches the lambda directly, so Abbruch() runs inside
                             // the deletion while it writes its line. This hits the same spot in
                             // every run, which a click by timer could not promise.
                             const QString t = w.ListBoxStatus->item(zeile)->text();
                             // The counter rises only for lines that report a deletion, because &&
                             // skips ++geloescht for other text. It keeps counting after the
                             // click, so a final value of 3 also proves that no fourth file was
                             // deleted.
                             if (t.contains(QStringLiteral("wurde gelöscht")) && ++geloescht == 3)
                                 w.Abbruch();
                         });
        MeldungsAttrappe meldungen(Antwort::Ja);
        w.VerzeichnisLoeschenClick();
        QCOMPARE(geloescht, 3);
        // 40 files less the 3 reported ones leaves 37 on the disk.
        QCOMPARE(QDir(m_server->pfad(QStringLiteral("a"))).entryList(QDir::Files).size(), 37);
        QVERIFY(Kind(w, Wurzel(), QStringLiteral("a")).isValid());
        QVERIFY(!Eintraege(w).contains(QStringLiteral("Verzeichnis /a wurde gelöscht")));
    }

    // No, or closing the question, deletes nothing.
    void ordnerLoeschenNein() {
        Datei(m_server->pfad(QStringLiteral("a/a1.txt")), "1");
        TF_FTP& w = Verbinden();
        w.VST->setCurrentIndex(Kind(w, Wurzel(), QStringLiteral("a")));
        MeldungsAttrappe meldungen(Antwort::Nein);
        w.VerzeichnisLoeschenClick();
        // The constructor's Nein answers the first question; this queued answer is used for the
        // second one. The count of 2 below makes sure that both calls really asked.
        meldungen.antworte(Antwort::Abbrechen);
        w.VerzeichnisLoeschenClick();
        QCOMPARE(meldungen.anfragen.size(), 2);
        QVERIFY(QFileInfo::exists(m_server->pfad(QStringLiteral("a/a1.txt"))));
        QVERIFY(Kind(w, Wurzel(), QStringLiteral("a")).isValid());
    }

    // A file that cannot be deleted stops the walk with its error line; what was deleted
    // stays deleted, the rest stays in place.
    void ordnerLoeschenGesperrt() {
        Datei(m_server->pfad(QStringLiteral("a/a1.txt")), "1");
        Datei(m_server->pfad(QStringLiteral("a/b/gesperrt.txt")), "2");
        Datei(m_server->pfad(QStringLiteral("a/b/frei.txt")), "3");
        QDir().mkpath(m_server->pfad(QStringLiteral("a/b/c")));
        TF_FTP& w = Verbinden();
        w.VST->setCurrentIndex(Kind(w, Wurzel(), QStringLiteral("a")));
        MeldungsAttrappe meldungen(Antwort::Ja);
        w.VerzeichnisLoeschenClick();
        const QStringList eintraege = Eintraege(w);
        QVERIFY(eintraege.contains(QStringLiteral("Fehler beim Löschen der Datei gesperrt.txt")));
        QVERIFY(eintraege.contains(QStringLiteral("Fehler beim Löschen des Verzeichnisses /a/b")));
        QVERIFY(!QFileInfo::exists(m_server->pfad(QStringLiteral("a/b/c"))));
        QVERIFY(!QFileInfo::exists(m_server->pfad(QStringLiteral("a/b/frei.txt"))));
        QVERIFY(QFileInfo::exists(m_server->pfad(QStringLiteral("a/b/gesperrt.txt"))));
        QVERIFY(QFileInfo::exists(m_server->pfad(QStringLiteral("a/a1.txt"))));
        const QModelIndex a = Kind(w, Wurzel(), QStringLiteral("a"));
        QVERIFY(Kind(w, a, QStringLiteral("b")).isValid());
        // The selection moves to the parent only when the folder is gone. Here /a survives and
        // stays selected.
        QCOMPARE(w.VST->currentIndex(), a);
    }

    // Checks that deletion takes the marked rows and nothing else: two of three files are marked,
    // and the third must stay on the disk and as the only row of the list.
    void markierteDateienLoeschen() {
        Datei(m_server->pfad(QStringLiteral("eins.txt")), "1");
        Datei(m_server->pfad(QStringLiteral("zwei.txt")), "2");
        Datei(m_server->pfad(QStringLiteral("drei.txt")), "3");
        TF_FTP& w = Verbinden();
        w.ListViewServerDateien->selectRow(Zeile(w, QStringLiteral("eins.txt")));
        // A second selectRow could replace the first selection. Select together with Rows adds the
        // whole second row and leaves the first one marked.
        w.ListViewServerDateien->selectionModel()->select(
            w.ServerDateien->index(Zeile(w, QStringLiteral("zwei.txt")), 0),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        MeldungsAttrappe meldungen(Antwort::Ja);
        w.MarkierteDateienLoeschenClick();
        QCOMPARE(meldungen.texte(), QStringList{QStringLiteral(
                                        "Wollen Sie die markierten Dateien wirklich löschen?")});
        QVERIFY(!QFileInfo::exists(m_server->pfad(QStringLiteral("eins.txt"))));
        QVERIFY(!QFileInfo::exists(m_server->pfad(QStringLiteral("zwei.txt"))));
        QVERIFY(QFileInfo::exists(m_server->pfad(QStringLiteral("drei.txt"))));
        QVERIFY(Eintraege(w).contains(QStringLiteral("Datei eins.txt auf Server löschen")));
        QCOMPARE(Eintraege(w).count(QStringLiteral("Datei wurde erfolgreich gelöscht")), 2);
        QCOMPARE(w.ServerDateien->rowCount(), 1);
    }

    // A name with "/" or an empty one sends nothing; a good name becomes a folder and a node.
    void neuesVerzeichnis_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("angelegt");
        QTest::newRow("gut") << "neu" << true;
        QTest::newRow("mit /") << "x/y" << false;
        QTest::newRow("leer") << "" << false;
        // A line break inside the name would end the FTP command early, and the server would read
        // "DELE y" as a command of its own. Such a name has to be refused before anything is sent.
        QTest::newRow("Zeilenumbruch") << "x\r\nDELE y" << false;
    }
    void neuesVerzeichnis() {
        QFETCH(QString, name);
        QFETCH(bool, angelegt);
        QDir().mkpath(m_server->pfad(QStringLiteral("web")));
        TF_FTP& w = Verbinden();
        // Creating the folder changes the tree, so the index of /web is held as a persistent one
        // that the model keeps up to date.
        const QPersistentModelIndex web = Kind(w, Wurzel(), QStringLiteral("web"));
        w.VST->setCurrentIndex(web);
        MeldungsAttrappe meldungen;
        meldungen.antworte(Antwort::Ok, name);
        const int vorher = w.ListBoxStatus->count();
        w.NeuesVerzeichnisAnlegenClick();
        QCOMPARE(meldungen.anfragen.size(), 1);
        QCOMPARE(meldungen.anfragen.first().titel, QStringLiteral("Neues Verzeichnis erstellen"));
        QCOMPARE(meldungen.anfragen.first().text,
                 QStringLiteral("Verzeichnisname innerhalb von: /web"));
        // The expectation covers both kinds of row: the good name is the only entry in /web, and a
        // refused one leaves the folder empty.
        QCOMPARE(QDir(m_server->pfad(QStringLiteral("web")))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 angelegt ? QStringList{name} : QStringList());
        const QModelIndex knoten = Kind(w, web, name);
        QCOMPARE(knoten.isValid(), angelegt);
        if (angelegt) {
            QCOMPARE(w.VSTModell->daten(knoten)->Pfad, QStringLiteral("/web/neu"));
            // The node was added by the program and not read from a listing, so its rights are
            // unknown and stay empty. ordnerRechte and ordnerRechteUnveraendert start from this
            // state.
            QVERIFY(w.VSTModell->daten(knoten)->Rechte.isEmpty());
            QCOMPARE(QModelIndex(w.AktKnoten), knoten);
        }
        // A refused name must not leave an error line either, which would mean that a command had
        // gone out and failed.
        for (const QString& t : Eintraege(w).mid(vorher))
            QVERIFY2(!t.startsWith(QStringLiteral("Fehler")), qPrintable(t));
    }

    // File rights: the dialog starts from the row's attributes; its 755 reaches the server's
    // disk and the list shows it.
    void dateiRechte() {
        Datei(m_server->pfad(QStringLiteral("skript.sh")), "echo");
        // Sets 644, which the listing shows as "-rw-r--r--". The dialog must start from that text,
        // and adding the three execute rights turns 644 into 755.
        QFile::setPermissions(m_server->pfad(QStringLiteral("skript.sh")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                  QFile::ReadOther);
        TF_FTP& w = Verbinden();
        DateiWaehlen(w, QStringLiteral("skript.sh"));
        QString rechteText;
        QString anzeige;
        int gesehen = 0;
        const auto waechter = ImDialog<tarvik::TF_ChMod>(
            [&](tarvik::TF_ChMod& d) {
                rechteText = d.RechteText;
                anzeige = d.lbDateiname->text();
                for (auto* cb : {d.cbBAusfuehren, d.cbGAusfuehren, d.cbAAusfuehren})
                    cb->setChecked(true);
                // setChecked() sends no mouse event, so the handlers are called by hand after the
                // boxes are set, once for each of the groups B, G and A, and before saving.
                d.cbBLesenMouseUp();
                d.cbGLesenMouseUp();
                d.cbALesenMouseUp();
                d.btSpeichernClick();
            },
            &gesehen);
        w.RechtesetzenClick(false);
        QCOMPARE(gesehen, 1);
        QCOMPARE(rechteText, QStringLiteral("-rw-r--r--"));
        QCOMPARE(anzeige, QStringLiteral("skript.sh"));
        // Qt reports the owner twice, as owner and as current user. The mask 0x0777 keeps user,
        // group and others, so the result reads like the usual octal number: 0x0755 is rwxr-xr-x.
        QCOMPARE(QFileInfo(m_server->pfad(QStringLiteral("skript.sh"))).permissions() & 0x0777,
                 QFile::Permissions(0x0755));
        QCOMPARE(w.ServerDateien->datei(Zeile(w, QStringLiteral("skript.sh"))).rechte,
                 QStringLiteral("-rwxr-xr-x"));
    }

    // Folder rights on a folder the program created start from "drwxr-xr-x"; the answer reaches
    // the disk, the tree is rebuilt and the folder is selected again.
    void ordnerRechte() {
        TF_FTP& w = Verbinden();
        w.VST->setCurrentIndex(Wurzel());
        MeldungsAttrappe meldungen;
        meldungen.antworte(Antwort::Ok, QStringLiteral("privat"));
        w.NeuesVerzeichnisAnlegenClick();
        QVERIFY(QFileInfo(m_server->pfad(QStringLiteral("privat"))).isDir());
        w.VST->setCurrentIndex(Kind(w, Wurzel(), QStringLiteral("privat")));
        QString rechteText;
        const auto waechter = ImDialog<tarvik::TF_ChMod>([&](tarvik::TF_ChMod& d) {
            rechteText = d.RechteText;
            // The dialog starts at 755. All three B rights are set, and read and execute are taken
            // from G and A, whose write boxes are already off: 755 becomes 700.
            for (auto* cb : {d.cbBLesen, d.cbBSchreiben, d.cbBAusfuehren})
                cb->setChecked(true);
            for (auto* cb : {d.cbGLesen, d.cbALesen, d.cbGAusfuehren, d.cbAAusfuehren})
                cb->setChecked(false);
            d.cbBLesenMouseUp();
            d.cbGLesenMouseUp();
            d.cbALesenMouseUp();
            d.btSpeichernClick();
        });
        w.RechtesetzenClick(true);
        QCOMPARE(rechteText, QStringLiteral("drwxr-xr-x"));
        QCOMPARE(QFileInfo(m_server->pfad(QStringLiteral("privat"))).permissions() & 0x0777,
                 QFile::Permissions(0x0700));
        // The tree has been rebuilt since the folder was selected, so its node is looked up again
        // before it is compared with the selection.
        const QModelIndex privat = Kind(w, Wurzel(), QStringLiteral("privat"));
        QVERIFY(privat.isValid());
        // Only the type letter and the first three rights are compared here; the full value was
        // already checked on the disk.
        QCOMPARE(w.VSTModell->daten(privat)->Rechte.left(4), QStringLiteral("drwx"));
        QCOMPARE(w.VST->currentIndex(), privat);
        QCOMPARE(QModelIndex(w.AktKnoten), privat);
    }

    // OK without a change on a folder of unknown rights keeps it enterable (755, not 644).
    void ordnerRechteUnveraendert() {
        TF_FTP& w = Verbinden();
        w.VST->setCurrentIndex(Wurzel());
        MeldungsAttrappe meldungen;
        meldungen.antworte(Antwort::Ok, QStringLiteral("web"));
        w.NeuesVerzeichnisAnlegenClick();
        const QString pfad = m_server->pfad(QStringLiteral("web"));
        // The folder is set to 700 behind the window's back. Finding 755 afterwards proves that
        // the dialog's value was sent, since a folder left alone would still have 700.
        QVERIFY(QFile::setPermissions(pfad, QFile::Permissions(0x7700)));
        w.VST->setCurrentIndex(Kind(w, Wurzel(), QStringLiteral("web")));
        const auto waechter =
            ImDialog<tarvik::TF_ChMod>([&](tarvik::TF_ChMod& d) { d.btSpeichernClick(); });
        w.RechtesetzenClick(true);
        QCOMPARE(QFileInfo(pfad).permissions() & 0x0777, QFile::Permissions(0x0755));
    }

    // Cancel in the rights dialog sends nothing.
    void rechteAbbrechen() {
        Datei(m_server->pfad(QStringLiteral("a.txt")), "a");
        // 600 differs from the usual rights of a new file, so a value sent in spite of the cancel
        // would show in the comparison below.
        QFile::setPermissions(m_server->pfad(QStringLiteral("a.txt")),
                              QFile::ReadOwner | QFile::WriteOwner);
        TF_FTP& w = Verbinden();
        DateiWaehlen(w, QStringLiteral("a.txt"));
        const auto waechter = ImDialog<tarvik::TF_ChMod>([](tarvik::TF_ChMod& d) { d.reject(); });
        w.RechtesetzenClick(false);
        QCOMPARE(QFileInfo(m_server->pfad(QStringLiteral("a.txt"))).permissions() & 0x0777,
                 QFile::Permissions(0x0600));
    }

    // The input box must offer the old name as its default. After the answer the file has its
    // content under the new name, and the list has been renewed: the new name has a row and the
    // old one gives -1.
    void dateiUmbenennen() {
        Datei(m_server->pfad(QStringLiteral("alt.txt")), "a");
        TF_FTP& w = Verbinden();
        DateiWaehlen(w, QStringLiteral("alt.txt"));
        MeldungsAttrappe meldungen;
        meldungen.antworte(Antwort::Ok, QStringLiteral("neu.txt"));
        w.ServerDateiUmbenennen();
        QCOMPARE(meldungen.anfragen.first().titel, QStringLiteral("Datei umbenennen"));
        QCOMPARE(meldungen.anfragen.first().vorgabe, QStringLiteral("alt.txt"));
        QCOMPARE(Inhalt(m_server->pfad(QStringLiteral("neu.txt"))), QByteArray("a"));
        QVERIFY(Zeile(w, QStringLiteral("neu.txt")) >= 0);
        QCOMPARE(Zeile(w, QStringLiteral("alt.txt")), -1);
    }

    // The folder is renamed by its full paths, wherever the server is; the node and the paths
    // below it follow.
    void ordnerUmbenennen() {
        // The folder altbau begins with the same letters as alt. A rename that replaced the bare
        // text "/web/alt" in the paths would turn "/web/altbau" into "/web/neubau"; the comparison
        // further down would catch it.
        Datei(m_server->pfad(QStringLiteral("web/alt/unten/x.txt")), "x");
        Datei(m_server->pfad(QStringLiteral("web/altbau/y.txt")), "y");
        TF_FTP& w = Verbinden();
        const QModelIndex web = Kind(w, Wurzel(), QStringLiteral("web"));
        // Opens the tree down to unten, so that a node below the renamed folder exists whose path
        // has to follow. It also leaves the server standing in that folder, which the last
        // comparison depends on.
        w.KnotenSuchen(QStringLiteral("/web/alt/unten"));
        // Persistent indexes follow their nodes through the rename, so the same variables can be
        // asked for the new name and paths afterwards.
        const QPersistentModelIndex alt = Kind(w, web, QStringLiteral("alt"));
        const QPersistentModelIndex unten = Kind(w, alt, QStringLiteral("unten"));
        QVERIFY(unten.isValid());
        w.VST->setCurrentIndex(alt);
        MeldungsAttrappe meldungen;
        meldungen.antworte(Antwort::Ok, QStringLiteral("neu"));
        w.VerzeichnisUmbenennenClick();
        QCOMPARE(meldungen.anfragen.first().titel, QStringLiteral("Verzeichnis alt umbenennen"));
        QCOMPARE(meldungen.anfragen.first().text, QStringLiteral("Neuer Verzeichnisname:"));
        QCOMPARE(Inhalt(m_server->pfad(QStringLiteral("web/neu/unten/x.txt"))), QByteArray("x"));
        QVERIFY(QFileInfo::exists(m_server->pfad(QStringLiteral("web/altbau/y.txt"))));
        QCOMPARE(w.VSTModell->daten(alt)->Ordnername, QStringLiteral("neu"));
        QCOMPARE(w.VSTModell->daten(alt)->Pfad, QStringLiteral("/web/neu"));
        QCOMPARE(w.VSTModell->daten(unten)->Pfad, QStringLiteral("/web/neu/unten"));
        QCOMPARE(w.VSTModell->daten(Kind(w, web, QStringLiteral("altbau")))->Pfad,
                 QStringLiteral("/web/altbau"));
        // The server stood in the renamed folder: it stands in it under the new path.
        QCOMPARE(TF_FTP::AktVerzeichnis, QStringLiteral("/web/neu/unten"));
    }

    // Editing changes the server's file only where the text was edited: encoding and line
    // ends stay; the temporary file lies in the temporary folder, never in the local one, and
    // is gone afterwards. The file goes back checked, and with
    // the project's SicherHochladen under a temporary name that leaves nothing behind.
    void bearbeiten_data() {
        QTest::addColumn<QByteArray>("vorher");
        QTest::addColumn<QByteArray>("nachher");
        QTest::addColumn<bool>("lokalSpeichern");
        QTest::addColumn<bool>("sicher");
        // The literal is split before the "e" because a hex escape takes in every hex digit that
        // follows; \x9F and "e" would otherwise become one number. This row refuses the local copy
        // and uploads under a temporary name.
        QTest::newRow("UTF-8 mit LF")
            << QByteArray("#!/bin/sh\necho \"Gr\xC3\xBC\xC3\x9F"
                          "e\"\nexit 0\n")
            << QByteArray("#!/bin/sh\necho \"Hallo\"\nexit 0\n") << false << true;
        // The single bytes FC and DF are ü and ß in code page 1252. Only "Grüße" is replaced; the
        // DF in the second line must come back unchanged, which shows that the file was not turned
        // into UTF-8. This row keeps a local copy and uploads directly.
        QTest::newRow("Codepage 1252 mit CR LF") << QByteArray("<p>Gr\xFC\xDF"
                                                               "e</p>\r\n<p>Stra\xDF"
                                                               "e</p>\r\n")
                                                 << QByteArray("<p>Hallo</p>\r\n<p>Stra\xDF"
                                                               "e</p>\r\n")
                                                 << true << false;
    }
    void bearbeiten() {
        QFETCH(QByteArray, vorher);
        QFETCH(QByteArray, nachher);
        QFETCH(bool, lokalSpeichern);
        QFETCH(bool, sicher);
        // A server that writes down every command it receives.
        QTemporaryDir ablage;
        FtpTestServer::TlsOptionen mitProtokoll;
        mitProtokoll.protokoll = ablage.filePath(QStringLiteral("befehle.txt"));
        // Takes the place of the server from init. This has to happen before Verbinden, which
        // writes the port of the current m_server into the project.
        m_server = std::make_unique<FtpTestServer>(FtpTestServer::Optionen{}, mitProtokoll);
        QVERIFY2(m_server->laeuft(), qPrintable(m_server->fehler()));
        Datei(m_server->pfad(QStringLiteral("seite.txt")), vorher);
        TF_FTP& w = Verbinden(sicher);
        DateiWaehlen(w, QStringLiteral("seite.txt"));
        // The only question expected here is whether to save locally too, so the default answer is
        // all this test needs.
        MeldungsAttrappe meldungen(lokalSpeichern ? Antwort::Ja : Antwort::Nein);
        QString titel;
        bool speichernAus = false;
        QStringList lokalWaehrenddessen;
        QStringList tempWaehrenddessen;
        const QStringList tempVorher = TempDateien();
        const auto waechter = ImDialog<tarvik::TfEdit>([&](tarvik::TfEdit& e) {
            titel = e.windowTitle();
            // Read before the text is touched: saving must be impossible as long as nothing has
            // changed.
            speichernAus = !e.btSpeichern->isEnabled();
            lokalWaehrenddessen = LokaleDateien(m_lokal->path());
            tempWaehrenddessen = TempDateien();
            // The search succeeds only if the bytes were decoded in the right encoding, for both
            // rows. The cursor it returns has the word selected, so insertText replaces it.
            QTextCursor c = e.Memo->document()->find(QStringLiteral("Grüße"));
            QVERIFY(!c.isNull());
            c.insertText(QStringLiteral("Hallo"));
            QTest::mouseClick(e.btSpeichern, Qt::LeftButton);
        });
        w.DateiBearbeiten();
        QCOMPARE(titel, QStringLiteral("Bearbeiten - seite.txt"));
        QVERIFY(speichernAus);
        QCOMPARE(lokalWaehrenddessen, QStringList());
        // While the editor is open there is exactly one temporary file more than before; the next
        // line checks that it is gone after saving.
        QCOMPARE(tempWaehrenddessen.size(), tempVorher.size() + 1);
        QCOMPARE(TempDateien(), tempVorher);
        QCOMPARE(Inhalt(m_server->pfad(QStringLiteral("seite.txt"))), nachher);
        // The list shows the saved file's new size.
        QCOMPARE(w.ServerDateien->datei(Zeile(w, QStringLiteral("seite.txt"))).groesse,
                 qint64(nachher.size()));
        QCOMPARE(meldungen.texte(),
                 QStringList{QStringLiteral("Geänderte Datei auch lokal speichern?")});
        QCOMPARE(LokaleDateien(m_lokal->path()),
                 lokalSpeichern ? QStringList{QStringLiteral("seite.txt")} : QStringList());
        if (lokalSpeichern)
            QCOMPARE(Inhalt(m_lokal->filePath(QStringLiteral("seite.txt"))), nachher);
        // The panel shows a text when an edit fails, as in bearbeitenLesefehler, so an empty one
        // stands for success.
        QVERIFY(w.PanelText(1).isEmpty());
        QCOMPARE(QDir(m_server->wurzel()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("seite.txt")});
        QVERIFY(Eintraege(w).contains(
            QStringLiteral("Prüfung nach dem Senden: Größe (SIZE) (bei Binärübertragung)")));
        const QStringList befehle =
            QString::fromUtf8(Inhalt(mitProtokoll.protokoll)).split(QLatin1Char('\n'));
        // With SicherHochladen the command log holds one STOR to a name beginning with ".tarvik-"
        // and none to seite.txt. Without it the log shows the reverse. The directory check above
        // proves that the temporary name did not remain on the server.
        QCOMPARE(befehle.filter(QRegularExpression(QStringLiteral("^STOR \\.tarvik-"))).size(),
                 sicher ? 1 : 0);
        QCOMPARE(befehle.contains(QStringLiteral("STOR seite.txt")), !sicher);
    }

    // Cancel asks before it throws the change away, sends nothing and leaves no temporary file;
    // a user's own "__temp__.tmp" survives.
    void bearbeitenAbbrechen() {
        Datei(m_server->pfad(QStringLiteral("seite.txt")), "Haus\n");
        Datei(m_lokal->filePath(QStringLiteral("__temp__.tmp")), "meins");
        // Writing back the same bytes would leave the content equal, so the file's time is
        // compared as well.
        const QDateTime zeit =
            QFileInfo(m_server->pfad(QStringLiteral("seite.txt"))).lastModified();
        TF_FTP& w = Verbinden();
        DateiWaehlen(w, QStringLiteral("seite.txt"));
        // "Ja" here means that the change may be thrown away.
        MeldungsAttrappe meldungen(Antwort::Ja);
        int gesehen = 0;
        const auto waechter = ImDialog<tarvik::TfEdit>(
            [](tarvik::TfEdit& e) {
                e.Memo->insertPlainText(QStringLiteral("x"));
                QTest::mouseClick(e.btAbbrechen, Qt::LeftButton);
            },
            &gesehen);
        w.DateiBearbeiten();
        QCOMPARE(gesehen, 1);
        QCOMPARE(meldungen.texte(),
                 QStringList{QStringLiteral("Der Text wurde geändert. Die Änderungen verwerfen?")});
        QCOMPARE(Inhalt(m_server->pfad(QStringLiteral("seite.txt"))), QByteArray("Haus\n"));
        QCOMPARE(QFileInfo(m_server->pfad(QStringLiteral("seite.txt"))).lastModified(), zeit);
        QCOMPARE(LokaleDateien(m_lokal->path()), QStringList{QStringLiteral("__temp__.tmp")});
        QCOMPARE(Inhalt(m_lokal->filePath(QStringLiteral("__temp__.tmp"))), QByteArray("meins"));
    }

    // A save-back that fails (an account that may not write) never loses the edit: the edited
    // bytes are kept in the user folder, and the status list and the message name the file.
    void bearbeitenRueckspeichernFehlgeschlagen() {
        Datei(m_server->pfad(QStringLiteral("seite.txt")), "Haus\r\nBaum\n");
        tarvik::TProjektEditorWerte p =
            tarvik::test::TestProjekt(*m_server, QStringLiteral("/"), m_lokal->path() + u'/');
        // This account may read but not write, so the download works and the upload fails.
        // Verbinden can't be used, because it would write the project with the usual account; its
        // steps are repeated here.
        p.Benutzer = QString::fromLatin1(FtpTestServer::kLeser);
        p.Kennwort = QString::fromLatin1(FtpTestServer::kLeserPasswort);
        ProjekteSchreiben({{QStringLiteral("Wetter"), p}}, m_server->port());
        m_w = std::make_unique<TF_FTP>();
        m_w->FormActivate();
        m_w->btConnectClick();
        m_w->LokalesVerzeichnisSetzen(m_lokal->path());
        TF_FTP& w = *m_w;
        DateiWaehlen(w, QStringLiteral("seite.txt"));
        const QStringList vorher = Sicherungen();
        MeldungsAttrappe meldungen(Antwort::Nein);
        const auto waechter = ImDialog<tarvik::TfEdit>([](tarvik::TfEdit& e) {
            // Inserting at the start changes the first line only. "Haus\\r\\nBaum\\n" becomes
            // "Mein Haus\\r\\nBaum\\n", so the saved copy must keep both kinds of line end.
            e.Memo->moveCursor(QTextCursor::Start);
            e.Memo->insertPlainText(QStringLiteral("Mein "));
            QTest::mouseClick(e.btSpeichern, Qt::LeftButton);
        });
        w.DateiBearbeiten();
        QCOMPARE(Inhalt(m_server->pfad(QStringLiteral("seite.txt"))), QByteArray("Haus\r\nBaum\n"));
        const QStringList neu = Sicherungen();
        QCOMPARE(neu.size(), vorher.size() + 1);
        QString kopie;
        // The user folder may already hold copies from earlier runs. The new one is the name that
        // was not in the list taken before the edit.
        for (const QString& n : neu)
            if (!vorher.contains(n))
                kopie = tarvik::UserVerzeichnisErmitteln() + n;
        QVERIFY(kopie.endsWith(QStringLiteral("-seite.txt")));
        QCOMPARE(Inhalt(kopie), QByteArray("Mein Haus\r\nBaum\n"));
        // The bits for group and others must all be clear: the copy may be readable for its owner
        // only.
        QCOMPARE(QFileInfo(kopie).permissions() & 0x0077, QFile::Permissions());
        const QString hinweis =
            QStringLiteral("Die Datei seite.txt wurde nicht zurückgespeichert. Die geänderte "
                           "Datei ist gesichert in: ") +
            kopie;
        QVERIFY2(Eintraege(w).contains(hinweis), qPrintable(Eintraege(w).join(u'\n')));
        QVERIFY(meldungen.texte().contains(hinweis));
        QCOMPARE(w.PanelText(1), QStringLiteral("Fehler beim Rückspeichern"));
        QCOMPARE(LokaleDateien(m_lokal->path()), QStringList());
    }

    // Text that code page 1252 can't hold: "Nein" goes back to the editor with the edit, "Ja"
    // saves the file as UTF-8, every line with its own line end.
    void bearbeitenNichtInCp1252() {
        Datei(m_server->pfad(QStringLiteral("seite.txt")), "Stra\xDF"
                                                           "e\r\nHaus\n");
        TF_FTP& w = Verbinden();
        DateiWaehlen(w, QStringLiteral("seite.txt"));
        // Three questions come in turn. The queued Nein leads back to the editor, the queued Ja
        // accepts UTF-8, and the default Nein then answers the question about a local copy.
        MeldungsAttrappe meldungen(Antwort::Nein);
        meldungen.antworte(Antwort::Nein); // back to the editor
        meldungen.antworte(Antwort::Ja);   // as UTF-8
        QString zweiterText;
        bool zweiterGeaendert = false;
        // Declared outside the lambda, because the second guard is needed after the first dialog's
        // lambda has returned. A local one would be destroyed before the second editor opens.
        std::unique_ptr<QTimer> zweiter;
        const auto erster = ImDialog<tarvik::TfEdit>([&](tarvik::TfEdit& e) {
            e.Memo->moveCursor(QTextCursor::End);
            e.Memo->insertPlainText(QStringLiteral("Łódź"));
            // Both editors have the same type, so this guard is set only after the first has been
            // filled in and just before the click that saves it.
            zweiter = ImDialog<tarvik::TfEdit>([&](tarvik::TfEdit& e2) {
                zweiterText = e2.Text();
                zweiterGeaendert = e2.btSpeichern->isEnabled();
                QTest::mouseClick(e2.btSpeichern, Qt::LeftButton);
            });
            QTest::mouseClick(e.btSpeichern, Qt::LeftButton);
        });
        w.DateiBearbeiten();
        // The editor works with plain "\\n". The file written afterwards has "\\r\\n" after Straße
        // and "\\n" after Haus again, so each line's own ending was remembered across both editor
        // rounds.
        QCOMPARE(zweiterText, QStringLiteral("Straße\nHaus\nŁódź"));
        // Nobody has typed in the second editor yet, but saving is already possible: the text
        // carried over still counts as changed.
        QVERIFY(zweiterGeaendert);
        QCOMPARE(meldungen.anfragen.size(), 3);
        QVERIFY(meldungen.texte().first().contains(QStringLiteral("Windows-1252")));
        QCOMPARE(Inhalt(m_server->pfad(QStringLiteral("seite.txt"))),
                 QStringLiteral("Straße\r\nHaus\nŁódź").toUtf8());
    }

    // What is no text, or too large, is refused with a message before the editor opens.
    void bearbeitenVerweigert_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("grund");
        // The length is given because the data holds null bytes, at which a plain C string would
        // end.
        QTest::newRow("PNG") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x01", 20)
                             << QStringLiteral("sie ist keine Textdatei (sie enthält Null-Bytes)");
        // These bytes contain nulls as well, yet the reason must name UTF-16. The byte order mark
        // FF FE therefore has to be recognised before the null bytes are judged.
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFEH\0a\0u\0s\0", 10)
                                << QStringLiteral("sie ist in UTF-16 kodiert");
        // 16 * 1024 * 1024 + 1 is 16777217 bytes, one more than the limit named in the message.
        QTest::newRow("über 16 MiB")
            << QByteArray(16 * 1024 * 1024 + 1, 'x') << QStringLiteral("sie ist größer als 16 MiB");
    }
    void bearbeitenVerweigert() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, grund);
        Datei(m_server->pfad(QStringLiteral("datei.bin")), bytes);
        TF_FTP& w = Verbinden();
        DateiWaehlen(w, QStringLiteral("datei.bin"));
        MeldungsAttrappe meldungen;
        int gesehen = 0;
        const QStringList tempVorher = TempDateien();
        // No editor should open. If one did, this guard would close it and count it, so the test
        // would fail instead of hanging in the dialog.
        const auto waechter =
            ImDialog<tarvik::TfEdit>([](tarvik::TfEdit& e) { e.reject(); }, &gesehen);
        w.DateiBearbeiten();
        QCOMPARE(gesehen, 0);
        const QString text =
            QStringLiteral("Datei datei.bin kann nicht bearbeitet werden: ") + grund;
        QCOMPARE(meldungen.texte(), QStringList{text});
        QVERIFY(Eintraege(w).contains(text));
        QCOMPARE(Inhalt(m_server->pfad(QStringLiteral("datei.bin"))), bytes);
        QCOMPARE(TempDateien(), tempVorher);
    }

    // A server that names a small size and sends far more than the editor's limit: the
    // download stops one byte beyond the limit (the temporary file never grows past it), no
    // editor opens, a message says the file is too large, and no temporary file stays.
    void bearbeitenGroesseGelogen() {
        FtpFakeServer fake;
        // The script claims 10 bytes twice, in the SIZE answer and in the 150 line, but offers 4
        // << 20, which is 4194304 bytes. ABOR gets its answers because the client has to break the
        // transfer off by itself.
        fake.anmeldung(" EPSV\r\n SIZE\r\n")
            .antworte("SIZE", "213 10")
            .passiv()
            .antworte("RETR /d/gross.txt", "150 Datei folgt (10 bytes).")
            .daten(QByteArray(4 << 20, 'x'))
            .antworte("ABOR", "426 Abgebrochen.\r\n226 ABOR erledigt.")
            .antworte("NOOP", "200 Ja.");
        TF_FTP w;
        // The small limit makes the message say 4 KiB and keeps the amount read before the stop
        // small.
        w.BearbeitenGrenze = 4096;
        fake.anmeldedatenSetzen(*w.IdFTP2);
        w.IdFTP2->setUsername(QStringLiteral("benutzer"));
        w.IdFTP2->setPassword(QStringLiteral("Geheimwort"));
        w.IdFTP2->setTimeout(10000);
        w.IdFTP2->Verbinden();
        // The window is connected past its own connect button, without a project. The state it
        // would normally reach by itself is therefore set by hand: connected, a file list and the
        // folder it belongs to.
        w.Verbunden = true;
        w.LokalesVerzeichnisSetzen(m_lokal->path());
        // The row also says 10 bytes, so the size in the list gives no reason to refuse and the
        // download really starts. Together with ListenOrdner the name gives the /d/gross.txt that
        // the script expects.
        w.ServerDateien->setzen({{QStringLiteral("gross.txt"), 10, {}, {}, 0}}, 0, false);
        w.ListenOrdner = QStringLiteral("/d");
        DateiWaehlen(w, QStringLiteral("gross.txt"));
        const QStringList tempVorher = TempDateien();
        QStringList meldungen;
        QList<qint64> tempGroessen; // of this edit's temporary files while the message shows
        // A handler of its own takes the place of MeldungsAttrappe, because it must measure the
        // temporary file while the message is up; afterwards the file is gone. The previous
        // handler is kept so that it can be put back.
        const tarvik::Beantworter vorher =
            tarvik::setzeBeantworter([&](const tarvik::Anfrage& a, QString*) {
                meldungen << a.text;
                for (const QString& n : TempDateien())
                    if (!tempVorher.contains(n))
                        tempGroessen << QFileInfo(QDir::temp().filePath(n)).size();
                return Antwort::Ok;
            });
        int gesehen = 0;
        const auto waechter =
            ImDialog<tarvik::TfEdit>([](tarvik::TfEdit& e) { e.reject(); }, &gesehen);
        w.DateiBearbeiten();
        // The handler refers to local variables of this test, so it is taken out again as soon as
        // the edit has returned.
        tarvik::setzeBeantworter(vorher);
        QCOMPARE(gesehen, 0);
        const QString text = QStringLiteral(
            "Datei gross.txt kann nicht bearbeitet werden: sie ist größer als 4 KiB");
        QCOMPARE(meldungen, QStringList{text});
        // One file of 4096 + 1 bytes. The extra byte is what tells a file that is too large from
        // one that just fits the limit.
        QCOMPARE(tempGroessen, QList<qint64>{4097});
        QVERIFY(Eintraege(w).contains(text));
        QVERIFY(fake.befehle().contains(QStringLiteral("ABOR")));
        QCOMPARE(TempDateien(), tempVorher);
        QCOMPARE(LokaleDateien(m_lokal->path()), QStringList());
    }

    // A failed download: the panel says so, no editor opens, no temporary file stays.
    void bearbeitenLesefehler() {
        Datei(m_server->pfad(QStringLiteral("weg.txt")), "x");
        TF_FTP& w = Verbinden();
        DateiWaehlen(w, QStringLiteral("weg.txt"));
        // The file disappears after it was listed, so its row can still be chosen and the failure
        // comes from the download itself.
        QFile::remove(m_server->pfad(QStringLiteral("weg.txt")));
        int gesehen = 0;
        const auto waechter =
            ImDialog<tarvik::TfEdit>([](tarvik::TfEdit& e) { e.reject(); }, &gesehen);
        w.DateiBearbeiten();
        QCOMPARE(gesehen, 0);
        QCOMPARE(w.PanelText(1), QStringLiteral("Fehler beim Lesen der Datei: weg.txt"));
        QCOMPARE(LokaleDateien(m_lokal->path()), QStringList());
    }

    // Without a local folder the edit says so and does nothing.
    void bearbeitenOhneLokalenOrdner() {
        Datei(m_server->pfad(QStringLiteral("seite.txt")), "x");
        TF_FTP& w = Verbinden();
        DateiWaehlen(w, QStringLiteral("seite.txt"));
        // An invalid index clears the choice of local folder that Verbinden made.
        w.ShellTreeViewLokalVerz->setCurrentIndex(QModelIndex());
        int gesehen = 0;
        const auto waechter =
            ImDialog<tarvik::TfEdit>([](tarvik::TfEdit& e) { e.reject(); }, &gesehen);
        w.DateiBearbeiten();
        QCOMPARE(gesehen, 0);
        QVERIFY(Eintraege(w).contains(QStringLiteral(
            "Datei seite.txt kann nicht bearbeitet werden: kein lokales Verzeichnis gewählt")));
    }
};

// The test class is declared in this source file and not in a header, so its moc code has to be
// included here, after the class.
TARVIK_TEST_MAIN(TestFtpDateiverwaltung)
#include "tst_ftpdateiverwaltung.moc"
