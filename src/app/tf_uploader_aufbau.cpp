// Construction of the main window: controls with their captions and hints, the main menu, the
// pop-up menus of the grids, and the wiring of every control to its handler.
#include "app/hilfetaste.h"
#include "app/serverlistemodell.h"
#include "app/statusleiste.h"
#include "app/statuslistbox.h"
#include "app/tf_uploader.h"
#include "components/kurzlabel.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

// The pictures live in a static library, so their resource block is registered by hand.
static void RessourcenEinbinden() {
    // This function stands outside the namespace because Q_INIT_RESOURCE declares an external
    // function, which must be looked up in the global namespace; inside tarvik it would not link.
    // Calling it also gives the linker a reference to the resource block, which it could otherwise
    // drop from the static library.
    Q_INIT_RESOURCE(tarvik);
}

namespace tarvik {

namespace {

// Returns the pointer it was given, with its own type, so that creating, naming and storing a
// control fit in one expression. Ownership stays with the Qt parent passed to the constructor. The
// name must match the member's name, which is the rule the header sets for the controls.
template <typename T> T* benannt(T* objekt, const char* name) {
    objekt->setObjectName(QLatin1String(name));
    return objekt;
}

// An "&" in the text makes the next letter the Alt shortcut. The parent owns the button, and bild
// is a bare file name that is looked up under ":/bilder/".
QPushButton* knopf(QWidget* eltern, const char* name, const QString& text, const QString& hinweis,
                   const char* bild = nullptr) {
    auto* b = benannt(new QPushButton(text, eltern), name);
    b->setToolTip(hinweis);
    // Without this test a null name would still yield the path ":/bilder/", which names no
    // picture.
    if (bild)
        b->setIcon(QIcon(QStringLiteral(":/bilder/") + QLatin1String(bild)));
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

QLabel* beschriftung(QWidget* eltern, const char* name, const QString& text = {}) {
    auto* l = benannt(new QLabel(text, eltern), name);
    // The label paints no ground of its own, so the background picture beneath it stays visible
    // around the letters.
    l->setAutoFillBackground(false);
    // Labels show server names and folders as they are, never as rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Works on copies of the widget's palette and font and sets them back, so other widgets keep
// theirs. The role must suit the widget: WindowText for labels, ButtonText for buttons. The colour
// is set for all colour groups, so the palette holds the same one for the disabled state.
void schriftFaerben(QWidget* w, QPalette::ColorRole rolle, const QColor& farbe, bool fett,
                    bool kursiv = false, int groesse = 0) {
    QPalette p = w->palette();
    p.setColor(rolle, farbe);
    w->setPalette(p);
    QFont f = w->font();
    f.setBold(fett);
    f.setItalic(kursiv);
    // Zero means "keep the size the widget has"; QFont accepts only sizes above zero.
    if (groesse > 0)
        f.setPointSize(groesse);
    w->setFont(f);
}

QTableView* gitter(QWidget* eltern, const char* name, const QString& hinweis) {
    auto* g = benannt(new QTableView(eltern), name);
    g->setToolTip(hinweis);
    // A click on any cell selects the whole row, so a selection stands for a file or entry and not
    // for one column of it.
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(18);
    g->horizontalHeader()->setHighlightSections(false);
    g->horizontalHeader()->setMinimumSectionSize(8);
    g->setWordWrap(false);
    // With this policy the view opens no menu itself but emits customContextMenuRequested.
    // SignaleVerbinden relies on that signal to open the two pop-up menus; with another policy
    // they would not appear.
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    return g;
}

} // namespace

// Creates the controls without placing them. Siblings created later lie above earlier ones, and
// the order is also the initial Tab order, so moving a block can change both. SignaleVerbinden
// connects to the pointers set here and in MenuesErstellen and therefore has to run after both: a
// pointer that is still null leaves its signal unconnected.
void TF_Uploader::SteuerelementeErstellen() {
    // Has to come before the first ":/bilder/" path is opened, otherwise the icons and pictures
    // loaded below stay empty.
    RessourcenEinbinden();
    setWindowIcon(QIcon(QStringLiteral(":/bilder/tarvik.png")));
    Klientbereich = benannt(new QWidget(this), "Klientbereich");
    setCentralWidget(Klientbereich);
    QWidget* k = Klientbereich;

    // The built-in background picture is a JPEG, decoded like a user's picture would be.
    Image_Hintergrund = beschriftung(k, "Image_Hintergrund");
    Image_Hintergrund->setScaledContents(true);
    Image_Hintergrund->setPixmap(
        QPixmap::fromImage(QImage(QStringLiteral(":/bilder/hintergrund.jpg"), "JPEG")));
    // Puts the picture at the bottom of the stack, so it covers no control even if it is no longer
    // created first.
    Image_Hintergrund->lower();

    CBProjekte = benannt(new QComboBox(k), "CBProjekte");
    // As the text cannot be typed, currentText is either an entry of the list or empty.
    // ServerAbgleichen takes the empty text to mean that no project is chosen.
    CBProjekte->setEditable(false);
    CBProjekte->setFocusPolicy(Qt::StrongFocus);

    BitBtn_Disconnect =
        knopf(k, "BitBtn_Disconnect", {}, QStringLiteral("Disconnect"), "disconnect.png");
    // Enabled stands for "connected", so the button starts locked, in step with the initial false
    // of m_disconnectVorher.
    BitBtn_Disconnect->setEnabled(false);

    Label5 = beschriftung(k, "Label5");
    schriftFaerben(Label5, QPalette::WindowText, QColor(0, 128, 0), true, false, 12);

    // The shortcut letters of the buttons in this function are all different: L, N, M, D, P, F, I,
    // E, A and V. A new caption needs a free letter, because a shortcut used twice is ambiguous
    // and Alt with that letter then no longer clicks the button.
    BitBtn_NeuLesen = knopf(k, "BitBtn_NeuLesen", QStringLiteral("&Lokale Auswahl lesen"),
                            QStringLiteral("Neue (geänderte) Dateien einlesen"), "neulesen.png");
    BitBtn_Abgleich = knopf(k, "BitBtn_Abgleich", QStringLiteral("Mit Server abgleichen"),
                            QStringLiteral("Den Server lesen und mit der lokalen Auswahl und dem "
                                           "Gesendeten vergleichen"),
                            "serverlesen.png");
    BitBtn_Senden =
        knopf(k, "BitBtn_Senden", QStringLiteral("&Neue Dateien senden"),
              QStringLiteral("Neue (geänderte) Dateien zum Server senden"), "senden.png");
    BitBtn_Markieren = knopf(k, "BitBtn_Markieren", QStringLiteral("   Alle &markieren"),
                             QStringLiteral("Alle Dateien zum Senden markieren"), "markieren.png");
    BitBtn_Demarkieren =
        knopf(k, "BitBtn_Demarkieren", QStringLiteral("Alle &demarkieren"),
              QStringLiteral("Von allen Dateien die Markierung entfernen"), "demarkieren.png");

    // Groups the logo and its two captions so that they move together. Image1 is created first and
    // so lies beneath Label6 and LabelCopyright.
    paLogo = benannt(new QWidget(k), "paLogo");
    Image1 = beschriftung(paLogo, "Image1");
    Image1->setScaledContents(true);
    Image1->setPixmap(QPixmap::fromImage(QImage(QStringLiteral(":/bilder/logo.jpg"), "JPEG")));
    Label6 = beschriftung(paLogo, "Label6", QStringLiteral("FTP-Uploader"));
    Label6->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    schriftFaerben(Label6, QPalette::WindowText, Qt::white, true, false, 11);
    LabelCopyright = beschriftung(paLogo, "LabelCopyright", QStringLiteral("© Tarvik"));
    LabelCopyright->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    // The address is read here once, so it must be set before this function runs; setting it later
    // does not bring the tool tip.
    if (!HomepageAdresse.isEmpty()) // else a plain caption
        LabelCopyright->setToolTip(QStringLiteral("Homepage von Tarvik aufrufen"));
    schriftFaerben(LabelCopyright, QPalette::WindowText, Qt::red, true);
    // Delivers mouse moves without a pressed button. A QLabel has no clicked signal, so the window
    // watches the label through its eventFilter instead.
    LabelCopyright->setMouseTracking(true);
    LabelCopyright->installEventFilter(this);

    BitBtn_Projekte = knopf(k, "BitBtn_Projekte", QStringLiteral("&Projekte bearbeiten"),
                            QStringLiteral("Projekteinstellungen aufrufen"), "projekte.png");
    BitBtn_FTP = knopf(k, "BitBtn_FTP", QStringLiteral("  &FTP-Client starten"),
                       QStringLiteral("FTP-Client starten"), "ftp.png");
    BitBtn_Einstellungen = knopf(k, "BitBtn_Einstellungen", QStringLiteral("E&instellungen"),
                                 QStringLiteral("Programm-Einstellungen"), "einstellungen.png");
    BitBtn_Ende = knopf(k, "BitBtn_Ende", QStringLiteral(" &E n d e"),
                        QStringLiteral("Programm beenden"), "ende.png");
    schriftFaerben(BitBtn_Ende, QPalette::ButtonText, Qt::red, true);
    BitBtn_Abbrechen = knopf(k, "BitBtn_Abbrechen", QStringLiteral("Auto-Projekt &abbrechen"), {},
                             "abbrechen.png");
    schriftFaerben(BitBtn_Abbrechen, QPalette::ButtonText, Qt::red, true, true);
    // Hidden because the main buttons start enabled; BtnCtrl swaps the two states.
    BitBtn_Abbrechen->hide();

    Label1 = beschriftung(k, "Label1", QStringLiteral("Lokal: "));
    Label2 = beschriftung(k, "Label2");
    Label11 = beschriftung(k, "Label11", QStringLiteral("Verz.:"));
    Label8 = beschriftung(k, "Label8");
    schriftFaerben(Label1, QPalette::WindowText, Qt::black, true);
    schriftFaerben(Label11, QPalette::WindowText, Qt::black, true);

    StringGridLokal =
        gitter(k, "StringGridLokal", QStringLiteral("Doppelklick markiert/demarkiert Zeile"));
    // One row at a time here, while the server grid below allows several to be selected at once.
    StringGridLokal->setSelectionMode(QAbstractItemView::SingleSelection);
    // Beside "Mit Server abgleichen" a long summary is cut with "…", the whole in its tool tip.
    Label4 = benannt(new KurzLabel(k), "Label4");
    // This label does not come from beschriftung, so the plain text format has to be set by hand.
    Label4->setTextFormat(Qt::PlainText);

    Label3 = beschriftung(k, "Label3", QStringLiteral("Server:"));
    Label10 = beschriftung(k, "Label10");
    Label12 = beschriftung(k, "Label12", QStringLiteral("Verz.:"));
    Label7 = beschriftung(k, "Label7");
    schriftFaerben(Label3, QPalette::WindowText, Qt::black, true);
    schriftFaerben(Label12, QPalette::WindowText, Qt::black, true);
    BitBtnHoeher = knopf(k, "BitBtnHoeher", {}, {}, "hoeher.png");
    BitBtnHoeher->hide();

    StringGridServer =
        gitter(k, "StringGridServer", QStringLiteral("Verzeichniswechsel mit Doppelklick"));
    StringGridServer->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A bar that is always there keeps the width left for the columns the same, however many
    // entries the folder has.
    StringGridServer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_serverModell = new ServerListeModell(this);
    // setModel does not take ownership; the window is the model's parent and deletes it. The local
    // grid gets its model elsewhere, through LokaleAuswahlAnlegen.
    StringGridServer->setModel(m_serverModell);

    BitBtn_ServerLesen =
        knopf(k, "BitBtn_ServerLesen", QStringLiteral("Server-&Verzeichnis lesen"),
              QStringLiteral("Server-Verzeichnis neu einlesen"), "serverlesen.png");
    Label9 = beschriftung(k, "Label9", QStringLiteral("Dateien/Verz."));
    Label9->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    ListBox = benannt(new StatusListBox(k), "ListBox");
    ListBox->setToolTip(QStringLiteral("Rechte Maustaste für PopUp-Menü"));

    ProgressBar = benannt(new QProgressBar(k), "ProgressBar");
    ProgressBarRechts = benannt(new QProgressBar(k), "ProgressBarRechts");
    // A gauge's range and value are int, at most 2,147,483,647, so a byte count such as
    // 3,000,000,000 would not fit. The byte positions are therefore kept in the 64-bit Fortschritt
    // and Datei members.
    for (QProgressBar* p : {ProgressBar, ProgressBarRechts}) {
        p->setTextVisible(false);
        p->setRange(0, 100);
        p->setValue(0);
    }

    // An ordinary child of the client area, not installed with setStatusBar, so QMainWindow does
    // not place it.
    StatusBar = benannt(new TStatusLeiste(k), "StatusBar");

    Timer_Abbruch = benannt(new QTimer(this), "Timer_Abbruch");
    Timer_Abbruch->setInterval(90000);
    // Fires once per start, 90 seconds after it with the interval above. Starting it again while
    // it runs begins the time anew. It is only created here; WaechterStarten arms it.
    Timer_Abbruch->setSingleShot(true);
}

// The menu bar owns the menus made by addMenu. The actions belong to the window, since adding an
// action to a menu does not pass on ownership.
void TF_Uploader::MenuesErstellen() {
    QMenuBar* Hauptmenu = menuBar();
    Hauptmenu->setObjectName(QStringLiteral("Hauptmenu"));

    auto eintrag = [this](QMenu* menue, const char* name, const QString& text) {
        QAction* a = benannt(new QAction(text, this), name);
        menue->addAction(a);
        return a;
    };

    Datei = benannt(Hauptmenu->addMenu(QStringLiteral("Datei")), "Datei");
    NeueDateienlesen = eintrag(Datei, "NeueDateienlesen", QStringLiteral("Neue Dateien &lesen"));
    NeueDateiensenden =
        eintrag(Datei, "NeueDateiensenden", QStringLiteral("&Neue Dateien &senden"));
    Datei->addSeparator();
    Logdateiansehen = eintrag(Datei, "Logdateiansehen", QStringLiteral("Logdatei ansehen"));
    Datei->addSeparator();
    Beenden = eintrag(Datei, "Beenden", QStringLiteral("Bee&nden"));

    Verzeichnis = benannt(Hauptmenu->addMenu(QStringLiteral("Verzeichnis")), "Verzeichnis");
    Neulesen1 = eintrag(Verzeichnis, "Neulesen1", QStringLiteral("Neu &lesen"));
    Allemarkieren1 = eintrag(Verzeichnis, "Allemarkieren1", QStringLiteral("Alle &markieren"));
    Alledemarkieren1 =
        eintrag(Verzeichnis, "Alledemarkieren1", QStringLiteral("Alle &demarkieren"));

    // Top-level items that act directly, without a submenu.
    auto direkt = [this, Hauptmenu](const char* name, const QString& text) {
        QAction* a = benannt(new QAction(text, this), name);
        Hauptmenu->addAction(a);
        return a;
    };
    Einstellungen = direkt("Einstellungen", QStringLiteral("Einstellungen"));
    Projekte = direkt("Projekte", QStringLiteral("Projekte"));
    FTPClient = direkt("FTPClient", QStringLiteral("FTP-Client"));

    Info = benannt(Hauptmenu->addMenu(QStringLiteral("Hilfe")), "Info");
    P1 = eintrag(Info, "P1", QStringLiteral("Hilfe"));
    Ueber = eintrag(Info, "Ueber", QStringLiteral("Über"));

    // The pop-ups are not in the menu bar; the window is their parent only so that they are
    // deleted with it.
    PopupMenuLokal = benannt(new QMenu(this), "PopupMenuLokal");
    Dateisenden = eintrag(PopupMenuLokal, "Dateisenden", QStringLiteral("Datei senden"));
    Lokallschen1 = eintrag(PopupMenuLokal, "Lokallschen1", QStringLiteral("Datei lokal löschen"));

    PopupMenuServer = benannt(new QMenu(this), "PopupMenuServer");
    Dateiherunterladen =
        eintrag(PopupMenuServer, "Dateiherunterladen", QStringLiteral("Datei herunterladen"));
    DateiVerzeichnisLoeschen = eintrag(PopupMenuServer, "DateiVerzeichnisLoeschen",
                                       QStringLiteral("Datei / Verzeichnis Löschen"));
    DateiVerzeichnisUmbenennen = eintrag(PopupMenuServer, "DateiVerzeichnisUmbenennen",
                                         QStringLiteral("Datei / Verzeichnis umbenennen"));
    VerzeichnisNeu =
        eintrag(PopupMenuServer, "VerzeichnisNeu", QStringLiteral("Verzeichnis neu erstellen"));
    Rechtebearbeiten =
        eintrag(PopupMenuServer, "Rechtebearbeiten", QStringLiteral("Rechte bearbeiten"));
}

// Every connection names the window as receiver or context, so Qt drops it when the window is
// destroyed, including those to lambdas that capture this.
void TF_Uploader::SignaleVerbinden() {
    // The auto parameter takes a lambda as well as a member function. The checked flag of the
    // signal is dropped when the handler takes no argument.
    auto klick = [this](QPushButton* b, auto handler) {
        connect(b, &QPushButton::clicked, this, handler);
    };
    auto aktion = [this](QAction* a, auto handler) {
        connect(a, &QAction::triggered, this, handler);
    };

    // The control is passed on as Sender, so the method can tell which of its several triggers
    // called it.
    klick(BitBtn_NeuLesen, [this] { Zuordnen(BitBtn_NeuLesen); });
    klick(BitBtn_Senden, [this] { NeueSenden(BitBtn_Senden); });
    klick(BitBtn_Abgleich, [this] { ServerAbgleichen(BitBtn_Abgleich); });
    klick(BitBtn_Markieren, &TF_Uploader::BitBtn_MarkierenClick);
    klick(BitBtn_Demarkieren, &TF_Uploader::BitBtn_DemarkierenClick);
    klick(BitBtn_Projekte, &TF_Uploader::ProjektVerwaltung);
    klick(BitBtn_FTP, &TF_Uploader::BitBtnFTPClick);
    klick(BitBtn_Einstellungen, &TF_Uploader::EinstellungClick);
    klick(BitBtn_Ende, &TF_Uploader::BeendenClick);
    klick(BitBtn_Abbrechen, &TF_Uploader::BitBtn_AbbrechenClick);
    klick(BitBtn_Disconnect, &TF_Uploader::BitBtn_DisconnectClick);
    klick(BitBtnHoeher, &TF_Uploader::BitBtnHoeherClick);
    klick(BitBtn_ServerLesen, &TF_Uploader::BitBtn_ServerLesenClick);

    // Opening the "Datei" menu reads the local selection.
    connect(Datei, &QMenu::aboutToShow, this, [this] { Zuordnen(Datei); });
    // Opening the menu has already read the selection once, so choosing this entry reads it again.
    aktion(NeueDateienlesen, [this] { Zuordnen(NeueDateienlesen); });
    aktion(NeueDateiensenden, [this] { NeueSenden(NeueDateiensenden); });
    aktion(Logdateiansehen, &TF_Uploader::LogdateiansehenClick);
    aktion(Beenden, &TF_Uploader::BeendenClick);
    aktion(Neulesen1, [this] { Zuordnen(Neulesen1); });
    // From here to FTPClient the menu entries share their handlers with the buttons, so a change
    // to a handler affects both ways in.
    aktion(Allemarkieren1, &TF_Uploader::BitBtn_MarkierenClick);
    aktion(Alledemarkieren1, &TF_Uploader::BitBtn_DemarkierenClick);
    aktion(Einstellungen, &TF_Uploader::EinstellungClick);
    aktion(Projekte, &TF_Uploader::ProjektVerwaltung);
    aktion(FTPClient, &TF_Uploader::BitBtnFTPClick);
    aktion(P1, &TF_Uploader::P1Click);
    aktion(Ueber, &TF_Uploader::UeberClick);

    aktion(Dateisenden, &TF_Uploader::DateisendenClick);
    aktion(Lokallschen1, &TF_Uploader::Lokallschen1Click);
    aktion(Dateiherunterladen, &TF_Uploader::DateiherunterladenClick);
    aktion(DateiVerzeichnisLoeschen, &TF_Uploader::BitBtnLoeschenClick);
    aktion(DateiVerzeichnisUmbenennen, &TF_Uploader::DateiumbenennenClick);
    aktion(VerzeichnisNeu, &TF_Uploader::VerzeichnisNeuClick);
    aktion(Rechtebearbeiten, &TF_Uploader::Rechte);

    // The index of the clicked cell is dropped; the handler has to take the row from the grid.
    connect(StringGridLokal, &QTableView::doubleClicked, this,
            [this] { StringGridLokalDblClick(); });
    connect(StringGridServer, &QTableView::doubleClicked, this,
            [this] { StringGridServerDblClick(); });
    connect(StringGridLokal, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // For a scroll area the signal's point is relative to the viewport. Mapping it from the
        // grid itself would shift the menu by the height of the header. popup returns at once,
        // without waiting for a choice.
        PopupMenuLokal->popup(StringGridLokal->viewport()->mapToGlobal(p));
    });
    connect(StringGridServer, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        PopupMenuServer->popup(StringGridServer->viewport()->mapToGlobal(p));
    });

    // A choice in the project box raises the click first, then the change.
    connect(CBProjekte, &QComboBox::activated, this, [this](int index) {
        // activated is raised only by the user, also when the same entry is chosen again; setting
        // the index from code does not come through here.
        CBProjekteClick(index);
        CBProjekteChange();
    });

    // The timeout arrives through the event loop, so it cannot fire while a call blocks this
    // thread without processing events.
    connect(Timer_Abbruch, &QTimer::timeout, this, &TF_Uploader::Timer_AbbruchTimer);

    // The session's events are wired once, as soon as it exists: the lines of a connect that
    // fails (a refused password, say) reach the status list too.
    IOHandlerZuweisen();

    // Every help request of the application (F1 in any of its windows) opens the help file.
    new HilfeTaste(this, [this] { HelpHandler(); });
}

} // namespace tarvik
