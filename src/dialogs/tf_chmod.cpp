/*
 * Shows the access rights of one server entry as nine check boxes and keeps a digits label in step
 * with them. RechteErfragen sets the input fields and runs the dialog; its first show event parses
 * the mode text into the boxes and one value for each of the three groups. Releasing the mouse on
 * a box recomputes the value of its group and redraws the label. Saving copies the label's text
 * back into RechteText, the field that also brought the mode text in.
 */
#include "dialogs/tf_chmod.h"

#include "dialogs/tf_chmod_rechte.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tarvik {

void TMausCheckBox::mouseReleaseEvent(QMouseEvent* event) {
    // The base class toggles the box in its own handler, so it has to run first; slots on MouseUp
    // read isChecked() and would otherwise see the old state.
    QCheckBox::mouseReleaseEvent(event);
    emit MouseUp();
}

namespace {

// A group box with the three boxes "Lesen", "Schreiben", "Ausführen".
QGroupBox* Gruppe(QWidget* eltern, const QString& name, const QString& titel, QChar kuerzel,
                  TMausCheckBox*& lesen, TMausCheckBox*& schreiben, TMausCheckBox*& ausfuehren) {
    // The group box belongs to eltern and the three check boxes to the group box, so the pointers
    // handed back through the references must not be deleted by the caller.
    auto* gb = new QGroupBox(titel, eltern);
    gb->setObjectName(name);
    auto* layout = new QVBoxLayout(gb);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    // The object names are put together from this prefix and the role: 'B' and "Lesen" give
    // "cbBLesen", the name of the matching field. The role is spelled "Ausfuehren" even though the
    // label has the umlaut.
    const QString vorsilbe = QStringLiteral("cb") + kuerzel;
    auto neu = [&](const QString& text, const QString& rolle) {
        auto* cb = new TMausCheckBox(text, gb);
        cb->setObjectName(vorsilbe + rolle);
        layout->addWidget(cb);
        return cb;
    };
    lesen = neu(QStringLiteral("Lesen"), QStringLiteral("Lesen"));
    schreiben = neu(QStringLiteral("Schreiben"), QStringLiteral("Schreiben"));
    ausfuehren = neu(QStringLiteral("Ausführen"), QStringLiteral("Ausfuehren"));
    return gb;
}

} // namespace

TF_ChMod::TF_ChMod(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_ChMod"));
    setWindowTitle(QStringLiteral("Datei-Attribute setzen"));
    setProperty("hilfeKontext", 1040);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    lbDatei = new QLabel(QStringLiteral("Datei:"), this);
    lbDatei->setObjectName(QStringLiteral("lbDatei"));
    lbDateiname = new QLabel(this);
    lbDateiname->setObjectName(QStringLiteral("lbDateiname"));
    // The name comes from outside the program; as plain text, markup characters in it are shown
    // and not interpreted.
    lbDateiname->setTextFormat(Qt::PlainText);

    gbBesitzer = Gruppe(this, QStringLiteral("gbBesitzer"), QStringLiteral("BESITZER"),
                        QLatin1Char('B'), cbBLesen, cbBSchreiben, cbBAusfuehren);
    gbGruppe = Gruppe(this, QStringLiteral("gbGruppe"), QStringLiteral("GRUPPE"), QLatin1Char('G'),
                      cbGLesen, cbGSchreiben, cbGAusfuehren);
    gbAndere = Gruppe(this, QStringLiteral("gbAndere"), QStringLiteral("ANDERE"), QLatin1Char('A'),
                      cbALesen, cbASchreiben, cbAAusfuehren);
    // The lists copy the pointers, so these loops must come after the calls of Gruppe that fill
    // the fields. All three boxes of a group share one slot, because it reads the whole group
    // again.
    for (auto* cb : {cbBLesen, cbBSchreiben, cbBAusfuehren})
        connect(cb, &TMausCheckBox::MouseUp, this, &TF_ChMod::cbBLesenMouseUp);
    for (auto* cb : {cbGLesen, cbGSchreiben, cbGAusfuehren})
        connect(cb, &TMausCheckBox::MouseUp, this, &TF_ChMod::cbGLesenMouseUp);
    for (auto* cb : {cbALesen, cbASchreiben, cbAAusfuehren})
        connect(cb, &TMausCheckBox::MouseUp, this, &TF_ChMod::cbALesenMouseUp);

    lbDateiAttribut = new QLabel(QStringLiteral("Datei-Attribut:"), this);
    lbDateiAttribut->setObjectName(QStringLiteral("lbDateiAttribut"));
    lbAttribut = new QLabel(this);
    lbAttribut->setObjectName(QStringLiteral("lbAttribut"));
    lbAttribut->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The label is still empty when the fixed size is worked out below; the minimum width reserves
    // the room for its digits.
    lbAttribut->setMinimumWidth(
        lbAttribut->fontMetrics().horizontalAdvance(QStringLiteral("7777")));
    QFont fett = lbAttribut->font();
    fett.setBold(true);
    lbAttribut->setFont(fett);

    btAbbrechen = new QPushButton(QStringLiteral("&Abbrechen"), this);
    btAbbrechen->setObjectName(QStringLiteral("btAbbrechen"));
    // Without this the button would become the default one as soon as it has the focus, and Enter
    // would cancel instead of save.
    btAbbrechen->setAutoDefault(false);
    btSpeichern = new QPushButton(QStringLiteral("&Speichern"), this);
    btSpeichern->setObjectName(QStringLiteral("btSpeichern"));
    btSpeichern->setDefault(true);
    connect(btAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    connect(btSpeichern, &QPushButton::clicked, this, &TF_ChMod::btSpeichernClick);

    auto* kopf = new QHBoxLayout;
    kopf->addWidget(lbDatei);
    kopf->addWidget(lbDateiname, 1);
    auto* gruppen = new QHBoxLayout;
    gruppen->addWidget(gbBesitzer);
    gruppen->addWidget(gbGruppe);
    gruppen->addWidget(gbAndere);
    auto* fuss = new QHBoxLayout;
    fuss->addWidget(lbDateiAttribut);
    fuss->addWidget(lbAttribut);
    fuss->addStretch(1);
    fuss->addWidget(btAbbrechen);
    fuss->addWidget(btSpeichern);
    // The three rows were created without a parent; adding them to this layout hands over their
    // ownership.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addLayout(kopf);
    layout->addLayout(gruppen);
    layout->addLayout(fuss);
    // A fixed dialog: the designed client area, grown only where the fonts need more room.
    setFixedSize(sizeHint().expandedTo(QSize(344, 160)));
}

std::optional<QString> TF_ChMod::RechteErfragen(const QString& rechteText,
                                                const QString& anzeigeName, QWidget* parent) {
    TF_ChMod dialog(parent);
    // Both fields must be set before exec(), since the first show event reads them.
    dialog.RechteText = rechteText;
    dialog.AnzeigeName = anzeigeName;
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // After saving, RechteText holds the digits. After a cancel it still holds the mode text,
    // which is why the result of exec() is checked first.
    return dialog.RechteText.trimmed();
}

void TF_ChMod::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can be shown more than once; filling the boxes again would discard what the user
    // has ticked and move the window back.
    if (m_aktiviert)
        return;
    m_aktiviert = true;
    // Runs after the base class has placed the dialog, so this position wins. On an available area
    // of 1920 x 1080 at the origin, a dialog of 344 x 160 goes to 959 - 171 = 788 and 539 - 79 =
    // 460.
    if (const QScreen* bildschirm = screen())
        move(bildschirm->availableGeometry().center() - rect().center());
    FormActivate();
}

void TF_ChMod::FormActivate() {
    lbDateiname->setText(AnzeigeName);
    const TRechte r = RechteLesen(RechteText);
    RechteBesitzer = r.Besitzer;
    RechteGruppe = r.Gruppe;
    RechteAndere = r.Andere;
    // The order must match the one in TRechte::Kaestchen: owner, group, others, and within each
    // read, write, execute. Index 4, for example, is the write box of the group.
    TMausCheckBox* const kaestchen[] = {cbBLesen, cbBSchreiben, cbBAusfuehren,
                                        cbGLesen, cbGSchreiben, cbGAusfuehren,
                                        cbALesen, cbASchreiben, cbAAusfuehren};
    for (int i = 0; i < 9; ++i)
        kaestchen[i]->setChecked(r.Kaestchen[i]);
    // setChecked() does not raise MouseUp, so the label has to be filled here explicitly.
    AttributZeigen();
}

void TF_ChMod::cbBLesenMouseUp() {
    // The value is built anew from all three boxes instead of adding or subtracting one right, so
    // it can't drift from what is shown. The last argument is the factor of the group: 100 here,
    // 10 for the group and 1 for others.
    RechteBesitzer = GruppenWert(cbBLesen->isChecked(), cbBSchreiben->isChecked(),
                                 cbBAusfuehren->isChecked(), 100);
    AttributZeigen();
}

void TF_ChMod::cbGLesenMouseUp() {
    RechteGruppe = GruppenWert(cbGLesen->isChecked(), cbGSchreiben->isChecked(),
                               cbGAusfuehren->isChecked(), 10);
    AttributZeigen();
}

void TF_ChMod::cbALesenMouseUp() {
    RechteAndere = GruppenWert(cbALesen->isChecked(), cbASchreiben->isChecked(),
                               cbAAusfuehren->isChecked(), 1);
    AttributZeigen();
}

void TF_ChMod::btSpeichernClick() {
    // What the label shows is what gets saved; the boxes are not read again here.
    RechteText = lbAttribut->text();
    accept();
}

void TF_ChMod::AttributZeigen() {
    // The one place that sets the digits. Every change to one of the three values must be followed
    // by a call, or saving would return the old digits.
    lbAttribut->setText(RechteZiffern(RechteBesitzer, RechteGruppe, RechteAndere));
}

} // namespace tarvik
