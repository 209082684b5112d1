// The project editor's password source: the command that prints it ("Kennwort-Befehl:") and
// the keyring item a stored password lives in. A password in the keyring is not read to show
// the project: the field stays empty and says where it is; typing into it replaces it.
#include "dialogs/tf_projekte.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace tarvik {

void TF_Projekte::KennwortAufbauen(QGridLayout* felder) {
    EditKennwortBefehl = new QLineEdit(this);
    EditKennwortBefehl->setObjectName(QStringLiteral("EditKennwortBefehl"));
    EditKennwortBefehl->setPlaceholderText(QStringLiteral("z. B. pass show web/ftp"));
    EditKennwortBefehl->setToolTip(
        QStringLiteral("Befehl, dessen erste Ausgabezeile das Kennwort ist (ohne Shell "
                       "ausgeführt, höchstens 30 s); er geht dem gespeicherten Kennwort vor"));
    EditKennwortBefehl->installEventFilter(this);
    auto* zeile = new QHBoxLayout;
    zeile->setSpacing(6);
    auto* label = new QLabel(QStringLiteral("Kennwort-Befehl:"), this);
    label->setBuddy(EditKennwortBefehl);
    zeile->addWidget(label);
    zeile->addWidget(EditKennwortBefehl, 1);
    felder->addLayout(zeile, felder->rowCount(), 0, 1, 2);
    connect(EditKennwort, &QLineEdit::textEdited, this, [this] { m_kennwortBearbeitet = true; });
}

void TF_Projekte::KennwortZeigen(const TProjektEditorWerte& w) {
    EditKennwortBefehl->setText(w.KennwortBefehl);
    m_kennwortEintrag = w.KennwortEintrag;
    m_kennwortProjekt = w.KennwortProjekt;
    m_kennwortBearbeitet = false;
    EditKennwort->setPlaceholderText(
        w.KennwortEintrag.isEmpty() ? QString() : QStringLiteral("(im Schlüsselbund)"));
    EditKennwort->setToolTip(w.KennwortEintrag.isEmpty()
                                 ? QStringLiteral("laut Provider")
                                 : QStringLiteral("laut Provider; gespeichert im Schlüsselbund "
                                                  "als \"%1\"")
                                       .arg(w.KennwortEintrag));
}

void TF_Projekte::KennwortAusFeldern(TProjektEditorWerte& w) const {
    w.KennwortBefehl = EditKennwortBefehl->text();
    w.KennwortEintrag = m_kennwortEintrag;
    w.KennwortProjekt = m_kennwortProjekt;
    w.KennwortUnveraendert = !m_kennwortBearbeitet;
}

} // namespace tarvik
