// The project editor's settings of how files travel: the local file's modification time kept
// on the server, and the speed limit of a run.
#include "dialogs/tf_projekte.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

namespace tarvik {

QHBoxLayout* TF_Projekte::UebertragungAufbauen() {
    CheckBoxZeitBehalten =
        new QCheckBox(QStringLiteral("Änderungszeit der Dateien auf dem Server übernehmen"), this);
    CheckBoxZeitBehalten->setObjectName(QStringLiteral("CheckBoxZeitBehalten"));
    CheckBoxZeitBehalten->setToolTip(
        QStringLiteral("Nach dem Hochladen trägt die Datei auf dem Server die Änderungszeit der "
                       "lokalen Datei statt der Zeit des Hochladens"));
    connect(CheckBoxZeitBehalten, &QCheckBox::toggled, this, &TF_Projekte::Aenderung);

    SpinEditBandbreite = new QSpinBox(this);
    SpinEditBandbreite->setObjectName(QStringLiteral("SpinEditBandbreite"));
    // Up to about 1 GB/s; 0 is no limit.
    SpinEditBandbreite->setRange(0, 1000000);
    SpinEditBandbreite->setSingleStep(50);
    SpinEditBandbreite->setSpecialValueText(QStringLiteral("unbegrenzt"));
    SpinEditBandbreite->setToolTip(
        QStringLiteral("Alle Verbindungen eines Laufs zusammen, hoch- und herunterladen, "
                       "übertragen höchstens so viele Kilobytes in der Sekunde; 0: unbegrenzt"));
    connect(SpinEditBandbreite, &QSpinBox::valueChanged, this, &TF_Projekte::Aenderung);

    auto* zeile = new QHBoxLayout;
    zeile->setSpacing(6);
    auto* davor = new QLabel(QStringLiteral("Höchstens"), this);
    davor->setBuddy(SpinEditBandbreite);
    zeile->addWidget(davor);
    zeile->addWidget(SpinEditBandbreite);
    zeile->addWidget(new QLabel(QStringLiteral("KB/s"), this));
    zeile->addStretch();
    return zeile;
}

} // namespace tarvik
