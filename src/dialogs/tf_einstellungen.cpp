/*
 * Builds the settings dialog's controls and wires them to its handlers. The constructor runs
 * Aufbauen once, which creates the controls group by group, lays them out and connects the signals
 * last. Values arrive later: the first show event calls FormActivate, so a dialog that has only
 * been constructed holds just the building defaults. The progress colour lives in m_farbWert, and
 * setFortschrittFarbe keeps that number and the painted panel in step. The panel is a plain frame,
 * so its clicks come through eventFilter instead of a signal.
 */
#include "dialogs/tf_einstellungen.h"

#include "components/editnum.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tarvik {
namespace {

// Hands back the same pointer with its own type, so a control can be created, named and stored in
// its member in one expression. The name is read as Latin-1.
template <typename W> W* Benannt(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

QCheckBox* Kontrollkaestchen(QWidget* eltern, const char* name, const QString& text) {
    return Benannt(new QCheckBox(text, eltern), name);
}

// A button in a QDialog is auto-default unless told otherwise, and Enter could then press
// whichever one has the focus. Switching that off here leaves Enter to the one button that turns
// it on again, btInsert.
QPushButton* Knopf(QWidget* eltern, const char* name, const QString& text, const QString& hinweis) {
    auto* k = Benannt(new QPushButton(text, eltern), name);
    k->setToolTip(hinweis);
    k->setAutoDefault(false);
    return k;
}

// Whole numbers only, right-aligned, label to the left.
EditNum* Zahlenfeld(QWidget* eltern, const char* name, const QString& beschriftung,
                    double hoechster, double kleinster = 0) {
    // The field accepts kleinster to hoechster. The lower bound is 0 unless the caller passes one,
    // as ZwangsAusstieg does.
    auto* f = Benannt(new EditNum(eltern), name);
    f->EditLabel()->setText(beschriftung);
    f->setLabelPosition(TLabelPosition::lpLeft);
    f->setKommastellen(0);
    f->setAlignment(TAlignment::taRightJustify);
    f->setGroessterWert(hoechster);
    f->setKleinsterWert(kleinster);
    f->setFixedWidth(70);
    return f;
}

// Appends label and field as a new last row. The row number is read once, before anything is
// added, because adding the label already raises rowCount() and the field would land one row
// lower. With AutoBeenden in row 0, MaskEditAbbruch goes to row 1 and PauseNachConnect to row 2.
void FeldInGitter(QGridLayout* gitter, EditNum* feld) {
    const int zeile = gitter->rowCount();
    gitter->addWidget(feld->EditLabel(), zeile, 0);
    gitter->addWidget(feld, zeile, 1, Qt::AlignRight);
}

} // namespace

TF_Einstellungen::TF_Einstellungen(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_Einstellungen"));
    setWindowTitle(QStringLiteral("Programm-Einstellungen"));
    setProperty("hilfeKontext", 1050);
    Aufbauen();
    // layout() is null until Aufbauen has installed the main layout, so this must stay after it.
    // The dialog then keeps the size its contents ask for and the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// The text is cut at each single blank. The blank at the end of a partial literal therefore
// matters: without the one after "INI" the list would contain "INIJAVA", and a doubled blank would
// add an empty entry.
QStringList TF_Einstellungen::StandardEndungen() {
    return QStringLiteral("1ST ASP BASH BAT C CFM CGI CONF CPP CSS DHTML DIZ H HTM HTML INC INI "
                          "JAVA JS JSP LOG M3U MAK NFO PAS PHP PHTML PINERC PL QMAIL SFV SH "
                          "SHTML TCL TXT")
        .split(QLatin1Char(' '));
}

// Must run only once per dialog, since it creates every control anew. The controls belong to their
// Qt parents and are deleted with them; the members are plain pointers for access.
void TF_Einstellungen::Aufbauen() {
    // ---- program ----
    auto* programm = new QGroupBox(this);
    auto* pg = new QGridLayout(programm);
    AutoBeenden = Kontrollkaestchen(
        programm, "AutoBeenden", QStringLiteral("Programm nach Abarbeitung automatisch beenden"));
    pg->addWidget(AutoBeenden, 0, 0, 1, 2);
    MaskEditAbbruch =
        Zahlenfeld(programm, "MaskEditAbbruch",
                   QStringLiteral("Zeit für Abbruch nach Programmstart ( Sekunden )"), 9);
    MaskEditAbbruch->setToolTip(QStringLiteral("Abbruch-Zeit nach automatischem Programmstart"));
    FeldInGitter(pg, MaskEditAbbruch);
    PauseNachConnect =
        Zahlenfeld(programm, "PauseNachConnect",
                   QStringLiteral("Pause nach Internet-Connect in MilliSekunden "), 5000);
    PauseNachConnect->setToolTip(QStringLiteral("Pause nach Internet-Connect"));
    FeldInGitter(pg, PauseNachConnect);
    // The limits 65 and 600 are repeated in the tool tip below, so change both together.
    ZwangsAusstieg =
        Zahlenfeld(programm, "ZwangsAusstieg",
                   QStringLiteral("Timeout für Zwangs-Beendigung ( Sekunden ) "), 600, 65);
    ZwangsAusstieg->setToolTip(
        QStringLiteral("Timeout bei Datentransfer für Zwangs-Beendigung (65-600)"));
    FeldInGitter(pg, ZwangsAusstieg);
    BeobachtenRuhe =
        Zahlenfeld(programm, "BeobachtenRuhe",
                   QStringLiteral("Ruhezeit beim Ordner beobachten ( MilliSekunden ) "), 600000);
    BeobachtenRuhe->setToolTip(QStringLiteral(
        "So lange muss im beobachteten Verzeichnis Ruhe sein, bevor die Änderungen gesendet "
        "werden"));
    FeldInGitter(pg, BeobachtenRuhe);
    cbTemp = Kontrollkaestchen(programm, "cbTemp",
                               QStringLiteral("Datei jew. vor Upload in temporäre Datei kopieren"));
    // Asking rowCount() afresh gives the next free row, so the order of these calls is the order
    // on screen. The span of 2 covers the label and field columns.
    pg->addWidget(cbTemp, pg->rowCount(), 0, 1, 2);
    cbInhaltsvergleich =
        Kontrollkaestchen(programm, "cbInhaltsvergleich",
                          QStringLiteral("Dateien mit unverändertem Inhalt nicht erneut senden"));
    cbInhaltsvergleich->setToolTip(
        QStringLiteral("Eine Datei, deren Zeitstempel sich geändert haben, deren Inhalt aber "
                       "noch der gesendete ist, gilt nicht als neu"));
    pg->addWidget(cbInhaltsvergleich, pg->rowCount(), 0, 1, 2);
    MinimiertStarten = Kontrollkaestchen(programm, "MinimiertStarten",
                                         QStringLiteral("Programm minimiert starten"));
    Label2 = Benannt(new QLabel(QStringLiteral("( nur in Taskleiste )"), programm), "Label2");
    auto* minimiert = new QHBoxLayout;
    minimiert->addWidget(MinimiertStarten);
    minimiert->addWidget(Label2);
    minimiert->addStretch();
    pg->addLayout(minimiert, pg->rowCount(), 0, 1, 2);

    // Colour panel: a click opens the colour dialog; it always paints in its own colour.
    Label3 =
        Benannt(new QLabel(QStringLiteral("Farbe des Fortschrittbalkens"), programm), "Label3");
    paFortschritt = Benannt(new QFrame(programm), "paFortschritt");
    paFortschritt->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // Without this the frame would not fill itself with the Window colour that setFortschrittFarbe
    // puts into its palette.
    paFortschritt->setAutoFillBackground(true);
    paFortschritt->setFixedSize(70, 22);
    paFortschritt->setCursor(Qt::PointingHandCursor);
    paFortschritt->setToolTip(QStringLiteral("Farbe des Fortschrittbalkens ändern"));
    paFortschritt->installEventFilter(this);
    paFortschrittText = Benannt(new QLabel(QStringLiteral("Ändern"), paFortschritt), "paText");
    paFortschrittText->setAlignment(Qt::AlignCenter);
    // The label covers nearly the whole panel. Letting mouse events through it makes them arrive
    // at the panel, which is where the event filter is installed.
    paFortschrittText->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette gelb = paFortschrittText->palette();
    gelb.setColor(QPalette::WindowText, Qt::yellow);
    paFortschrittText->setPalette(gelb);
    (new QVBoxLayout(paFortschritt))->addWidget(paFortschrittText);
    // The style's usual margins would leave little of the 22 pixel height for the text.
    paFortschritt->layout()->setContentsMargins(1, 1, 1, 1);
    // Read once for both cells, for the same reason as in FeldInGitter.
    const int farbZeile = pg->rowCount();
    pg->addWidget(Label3, farbZeile, 0);
    pg->addWidget(paFortschritt, farbZeile, 1, Qt::AlignRight);
    // Paints the panel to match the initial m_farbWert; it needs paFortschritt to exist already.
    setFortschrittFarbe(4);

    // Background picture.
    btHGBild = Knopf(programm, "btHGBild", QStringLiteral("Hintergrund"),
                     QStringLiteral("Hintergrundbild auswählen"));
    BitBtn1 = Knopf(programm, "BitBtn1", QString(), QStringLiteral("Hintergrundbild löschen"));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
    CB_BildAnzeigen = Kontrollkaestchen(programm, "CB_BildAnzeigen", QStringLiteral("anzeigen"));
    lbBildPfad = Benannt(new QLabel(programm), "lbBildPfad");
    // A fixed width keeps a long path from widening the dialog, whose size follows its contents.
    lbBildPfad->setFixedWidth(300);
    lbBildName = Benannt(new QLabel(programm), "lbBildName");
    lbBildName->setFixedWidth(300);
    auto* bild = new QHBoxLayout;
    bild->addWidget(btHGBild);
    bild->addWidget(BitBtn1);
    bild->addWidget(CB_BildAnzeigen);
    bild->addStretch();
    pg->addLayout(bild, pg->rowCount(), 0, 1, 2);
    pg->addWidget(lbBildPfad, pg->rowCount(), 0, 1, 2);
    pg->addWidget(lbBildName, pg->rowCount(), 0, 1, 2);

    // ---- hang-up choice ----
    auto* dfue = new QGroupBox(QStringLiteral("Bei Internet DFÜ-Verbindung"), this);
    auto* dl = new QVBoxLayout(dfue);
    // Radio buttons with the same parent exclude each other, so the three need no button group as
    // long as they all stay children of dfue.
    RB_ImmerTrennen =
        Benannt(new QRadioButton(QStringLiteral("Nach Abarbeitung der Autoprojekte trennen"), dfue),
                "RB_ImmerTrennen");
    RB_Trennen =
        Benannt(new QRadioButton(QStringLiteral("Zustand wie bei Programmstart herstellen"), dfue),
                "RB_Trennen");
    RB_NieTrennen = Benannt(
        new QRadioButton(QStringLiteral("Internet-Verbindung nie trennen"), dfue), "RB_NieTrennen");
    dl->addWidget(RB_ImmerTrennen);
    dl->addWidget(RB_Trennen);
    dl->addWidget(RB_NieTrennen);

    // ---- log ----
    auto* log = new QGroupBox(QStringLiteral("Log-Datei"), this);
    auto* lg = new QGridLayout(log);
    LogGroesse = Zahlenfeld(log, "LogGroesse",
                            QStringLiteral("Maximale Anzahl Logzeilen am Bildschirm"), 100000);
    FeldInGitter(lg, LogGroesse);
    LogDateiGroesse = Zahlenfeld(log, "LogDateiGroesse",
                                 QStringLiteral("Maximale Anzahl Logzeilen in Log-Datei"), 10000);
    FeldInGitter(lg, LogDateiGroesse);
    StatusMeldungen = Kontrollkaestchen(log, "StatusMeldungen", QStringLiteral("Statusmeldungen"));
    DetailMeldungen = Kontrollkaestchen(log, "DetailMeldungen", QStringLiteral("Detailmeldungen"));
    auto* meldungen = new QHBoxLayout;
    meldungen->addWidget(StatusMeldungen);
    meldungen->addWidget(DetailMeldungen);
    meldungen->addStretch();
    lg->addLayout(meldungen, lg->rowCount(), 0, 1, 2);

    // ---- extension list ----
    auto* ascii = new QGroupBox(QStringLiteral("ASCII-Dateien"), this);
    auto* al = new QGridLayout(ascii);
    Label1 = Benannt(new QLabel(ascii), "Label1");
    lbAscii = Benannt(new QListWidget(ascii), "lbAscii");
    lbAscii->setSelectionMode(QAbstractItemView::SingleSelection);
    edAscii = Benannt(new QLineEdit(ascii), "edAscii");
    btInsert = Knopf(ascii, "btInsert", QStringLiteral("Einfügen"),
                     QStringLiteral("Neuen Eintrag hinzufügen"));
    // Takes back what Knopf switched off. BtOK is not a default button, so Enter in the entry
    // field does not save and close the dialog.
    btInsert->setAutoDefault(true);
    btInsert->setDefault(true); // Enter adds what was typed
    btDelete = Knopf(ascii, "btDelete", QStringLiteral("Entfernen"),
                     QStringLiteral("Markierten Eintrag entfernen"));
    btStandard = Knopf(ascii, "btStandard", QStringLiteral("Standard"),
                       QStringLiteral("Standard-Extensions hinzufügen"));
    btErase = Knopf(ascii, "btErase", QStringLiteral("Löschen"),
                    QStringLiteral("ALLE Listeneinträge löschen"));
    al->addWidget(Label1, 0, 0, 1, 2);
    // The list spans rows 1 to 5, beside the entry field and the four buttons.
    al->addWidget(lbAscii, 1, 0, 5, 1);
    al->addWidget(edAscii, 1, 1);
    al->addWidget(btInsert, 2, 1);
    al->addWidget(btDelete, 3, 1);
    al->addWidget(btStandard, 4, 1);
    al->addWidget(btErase, 5, 1, Qt::AlignTop);
    // Spare height goes to the last row, where btErase is aligned to the top, so the buttons stay
    // close together.
    al->setRowStretch(5, 1);

    // ---- bottom ----
    Label4 = Benannt(
        new QLabel(QStringLiteral("Programm-Einstellungen werden gespeichert unter:"), this),
        "Label4");
    Label5 = Benannt(new QLabel(this), "Label5");
    Label5->setTextInteractionFlags(Qt::TextSelectableByMouse);
    BtOK = Knopf(this, "BtOK", QStringLiteral("Speichern"),
                 QStringLiteral("Speichern und zurück zum Hauptprogramm"));
    BtOK->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    BtAbbruch = Knopf(this, "BtAbbruch", QStringLiteral("Abbrechen"),
                      QStringLiteral("Abbrechen ohne Speichern"));
    BtAbbruch->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));

    auto* links = new QVBoxLayout;
    links->addWidget(programm);
    links->addWidget(dfue);
    links->addWidget(log);
    auto* oben = new QHBoxLayout;
    oben->addLayout(links);
    oben->addWidget(ascii);
    auto* pfad = new QVBoxLayout;
    pfad->addWidget(Label4);
    pfad->addWidget(Label5);
    auto* unten = new QHBoxLayout;
    unten->addLayout(pfad, 1);
    unten->addWidget(BtOK, 0, Qt::AlignBottom);
    unten->addWidget(BtAbbruch, 0, Qt::AlignBottom);
    auto* haupt = new QVBoxLayout(this);
    haupt->addLayout(oben);
    haupt->addLayout(unten);

    // The handler runs before accept(), so its work is finished by the time a modal caller gets
    // its result.
    connect(BtOK, &QPushButton::clicked, this, [this] {
        BtOKClick();
        accept(); // closes with OK whatever the handler did
    });
    connect(BtAbbruch, &QPushButton::clicked, this, &QDialog::reject);
    connect(btHGBild, &QPushButton::clicked, this, &TF_Einstellungen::btHGBildClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TF_Einstellungen::BitBtn1Click);
    connect(btInsert, &QPushButton::clicked, this, &TF_Einstellungen::btInsertClick);
    connect(btDelete, &QPushButton::clicked, this, &TF_Einstellungen::btDeleteClick);
    connect(btStandard, &QPushButton::clicked, this, &TF_Einstellungen::btStandardClick);
    connect(btErase, &QPushButton::clicked, this, &TF_Einstellungen::btEraseClick);
    // Moving by keyboard gives only currentRowChanged, and clicking the row that is already
    // current gives only itemClicked, so both are needed. Clicking another row can call
    // lbAsciiClick twice. Clearing the list reports row -1, so the slot may also run with no
    // current entry.
    connect(lbAscii, &QListWidget::currentRowChanged, this, &TF_Einstellungen::lbAsciiClick);
    connect(lbAscii, &QListWidget::itemClicked, this, &TF_Einstellungen::lbAsciiClick);
}

// Red is the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255, and the initial 4 gives a
// nearly black red. The masks keep each part within 0 to 255 for any int, while m_farbWert keeps
// the number unchanged, top byte included.
void TF_Einstellungen::setFortschrittFarbe(int wert) {
    m_farbWert = wert;
    // 0x00BBGGRR
    const QColor farbe(wert & 0xff, (wert >> 8) & 0xff, (wert >> 16) & 0xff);
    QPalette p = paFortschritt->palette();
    p.setColor(QPalette::Window, farbe);
    paFortschritt->setPalette(p);
}

QStringList TF_Einstellungen::Endungen() const {
    QStringList l;
    for (int i = 0; i < lbAscii->count(); ++i)
        l << lbAscii->item(i)->text();
    return l;
}

void TF_Einstellungen::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Show events come again, for example when a minimised window is restored. Filling the
    // controls only the first time keeps what the user has edited since. The flag is set before
    // the call, so a show event arriving during FormActivate does not start it again.
    if (!m_aktiviert) {
        m_aktiviert = true;
        FormActivate();
    }
}

bool TF_Einstellungen::eventFilter(QObject* objekt, QEvent* e) {
    // The type is tested first because the casts are valid only for mouse events. Qt sends the
    // release to the widget that was pressed even if the pointer has left it, so the rectangle
    // test lets the user cancel by dragging away: a release at x = 75 is outside the 70 pixel
    // panel and opens nothing.
    if (objekt == paFortschritt && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton &&
        paFortschritt->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint())) {
        paFortschrittClick();
        return true;
    }
    return QDialog::eventFilter(objekt, e);
}

} // namespace tarvik
