/*
 * Asks for the passphrase of a key file, first through the message seam and, when that gives no
 * answer, in a password input box. Both ways use the same title and text.
 */
#include "dialogs/passphrasefrage.h"

#include "dialogs/beantworterantwort.h"

#include <QInputDialog>
#include <QLineEdit>

namespace tarvik {
namespace {

const QString Titel = QStringLiteral("Passphrase");

} // namespace

QString PassphraseFrageText(const QString& schluesseldatei) {
    return QStringLiteral("Passphrase für den Schlüssel %1:").arg(schluesseldatei);
}

std::optional<QString> PassphraseFragen(const QString& schluesseldatei, QWidget* parent) {
    const QString text = PassphraseFrageText(schluesseldatei);
    QString eingabe;
    if (const auto antwort = BeantworterAntwort({MeldungsArt::Eingabe, Titel, text, {}}, &eingabe))
        return *antwort == Antwort::Ok ? std::optional<QString>(eingabe) : std::nullopt;
    QInputDialog dlg(parent);
    dlg.setWindowTitle(Titel);
    dlg.setLabelText(text);
    dlg.setTextEchoMode(QLineEdit::Password);
    dlg.setOkButtonText(QStringLiteral("OK"));
    dlg.setCancelButtonText(QStringLiteral("Abbrechen"));
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    // An empty entry confirmed with OK comes back as an empty string, not as nullopt, so callers
    // can tell it from a cancel.
    return dlg.textValue();
}

} // namespace tarvik
