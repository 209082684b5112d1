// The project editor's connection settings: FTP or SFTP, the SSH key file, the number of
// connections a run uses, and which controls each protocol makes meaningful.
#include "dialogs/tf_projekte.h"

#include "components/editnum.h"
#include "components/meldungen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace tarvik {
namespace {

const QString SftpStandardPort = QStringLiteral("22");

// The port an FTP project uses by custom: 990 for implicit TLS, else 21.
QString ftpStandardPort(int tls) {
    return tls == 2 ? QStringLiteral("990") : QStringLiteral("21");
}

} // namespace

void TF_Projekte::VerbindungAufbauen() {
    cbProtokoll = new QComboBox(this);
    cbProtokoll->setObjectName(QStringLiteral("cbProtokoll"));
    cbProtokoll->addItems({QStringLiteral("FTP"), QStringLiteral("SFTP (SSH)")});
    cbProtokoll->setToolTip(
        QStringLiteral("FTP (auch über TLS) oder SFTP über eine SSH-Verbindung, meist Port 22"));
    connect(cbProtokoll, &QComboBox::currentIndexChanged, this, [this] {
        SteuerungenFreigeben();
        Aenderung();
    });
    connect(cbProtokoll, &QComboBox::activated, this, &TF_Projekte::cbProtokollChange);
    connect(CheckBoxLoeschen, &QCheckBox::toggled, this, &TF_Projekte::SteuerungenFreigeben);

    EditSchluesseldatei = new QLineEdit(this);
    EditSchluesseldatei->setObjectName(QStringLiteral("EditSchluesseldatei"));
    EditSchluesseldatei->setToolTip(
        QStringLiteral("Privater OpenSSH-Schlüssel, versucht nach dem SSH-Agenten und vor dem "
                       "Kennwort; eine Passphrase wird beim Verbinden erfragt und auf Wunsch im "
                       "Schlüsselbund behalten, nie in tarvik.ini"));
    BitBtnSchluesseldatei = new QPushButton(QStringLiteral("..."), this);
    BitBtnSchluesseldatei->setObjectName(QStringLiteral("BitBtnSchluesseldatei"));
    BitBtnSchluesseldatei->setToolTip(QStringLiteral("Schlüsseldatei auswählen"));
    BitBtnSchluesseldatei->setAutoDefault(false);
    connect(BitBtnSchluesseldatei, &QPushButton::clicked, this,
            &TF_Projekte::BitBtnSchluesseldateiClick);

    SpinEditVerbindungen = new QSpinBox(this);
    SpinEditVerbindungen->setObjectName(QStringLiteral("SpinEditVerbindungen"));
    SpinEditVerbindungen->setRange(1, 8);
    SpinEditVerbindungen->setToolTip(
        QStringLiteral("So viele Verbindungen senden bei einem Lauf gleichzeitig Dateien (1 bis "
                       "8); erlaubt der Server weniger, wird mit weniger gearbeitet"));
    connect(SpinEditVerbindungen, &QSpinBox::valueChanged, this, &TF_Projekte::Aenderung);
}

void TF_Projekte::SteuerungenFreigeben() {
    const bool sftp = cbProtokoll->currentIndex() == 1;
    // Over SSH there is no passive mode and no TLS; the choices stay visible but can't be made.
    CheckBoxPassive->setEnabled(!sftp);
    cbVerschluesselung->setEnabled(!sftp);
    EditSchluesseldatei->setEnabled(sftp);
    BitBtnSchluesseldatei->setEnabled(sftp);
    EditPort->setToolTip(
        QStringLiteral("Standard: %1").arg(sftp ? SftpStandardPort : QStringLiteral("21")));
    EditNieLoeschen->setEnabled(CheckBoxLoeschen->isChecked());
}

void TF_Projekte::cbProtokollChange(int index) {
    const QString port = EditPort->text().trimmed();
    const QString ftpPort = ftpStandardPort(cbVerschluesselung->currentIndex());
    // A port the user chose stays; only the other protocol's default follows the choice.
    if (index == 1 && (port == QLatin1String("21") || port == ftpPort))
        EditPort->setText(SftpStandardPort);
    else if (index == 0 && port == SftpStandardPort)
        EditPort->setText(ftpPort);
}

void TF_Projekte::BitBtnSchluesseldateiClick() {
    const QString text = EditSchluesseldatei->text().trimmed();
    QString start = QDir::homePath() + QStringLiteral("/.ssh");
    if (!text.isEmpty() && QFileInfo(text).dir().exists())
        start = text; // the dialog opens in its folder with the file selected
    else if (!QDir(start).exists())
        start = QDir::homePath();
    QFileDialog waehler(this, QStringLiteral("Schlüsseldatei auswählen"), start,
                        QStringLiteral("Alle Dateien (*)"));
    waehler.setObjectName(QStringLiteral("DialogSchluesseldatei"));
    waehler.setFileMode(QFileDialog::ExistingFile);
    // Key files often sit beside hidden ones; show them all.
    waehler.setFilter(waehler.filter() | QDir::Hidden);
    if (waehler.exec() != QDialog::Accepted || waehler.selectedFiles().isEmpty())
        return;
    const QString datei = waehler.selectedFiles().constFirst();
    if (datei.endsWith(QLatin1String(".pub"))) {
        Fehlermeldung(QStringLiteral("\"%1\" ist ein öffentlicher Schlüssel. Bitte wählen Sie "
                                     "die private Schlüsseldatei (ohne \".pub\").")
                          .arg(datei),
                      this);
        return;
    }
    EditSchluesseldatei->setText(datei);
    Aenderung();
}

} // namespace tarvik
