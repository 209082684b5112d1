// The FTP client window: creation of its controls, captions, hints and menus, and the wiring of
// their signals. What the controls do lives in the tf_ftp_*.cpp files of each concern.
#include "ftpclient/tf_ftp.h"

#include "components/fensterlage.h"

#include "components/fehlerziel.h"
#include "config/einstellungen.h"
#include "config/sichtbar.h"
#include "dialogs/hostschluesselfrage.h"
#include "dialogs/passphrasefrage.h"
#include "dialogs/zertifikatfrage.h"
#include "ftpclient/serverdateienmodell.h"
#include "ftpclient/statusliste.h"
#include "net/ftphochladen.h"
#include "net/ftpsitzung.h"
#include "net/ftptls.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace tarvik {

namespace {

const QString RechteMaustaste = QStringLiteral("Mit der rechten Maustaste Menü aufrufen");

// Names the widget or action and hands back the same pointer in its concrete type, so that
// creating, naming and assigning to a member fit in one expression. Ownership is not touched: the
// object still belongs to the parent given to its constructor.
template <typename T> T* benannt(T* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The label is sized with adjustSize before it is returned, because feld in
// SteuerelementeErstellen reads its width to place the field behind it. The 3 pixels added to y
// bring the caption down towards the middle of a 24 pixel high field. Plain text keeps Qt from
// reading markup into a caption.
QLabel* beschriftung(QWidget* eltern, const QString& text, int x, int y) {
    auto* l = new QLabel(text, eltern);
    l->setTextFormat(Qt::PlainText);
    l->adjustSize();
    l->move(x, y + 3);
    return l;
}

// The icon comes from the style of the bar, not from a resource. An empty text leaves the button
// without a caption, so the tool tip is then its only description in words. The button gets no
// position here; nebeneinander places it.
QToolButton* werkzeugKnopf(QWidget* leiste, const char* name, QStyle::StandardPixmap bild,
                           const QString& text, const QString& hinweis) {
    auto* b = benannt(new QToolButton(leiste), name);
    b->setIcon(leiste->style()->standardIcon(bild));
    b->setText(text);
    b->setToolTip(hinweis);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

// Places the buttons of a tool bar side by side; gap after the index luecke_nach.
void nebeneinander(const QList<QToolButton*>& knoepfe, int luecke_nach = -1) {
    int x = 2;
    for (int i = 0; i < knoepfe.size(); ++i) {
        QToolButton* b = knoepfe[i];
        b->adjustSize();
        b->setGeometry(x, 2, b->sizeHint().width(), 26);
        x += b->width() + 1;
        // The extra gap is added after button i has been placed, so it shifts only the buttons
        // that follow. The default of -1 matches no index and leaves the row evenly spaced.
        if (i == luecke_nach)
            x += 12;
    }
}

} // namespace

// The order of the steps matters. The session comes first and gets its questions as callbacks,
// which read controls such as CBProjekte only when they are called, so those need not exist yet.
// Then come the controls, the menus and last the signals, because SignaleVerbinden dereferences
// the widgets and actions that the two calls before it create. FormCreate redirects unexpected
// errors to the window once all of that stands.
TF_FTP::TF_FTP(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_FTP"));
    setWindowTitle(QStringLiteral("FTP-Client"));
    setProperty("hilfeKontext", 1030);
    // Set here, before the first show, because changing the flags of a visible window makes Qt
    // hide it.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);

    IdFTP2 = new FtpSitzung(this);
    IdFTP2->setObjectName(QStringLiteral("IdFTP2"));
    IdFTP2->setAutoLogin(true);
    IdFTP2->setPassive(true);
    // The window marks nothing in the upload-state store, so no content hash is kept.
    FtpHochladen::Fuer(*IdFTP2).setInhaltMerken(false);
    // A certificate that fails the check: the user of this window decides, and a certificate
    // trusted for good belongs to the project chosen here (the shared record's name is the
    // main window's project, which this window's project load leaves alone).
    IdFTP2->setZertifikatFrage([this](const FtpZertifikat& z) {
        // The project name is read when the question comes up, so it is the project selected at
        // that moment and not the one selected when the window was built.
        return ZertifikatFragen(z, CBProjekte->currentText(), this);
    });
    // An SFTP host key is pinned for the project's own server only: when the fields name
    // another one, the key is trusted for this connection alone.
    IdFTP2->setHostSchluesselFrage([this](const QString& host, quint16 port,
                                          const SftpHostSchluesselFehler::Schluessel& k) {
        const TProjektDaten& p = ProjektDaten();
        // Both sides go through ZertifikatZiel, so the fields and the project record are compared
        // in the same form of host and port.
        const bool eigener = ZertifikatZiel(host, port) == ZertifikatZiel(p.Server, p.Port);
        // A copy, taken before the question is asked: p refers to the live project record, so
        // reading it afterwards could no longer give the old value to put back below.
        const QString vorher = p.HostschluesselSHA256;
        const ZertifikatEntscheidung antwort = HostSchluesselFragen(
            host, port, k.typ, k.openssh, eigener ? CBProjekte->currentText() : QString(), this);
        // For another server, an answer of "for good" is reduced to this one connection and the
        // record gets its former fingerprint back, so the pin of the project's own server
        // survives. For example, with a project on server A and fields naming server B, Dauerhaft
        // becomes NurDiesesMal. Any other answer is passed on unchanged.
        if (!eigener && antwort == ZertifikatEntscheidung::Dauerhaft) {
            ProjektDaten().HostschluesselSHA256 = vorher;
            return ZertifikatEntscheidung::NurDiesesMal;
        }
        return antwort;
    });
    IdFTP2->setPassphraseFrage([this](const QString& datei) {
        return PassphraseFuerProjekt(ProgrammEinstellungen().AktuellerProjektName, ProjektDaten(),
                                     datei, this);
    });

    SteuerelementeErstellen();
    MenuesErstellen();
    SignaleVerbinden();
    FormCreate();

    // Paints what event() has held back. The time of the last picture is invalidated first, since
    // otherwise a timer that fires slightly early would find the 50 ms not yet over and event()
    // would only start it again. sendEvent delivers at once and takes no ownership, so the event
    // can live on the stack.
    m_bildNachholen = new QTimer(this);
    m_bildNachholen->setSingleShot(true);
    connect(m_bildNachholen, &QTimer::timeout, this, [this] {
        m_letztesBild.invalidate();
        QEvent bild(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(this, &bild);
    });

    // The top rows are laid out for a width of 990 pixels. With the minimum equal to the start
    // size, the window cannot become narrower than they need.
    resize(990, 730);
    setMinimumSize(990, 730);
}

// The error target set in FormCreate captures this window. It has to be replaced before the window
// is gone, or a later error would call into a destroyed object.
TF_FTP::~TF_FTP() {
    // Unexpected errors go back to the program's own display.
    setzeFehlerZiel(std::move(m_vorherigesFehlerZiel));
}

// setzeFehlerZiel returns the target that was in force until now. It is kept for the destructor,
// which puts it back, so this must run only once per window: a second call would store the
// window's own target as the previous one.
void TF_FTP::FormCreate() {
    m_vorherigesFehlerZiel = setzeFehlerZiel([this](const QString& text) { AppException(text); });
}

// The controls are children of the window or its panels, so Qt deletes them with it. Positions
// inside the upper rows are computed here from left to right with a running x, while ToolBar1,
// ToolBar2, ToolBar3 and StatusBar get no geometry of their own in this method. The members set
// here must exist before SignaleVerbinden runs.
void TF_FTP::SteuerelementeErstellen() {
    Klientbereich = benannt(new QWidget(this), "Klientbereich");

    PanelOben = benannt(new QWidget(Klientbereich), "PanelOben");
    PanelOben->setGeometry(0, 0, 990, 145);

    StatusBarOben = benannt(new QWidget(PanelOben), "StatusBarOben");
    StatusBarOben->setGeometry(0, 0, 990, 36);
    CBProjekte = benannt(new QComboBox(StatusBarOben), "CBProjekte");
    CBProjekte->setPlaceholderText(QStringLiteral("Projekt-Auswahl"));
    CBProjekte->setGeometry(6, 6, 250, 24);

    QFont fett = font();
    fett.setBold(true);
    rbASCII = benannt(new QRadioButton(QStringLiteral("ASCII"), StatusBarOben), "rbASCII");
    rbASCII->setToolTip(QStringLiteral("Nur im ASCII-Modus übertragen"));
    rbAUTO = benannt(new QRadioButton(QStringLiteral("AUTO"), StatusBarOben), "rbAUTO");
    rbAUTO->setToolTip(QStringLiteral("Modus automatisch wählen (Standard)"));
    rbBINAER = benannt(new QRadioButton(QStringLiteral("BINÄR"), StatusBarOben), "rbBINAER");
    rbBINAER->setToolTip(QStringLiteral("Nur im Binär-Modus übertragen"));
    int x = 275;
    // The bold font is set before adjustSize, because the width measured there decides where the
    // next button starts. In the other order the captions would be measured in the normal font and
    // could be cut off.
    for (QRadioButton* rb : {rbASCII, rbAUTO, rbBINAER}) {
        rb->setFont(fett);
        rb->adjustSize();
        rb->move(x, 9);
        x += rb->width() + 14;
    }
    // The three buttons share StatusBarOben as their parent, which makes them exclusive in Qt:
    // checking one clears the others. A further radio button on the same parent would join this
    // group.
    rbAUTO->setChecked(true);

    btConnect = benannt(new QPushButton(QStringLiteral("&Verbinden"), StatusBarOben), "btConnect");
    btConnect->setToolTip(QStringLiteral("Mit Server verbinden"));
    btDisconnect =
        benannt(new QPushButton(QStringLiteral("&Trennen"), StatusBarOben), "btDisconnect");
    btDisconnect->setToolTip(QStringLiteral("Vom Server trennen"));
    BitBtnServerInfo =
        benannt(new QPushButton(QStringLiteral("&Server-Info"), StatusBarOben), "BitBtnServerInfo");
    BitBtnServerInfo->setToolTip(QStringLiteral("Server-Informationen"));
    BitBtnEnde = benannt(new QPushButton(QStringLiteral("   &Ende"), StatusBarOben), "BitBtnEnde");
    BitBtnEnde->setToolTip(QStringLiteral("FTP-Client beenden"));
    btConnect->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
    btDisconnect->setIcon(style()->standardIcon(QStyle::SP_DialogNoButton));
    BitBtnServerInfo->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    BitBtnEnde->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    x = 575;
    for (QPushButton* b : {btConnect, btDisconnect, BitBtnServerInfo, BitBtnEnde}) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in an input
        // field would then click one of them. The window has fields where Enter has its own
        // meaning, such as edLokalVerz.
        b->setAutoDefault(false);
        // Each button is 100 pixels wide with a gap of 3. The four start at 575, 678, 781 and 884,
        // so the last one ends at 984, just inside the 990 pixels of the bar.
        b->setGeometry(x, 5, 100, 26);
        x += 103;
    }

    // Row of the connection fields.
    const int y = 40;
    x = 6;
    // Appends a caption and its field to the row and moves the shared x past both. With x at 6 and
    // a caption w pixels wide, the server field starts at 6 + w and the next caption at 176 + w.
    // The gaps between the pairs come from the leading blanks in the captions, so removing these
    // would push the row together.
    const auto feld = [&](QLineEdit* e, const QString& text, int breite, const QString& hinweis) {
        QLabel* l = beschriftung(PanelOben, text, x, y);
        x += l->width();
        e->setGeometry(x, y, breite, 24);
        e->setToolTip(hinweis);
        x += breite;
    };
    edServer = benannt(new QLineEdit(PanelOben), "edServer");
    feld(edServer, QStringLiteral("Server: "), 170,
         QStringLiteral("Server, mit welchem verbunden werden soll"));
    edUser = benannt(new QLineEdit(PanelOben), "edUser");
    feld(edUser, QStringLiteral("  Username: "), 130,
         QStringLiteral("Username für Verbindungsaufbau"));
    edPasswort = benannt(new QLineEdit(PanelOben), "edPasswort");
    edPasswort->setEchoMode(QLineEdit::Password);
    feld(edPasswort, QStringLiteral("  Passwort: "), 120,
         QStringLiteral("Passwort für Verbindungsaufbau"));
    edPort = benannt(new QLineEdit(PanelOben), "edPort");
    feld(edPort, QStringLiteral("  Port: "), 50, QStringLiteral("Port - Standard: 21"));
    cbPassive = benannt(new QCheckBox(QStringLiteral("  Passive:"), PanelOben), "cbPassive");
    cbPassive->setLayoutDirection(Qt::RightToLeft); // caption before the box
    cbPassive->setToolTip(QStringLiteral("Passive/Active - Standard: Passive"));
    cbPassive->setChecked(true);
    cbPassive->adjustSize();
    // After the last call of feld, x is the right edge of the port field.
    cbPassive->move(x + 8, y + 2);

    ListBoxStatus = benannt(new StatusListe(PanelOben), "ListBoxStatus");
    // The list fills the rest of PanelOben: 72 + 73 = 145, the height of the panel and the y at
    // which CoolBar2 starts. A change to one of these numbers needs the others changed too.
    ListBoxStatus->setGeometry(0, 72, 990, 73);
    ListBoxStatus->setToolTip(RechteMaustaste);
    StatusListeEinrichten();

    CoolBar2 = benannt(new QWidget(Klientbereich), "CoolBar2");
    CoolBar2->setGeometry(0, 145, 990, 23);
    Label1 = benannt(new QLabel(QStringLiteral("Lokal-Verz:"), CoolBar2), "Label1");
    Label4 = benannt(new QLabel(CoolBar2), "Label4");
    Label2 = benannt(new QLabel(QStringLiteral("Server-Verz:"), CoolBar2), "Label2");
    Label3 = benannt(new QLabel(CoolBar2), "Label3");
    // The folders' labels show server and local paths as they are, never as rich text.
    for (QLabel* l : {Label1, Label2, Label3, Label4})
        l->setTextFormat(Qt::PlainText);
    // Only the two captions are bold and sized now. Label3 and Label4 are still empty at this
    // point, so there is nothing to measure.
    for (QLabel* l : {Label1, Label2}) {
        l->setFont(fett);
        l->adjustSize();
    }
    Label1->move(5, 4);
    // The local folder as a path field: shown like the label, typed into with Enter.
    edLokalVerz = benannt(new QLineEdit(CoolBar2), "edLokalVerz");
    edLokalVerz->setFrame(false);
    edLokalVerz->setToolTip(QStringLiteral("Lokales Verzeichnis - mit Enter wechseln"));
    // The label remains as an object but is not shown, since edLokalVerz displays the local folder
    // in its place.
    Label4->hide();

    LokaleSeiteErstellen();
    ServerSeiteErstellen();

    ToolBar1 = benannt(new QWidget(Klientbereich), "ToolBar1");
    BitBtnSenden =
        werkzeugKnopf(ToolBar1, "BitBtnSenden", QStyle::SP_ArrowUp, QStringLiteral("Dateien"),
                      QStringLiteral("Selektierte Dateien uploaden"));
    btVerzUpload = werkzeugKnopf(ToolBar1, "btVerzUpload", QStyle::SP_FileDialogToParent,
                                 QStringLiteral("Verzeichnis"),
                                 QStringLiteral("Selektiertes Verzeichnis uploaden"));
    btRefresh = werkzeugKnopf(ToolBar1, "btRefresh", QStyle::SP_BrowserReload, {},
                              QStringLiteral("Verzeichnis refreshen"));
    // Must come before btAbbruch is placed, which takes its x from the position btRefresh gets
    // here.
    nebeneinander({BitBtnSenden, btVerzUpload, btRefresh});
    btAbbruch = benannt(new QPushButton(QStringLiteral("Abbrechen"), ToolBar1), "btAbbruch");
    btAbbruch->setToolTip(QStringLiteral("Datenübertragung abbrechen"));
    QFont abbruchSchrift(QStringLiteral("Arial"));
    abbruchSchrift.setPixelSize(16);
    abbruchSchrift.setBold(true);
    btAbbruch->setFont(abbruchSchrift);
    QPalette rot = btAbbruch->palette();
    rot.setColor(QPalette::ButtonText, QColor(255, 0, 0));
    btAbbruch->setPalette(rot);
    btAbbruch->setAutoDefault(false);
    // right() is the last pixel inside btRefresh, so adding 20 leaves 19 free pixels between the
    // two. The button has its place although it is hidden until a transfer needs it.
    btAbbruch->setGeometry(btRefresh->geometry().right() + 20, 2, 120, 26);
    btAbbruch->hide();

    ToolBar2 = benannt(new QWidget(Klientbereich), "ToolBar2");
    BitBtnDownload = werkzeugKnopf(ToolBar2, "BitBtnDownload", QStyle::SP_ArrowDown, {},
                                   QStringLiteral("Selektierte Dateien herunterladen"));
    BitBtnFileDelete = werkzeugKnopf(ToolBar2, "BitBtnFileDelete", QStyle::SP_TrashIcon, {},
                                     QStringLiteral("Selektierte Dateien löschen"));
    BitBtnRenameFile = werkzeugKnopf(ToolBar2, "BitBtnRenameFile", QStyle::SP_FileIcon, {},
                                     QStringLiteral("Selektierte Datei umbenennen"));
    BitBtnDateiRechte = werkzeugKnopf(ToolBar2, "BitBtnDateiRechte", QStyle::SP_FileDialogInfoView,
                                      {}, QStringLiteral("Datei-Rechte/Attribute setzen"));
    BitBtnDateiBearbeiten =
        werkzeugKnopf(ToolBar2, "BitBtnDateiBearbeiten", QStyle::SP_FileDialogContentsView, {},
                      QStringLiteral("Datei bearbeiten"));
    BitBtnDownloadVerzeichnis = werkzeugKnopf(
        ToolBar2, "BitBtnDownloadVerzeichnis", QStyle::SP_ArrowDown, QStringLiteral("Verz."),
        QStringLiteral("Selektiertes Verzeichnis downloaden"));
    BitBtnDeleteDir =
        werkzeugKnopf(ToolBar2, "BitBtnDeleteDir", QStyle::SP_TrashIcon, QStringLiteral("Verz."),
                      QStringLiteral("Selektiertes Verzeichnis löschen"));
    BitBtnMakeDir = werkzeugKnopf(ToolBar2, "BitBtnMakeDir", QStyle::SP_FileDialogNewFolder, {},
                                  QStringLiteral("Verzeichnis neu erstellen"));
    BitBtnVerzUmbenennen =
        werkzeugKnopf(ToolBar2, "BitBtnVerzUmbenennen", QStyle::SP_DirIcon, QStringLiteral("Verz."),
                      QStringLiteral("Verzeichnis umbenennen"));
    BitBtnVerzRechteSetzen = werkzeugKnopf(
        ToolBar2, "BitBtnVerzRechteSetzen", QStyle::SP_FileDialogDetailedView,
        QStringLiteral("Verz."), QStringLiteral("Verzeichnis-Rechte/Attribute setzen"));
    // The gap after index 4 separates the five file buttons (0 to 4) from the five folder buttons
    // (5 to 9). Adding or removing a file button means changing that index as well.
    nebeneinander({BitBtnDownload, BitBtnFileDelete, BitBtnRenameFile, BitBtnDateiRechte,
                   BitBtnDateiBearbeiten, BitBtnDownloadVerzeichnis, BitBtnDeleteDir, BitBtnMakeDir,
                   BitBtnVerzUmbenennen, BitBtnVerzRechteSetzen},
                  4);

    ToolBar3 = benannt(new QWidget(Klientbereich), "ToolBar3");
    ProgressBar = benannt(new QProgressBar(ToolBar3), "ProgressBar");
    ProgressBar->setTextVisible(false);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    QPalette himmel = ProgressBar->palette();
    himmel.setColor(QPalette::Highlight, QColor(166, 202, 240));
    ProgressBar->setPalette(himmel);
    Panel1 = benannt(new QLabel(ToolBar3), "Panel1");
    Panel1->setTextFormat(Qt::PlainText);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setAlignment(Qt::AlignCenter);

    StatusBar = benannt(new QWidget(Klientbereich), "StatusBar");
    // The number of panels is also built into PanelText and setzePanelText, which limit the index
    // to 0 to 2. The three places have to change together.
    for (int i = 0; i < 3; ++i) {
        auto* p = StatusBarPanels[i] = new QLabel(StatusBar);
        p->setTextFormat(Qt::PlainText); // panels name server files and folders
        p->setObjectName(QStringLiteral("StatusBarPanel%1").arg(i));
        p->setAlignment(Qt::AlignCenter);
        p->setFrameShape(QFrame::Panel);
        p->setFrameShadow(QFrame::Sunken);
    }

    // The element type is spelled out because the four views have different classes, from which
    // the compiler could not deduce a common one. The loop stands at the end as it needs the views
    // of both sides to exist.
    for (QWidget* w : std::initializer_list<QWidget*>{
             ShellTreeViewLokalVerz, ShellListViewLokalDateien, VST, ListViewServerDateien})
        w->setToolTip(RechteMaustaste);
}

// Creates the folder tree and the file table of the server side with their models. setModel does
// not hand over ownership, so the models get the window as parent. Editing in place is off in both
// views, so a double click or F2 opens no editor; renaming goes through the menu entries and
// buttons.
void TF_FTP::ServerSeiteErstellen() {
    VSTModell = new ServerBaumModell(this);
    VST = benannt(new QTreeView(Klientbereich), "VST");
    VST->setModel(VSTModell);
    VST->setHeaderHidden(true);
    VST->setRootIsDecorated(true);
    // Lets the tree take one row's height for all rows instead of measuring each. This holds as
    // long as no node gets a taller icon or font.
    VST->setUniformRowHeights(true);
    VST->setFont(QFont(QStringLiteral("Verdana"), 8));
    VST->setSelectionMode(QAbstractItemView::SingleSelection);
    VST->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without this policy the view does not emit customContextMenuRequested, which
    // SignaleVerbinden uses to open the pop-up.
    VST->setContextMenuPolicy(Qt::CustomContextMenu);
    VST->setExpandsOnDoubleClick(true);
    // The model receives both pictures, and the expanded and collapsed handlers in
    // SignaleVerbinden report through setzeOffen which nodes are open.
    VSTModell->setzeBilder(style()->standardIcon(QStyle::SP_DirClosedIcon),
                           style()->standardIcon(QStyle::SP_DirOpenIcon));

    ServerDateien = new ServerDateienModell(this);
    // The mark identifies drags that start in this window's list. eventFilter compares it with
    // m_zugKennung on the receiving side, so model and window have to hold the same value.
    ServerDateien->setzeZugKennung(m_zugKennung);
    ListViewServerDateien = benannt(new QTableView(Klientbereich), "ListViewServerDateien");
    ListViewServerDateien->setModel(ServerDateien);
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setPixelSize(12);
    ListViewServerDateien->setFont(verdana);
    ListViewServerDateien->setShowGrid(true);
    ListViewServerDateien->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewServerDateien->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListViewServerDateien->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewServerDateien->setWordWrap(false);
    ListViewServerDateien->verticalHeader()->hide();
    ListViewServerDateien->verticalHeader()->setDefaultSectionSize(18);
    ListViewServerDateien->horizontalHeader()->setSectionsClickable(true);
    ListViewServerDateien->horizontalHeader()->setHighlightSections(false);
    ListViewServerDateien->setColumnWidth(0, 150);
    ListViewServerDateien->setColumnWidth(1, 70);
    // A date like "15.12.2026 14:05" is never cut off.
    ListViewServerDateien->setColumnWidth(
        2, qMax(120,
                QFontMetrics(verdana).horizontalAdvance(QStringLiteral("00.00.0000 00:00")) + 16));
    ListViewServerDateien->setColumnWidth(3, 70);
    ListViewServerDateien->setColumnWidth(4, 50);
    ListViewServerDateien->setContextMenuPolicy(Qt::CustomContextMenu);
    // Makes the table both a source and a target of drags. For the events that eventFilter gets
    // from the viewport, it answers drag enter, drag move and drop completely itself, so the
    // view's own insertion of dropped data is not reached.
    ListViewServerDateien->setDragEnabled(true);
    ListViewServerDateien->setAcceptDrops(true);
    ListViewServerDateien->setDragDropMode(QAbstractItemView::DragDrop);
    ListViewServerDateien->setDefaultDropAction(Qt::CopyAction);
}

// Only creates the actions; what they do is attached in SignaleVerbinden, which connects an entry
// there together with the button and pop-up entry of the same purpose. A new entry therefore needs
// its action here and a source in the matching verbinden call.
void TF_FTP::MenuesErstellen() {
    Hauptmenu = benannt(new QMenuBar(this), "Hauptmenu");
    // An action placed directly on the menu bar, not a menu: a click on it triggers at once.
    Ende = benannt(Hauptmenu->addAction(QStringLiteral("Ende")), "Ende");
    Lokal = benannt(Hauptmenu->addMenu(QStringLiteral("Lokal")), "Lokal");
    LokalVerzeichnisUploaden =
        Lokal->addAction(QStringLiteral("Selektiertes Verzeichnis uploaden"));
    LokalDateienUploaden = Lokal->addAction(QStringLiteral("Selektierte Dateien uploaden"));
    Server = benannt(Hauptmenu->addMenu(QStringLiteral("Server")), "Server");
    ServerNeuesVerzeichnis = Server->addAction(QStringLiteral("Neues Verzeichnis erstellen"));
    ServerVerzeichnisDownloaden =
        Server->addAction(QStringLiteral("Selektiertes Verzeichnis downloaden"));
    ServerVerzeichnisLoeschen =
        Server->addAction(QStringLiteral("Selektiertes Verzeichnis löschen"));
    ServerVerzeichnisUmbenennen =
        Server->addAction(QStringLiteral("Selektiertes Verzeichnis umbenennen"));
    ServerVerzeichnisRechte =
        Server->addAction(QStringLiteral("Verzeichnis - Rechte/Attribute setzen"));
    ServerDateienDownloaden = Server->addAction(QStringLiteral("Selektierte Dateien downloaden"));
    ServerDateienLoeschen = Server->addAction(QStringLiteral("Selektierte Dateien löschen"));
    ServerDateiUmbenennenMenue = Server->addAction(QStringLiteral("Selektierte Datei umbenennen"));
    ServerDateiBearbeiten = Server->addAction(QStringLiteral("Datei-Inhalt bearbeiten"));
    ServerDateiRechte = Server->addAction(QStringLiteral("Datei - Rechte/Attribute setzen"));
    ServerInformation = Server->addAction(QStringLiteral("Server-Information"));

    PopupMenuVST = benannt(new QMenu(this), "PopupMenuVST");
    VSTVerzeichnisLoeschen =
        PopupMenuVST->addAction(QStringLiteral("Selektiertes Verzeichnis löschen"));
    VSTNeuesVerzeichnis = PopupMenuVST->addAction(QStringLiteral("Neues Verzeichnis erstellen"));
    VSTVerzeichnisUmbenennen = PopupMenuVST->addAction(QStringLiteral("Verzeichnis umbenennen"));
    VSTVerzeichnisDownloaden =
        PopupMenuVST->addAction(QStringLiteral("Selektiertes Verzeichnis downloaden"));
    VSTVerzeichnisDownloaden->setToolTip(QStringLiteral(
        "Alle Dateien dieses Verzeichnisses und aller Unterverzeichnisse herunterladen"));
    VSTVerzeichnisDownloaden->setStatusTip(VSTVerzeichnisDownloaden->toolTip());
    // A QMenu does not show the tool tips of its actions by default, so the one set above would
    // otherwise stay unseen.
    PopupMenuVST->setToolTipsVisible(true);
    VSTRechte = PopupMenuVST->addAction(QStringLiteral("Rechte (Attribute) setzen - Verzeichnis"));

    PopupMenuServerDateien = benannt(new QMenu(this), "PopupMenuServerDateien");
    PopupDateienLoeschen =
        PopupMenuServerDateien->addAction(QStringLiteral("Selektierte Dateien löschen"));
    PopupDateiUmbenennen =
        PopupMenuServerDateien->addAction(QStringLiteral("Selektierte Datei umbenennen"));
    PopupDateienHerunterladen =
        PopupMenuServerDateien->addAction(QStringLiteral("Selektierte Dateien herunterladen"));
    PopupDateiRechte =
        PopupMenuServerDateien->addAction(QStringLiteral("Rechte (Attribute) setzen - Datei"));
    PopupDateiBearbeiten =
        PopupMenuServerDateien->addAction(QStringLiteral("Datei-Inhalt bearbeiten"));

    // F5 anywhere in the window and an entry of both server pop-ups.
    Aktualisieren = benannt(new QAction(QStringLiteral("Aktualisieren"), this), "Aktualisieren");
    Aktualisieren->setShortcut(QKeySequence(Qt::Key_F5));
    Aktualisieren->setShortcutContext(Qt::WindowShortcut);
    // The action must belong to the window itself for F5 to work while the pop-ups are closed.
    // Being listed in a pop-up menu alone would not make the shortcut active in the window.
    addAction(Aktualisieren);
    PopupMenuVST->addSeparator();
    // The same action object is put into both pop-ups, so a single connection in SignaleVerbinden
    // serves F5 and the two entries.
    PopupMenuVST->addAction(Aktualisieren);
    PopupMenuServerDateien->addSeparator();
    PopupMenuServerDateien->addAction(Aktualisieren);

    PopupMenuStatus = benannt(new QMenu(this), "PopupMenuStatus");
    StatusEintraegeloeschen = PopupMenuStatus->addAction(QStringLiteral("Status-Einträge löschen"));
}

// Attaches one handler to several controls and leads each call through ServerAktion. Buttons are
// connected by clicked and actions by triggered; an object of another kind is passed over without
// a message. Each connection keeps its own copy of the handler, so the argument may be a
// temporary. The cast to QAbstractButton covers QPushButton and QToolButton alike.
void TF_FTP::verbinden(std::initializer_list<QObject*> quellen,
                       const std::function<void()>& handler) {
    for (QObject* quelle : quellen) {
        if (auto* knopf = qobject_cast<QAbstractButton*>(quelle))
            connect(knopf, &QAbstractButton::clicked, this,
                    [this, handler] { ServerAktion(handler); });
        else if (auto* aktion = qobject_cast<QAction*>(quelle))
            connect(aktion, &QAction::triggered, this, [this, handler] { ServerAktion(handler); });
    }
}

// Needs the session, the controls and the menus, and must run once: a second run would double the
// connections, and one click would start its action twice. Operations started by verbinden go
// through ServerAktion, whereas Abbruch, Beenden and disconnecting are connected directly, without
// that step.
void TF_FTP::SignaleVerbinden() {
    // The session's events are wired once, here, so that the status lines of the very first
    // connect (a refused login, say) reach the list as well.
    connect(IdFTP2, &FtpSitzung::Status, this, [this](FtpStatus status, const QString& text) {
        // The last refusal or failure before a lost connection is its cause.
        if (status == FtpStatus::Serverfehler)
            m_trennGrund = text;
        else if (status == FtpStatus::Angemeldet)
            m_trennGrund.clear();
        // Reached for each status, whatever its kind. The cause is noted before, so a later server
        // error replaces an earlier one and a successful login clears it.
        IdFTP2Status(text);
    });
    // A transfer that tries again over a new connection must not lose the window's server
    // side when the old one breaks: the end of the transfer decides (NachUebertragung).
    connect(IdFTP2, &FtpSitzung::Disconnected, this, [this] {
        // While at least one transfer is counted, the break is only noted in a flag. With none
        // running, the window reacts to it immediately.
        if (m_uebertragungen > 0)
            m_getrenntWaehrendUebertragung = true;
        else
            IdFTP2Disconnected();
    });
    connect(IdFTP2, &FtpSitzung::CreateFTPList, this, &TF_FTP::IdFTP2CreateFTPList);
    connect(IdFTP2, &FtpSitzung::RetrievedDir, this, &TF_FTP::IdFTP2RetrievedDir);

    // activated is emitted only when the user picks an entry, not when code sets the index, so
    // filling or presetting the box does not load a project. It is also emitted when the user
    // picks the current entry again, which loads that project anew.
    connect(CBProjekte, &QComboBox::activated, this, [this] { CBProjekteChange(); });
    // textChanged is emitted for setText as well as for typing. A project load that puts a
    // different server into the field therefore runs Abbruch too.
    connect(edServer, &QLineEdit::textChanged, this, [this] { Abbruch(); });
    connect(btConnect, &QPushButton::clicked, this,
            [this] { ServerAktion([this] { btConnectClick(); }); });
    connect(btDisconnect, &QPushButton::clicked, this, &TF_FTP::btDisconnectClick);
    connect(BitBtnServerInfo, &QPushButton::clicked, this, &TF_FTP::ServerInformationClick);
    connect(ServerInformation, &QAction::triggered, this, &TF_FTP::ServerInformationClick);
    connect(BitBtnEnde, &QPushButton::clicked, this, &TF_FTP::Beenden);
    connect(Ende, &QAction::triggered, this, &TF_FTP::Beenden);
    connect(btAbbruch, &QPushButton::clicked, this, &TF_FTP::Abbruch);
    connect(btRefresh, &QToolButton::clicked, this, &TF_FTP::btRefreshClick);
    // One source is enough here, because the shortcut and both pop-ups use the same action.
    verbinden({Aktualisieren}, [this] { ServerAktualisieren(); });

    // Transfers and their progress.
    connect(IdFTP2, &FtpSitzung::WorkBegin, this,
            [this](FtpWorkMode, qint64 maximum) { IdFTP2WorkBegin(maximum); });
    // The work mode is dropped in all three progress signals, so uploads and downloads run through
    // the same handlers.
    connect(IdFTP2, &FtpSitzung::Work, this,
            [this](FtpWorkMode, qint64 anzahl) { IdFTP2Work(anzahl); });
    connect(IdFTP2, &FtpSitzung::WorkEnd, this, [this](FtpWorkMode) { IdFTP2WorkEnd(); });
    verbinden({BitBtnSenden, LokalDateienUploaden}, [this] { DateienSendenClick(); });
    verbinden({btVerzUpload, LokalVerzeichnisUploaden}, [this] { UploadVerzeichnis(); });
    // The tool button, the main menu entry and the pop-up entry share one handler, so they cannot
    // drift apart in what they do.
    verbinden({BitBtnDownload, ServerDateienDownloaden, PopupDateienHerunterladen},
              [this] { DateiHerunterladen(); });
    verbinden({BitBtnDownloadVerzeichnis, ServerVerzeichnisDownloaden, VSTVerzeichnisDownloaden},
              [this] { DownloadVerzeichnis(); });
    AblegenErlauben(ListViewServerDateien);
    AblegenErlauben(ShellListViewLokalDateien);

    ListBoxStatus->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListBoxStatus, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenuStatus->popup(ListBoxStatus->mapToGlobal(p)); });
    connect(StatusEintraegeloeschen, &QAction::triggered, this,
            &TF_FTP::StatusEintraegeloeschenClick);

    // Server tree: a click on the expand button, a collapse, a click on a node.
    connect(VST, &QTreeView::expanded, this, [this](const QModelIndex& k) {
        // Stands before the check of m_intern, so that the model also learns of nodes that the
        // window opens itself.
        VSTModell->setzeOffen(k, true);
        // A node that was listed and has no subfolders is not listed again.
        if (m_intern)
            return;
        // A persistent index, because both paths below may use it after the model has changed: it
        // follows its node when rows move and becomes invalid when the node is removed. A plain
        // QModelIndex is not valid beyond such a change.
        const QPersistentModelIndex knoten = k;
        if (ServerBeschaeftigt()) {
            // Only a node that needs no listing opens now; it moves nothing of the running
            // operation.
            if (VSTModell->rowCount(knoten) > 0 &&
                VSTModell->istPlatzhalter(VSTModell->index(0, 0, knoten))) {
                setzePanelText(1, QStringLiteral("Bitte warten: Der Server ist noch beschäftigt"));
                // The collapse waits until the tree has finished the expansion it is just
                // reporting, instead of changing the node from within that signal. m_intern is set
                // around it to mark the change as the window's own. With VST as the context, the
                // call is dropped if the tree no longer exists.
                QTimer::singleShot(0, VST, [this, knoten] {
                    m_intern = true;
                    VST->collapse(knoten);
                    m_intern = false;
                });
            }
            // While the server is busy, no path leads to ServerAktion. A node whose subfolders are
            // already known simply stays open.
            return;
        }
        // The listing of a node is a server operation like the others, so it takes the same way as
        // the buttons.
        ServerAktion([this, knoten] { KnotenAufklappen(knoten, false); });
    });
    connect(VST, &QTreeView::collapsed, this, [this](const QModelIndex& k) {
        // The model is told first, so VSTCollapsing already finds the node recorded as closed.
        VSTModell->setzeOffen(k, false);
        VSTCollapsing(k);
    });
    KnotenwahlVerbinden();
    connect(VST, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // The node under the pointer becomes the one the pop-up's entries act on.
        const QModelIndex k = VST->indexAt(p);
        // A click beside the nodes, on a placeholder or during a running operation leaves the
        // selection and AktKnoten as they were. The last case keeps the current node from changing
        // under the operation. The pop-up opens in each of these cases.
        if (k.isValid() && !VSTModell->istPlatzhalter(k) && !ServerBeschaeftigt()) {
            VST->setCurrentIndex(k);
            AktKnoten = k;
        }
        PopupMenuVST->popup(VST->viewport()->mapToGlobal(p));
    });
    connect(ListViewServerDateien, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) {
                // The position refers to the viewport, not to the table with its header, so it
                // must be mapped from there or the menu would appear shifted.
                PopupMenuServerDateien->popup(ListViewServerDateien->viewport()->mapToGlobal(p));
            });
    connect(ListViewServerDateien->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TF_FTP::ListViewServerDateienColumnClick);
    DateiverwaltungVerbinden();
}

// Returns the text as displayed, that is after setzePanelText has passed it through Sichtbar, so
// it can differ from the string that was set. An index outside 0 to 2 is moved to the nearest
// panel: -1 reads panel 0 and 7 reads panel 2.
QString TF_FTP::PanelText(int panel) const {
    return StatusBarPanels[qBound(0, panel, 2)]->text();
}

// The index is limited as in PanelText. Sichtbar is applied here, at one place, so callers pass
// the raw text.
void TF_FTP::setzePanelText(int panel, const QString& text) {
    QLabel* p = StatusBarPanels[qBound(0, panel, 2)];
    p->setText(Sichtbar(text));
    // Asks for the picture now instead of at the next turn of the event loop, which may be far off
    // during a long operation. The request still passes through event(), which can hold it back
    // for up to 50 ms.
    p->repaint();
}

bool TF_FTP::event(QEvent* event) {
    if (event->type() == QEvent::UpdateRequest) {
        // Every repaint and update of the window's controls arrives here as one request to
        // paint what changed. Within 50 ms of the last picture it waits for the next one (the
        // changes stay marked), so a transfer of many small files is not held up by painting.
        constexpr qint64 BildAbstandMs = 50;
        // Before the first picture the timer is invalid, so that one is painted without delay. As
        // an example, after a picture at 0 ms a request at 20 ms starts the timer with the
        // remaining 30 ms, one at 35 ms finds it active and adds nothing, and at about 50 ms both
        // changes are painted together.
        if (m_letztesBild.isValid() && m_letztesBild.elapsed() < BildAbstandMs) {
            if (!m_bildNachholen->isActive())
                m_bildNachholen->start(int(BildAbstandMs - m_letztesBild.elapsed()));
            // Reported as handled without reaching QDialog::event, which would do the painting.
            return true;
        }
        // Counts from the start of the painting, not from its end, so the time a picture takes is
        // part of the 50 ms.
        m_letztesBild.start();
    }
    return QDialog::event(event);
}

// Show events also arrive when a minimized window comes back, and m_aktiviert keeps the opening
// steps from running again then.
void TF_FTP::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shown modally, the window is activated once per opening.
    if (!m_aktiviert) {
        // Set before the calls below, so that a further show event arriving during them cannot
        // start them a second time. The saved layout is loaded first, so FormActivate works on a
        // window that already has its final size.
        m_aktiviert = true;
        // Size, place and column widths as the user left them.
        FensterLageLaden(*this, FensterSektion(),
                         {ShellListViewLokalDateien, ListViewServerDateien});
        FormActivate();
    }
}

// The controls sit at computed positions and not in a Qt layout, so nothing would follow a new
// window size by itself; FormResize is told of it after the base class.
void TF_FTP::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

// accept, reject, Escape and the close button of the title bar all end here in a QDialog, so this
// is the one place that can refuse to close. On a refusal nothing has been changed and the window
// stays open. FormClose runs before the base class hides the window and ends a modal exec.
void TF_FTP::done(int ergebnis) {
    if (!SchliessenErlaubt())
        return;
    FormClose();
    QDialog::done(ergebnis);
}

// Handles three separate things: keys in the server tree, drags between the two file lists, and
// mouse presses in the local tree. Returning true ends the event here; the rest goes on to
// QDialog::eventFilter and normally to the control itself.
bool TF_FTP::eventFilter(QObject* objekt, QEvent* event) {
    if (objekt == VST && KnotenTaste(event))
        return true;
    // A drop on the server list sends what is selected in the local list, a drop on the local
    // list fetches what is selected in the server list. Only a drag that starts in the other
    // list of this window counts (its data carries this window's mark): text or files dropped
    // from another program never start a transfer of the current selection. The transfer
    // starts once the drag has ended.
    const bool aufServer = objekt == ListViewServerDateien->viewport();
    // Item views receive drag and mouse events on their viewport, so the comparison is with that
    // and not with the view.
    const bool aufLokal = objekt == ShellListViewLokalDateien->viewport();
    if (aufServer || aufLokal) {
        // The format expected is that of the opposite list: over the server list it is the local
        // one, and the reverse. A drag dropped on the list it came from thus lacks the format and
        // is refused.
        const QString herkunft = aufServer ? LokalMimeTyp() : ServerDateienModell::MimeTyp();
        // The format alone would also match a second window of this kind. Comparing the data with
        // m_zugKennung limits it to drags from this one.
        const auto vonDerAnderenListe = [&](const QDropEvent* e) {
            return e->mimeData() && e->mimeData()->hasFormat(herkunft) &&
                   e->mimeData()->data(herkunft) == m_zugKennung;
        };
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so the one cast fits both cases.
            auto* zug = static_cast<QDragMoveEvent*>(event);
            if (!vonDerAnderenListe(zug)) {
                // Refused and yet reported as handled, because the view itself accepts drops and
                // would otherwise still get to judge the event.
                zug->ignore();
                return true;
            }
            // Copying is set explicitly and confirmed with accept, not acceptProposedAction,
            // whatever the drag proposes. After a move, the item view at the source would remove
            // the dragged rows from its model.
            zug->setDropAction(Qt::CopyAction);
            zug->accept();
            return true;
        }
        case QEvent::Drop: {
            auto* ablage = static_cast<QDropEvent*>(event);
            if (!vonDerAnderenListe(ablage)) {
                ablage->ignore();
                return true;
            }
            ablage->setDropAction(Qt::CopyAction);
            ablage->accept();
            // The target decides the direction: a drop on the server list uploads, one on the
            // local list downloads. Both use the handlers of the matching buttons, which work on
            // the selection; the dropped data itself is not read beyond its mark.
            if (aufServer)
                QTimer::singleShot(0, this,
                                   [this] { ServerAktion([this] { DateienSendenClick(); }); });
            else
                QTimer::singleShot(0, this,
                                   [this] { ServerAktion([this] { DateiHerunterladen(); }); });
            return true;
        }
        default:
            break;
        }
    }
    // Applies to each mouse button, so a right click also selects the node before a menu opens.
    // The press is not consumed here and continues to the base class below.
    if (objekt == ShellTreeViewLokalVerz->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Remembers the local node under the pointer (none when there is none) and selects it.
        const auto* maus = static_cast<QMouseEvent*>(event);
        const QModelIndex k = ShellTreeViewLokalVerz->indexAt(maus->position().toPoint());
        LokalKnoten = k;
        // Setting an invalid index would clear the tree's current node, so a press on the empty
        // area leaves it in place and only LokalKnoten becomes invalid.
        if (k.isValid())
            ShellTreeViewLokalVerz->setCurrentIndex(k);
    }
    return QDialog::eventFilter(objekt, event);
}

} // namespace tarvik
