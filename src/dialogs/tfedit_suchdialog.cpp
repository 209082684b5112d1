/*
 * Builds either the find or the replace dialog and turns its button presses into Anfrage signals.
 * It does no searching: the receiver of a request reads the fields through Optionen at that
 * moment. The widgets for replacing stay null in the find dialog, so code shared by both forms
 * checks them before use.
 */
#include "dialogs/tfedit_suchdialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

TSuchDialog::TSuchDialog(bool mitErsetzen, QWidget* parent) : QDialog(parent) {
    setObjectName(mitErsetzen ? QStringLiteral("ReplaceDialog") : QStringLiteral("FindDialog"));
    setWindowTitle(mitErsetzen ? QStringLiteral("Ersetzen") : QStringLiteral("Suchen"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Modeless, so the user can go on working in the text between two requests.
    setModal(false);

    auto* felder = new QGridLayout;
    edSuchen = new QLineEdit(this);
    edSuchen->setObjectName(QStringLiteral("edSuchen"));
    auto* lbSuchen = new QLabel(QStringLiteral("Suchen &nach:"), this);
    // The buddy makes the label's Alt shortcut jump to the input field.
    lbSuchen->setBuddy(edSuchen);
    felder->addWidget(lbSuchen, 0, 0);
    felder->addWidget(edSuchen, 0, 1);
    if (mitErsetzen) {
        edErsetzen = new QLineEdit(this);
        edErsetzen->setObjectName(QStringLiteral("edErsetzen"));
        auto* lbErsetzen = new QLabel(QStringLiteral("Ersetzen &durch:"), this);
        lbErsetzen->setBuddy(edErsetzen);
        felder->addWidget(lbErsetzen, 1, 0);
        felder->addWidget(edErsetzen, 1, 1);
    }
    cbGanzesWort = new QCheckBox(QStringLiteral("Nur &ganzes Wort"), this);
    cbGanzesWort->setObjectName(QStringLiteral("cbGanzesWort"));
    cbGrossKlein = new QCheckBox(QStringLiteral("Groß-/&Kleinschreibung beachten"), this);
    cbGrossKlein->setObjectName(QStringLiteral("cbGrossKlein"));
    auto* links = new QVBoxLayout;
    links->addLayout(felder);
    links->addWidget(cbGanzesWort);
    links->addWidget(cbGrossKlein);
    links->addStretch(1);

    auto knopf = [this](const QString& text, const QString& name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    auto* rechts = new QVBoxLayout;
    btWeitersuchen = knopf(QStringLiteral("&Weitersuchen"), QStringLiteral("btWeitersuchen"));
    // Enter searches on from the input fields. The other buttons have auto-default off, so they
    // don't take over this role when they get the focus.
    btWeitersuchen->setDefault(true);
    rechts->addWidget(btWeitersuchen);
    connect(btWeitersuchen, &QPushButton::clicked, this,
            [this] { emit Anfrage(TSuchAnfrage::Suchen); });
    if (mitErsetzen) {
        btErsetzen = knopf(QStringLiteral("&Ersetzen"), QStringLiteral("btErsetzen"));
        btAlleErsetzen = knopf(QStringLiteral("&Alle ersetzen"), QStringLiteral("btAlleErsetzen"));
        rechts->addWidget(btErsetzen);
        rechts->addWidget(btAlleErsetzen);
        connect(btErsetzen, &QPushButton::clicked, this,
                [this] { emit Anfrage(TSuchAnfrage::Ersetzen); });
        connect(btAlleErsetzen, &QPushButton::clicked, this,
                [this] { emit Anfrage(TSuchAnfrage::AlleErsetzen); });
    }
    btAbbrechen = knopf(QStringLiteral("Abbrechen"), QStringLiteral("btAbbrechen"));
    // Closing only hides the dialog; the object lives on with its parent, so search text and
    // options are still there at the next opening.
    connect(btAbbrechen, &QPushButton::clicked, this, &QDialog::close);
    rechts->addWidget(btAbbrechen);
    rechts->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(links, 1);
    layout->addLayout(rechts);
    connect(edSuchen, &QLineEdit::textChanged, this, &TSuchDialog::KnoepfeSchalten);
    // textChanged fires only on a later edit, so the empty field's state is set once by hand. The
    // buttons have to exist by now.
    KnoepfeSchalten();
    setMinimumWidth(420);
}

TSuchOptionen TSuchDialog::Optionen() const {
    TSuchOptionen o;
    o.Suchtext = edSuchen->text();
    // The find dialog has no replacement field and hands over an empty string.
    o.Ersatztext = edErsetzen ? edErsetzen->text() : QString();
    o.GrossKleinBeachten = cbGrossKlein->isChecked();
    o.NurGanzesWort = cbGanzesWort->isChecked();
    return o;
}

// Without a search text there is nothing to ask for.
void TSuchDialog::KnoepfeSchalten() {
    // The text isn't trimmed: a single blank is a valid search text and enables the buttons.
    const bool text = !edSuchen->text().isEmpty();
    // The two replace buttons are null in the find dialog.
    for (QPushButton* b : {btWeitersuchen, btErsetzen, btAlleErsetzen})
        if (b)
            b->setEnabled(text);
}

} // namespace tarvik
