// Construction of the project editor, the show/hide buttons and the change flag.
#include "dialogs/tf_projekte.h"

#include "components/editnum.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {
namespace {

// Masked fields show "*" for every character, whatever the style's own mask character.
const QString SternMaske = QStringLiteral("QLineEdit { lineedit-password-character: 42; }");

// The parent owns the new field, so callers never delete it. The object name makes the widget
// addressable through findChild and style sheets; it is read as Latin-1.
QLineEdit* neuesEdit(QWidget* parent, const char* name, const QString& hinweis) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setToolTip(hinweis);
    return edit;
}

// Makes no connection itself; which boxes count as a change is decided in Aufbauen.
QCheckBox* neueCheckBox(QWidget* parent, const char* name, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// A caption above its field (or above a row of widgets).
QVBoxLayout* beschriftet(QWidget* parent, const QString& text, QWidget* feld,
                         QWidget* daneben = nullptr) {
    // The layout has no parent yet. It gets an owner when the caller adds it to another layout,
    // whereas the label belongs to the parent widget from the start.
    auto* spalte = new QVBoxLayout;
    spalte->setSpacing(2);
    auto* label = new QLabel(text, parent);
    label->setBuddy(feld);
    spalte->addWidget(label);
    if (daneben) {
        auto* zeile = new QHBoxLayout;
        zeile->setSpacing(2);
        // The stretch of 1 gives spare width to the field, while the widget beside it keeps its
        // own size.
        zeile->addWidget(feld, 1);
        zeile->addWidget(daneben);
        spalte->addLayout(zeile);
    } else {
        spalte->addWidget(feld);
    }
    return spalte;
}

// A caption to the left of its field, for the short one-line settings.
QHBoxLayout* labelLinks(QWidget* parent, const QString& text, QWidget* feld,
                        QWidget* daneben = nullptr) {
    // The order of the items matters to callers: the caption is item 0 and the field item 1.
    // Aufbauen uses these positions to change the stretch and to insert an indent.
    auto* zeile = new QHBoxLayout;
    zeile->setSpacing(6);
    auto* label = new QLabel(text, parent);
    label->setBuddy(feld);
    zeile->addWidget(label);
    zeile->addWidget(feld, 1);
    if (daneben)
        zeile->addWidget(daneben);
    return zeile;
}

// Works on a copy of the button's palette and changes only the text colour, so the remaining
// colours stay as they were.
void knopfFarbe(QToolButton* knopf, const QColor& farbe) {
    QPalette p = knopf->palette();
    p.setColor(QPalette::ButtonText, farbe);
    knopf->setPalette(p);
}

} // namespace

// The widgets must exist before WerteZeigen writes into them. The empty project name supplies the
// values shown while no project is chosen.
TF_Projekte::TF_Projekte(QWidget* parent) : QDialog(parent) {
    Aufbauen();
    WerteZeigen(ProjektEditorLesen(QString()));
}

// Runs once, from the constructor. The order is fixed by dependencies: first the widgets, then the
// connections and event filters, then the layout and finally the tab order, since each later step
// uses pointers set by an earlier one.
void TF_Projekte::Aufbauen() {
    setObjectName(QStringLiteral("F_Projekte"));
    setWindowTitle(QStringLiteral("Projekt-Einstellungen"));
    setProperty("hilfeKontext", 1020);

    ListBoxEintraege = new QStringListModel(this);
    ListBox = new QListView(this);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    // The model has to be set before the connection below, because setModel gives the view a new
    // selection model and a connection to the earlier one would no longer report anything.
    ListBox->setModel(ListBoxEintraege);
    ListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBox->setDragEnabled(false);
    // Mouse events of an item view arrive at its viewport, not at the view itself; eventFilter
    // therefore compares with the viewport too.
    ListBox->viewport()->installEventFilter(this);
    // Mouse and keyboard update the selection after the current entry; the selection counts.
    connect(ListBox->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_auswahlIntern)
            ListBoxClick();
    });

    EditProjektName = neuesEdit(this, "EditProjektName", QStringLiteral("Eindeutiger Projektname"));
    EditInternetVerbindung =
        neuesEdit(this, "EditInternetVerbindung",
                  QStringLiteral("Name der Internet-Verbindung (nur bei Einwahl)"));
    EditServer = neuesEdit(this, "EditServer", QStringLiteral("FTP-Server-Name (lt. Provider)"));
    EditServerVerz =
        neuesEdit(this, "EditServerVerz",
                  QStringLiteral("Starten mit Server-Verzeichnis ( Beispiel: /wetter )"));
    EditLokalVerz = neuesEdit(this, "EditLokalVerz",
                              QStringLiteral("Lokales Verzeichnis, aus dem gelesen wird"));
    BitBtnDirectory = new QPushButton(QStringLiteral("..."), this);
    BitBtnDirectory->setObjectName(QStringLiteral("BitBtnDirectory"));
    BitBtnDirectory->setToolTip(QStringLiteral("Lokales Verzeichnis auswählen"));
    // Push buttons in a dialog are auto-default and become the default button when they get the
    // focus. Switching this off here and on the other secondary buttons reserves that role for
    // BitBtnSpeichern.
    BitBtnDirectory->setAutoDefault(false);
    EditMaske = neuesEdit(this, "EditMaske", QStringLiteral("Dateimaske ( z.B.: *.* )"));
    CheckBoxUV = neueCheckBox(this, "CheckBoxUV", QStringLiteral("Unterverzeichnisse inkludieren"));
    EditNichtSenden =
        neuesEdit(this, "EditNichtSenden",
                  QStringLiteral("Dateien, welche nicht gesendet werden sollen ( trennen mit ; )"));
    cbNichtSenden =
        neueCheckBox(this, "cbNichtSenden", QStringLiteral("Gilt nur für AutoProjekte"));
    EditBenutzer = neuesEdit(this, "EditBenutzer", QStringLiteral("laut Provider"));
    EditKennwort = neuesEdit(this, "EditKennwort", QStringLiteral("laut Provider"));
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    // Checkable, so that the button itself remembers whether its field is shown; the click
    // handlers read that state.
    for (QToolButton* knopf : {SpeedButton1, SpeedButton2}) {
        knopf->setCheckable(true);
        knopf->setText(QStringLiteral("abc"));
        knopf->setToolTip(QStringLiteral("Eingabe anzeigen oder verbergen"));
    }
    // Both fields start masked, the user name as well as the password, which matches the unchecked
    // buttons.
    for (QLineEdit* edit : {EditBenutzer, EditKennwort}) {
        edit->setStyleSheet(SternMaske);
        edit->setEchoMode(QLineEdit::Password);
    }
    // Dark green stands for hidden and red for visible, the same colours the click handlers set.
    knopfFarbe(SpeedButton1, Qt::darkGreen);
    knopfFarbe(SpeedButton2, Qt::darkGreen);
    connect(SpeedButton1, &QToolButton::clicked, this, &TF_Projekte::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TF_Projekte::SpeedButton2Click);

    EditPort = new EditNum(this);
    EditPort->setObjectName(QStringLiteral("EditPort"));
    EditPort->setToolTip(QStringLiteral("Standard: 21"));
    EditPort->setKommastellen(0);
    // Upper bound first: a lower bound above the current upper one would swap the two.
    EditPort->setGroessterWert(99999);
    EditPort->setKleinsterWert(1);
    EditPort->setLabelPosition(TLabelPosition::lpLeft);
    EditPort->EditLabel()->setText(QStringLiteral("Port"));
    EditPort->setMaximumWidth(90);

    cbVerschluesselung = new QComboBox(this);
    cbVerschluesselung->setObjectName(QStringLiteral("cbVerschluesselung"));
    // The position in the list is the stored value: WerteZeigen uses TLS as the index and
    // WerteAusFeldern reads it back, and cbVerschluesselungChange tests for 2. Reordering the
    // entries would change the meaning of saved projects.
    cbVerschluesselung->addItems({QStringLiteral("Keine (unverschlüsseltes FTP)"),
                                  QStringLiteral("Explizites FTP über TLS"),
                                  QStringLiteral("Implizites FTP über TLS")});
    cbVerschluesselung->setToolTip(
        QStringLiteral("Explizit: Anmeldung an Port 21 mit \"AUTH TLS\"; implizit: TLS ab dem "
                       "ersten Byte, meist Port 990"));
    // Two different signals on purpose: currentIndexChanged also fires when code sets the index,
    // activated only when the user picks an entry. So loading a project never rewrites its port.
    connect(cbVerschluesselung, &QComboBox::currentIndexChanged, this, &TF_Projekte::Aenderung);
    connect(cbVerschluesselung, &QComboBox::activated, this,
            &TF_Projekte::cbVerschluesselungChange);

    CheckBoxLANConnect =
        neueCheckBox(this, "CheckBoxLANConnect", QStringLiteral("Verbindung über LAN"));
    CheckBoxPassive = neueCheckBox(this, "CheckBoxPassive", QStringLiteral("Passive Übertragung"));
    CheckBoxSound = neueCheckBox(this, "CheckBoxSound", QStringLiteral("Am Ende Sound spielen"));
    CheckBoxAutoProjekt =
        neueCheckBox(this, "CheckBoxAutoProjekt", QStringLiteral("Projekt automatisch ausführen"));
    CheckBoxAttribut =
        neueCheckBox(this, "CheckBoxAttribut",
                     QStringLiteral("Datei-Attribute nach erfolgreicher Dateiübertragung setzen"));
    CheckBoxSicher =
        neueCheckBox(this, "CheckBoxSicher",
                     QStringLiteral("Sicher hochladen (temporärer Name, dann umbenennen)"));
    CheckBoxSicher->setToolTip(
        QStringLiteral("Jede Datei wird unter einem versteckten Namen im Zielordner gespeichert, "
                       "geprüft und erst dann über die alte Datei umbenannt: Besucher sehen nie "
                       "eine halbe Datei"));
    CheckBoxAllesAufEinmal =
        neueCheckBox(this, "CheckBoxAllesAufEinmal",
                     QStringLiteral("Alle Dateien erst hochladen, dann gemeinsam veröffentlichen"));
    CheckBoxAllesAufEinmal->setToolTip(
        QStringLiteral("Alle Dateien werden zuerst unter versteckten Namen hochgeladen und "
                       "geprüft, dann in einem Zug umbenannt: Besucher sehen die alte Seite oder "
                       "die neue, nie eine Mischung"));
    // Staging is what the safe upload does for one file; without it there is nothing to stage.
    connect(CheckBoxSicher, &QCheckBox::toggled, CheckBoxAllesAufEinmal, &QCheckBox::setEnabled);
    CheckBoxLoeschen =
        neueCheckBox(this, "CheckBoxLoeschen",
                     QStringLiteral("Auf dem Server löschen, was lokal gelöscht wurde"));
    CheckBoxLoeschen->setToolTip(
        QStringLiteral("Gelöscht wird nur, was Tarvik selbst hochgeladen hat, und nur an der "
                       "Stelle, an die es gesendet wurde"));
    EditNieLoeschen =
        neuesEdit(this, "EditNieLoeschen",
                  QStringLiteral("Masken relativ zum lokalen Verzeichnis, die nie gelöscht werden "
                                 "( trennen mit ; z.B.: downloads/*;*.pdf )"));
    EditSicherungsordner =
        neuesEdit(this, "EditSicherungsordner",
                  QStringLiteral("Server-Ordner außerhalb des veröffentlichten, in den jede "
                                 "ersetzte oder gelöschte Datei vorher verschoben wird; leer: "
                                 "keine Sicherung"));
    // Both calls must come before the event filters and the layout, which use widgets not created
    // in this method, such as EditSchluesseldatei, cbProtokoll and SpinEditVerbindungen. The
    // returned row is placed in the grid further down.
    VerbindungAufbauen();
    QHBoxLayout* bandbreiteZeile = UebertragungAufbauen();

    Label6 = new QLabel(this);
    Label6->setObjectName(QStringLiteral("Label6"));
    // Lets the user mark and copy the shown text with the mouse.
    Label6->setTextInteractionFlags(Qt::TextSelectableByMouse);

    BitBtnSpeichern = new QPushButton(QStringLiteral("Speichern"), this);
    BitBtnSpeichern->setObjectName(QStringLiteral("BitBtnSpeichern"));
    // Pressing Enter in a field of the dialog therefore saves.
    BitBtnSpeichern->setDefault(true);
    BitBtnLoeschen = new QPushButton(QStringLiteral("Projekt löschen"), this);
    BitBtnLoeschen->setObjectName(QStringLiteral("BitBtnLoeschen"));
    BitBtnLoeschen->setAutoDefault(false);
    BitBtnEnde = new QPushButton(QStringLiteral("&Schließen"), this);
    BitBtnEnde->setObjectName(QStringLiteral("BitBtnEnde"));
    BitBtnEnde->setAutoDefault(false);
    // The lambda is needed for the argument: clicked would otherwise hand over the button's
    // checked state, which is false for a plain button, where true is wanted.
    connect(BitBtnSpeichern, &QPushButton::clicked, this, [this] { BitBtnSpeichernClick(true); });
    connect(BitBtnLoeschen, &QPushButton::clicked, this, &TF_Projekte::BitBtnLoeschenClick);
    connect(BitBtnDirectory, &QPushButton::clicked, this, &TF_Projekte::BitBtnDirectoryClick);
    // The same slot that QDialog calls for the Escape key, so both ways of closing take one path.
    connect(BitBtnEnde, &QPushButton::clicked, this, &TF_Projekte::reject);

    // A click into any field and every state change of a check box counts as a change; the
    // check box "Gilt nur für AutoProjekte" does not.
    for (QLineEdit* edit :
         {EditProjektName, EditInternetVerbindung, EditServer, EditServerVerz, EditLokalVerz,
          EditMaske, EditNichtSenden, EditBenutzer, EditKennwort, static_cast<QLineEdit*>(EditPort),
          EditSchluesseldatei, EditNieLoeschen, EditSicherungsordner})
        edit->installEventFilter(this);
    // toggled fires for changes made by code as well, so WerteZeigen can reach Aenderung through
    // these boxes when a loaded value differs from the shown one.
    for (QCheckBox* box :
         {CheckBoxUV, CheckBoxLANConnect, CheckBoxPassive, CheckBoxSound, CheckBoxAutoProjekt,
          CheckBoxAttribut, CheckBoxSicher, CheckBoxLoeschen, CheckBoxAllesAufEinmal})
        connect(box, &QCheckBox::toggled, this, &TF_Projekte::Aenderung);

    // Layout: the list on the left, the project's fields on the right.
    auto* links = new QVBoxLayout;
    auto* listenTitel = new QLabel(QStringLiteral("Vorhandene Projekte"), this);
    listenTitel->setBuddy(ListBox);
    links->addWidget(listenTitel);
    links->addWidget(ListBox, 1);

    auto* felder = new QGridLayout;
    felder->setVerticalSpacing(8);
    felder->addLayout(beschriftet(this, QStringLiteral("Projektname"), EditProjektName), 0, 0);
    felder->addLayout(
        beschriftet(this, QStringLiteral("Internet-Verbindung:"), EditInternetVerbindung), 0, 1);
    felder->addLayout(beschriftet(this, QStringLiteral("FTP-Server-Name"), EditServer), 1, 0);
    felder->addLayout(beschriftet(this, QStringLiteral("Server-Verzeichnis"), EditServerVerz), 1,
                      1);
    // The last four numbers are row 2, column 0, one row high and two columns wide; the wide rows
    // below follow the same pattern.
    felder->addLayout(
        beschriftet(this, QStringLiteral("Lokales Verzeichnis"), EditLokalVerz, BitBtnDirectory), 2,
        0, 1, 2);
    felder->addLayout(beschriftet(this, QStringLiteral("Dateimaske:"), EditMaske), 3, 0);
    felder->addLayout(beschriftet(this, QStringLiteral("Verz. nicht uploaden:"), EditNichtSenden),
                      3, 1);
    felder->addWidget(CheckBoxUV, 4, 0);
    felder->addWidget(cbNichtSenden, 4, 1);
    felder->addLayout(
        beschriftet(this, QStringLiteral("FTP-Benutzername"), EditBenutzer, SpeedButton1), 5, 0);
    felder->addLayout(beschriftet(this, QStringLiteral("FTP-Kennwort"), EditKennwort, SpeedButton2),
                      5, 1);
    felder->addLayout(beschriftet(this, QStringLiteral("Protokoll:"), cbProtokoll), 6, 0);
    felder->addLayout(beschriftet(this, QStringLiteral("Verschlüsselung:"), cbVerschluesselung), 6,
                      1);
    // EditPort brings its own caption, so this row is put together by hand instead of through
    // labelLinks, which would create a second label.
    auto* portZeile = new QHBoxLayout;
    portZeile->setSpacing(6);
    portZeile->addWidget(EditPort->EditLabel());
    portZeile->addWidget(EditPort);
    portZeile->addStretch();
    felder->addLayout(portZeile, 7, 0);
    auto* verbindungenZeile =
        labelLinks(this, QStringLiteral("Gleichzeitige Verbindungen"), SpinEditVerbindungen);
    // Item 1 is the spin box. Taking away its stretch and adding an empty one at the end keeps the
    // box at its natural width and leaves the spare room to the right.
    verbindungenZeile->setStretch(1, 0);
    verbindungenZeile->addStretch();
    felder->addLayout(verbindungenZeile, 7, 1);
    felder->addLayout(labelLinks(this, QStringLiteral("Schlüsseldatei:"), EditSchluesseldatei,
                                 BitBtnSchluesseldatei),
                      8, 0, 1, 2);
    felder->addWidget(CheckBoxLANConnect, 9, 0);
    felder->addWidget(CheckBoxPassive, 9, 1);
    felder->addWidget(CheckBoxSound, 10, 0);
    felder->addWidget(CheckBoxAutoProjekt, 10, 1);
    felder->addWidget(CheckBoxAttribut, 11, 0, 1, 2);
    // Both boxes share one grid row, so that they sit 4 pixels apart rather than the 8 between
    // grid rows, which shows that they belong together.
    auto* sicherZeile = new QVBoxLayout;
    sicherZeile->setSpacing(4);
    sicherZeile->addWidget(CheckBoxSicher);
    auto* einmalZeile = new QHBoxLayout;
    einmalZeile->addSpacing(20); // indented under the box it depends on
    einmalZeile->addWidget(CheckBoxAllesAufEinmal, 1);
    sicherZeile->addLayout(einmalZeile);
    felder->addLayout(sicherZeile, 12, 0, 1, 2);
    felder->addWidget(CheckBoxLoeschen, 13, 0, 1, 2);
    auto* nieLoeschenZeile = labelLinks(this, QStringLiteral("Nie löschen:"), EditNieLoeschen);
    // Indented under its check box, which it belongs to.
    nieLoeschenZeile->insertSpacing(0, 20);
    felder->addLayout(nieLoeschenZeile, 14, 0, 1, 2);
    felder->addWidget(CheckBoxZeitBehalten, 15, 0, 1, 2);
    felder->addLayout(bandbreiteZeile, 16, 0, 1, 2);
    felder->addLayout(
        labelLinks(this, QStringLiteral("Sicherung auf dem Server:"), EditSicherungsordner), 17, 0,
        1, 2);
    // Receives the grid itself and is called after rows 0 to 17 have been filled; a new row added
    // above must not collide with what this call places in the grid.
    KennwortAufbauen(felder);
    felder->setColumnStretch(0, 1);
    felder->setColumnStretch(1, 1);

    auto* oben = new QHBoxLayout;
    // Spare width is shared 2 to 5 between the project list and the fields.
    oben->addLayout(links, 2);
    oben->addLayout(felder, 5);

    auto* ablage = new QVBoxLayout;
    ablage->setSpacing(2);
    ablage->addWidget(
        new QLabel(QStringLiteral("Projekt-Einstellungen werden gespeichert unter:"), this));
    ablage->addWidget(Label6);

    auto* knoepfe = new QHBoxLayout;
    knoepfe->addWidget(BitBtnSpeichern);
    knoepfe->addWidget(BitBtnLoeschen);
    knoepfe->addStretch();
    knoepfe->addWidget(BitBtnEnde);

    // Passing the dialog makes this its main layout; the nested layouts and their widgets come
    // under the dialog's control through the addLayout calls.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(oben, 1);
    layout->addLayout(ablage);
    layout->addLayout(knoepfe);

    // setTabOrder only moves the second widget directly behind the first. Widgets that are never
    // named here keep the order in which they were created.
    setTabOrder(EditProjektName, EditInternetVerbindung);
    // The connection settings in reading order, then the check boxes row by row.
    const QList<QWidget*> reihe = {SpeedButton2,          cbProtokoll,
                                   cbVerschluesselung,    EditPort,
                                   SpinEditVerbindungen,  EditSchluesseldatei,
                                   BitBtnSchluesseldatei, CheckBoxLANConnect,
                                   CheckBoxPassive,       CheckBoxSound,
                                   CheckBoxAutoProjekt,   CheckBoxAttribut,
                                   CheckBoxSicher,        CheckBoxAllesAufEinmal,
                                   CheckBoxLoeschen,      EditNieLoeschen,
                                   CheckBoxZeitBehalten,  SpinEditBandbreite,
                                   EditSicherungsordner,  BitBtnSpeichern};
    // Starts at 1 because each step links an entry to its predecessor. For a new field it is
    // enough to insert it at the right place in the list.
    for (qsizetype i = 1; i < reihe.size(); ++i)
        setTabOrder(reihe.at(i - 1), reihe.at(i));
    // Must follow the loop. It slips EditKennwortBefehl in between SpinEditBandbreite and
    // EditSicherungsordner; run earlier, the loop would push EditSicherungsordner and the save
    // button in front of it.
    setTabOrder(SpinEditBandbreite, EditKennwortBefehl);
    EditPort->Loaded();
    resize(760, 720);
}

// Counterpart of WerteAusFeldern: a setting added to one has to be added to the other, or it is
// lost between loading and saving. The project name is not part of these values and stays
// untouched. Setting boxes and lists emits their change signals, so this call can set Geaendert.
void TF_Projekte::WerteZeigen(const TProjektEditorWerte& w) {
    EditInternetVerbindung->setText(w.InternetVerbindung);
    EditServer->setText(w.Server);
    EditServerVerz->setText(w.ServerVerzeichnis);
    EditLokalVerz->setText(w.LokalesVerzeichnis);
    EditMaske->setText(w.Dateimaske);
    CheckBoxUV->setChecked(w.Unterverzeichnisse);
    EditNichtSenden->setText(w.NichtSenden);
    cbNichtSenden->setChecked(w.NichtSendenCheck);
    EditBenutzer->setText(w.Benutzer);
    EditKennwort->setText(w.Kennwort);
    EditPort->setText(w.Port); // changes the field only when the text differs
    CheckBoxLANConnect->setChecked(w.LanVerbindung);
    CheckBoxPassive->setChecked(w.Passiv);
    CheckBoxSound->setChecked(w.SoundAbspielen);
    CheckBoxAutoProjekt->setChecked(w.AutoProjekt);
    CheckBoxAttribut->setChecked(w.AttributSetzen);
    cbVerschluesselung->setCurrentIndex(w.TLS); // 0, 1 or 2 (TlsWert)
    // The certificate data has no input field and is carried in members. Server and port are
    // remembered with it as they were loaded, trimmed, because WerteAusFeldern uses them to decide
    // whether the data still applies.
    m_zertifikatSHA256 = w.ZertifikatSHA256;
    m_zertifikatHost = w.ZertifikatHost;
    m_zertifikatServer = w.Server.trimmed();
    m_zertifikatPort = w.Port.trimmed();
    CheckBoxSicher->setChecked(w.SicherHochladen);
    CheckBoxAllesAufEinmal->setChecked(w.AllesAufEinmal);
    // Needed besides the connection made in Aufbauen: toggled fires only on a change, so when
    // CheckBoxSicher already had the loaded state nothing else would set this.
    CheckBoxAllesAufEinmal->setEnabled(w.SicherHochladen);
    cbProtokoll->setCurrentIndex(w.Protokoll); // 0 or 1 (ProtokollWert)
    EditSchluesseldatei->setText(w.Schluesseldatei);
    // Kept without a field like the certificate data, and tied to the same remembered server and
    // port.
    m_hostschluesselSHA256 = w.HostschluesselSHA256;
    SpinEditVerbindungen->setValue(w.Verbindungen);
    CheckBoxLoeschen->setChecked(w.Loeschen);
    EditNieLoeschen->setText(w.NieLoeschen);
    CheckBoxZeitBehalten->setChecked(w.ZeitBehalten);
    SpinEditBandbreite->setValue(w.Bandbreite);
    KennwortZeigen(w);
    EditSicherungsordner->setText(w.Sicherungsordner);
    // Comes last, when every field already holds the new project's value and none is left from the
    // one shown before.
    SteuerungenFreigeben();
}

// Collects the current entries into a new object and changes neither the dialog nor any file.
// Texts are taken over as typed; server and port are trimmed for the comparison only.
TProjektEditorWerte TF_Projekte::WerteAusFeldern() const {
    TProjektEditorWerte w;
    w.InternetVerbindung = EditInternetVerbindung->text();
    w.Server = EditServer->text();
    w.ServerVerzeichnis = EditServerVerz->text();
    w.LokalesVerzeichnis = EditLokalVerz->text();
    w.Dateimaske = EditMaske->text();
    w.Unterverzeichnisse = CheckBoxUV->isChecked();
    w.NichtSenden = EditNichtSenden->text();
    w.NichtSendenCheck = cbNichtSenden->isChecked();
    w.Benutzer = EditBenutzer->text();
    w.Kennwort = EditKennwort->text();
    w.Port = EditPort->text();
    w.LanVerbindung = CheckBoxLANConnect->isChecked();
    w.Passiv = CheckBoxPassive->isChecked();
    w.SoundAbspielen = CheckBoxSound->isChecked();
    w.AutoProjekt = CheckBoxAutoProjekt->isChecked();
    w.AttributSetzen = CheckBoxAttribut->isChecked();
    w.TLS = cbVerschluesselung->currentIndex();
    // Trusted at a connect and kept as it was, for the same server only: another host or
    // port must prove itself anew.
    if (w.Server.trimmed().compare(m_zertifikatServer, Qt::CaseInsensitive) == 0 &&
        w.Port.trimmed() == m_zertifikatPort) {
        // If server or port differ, these three keep the defaults of a new TProjektEditorWerte.
        // With a project loaded at port 21, typing 990 drops them; typing 21 again brings them
        // back, since the members themselves are not cleared.
        w.ZertifikatSHA256 = m_zertifikatSHA256;
        w.ZertifikatHost = m_zertifikatHost;
        w.HostschluesselSHA256 = m_hostschluesselSHA256;
    }
    w.SicherHochladen = CheckBoxSicher->isChecked();
    // A disabled box still reports its check mark, so this can be true while SicherHochladen is
    // false; the choice survives switching the safe upload off and on.
    w.AllesAufEinmal = CheckBoxAllesAufEinmal->isChecked();
    w.Protokoll = cbProtokoll->currentIndex();
    w.Schluesseldatei = EditSchluesseldatei->text();
    w.Verbindungen = SpinEditVerbindungen->value();
    w.Loeschen = CheckBoxLoeschen->isChecked();
    w.NieLoeschen = EditNieLoeschen->text();
    w.ZeitBehalten = CheckBoxZeitBehalten->isChecked();
    w.Bandbreite = SpinEditBandbreite->value();
    // Adds its share of the values directly to w, so it has to run before w is returned.
    KennwortAusFeldern(w);
    w.Sicherungsordner = EditSicherungsordner->text();
    return w;
}

// When clicked arrives, the button has already changed its state, so isChecked gives the new one.
// Only the display switches between plain and masked text; the content stays the same.
void TF_Projekte::SpeedButton1Click() {
    const bool zeigen = SpeedButton1->isChecked();
    EditBenutzer->setEchoMode(zeigen ? QLineEdit::Normal : QLineEdit::Password);
    knopfFarbe(SpeedButton1, zeigen ? Qt::red : Qt::darkGreen);
}

// Does for the password what SpeedButton1Click does for the user name; the two buttons work
// independently of each other.
void TF_Projekte::SpeedButton2Click() {
    const bool zeigen = SpeedButton2->isChecked();
    EditKennwort->setEchoMode(zeigen ? QLineEdit::Normal : QLineEdit::Password);
    knopfFarbe(SpeedButton2, zeigen ? Qt::red : Qt::darkGreen);
}

// Common target of the check boxes, the encryption list and the clicks seen by eventFilter. It
// only sets the flag, and calling it repeatedly does no harm.
void TF_Projekte::Aenderung() {
    Geaendert = true;
}

// Swaps the port only if it is the usual one of the other mode: choosing index 2 turns 21 into
// 990, choosing 0 or 1 turns 990 into 21. A port of the user's own, such as 2121, stays. The
// changed port also affects which certificate data WerteAusFeldern keeps.
void TF_Projekte::cbVerschluesselungChange(int index) {
    const QString port = EditPort->text().trimmed();
    if (index == 2 && port == QLatin1String("21"))
        EditPort->setText(QStringLiteral("990"));
    else if (index != 2 && port == QLatin1String("990"))
        EditPort->setText(QStringLiteral("21"));
}

// Receives the events of the list's viewport and of the text fields registered in Aufbauen. For
// the viewport, the result of ListBoxMaus decides whether the event is swallowed; for the fields,
// a mouse press is only noted and then passed on, so the field still reacts to it.
bool TF_Projekte::eventFilter(QObject* objekt, QEvent* event) {
    if (objekt == ListBox->viewport())
        return ListBoxMaus(event);
    // The cheap test of the event type comes first, as the filter sees every event of the fields.
    // The cast accepts EditPort as well, because EditNum is a QLineEdit.
    if (event->type() == QEvent::MouseButtonPress && qobject_cast<QLineEdit*>(objekt))
        Aenderung();
    return QDialog::eventFilter(objekt, event);
}

} // namespace tarvik
