// The main window: layout rules, the countdown and its abort button, and what a settings load
// does to the window (project box, watchdog interval, background picture).
#include "support/testumgebung.h"

#include "app/statusleiste.h"
#include "app/statuslistbox.h"
#include "app/tarvikanwendung.h"
#include "app/tf_uploader.h"
#include "components/aboutbox.h"
#include "config/einstellungen.h"
#include "config/inidatei.h"
#include "config/verzeichnisse.h"
#include "dialogs/tf_chmod.h"
#include "dialogs/tf_directory.h"
#include "dialogs/tf_einstellungen.h"
#include "dialogs/tf_projekte.h"
#include "net/internet.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include <memory>

using tarvik::TF_Uploader;

namespace {

// Writes "tarvik.ini" in the Windows form (CR LF, code page 1252).
void iniSchreiben(const QString& text) {
    // QFile does not create missing folders, so the folder is made first; mkpath() also succeeds
    // when it already exists. The file name is appended without a separator, so the folder path
    // has to end in a slash.
    QDir().mkpath(tarvik::UserVerzeichnisErmitteln());
    QFile f(tarvik::UserVerzeichnisErmitteln() + QStringLiteral("tarvik.ini"));
    // Truncate makes each call replace the whole file, so a test that writes its own settings
    // keeps nothing of what init() wrote. A failing QVERIFY leaves only this helper; the calling
    // test records the failure but runs on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QString crlf = text;
    // Callers pass plain "\n"; text that already held CR LF would end up with CR CR LF here.
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // Latin-1 and code page 1252 agree on the umlauts but differ between 0x80 and 0x9F, so a euro
    // sign, for example, cannot be written with this helper.
    f.write(crlf.toLatin1());
}

// The text ends in a line break so that a test can append its "[Einstellungen]" section directly.
// Only Gamma has a server folder and an Internet connection, which is why tests that look at those
// values select project 3. The entries 1 to 3 appear in the project box at index 0 to 2.
const QString dreiProjekte = QStringLiteral("[Projekte]\n1=Alpha\n2=Beta\n3=Gamma\n"
                                            "[Alpha]\nServer=alpha.example\n"
                                            "[Beta]\nServer=beta.example\n"
                                            "[Gamma]\nServer=gamma.example\n"
                                            "Server-Verzeichnis=/htdocs\n"
                                            "Internet-Verbindung=Modem\n");

// Shows the window and cancels the countdown as a user would.
void zeigenUndAbbrechen(TF_Uploader& w) {
    // The click is scheduled before show(), so it is already due when the countdown runs,
    // whichever event loop is active by then. With the window as context object the timer is
    // dropped if the window is destroyed first.
    QTimer::singleShot(150, &w, [&w] { QTest::mouseClick(w.BitBtn_Abbrechen, Qt::LeftButton); });
    w.show();
    // The changed caption marks the end of the countdown, so on return the abort button belongs to
    // transfers again. The macro polls for five seconds by default, far less than a 60 second
    // countdown, so with that setting only the click can satisfy it.
    QTRY_COMPARE(w.BitBtn_Abbrechen->text(), QStringLiteral("Übertragung &abbrechen"));
}

} // namespace

// Records what the program asks the desktop to open.
class Geoeffnet : public QObject {
    Q_OBJECT
public:
    // Addresses in the order they were opened, repeated ones included, so a test can tell one
    // opening from two.
    QList<QUrl> adressen;
public slots:
    // QDesktopServices calls this slot by the name given to setUrlHandler(), so renaming it or
    // changing its parameter breaks the tests only at run time.
    void oeffnen(const QUrl& adresse) { adressen << adresse; }
};

// Qt Test runs the private slots one after the other and calls init() before each test function,
// and again before each row of a function that has a "_data" slot. The window reads "tarvik.ini"
// while it is constructed, so a test must write its settings before it declares the TF_Uploader.
// The project data, the program settings and the connection flags are shared outside the window
// and outlive it, so tests that depend on them set them first.
class TestHauptfenster : public QObject {
    Q_OBJECT
private slots:
    // Rewriting the file before every test also removes the window position and column widths that
    // an earlier test may have saved in it. The countdown of 60 seconds is long enough that a test
    // gets past it only by clicking the abort button.
    void init() {
        iniSchreiben(dreiProjekte +
                     QStringLiteral("[Einstellungen]\nAbbruch-Zeit=60\nAktuelles Projekt=1\n"));
    }

    // Follows one countdown from the unshown window to the cancelled state, with the values seen
    // while it ran kept in locals and checked afterwards.
    void countdownAbbrechen() {
        TF_Uploader w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Tarvik V1.42  -   Nicht verbunden"));
        QVERIFY(!w.BitBtn_Abbrechen->isVisible());
        bool waehrendCountdownSichtbar = false;
        QString beschriftungImCountdown;
        // The state is sampled before the click because the click changes the caption and hides
        // the button. The lambda writes to locals of this function by reference, which works since
        // the wait below runs the event loop while they still exist.
        QTimer::singleShot(150, &w, [&] {
            waehrendCountdownSichtbar = w.BitBtn_Abbrechen->isVisible();
            beschriftungImCountdown = w.BitBtn_Abbrechen->text();
            QTest::mouseClick(w.BitBtn_Abbrechen, Qt::LeftButton);
        });
        QElapsedTimer uhr;
        uhr.start();
        w.show();
        QTRY_COMPARE(w.BitBtn_Abbrechen->text(), QStringLiteral("Übertragung &abbrechen"));
        QVERIFY(uhr.elapsed() < 30000); // far from the 60 seconds of the countdown
        // Proves that the lambda ran while the button was showing; the variable starts as false,
        // so a countdown that never appeared fails here.
        QVERIFY(waehrendCountdownSichtbar);
        QCOMPARE(beschriftungImCountdown, QStringLiteral("Auto-Projekt &abbrechen"));
        QVERIFY(!w.BitBtn_Abbrechen->isVisible());
        // Cancelling the countdown must not leave the abort flag set, though the same button
        // serves both purposes.
        QVERIFY(!w.Abgebrochen);
        QVERIFY(w.StatusBar->PanelText(0).isEmpty());
        QVERIFY(!w.BitBtn_Disconnect->isEnabled());
        // Only the automatic start is cancelled; project 1 stays loaded and its server stays on
        // display.
        QCOMPARE(w.Label10->text(), QStringLiteral("alpha.example"));
    }

    // The countdown shows its seconds left in panel 0 and on the left gauge; the abort button
    // keeps its text.
    void countdownZeigtSekunden() {
        TF_Uploader w;
        QStringList panel, balken, knopf;
        // Takes all three texts at the same moment, so equal positions in the three lists belong
        // to the same second.
        auto probe = [&] {
            panel << w.StatusBar->PanelText(0);
            balken << w.ProgressBar->text();
            knopf << w.BitBtn_Abbrechen->text();
        };
        // The samples lie 300 ms into the first, second and third second. That distance from the
        // tick keeps a slightly late timer from reading the neighbouring value: 300 gives 60, 1300
        // gives 59 and 2300 gives 58.
        QTimer::singleShot(300, &w, probe);
        QTimer::singleShot(1300, &w, probe);
        // The last sample has to come before the click, since cancelling empties panel 0 and
        // resets the gauge.
        QTimer::singleShot(2300, &w, [&] {
            probe();
            QTest::mouseClick(w.BitBtn_Abbrechen, Qt::LeftButton);
        });
        w.show();
        // The click comes only after 2.3 seconds, so the usual limit of five seconds would leave
        // little room on a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(w.BitBtn_Abbrechen->text(),
                                  QStringLiteral("Übertragung &abbrechen"), 10000);
        QCOMPARE(panel, QStringList({QStringLiteral("Auto-Projekte starten in 60 s"),
                                     QStringLiteral("Auto-Projekte starten in 59 s"),
                                     QStringLiteral("Auto-Projekte starten in 58 s")}));
        QCOMPARE(balken, QStringList({QStringLiteral("60 s"), QStringLiteral("59 s"),
                                      QStringLiteral("58 s")}));
        // This constructor makes a list of three equal entries, one for each sample.
        QCOMPARE(knopf, QStringList(3, QStringLiteral("Auto-Projekt &abbrechen")));
        QVERIFY(w.StatusBar->PanelText(0).isEmpty());
        QCOMPARE(w.ProgressBar->value(), 0);
    }

    // A server's text reaches the status list (and with it the log) and the status bar with
    // its control characters visible, and the list's tool tip shows it as written; every label
    // of the window shows its text as written, never as rich text.
    void servertextSichtbarUndKlartext() {
        TF_Uploader w;
        // One text covers three dangers to the display: a tag that rich text would swallow, an
        // escape character and a line break that would split the entry.
        w.ListBox->FehlerStatus(QStringLiteral("530 <a href=\"x\">a</a>\x1b[2J\nzwei"));
        // The entry is looked up from the end, so whatever the window has already listed does not
        // matter.
        const int zeile = w.ListBox->count() - 1;
        // The list puts something of its own before the message, so only the end is compared. The
        // doubled backslashes stand for visible characters: the single byte 0x1b is expected as
        // the four characters \x1b, the line break as \x0a.
        QVERIFY(w.ListBox->Eintrag(zeile).endsWith(
            QStringLiteral("   530 <a href=\"x\">a</a>\\x1b[2J\\x0azwei")));
        QTextDocument tipp;
        // A tool tip may be interpreted as rich text, so it is rendered as HTML here and read back
        // as plain text. Had the "<" not been escaped, the link tag would be missing from the
        // result and the comparison would fail.
        tipp.setHtml(w.ListBox->model()->index(zeile, 0).data(Qt::ToolTipRole).toString());
        QCOMPARE(tipp.toPlainText(), w.ListBox->Eintrag(zeile));
        // The status bar gets the same treatment by another route, StatusText(); here the tags
        // must stay readable and the bell character 0x07 must become \x07.
        w.StatusText(0, QStringLiteral("<b>/web</b>\x1b]0;x\x07"));
        QCOMPARE(w.StatusBar->PanelText(0), QStringLiteral("<b>/web</b>\\x1b]0;x\\x07"));
        int labels = 0;
        for (const QLabel* l : w.findChildren<QLabel*>()) {
            // Skips labels that carry only a picture. Empty labels without a picture are checked
            // too, because they may receive their text later.
            if (!l->text().isEmpty() || l->pixmap().isNull()) {
                QVERIFY2(l->textFormat() == Qt::PlainText, qPrintable(l->objectName() + l->text()));
                ++labels;
            }
        }
        // Without a lower bound the loop would also pass if findChildren() found nothing.
        QVERIFY(labels >= 10);
    }

    // Pause() returns true when its time has run out and false when it was cut short through the
    // flag Abgebrochen.
    void pauseLaeuftAbOderWirdAbgebrochen() {
        TF_Uploader w;
        QElapsedTimer uhr;
        uhr.start();
        QVERIFY(w.Pause(200));
        QVERIFY(uhr.elapsed() >= 200);
        // A wait of zero counts as completed, not as aborted.
        QVERIFY(w.Pause(0));
        // An abort requested before the wait starts is forgotten by it.
        w.Abgebrochen = true;
        QVERIFY(w.Pause(0));
        // The flag is set from a timer, so this works only because Pause() keeps the event loop
        // running while it waits.
        QTimer::singleShot(50, &w, [&w] { w.Abgebrochen = true; });
        // The clock still holds the first wait and has to start anew for the comparison below.
        uhr.restart();
        QVERIFY(!w.Pause(20000));
        // Half of the requested 20 seconds leaves plenty of slack and still tells an early return
        // from a full wait.
        QVERIFY(uhr.elapsed() < 10000);
    }

    // The window opens again with the size, place and grid column widths it was closed with,
    // kept in "tarvik.ini" in its own section.
    void fensterlageBleibt() {
        // Declared outside the block because the position is needed after the first window is
        // gone.
        QPoint ort;
        {
            // The block destroys the first window before the second is built, so the second can
            // know the values only from the file.
            TF_Uploader w;
            zeigenUndAbbrechen(w);
            w.resize(1000, 700);
            w.move(30, 20);
            // The window system may apply a resize with delay, so the size is polled.
            QTRY_COMPARE(w.size(), QSize(1000, 700));
            // The real position is read back instead of assuming (30, 20), since a window manager
            // may place the window elsewhere.
            ort = w.pos();
            // Column 1 is 60 wide by default, so 133 can only come from the saved value.
            w.StringGridServer->horizontalHeader()->resizeSection(1, 133);
            QVERIFY(w.close());
        }
        // The fallback 0 differs from 1000, so a missing key fails the comparison instead of
        // passing by accident.
        QCOMPARE(tarvik::IniDatei(tarvik::IniDateiPfad())
                     .readInteger(QStringLiteral("Hauptfenster"), QStringLiteral("Breite"), 0),
                 1000);
        TF_Uploader w;
        zeigenUndAbbrechen(w);
        QCOMPARE(w.size(), QSize(1000, 700));
        QCOMPARE(w.pos(), ort);
        QCOMPARE(w.StringGridServer->horizontalHeader()->sectionSize(1), 133);
    }

    // BtnCtrl(false) puts the window into its busy state and BtnCtrl(true) takes it back. In the
    // busy state the nine main buttons are off and the abort button shows, while the project box
    // stays usable.
    void btnCtrl() {
        TF_Uploader w;
        // The countdown uses the same abort button, so it must be over before the button's
        // visibility says anything about BtnCtrl().
        zeigenUndAbbrechen(w);
        const QList<QPushButton*> haupt{
            w.BitBtn_Ende,      w.BitBtn_NeuLesen,      w.BitBtn_Senden,
            w.BitBtn_Markieren, w.BitBtn_Demarkieren,   w.BitBtn_Projekte,
            w.BitBtn_FTP,       w.BitBtn_Einstellungen, w.BitBtn_ServerLesen};
        w.BtnCtrl(false);
        for (QPushButton* b : haupt)
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(w.BitBtn_Abbrechen->isVisible());
        QVERIFY(w.CBProjekte->isEnabled());
        // While the end button is disabled the window refuses to close.
        QVERIFY(!w.close());
        // A refused close() must also leave the window on the screen, not merely return false.
        QVERIFY(w.isVisible());
        w.BtnCtrl(true);
        for (QPushButton* b : haupt)
            QVERIFY(b->isEnabled());
        QVERIFY(!w.BitBtn_Abbrechen->isVisible());
    }

    // Both dimensions start below the minimum, so each of them has to be corrected.
    void fensterSchnapptAufMindestgroesse() {
        TF_Uploader w;
        zeigenUndAbbrechen(w);
        w.resize(500, 400);
        QTRY_COMPARE(w.size(), QSize(800, 600));
    }

    // A window manager that refuses the snap back (a tiling one, say) must not leave a clipped
    // layout: the window is laid out at the size it really has.
    void groesseVerweigert() {
        TF_Uploader w;
        QCOMPARE(w.minimumSize(), QSize(800, 600));
        zeigenUndAbbrechen(w);
        // setFixedSize() replaces the minimum of 800 x 600 as well as the maximum, so the window
        // cannot grow back and has to lay itself out at 700 x 500.
        w.setFixedSize(700, 500); // what the window manager insists on
        QTRY_COMPARE(w.size(), QSize(700, 500));
        // The client area follows the window through events, so this wait also ensures that the
        // layout has run before it is measured.
        QTRY_COMPARE(w.Klientbereich->width(), 700);
        const int kb = w.Klientbereich->width();
        // With a client width of 700 this is 700 / 2 - 8 = 342.
        QCOMPARE(w.StringGridLokal->width(), kb / 2 - 8);
        QCOMPARE(w.ListBox->width(), kb - 12);
        QCOMPARE(w.BitBtn_Ende->x(), 4 * TF_Uploader::Spaltenbreite(kb) + 5);
        // QRect::bottom() is the last row inside the rectangle, y + height - 1. With the 1 added,
        // the equation says that the list touches the gauge without gap or overlap.
        QCOMPARE(w.ListBox->geometry().bottom() + 1, w.ProgressBar->y());
        // The status bar ends two pixels above the lower edge, so nothing is cut off in the
        // smaller window.
        QCOMPARE(w.StatusBar->geometry().bottom() + 1 + 2, w.Klientbereich->height());
    }

    void spaltenUndBaender() {
        TF_Uploader w;
        zeigenUndAbbrechen(w);
        // A width of 1012 leaves exactly 1000 between the margins of 6 pixels, so five columns
        // come out at 200 without a rounding remainder.
        w.resize(1012, 700);
        QTRY_COMPARE(w.Klientbereich->width(), 1012);
        const int kb = 1012;
        // Read back rather than fixed, since the test computes the bottom band from the real
        // height.
        const int kh = w.Klientbereich->height();
        QCOMPARE(TF_Uploader::Spaltenbreite(kb), 200);
        // Five columns of width 200, two rows each, the logo over both rows.
        QCOMPARE(w.BitBtn_NeuLesen->x(), 6);
        QCOMPARE(w.BitBtn_Senden->x(), 6);
        // From the second column on, a button starts at column number times 200 plus 5: 205, 405,
        // 605 and 805. The first column starts at the margin of 6 instead.
        QCOMPARE(w.BitBtn_Markieren->x(), 205);
        QCOMPARE(w.BitBtn_Demarkieren->x(), 205);
        QCOMPARE(w.paLogo->x(), 405);
        QCOMPARE(w.BitBtn_Projekte->x(), 605);
        QCOMPARE(w.BitBtn_FTP->x(), 605);
        QCOMPARE(w.BitBtn_Einstellungen->x(), 805);
        QCOMPARE(w.BitBtn_Ende->x(), 805);
        QVERIFY(w.BitBtn_Senden->y() > w.BitBtn_NeuLesen->y());
        // Equal upper edge with the first row and equal lower edge with the second make the logo
        // span both.
        QCOMPARE(w.paLogo->y(), w.BitBtn_Projekte->y());
        QCOMPARE(w.paLogo->geometry().bottom(), w.BitBtn_FTP->geometry().bottom());
        QCOMPARE(w.LabelCopyright->x(), 0);
        QCOMPARE(w.LabelCopyright->width(), w.paLogo->width());
        QCOMPARE(w.Label6->width(), w.paLogo->width());
        // Bottom band.
        QCOMPARE(w.StatusBar->geometry(),
                 QRect(6, kh - 2 - w.StatusBar->height(), kb - 12, w.StatusBar->height()));
        // Panel 0 and the left gauge share the width 1012 - 150 = 862 and the same left edge, so
        // they line up one above the other.
        QCOMPARE(w.StatusBar->Panel(0)->width(), kb - 150);
        QCOMPARE(w.ProgressBar->geometry().bottom() + 1, w.StatusBar->y());
        QCOMPARE(w.ProgressBar->x(), 6);
        QCOMPARE(w.ProgressBar->width(), kb - 150);
        // The right gauge begins where the left one ends, at 6 + 862 = 868, and by the next check
        // reaches the right margin at 1006.
        QCOMPARE(w.ProgressBarRechts->x(), 6 + kb - 150);
        QCOMPARE(w.ProgressBarRechts->geometry().right() + 1, kb - 6);
        QCOMPARE(w.ProgressBarRechts->y(), w.ProgressBar->y());
        QCOMPARE(w.ListBox->geometry(), QRect(6, w.ProgressBar->y() - 96, kb - 12, 96));
        // The grids share the width, a button height above the status list.
        QCOMPARE(w.StringGridLokal->x(), 6);
        // Half of 1012 less 8 is 498.
        QCOMPARE(w.StringGridLokal->width(), kb / 2 - 8);
        // The gap between grid and list is one button high, the strip in which the button for
        // reading the server folder sits.
        QCOMPARE(w.StringGridLokal->geometry().bottom() + 1 + w.BitBtn_FTP->height(),
                 w.ListBox->y());
        // 6 + 498 + 4 = 508. The server grid is as wide as the local one and so ends at 508 + 498
        // = 1006, flush with the right margin.
        QCOMPARE(w.StringGridServer->x(), 6 + kb / 2 - 8 + 4);
        QCOMPARE(w.StringGridServer->size(), w.StringGridLokal->size());
        QCOMPARE(w.BitBtn_ServerLesen->pos(),
                 QPoint(w.StringGridServer->x(), w.StringGridServer->geometry().bottom() + 1));
        QCOMPARE(w.Label4->y(), w.StringGridLokal->geometry().bottom() + 1 + 2);
        QCOMPARE(w.Label9->y(), w.Label4->y());
        // Both sides use right(), so no correction by 1 is needed here.
        QCOMPARE(w.Label9->geometry().right(), w.StringGridServer->geometry().right());
        QCOMPARE(w.Label3->x(), w.StringGridServer->x());
        QCOMPARE(w.Label12->x(), w.StringGridServer->x());
        // These positions follow from the real widths of the labels in front, so they hold for any
        // font or text.
        QCOMPARE(w.Label10->x(), w.Label3->geometry().right() + 1 + 6);
        QCOMPARE(w.Label7->x(), w.Label10->x());
        QCOMPARE(w.BitBtnHoeher->x(), w.Label7->geometry().right() + 1 + 15);
        QCOMPARE(w.BitBtnHoeher->y(), w.Label12->y() - 1);
    }

    // The spaces in the column titles are part of the expected text, so trimming them in the
    // window breaks this test.
    void gitterKoepfe() {
        TF_Uploader w;
        zeigenUndAbbrechen(w);
        const QStringList server{QStringLiteral(" Datei-Name"), QStringLiteral("Bytes    "),
                                 QStringLiteral("Datum"), QStringLiteral("  Attribute")};
        // These are the widths without saved values; init() has written a file that has no
        // "Hauptfenster" section.
        const QList<int> breiten{180, 60, 65, 60};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(w.StringGridServer->model()->headerData(i, Qt::Horizontal).toString(),
                     server.at(i));
            QCOMPARE(w.StringGridServer->columnWidth(i), breiten.at(i));
        }
        const QStringList lokal{QStringLiteral("Neu"), QStringLiteral(" Datei-Name"),
                                QStringLiteral(" Lokales Verzeichnis"),
                                QStringLiteral("Bytes     "), QStringLiteral("    Datum / Zeit")};
        const QList<int> lokalBreiten{25, 128, 143, 65, 105};
        // The loop below dereferences the model, so its existence is checked first.
        QVERIFY(w.StringGridLokal->model());
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(w.StringGridLokal->model()->headerData(i, Qt::Horizontal).toString(),
                     lokal.at(i));
            QCOMPARE(w.StringGridLokal->columnWidth(i), lokalBreiten.at(i));
        }
        // Emptied at activation; the local selection read after the countdown fills its own.
        for (QLabel* l : {w.Label5, w.Label9})
            QVERIFY2(l->text().isEmpty(), qPrintable(l->objectName()));
    }

    // "aktuell" is the number written to the file, counted from 1, and "index" the resulting
    // position in the box, counted from 0, with -1 for no selection.
    void projektAuswahl_data() {
        QTest::addColumn<QString>("aktuell");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        // A number beyond the list selects the last project: 7 with three projects gives index 2.
        QTest::newRow("7 bei 3 Projekten") << QStringLiteral("7") << 2 << QStringLiteral("Gamma");
        QTest::newRow("2") << QStringLiteral("2") << 1 << QStringLiteral("Beta");
        // Zero is not pulled up to the first project; it means that none is selected.
        QTest::newRow("0") << QStringLiteral("0") << -1 << QString();
        // A null string, as opposed to an empty one, makes the test leave out the whole line, so
        // this row covers a missing key.
        QTest::newRow("fehlt") << QString() << -1 << QString();
    }

    void projektAuswahl() {
        QFETCH(QString, aktuell);
        QFETCH(int, index);
        QFETCH(QString, name);
        iniSchreiben(
            dreiProjekte + QStringLiteral("[Einstellungen]\n") +
            (aktuell.isNull() ? QString() : QStringLiteral("Aktuelles Projekt=") + aktuell + "\n"));
        // The project data outlive the window, so the name left by the previous row could hide a
        // load that does nothing.
        tarvik::ProjektDaten().Name.clear();
        // The marker must be gone in the rows without a project, which shows that the data are
        // actively reset and not just left alone.
        tarvik::ProjektDaten().InternetVerbindung = QStringLiteral("vorher");
        TF_Uploader w;
        QCOMPARE(w.CBProjekte->count(), 3);
        QCOMPARE(w.CBProjekte->itemText(2), QStringLiteral("Gamma"));
        QCOMPARE(w.CBProjekte->currentIndex(), index);
        QCOMPARE(tarvik::ProjektDaten().Name, name);
        if (index < 0)
            QVERIFY(tarvik::ProjektDaten().InternetVerbindung.isEmpty());
    }

    void projektGelesenZeigtServer() {
        iniSchreiben(dreiProjekte + QStringLiteral("[Einstellungen]\nAktuelles Projekt=3\n"));
        TF_Uploader w;
        QCOMPARE(w.Label10->text(), QStringLiteral("gamma.example"));
        QCOMPARE(w.Label7->text(), QStringLiteral("/htdocs"));
        // The file has three projects. Asking for a fourth returns 0 and leaves the data already
        // loaded untouched, unlike "Aktuelles Projekt", where a number too high falls back to the
        // last project.
        QCOMPARE(w.ProjektLesen(4), 0);
        QCOMPARE(tarvik::ProjektDaten().Server, QStringLiteral("gamma.example"));
    }

    // The window works on the shared Internet state that the hang-up routines read: a settings
    // load resets "found a connection", the first activation records the start-up entry.
    void internetZustandGeteilt() {
        // The countdown time is needed again because this file replaces the one from init() and
        // the window is shown below.
        iniSchreiben(dreiProjekte +
                     QStringLiteral("[Einstellungen]\nAbbruch-Zeit=60\nAktuelles Projekt=3\n"));
        // Both shared values start out as the opposite of what is expected, so the checks can
        // succeed only if the window writes them.
        tarvik::VerbindungVorgefunden = false;
        tarvik::StartVerbindung.clear();
        TF_Uploader w;
        QVERIFY(tarvik::VerbindungVorgefunden);
        zeigenUndAbbrechen(w);
        // "Modem" is the connection of Gamma, the project selected in the file.
        QCOMPARE(tarvik::StartVerbindung, QStringLiteral("Modem"));
        tarvik::VerbindungVorgefunden = false;
        w.IniLesen(1);
        QVERIFY(tarvik::VerbindungVorgefunden);
    }

    // IniLesen(1) reads the program settings again and leaves the loaded project and the project
    // box as they are.
    void nurEinstellungenBehaeltProjekt() {
        iniSchreiben(dreiProjekte + QStringLiteral("[Einstellungen]\nAktuelles Projekt=3\n"));
        TF_Uploader w;
        QCOMPARE(tarvik::ProjektDaten().InternetVerbindung, QStringLiteral("Modem"));
        // The new file contradicts the loaded state everywhere: another project list, another
        // server for Gamma and another current project. Only the watchdog time may take effect.
        iniSchreiben(QStringLiteral("[Projekte]\n1=Anders\n[Gamma]\nServer=neu.example\n"
                                    "[Einstellungen]\nAktuelles Projekt=1\nZwangsAusstieg=120\n"));
        w.IniLesen(1);
        QCOMPARE(tarvik::ProjektDaten().Name, QStringLiteral("Gamma"));
        QCOMPARE(tarvik::ProjektDaten().Server, QStringLiteral("gamma.example"));
        QCOMPARE(tarvik::ProjektDaten().InternetVerbindung, QStringLiteral("Modem"));
        QCOMPARE(w.CBProjekte->count(), 3);
        QCOMPARE(w.CBProjekte->currentIndex(), 2);
        // 120 seconds in the file become 120000 milliseconds on the timer.
        QCOMPARE(w.Timer_Abbruch->interval(), 120000);
        // Loading sets only the interval; the watchdog starts running with a transfer.
        QVERIFY(!w.Timer_Abbruch->isActive());
    }

    // F1 opens the help file in every window of the program, the dialogs included; each
    // window carries its help context.
    void hilfeUeberall_data() {
        // The class name picks the dialog in the chain of comparisons in the test. A name without
        // a branch would test the main window instead.
        QTest::addColumn<QString>("fenster");
        QTest::addColumn<int>("kontext");
        QTest::newRow("Hauptfenster") << "TF_Uploader" << 1010;
        QTest::newRow("Projekte") << "TF_Projekte" << 1020;
        QTest::newRow("Rechte") << "TF_ChMod" << 1040;
        QTest::newRow("Einstellungen") << "TF_Einstellungen" << 1050;
        QTest::newRow("Ordnerwahl") << "TF_Directory" << 1060;
        QTest::newRow("Info") << "TAboutBox" << 1000;
    }
    void hilfeUeberall() {
        QFETCH(QString, fenster);
        QFETCH(int, kontext);
        // The handbook in this run's own data folder.
        const QString daten = tarvik::test::TestWurzel() + QStringLiteral("/daten");
        QVERIFY(QDir().mkpath(daten + QStringLiteral("/tarvik")));
        // An empty file is enough, since only the request to open it is recorded, not its content.
        QFile handbuch(daten + QStringLiteral("/tarvik/Tarvik.html"));
        QVERIFY(handbuch.open(QIODevice::WriteOnly));
        handbuch.close();
        qputenv("XDG_DATA_HOME", QFile::encodeName(daten));
        // This folder is not created, so a handbook installed on the machine cannot be found in
        // its place.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(daten + QStringLiteral("/leer")));
        // Catches message boxes. A missing handbook would be reported in one, so the check at the
        // end expects none.
        tarvik::test::MeldungsAttrappe meldungen;
        Geoeffnet geoeffnet;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &geoeffnet, "oeffnen");
        // Declared after the recorder, the guard runs before the recorder is destroyed, also when
        // a check returns early. Otherwise the handler would point to a dead object.
        auto zurueck =
            qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
        TF_Uploader w;
        // Declared after the window and so destroyed before it. In the other order the window, as
        // parent, would delete the dialog first and the pointer would delete it a second time.
        std::unique_ptr<QWidget> dialog;
        if (fenster == QLatin1String("TF_Projekte"))
            dialog = std::make_unique<tarvik::TF_Projekte>(&w);
        else if (fenster == QLatin1String("TF_ChMod"))
            dialog = std::make_unique<tarvik::TF_ChMod>(&w);
        else if (fenster == QLatin1String("TF_Einstellungen"))
            dialog = std::make_unique<tarvik::TF_Einstellungen>(&w);
        else if (fenster == QLatin1String("TF_Directory"))
            dialog = std::make_unique<tarvik::TF_Directory>(&w);
        else if (fenster == QLatin1String("TAboutBox"))
            dialog = std::make_unique<tarvik::TAboutBox>(&w);
        QWidget* ziel = dialog ? dialog.get() : &w;
        if (dialog) {
            // Shown the way the program shows it: modal over the main window.
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        }
        // A missing property would read as 0, which no row expects.
        QCOMPARE(ziel->property("hilfeKontext").toInt(), kontext);
        // The key goes to the focused control, as from a real keyboard, so the request has to find
        // its way up to the window. Without a focused control it goes to the window itself.
        QTest::keyClick(ziel->focusWidget() ? ziel->focusWidget() : ziel, Qt::Key_F1);
        // Exactly one opening: a request handled by the dialog must not be handled again by the
        // main window beneath it.
        QCOMPARE(geoeffnet.adressen.size(), 1);
        QCOMPARE(geoeffnet.adressen.first().fileName(), QStringLiteral("Tarvik.html"));
        QVERIFY(meldungen.anfragen.isEmpty());
    }

    // Without a home-page address the maker's mark is a plain caption: no hint, no hand
    // pointer, and a click opens nothing. With one, a click opens it.
    void homepage_data() {
        QTest::addColumn<QString>("adresse");
        QTest::newRow("keine") << QString();
        // The ending ".invalid" is reserved and never resolves to a real host.
        QTest::newRow("gesetzt") << QStringLiteral("https://tarvik.invalid/seite");
    }
    void homepage() {
        QFETCH(QString, adresse);
        Geoeffnet geoeffnet;
        // Both schemes are redirected so that no real browser starts during the test.
        for (const char* schema : {"http", "https"})
            QDesktopServices::setUrlHandler(QLatin1String(schema), &geoeffnet, "oeffnen");
        auto zurueck = qScopeGuard([] {
            for (const char* schema : {"http", "https"})
                QDesktopServices::unsetUrlHandler(QLatin1String(schema));
            qunsetenv("TARVIK_HOMEPAGE");
        });
        // The variable has to be set or removed before the window is built, because the address is
        // already checked right after construction.
        if (adresse.isEmpty())
            qunsetenv("TARVIK_HOMEPAGE");
        else
            qputenv("TARVIK_HOMEPAGE", adresse.toUtf8());
        TF_Uploader w;
        QCOMPARE(w.HomepageAdresse, adresse);
        // Compares two yes-or-no values: the hint is empty exactly when the address is.
        QCOMPARE(w.LabelCopyright->toolTip().isEmpty(), adresse.isEmpty());
        // Enter and leave events are sent by hand, so the test does not depend on where the real
        // pointer is.
        QEnterEvent hinein(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(w.LabelCopyright, &hinein);
        // The override cursor applies to the whole program. It must therefore be taken back on
        // leaving, as checked below, or the hand would stay over every window.
        QCOMPARE(QGuiApplication::overrideCursor() != nullptr, !adresse.isEmpty());
        QTest::mouseClick(w.LabelCopyright, Qt::LeftButton, {}, QPoint(2, 2));
        QEvent hinaus(QEvent::Leave);
        QApplication::sendEvent(w.LabelCopyright, &hinaus);
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(geoeffnet.adressen,
                 adresse.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(adresse)});
    }

    // A watchdog time of 0 or less switches the watchdog off; transfers then never end the
    // program.
    void waechterAus_data() {
        // The value is text because it is put into the file as it stands, sign included.
        QTest::addColumn<QString>("wert");
        QTest::addColumn<bool>("scharf");
        QTest::newRow("120") << "120" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("-5") << "-5" << false;
    }
    void waechterAus() {
        QFETCH(QString, wert);
        QFETCH(bool, scharf);
        iniSchreiben(dreiProjekte +
                     QStringLiteral("[Einstellungen]\nAktuelles Projekt=1\nZwangsAusstieg=") +
                     wert + QStringLiteral("\n"));
        TF_Uploader w;
        // Stops the timer while the window still exists, also when a check returns early.
        auto aus = qScopeGuard([&] { w.Timer_Abbruch->stop(); });
        w.IdFTP1WorkBegin(1000);
        QCOMPARE(w.Timer_Abbruch->isActive(), scharf);
        // Progress during a transfer must keep the state: a running watchdog goes on running, and
        // one that is switched off is not started by it.
        w.IdFTP1Work(10);
        QCOMPARE(w.Timer_Abbruch->isActive(), scharf);
        w.Timer_Abbruch->stop();
        QTest::qWait(50); // an interval of 0 would have ended the program here
        QVERIFY(!w.ProgrammBeendet);
    }

    void hintergrundbild_data() {
        QTest::addColumn<QByteArray>("inhalt");
        QTest::addColumn<bool>("sichtbar");
        // Width and height differ, so swapped dimensions would be noticed.
        QImage bild(40, 30, QImage::Format_RGB32);
        bild.fill(Qt::darkCyan);
        QByteArray jpeg;
        {
            QBuffer puffer(&jpeg);
            puffer.open(QIODevice::WriteOnly);
            // JPEG support comes from an image plugin; without it the check fails here rather than
            // in a row that looks like a fault of the window.
            QVERIFY(bild.save(&puffer, "JPEG"));
        }
        QTest::newRow("JPEG") << jpeg << true;
        QTest::newRow("unlesbar") << QByteArray("kein Bild, nur Text\r\n") << false;
        // The first 20 bytes still carry the JPEG signature but no picture data, so a check of the
        // signature alone would not catch this row.
        QTest::newRow("abgeschnitten") << jpeg.left(20) << false;
    }

    void hintergrundbild() {
        QFETCH(QByteArray, inhalt);
        QFETCH(bool, sichtbar);
        const QString pfad = tarvik::test::TestWurzel() + QStringLiteral("/hintergrund.jpg");
        QFile f(pfad);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(inhalt);
        // Closing writes out the buffered bytes before the window reads the file.
        f.close();
        // The display is switched on in every row, so a difference in the result comes from the
        // picture alone.
        iniSchreiben(QStringLiteral("[Einstellungen]\nHintergrundbild=") + pfad +
                     QStringLiteral("\nHintergrundbild anzeigen=1\n"));
        TF_Uploader w;
        // A picture that cannot be loaded also switches the setting off in the shared program
        // settings, not just the label.
        QCOMPARE(tarvik::ProgrammEinstellungen().HintergrundbildAnzeigen, sichtbar);
        // The window is never shown here, so isVisible() would be false in each row; isVisibleTo()
        // tells whether the label would show together with the window.
        QCOMPARE(w.Image_Hintergrund->isVisibleTo(&w), sichtbar);
        if (sichtbar)
            QCOMPARE(w.Image_Hintergrund->pixmap().size(), QSize(40, 30));
    }

    void eingebauteBilderSindJpeg() {
        for (const char* name : {":/bilder/hintergrund.jpg", ":/bilder/logo.jpg"}) {
            QImageReader leser(QString::fromLatin1(name));
            QCOMPARE(leser.format(), QByteArray("jpeg"));
            // The format can be recognised without decoding, so the picture is also read in full.
            QVERIFY(!leser.read().isNull());
        }
        TF_Uploader w;
        QVERIFY(!w.Image1->pixmap().isNull());
        QVERIFY(!w.Image_Hintergrund->pixmap().isNull());
    }

    void steuerelementeUndMenues_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hinweis");
        // Names are plain ASCII, while captions and hints contain umlauts and are read as UTF-8.
        // The hint is optional because it is compared for buttons only.
        auto zeile = [](const char* n, const char* t, const char* h = "") {
            QTest::newRow(n) << QString::fromLatin1(n) << QString::fromUtf8(t)
                             << QString::fromUtf8(h);
        };
        zeile("BitBtn_NeuLesen", "&Lokale Auswahl lesen", "Neue (geänderte) Dateien einlesen");
        zeile("BitBtn_Senden", "&Neue Dateien senden",
              "Neue (geänderte) Dateien zum Server senden");
        zeile("BitBtn_Markieren", "   Alle &markieren", "Alle Dateien zum Senden markieren");
        zeile("BitBtn_Demarkieren", "Alle &demarkieren",
              "Von allen Dateien die Markierung entfernen");
        zeile("BitBtn_Projekte", "&Projekte bearbeiten", "Projekteinstellungen aufrufen");
        zeile("BitBtn_FTP", "  &FTP-Client starten", "FTP-Client starten");
        zeile("BitBtn_Einstellungen", "E&instellungen", "Programm-Einstellungen");
        zeile("BitBtn_Ende", " &E n d e", "Programm beenden");
        zeile("BitBtn_ServerLesen", "Server-&Verzeichnis lesen", "Server-Verzeichnis neu einlesen");
        // This button has no caption, so its hint is the only text that says what it does.
        zeile("BitBtn_Disconnect", "", "Disconnect");
        zeile("NeueDateienlesen", "Neue Dateien &lesen");
        zeile("NeueDateiensenden", "&Neue Dateien &senden");
        zeile("Logdateiansehen", "Logdatei ansehen");
        zeile("Beenden", "Bee&nden");
        zeile("Neulesen1", "Neu &lesen");
        zeile("Allemarkieren1", "Alle &markieren");
        zeile("Alledemarkieren1", "Alle &demarkieren");
        zeile("Einstellungen", "Einstellungen");
        zeile("Projekte", "Projekte");
        zeile("FTPClient", "FTP-Client");
        zeile("P1", "Hilfe");
        zeile("Ueber", "Über");
    }

    void steuerelementeUndMenues() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, hinweis);
        TF_Uploader w;
        // Looks for a button first and for a menu action only if there is none, so one table
        // serves both. The names are object names, which makes them part of what the window must
        // keep.
        if (auto* b = w.findChild<QPushButton*>(name)) {
            QCOMPARE(b->text(), text);
            QCOMPARE(b->toolTip(), hinweis);
        } else {
            auto* a = w.findChild<QAction*>(name);
            // Stops with the name of the row when neither exists, before the pointer is used.
            QVERIFY2(a, qPrintable(name));
            QCOMPARE(a->text(), text);
        }
    }
};

// The program's own application class is passed to the macro, so the windows run under the same
// application object type as in the program.
TARVIK_TEST_MAIN_MIT(tarvik::TarvikAnwendung, TestHauptfenster)
#include "tst_hauptfenster.moc"
