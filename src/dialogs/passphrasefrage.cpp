/*
 * Gets the passphrase of an SSH key file, from the keyring if the project kept one there, else
 * from the user. The question goes first to an answerer set at the message seam and otherwise to a
 * masked box. A fresh answer may then be stored, but the caller receives it whether or not storing
 * works.
 */
#include "dialogs/passphrasefrage.h"

#include "components/meldungen.h"
#include "config/kennwortquelle.h"
#include "config/schluesselbund.h"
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
    // A set answerer decides alone and no dialog is built. Anything but Ok counts as cancelling;
    // Ok with nothing typed gives an empty string, which is not nullopt.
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
    return dlg.textValue();
}

QString PassphraseBehaltenText(const QString& schluesseldatei) {
    return QStringLiteral("Die Passphrase für %1 im Schlüsselbund behalten? Dann fragt Tarvik "
                          "nicht mehr danach, auch nicht bei unbeaufsichtigten Läufen.")
        .arg(schluesseldatei);
}

std::optional<QString> PassphraseFuerProjekt(const QString& projekt, const TProjektDaten& p,
                                             const QString& schluesseldatei, QWidget* parent) {
    if (std::optional<QString> behalten = PassphraseGespeichert(projekt, p, schluesseldatei))
        return behalten;
    std::optional<QString> antwort = PassphraseFragen(schluesseldatei, parent);
    // Nothing to keep after a cancel, an empty answer or without a project name. The keyring is
    // queried last, so only when there is something to store.
    if (!antwort || antwort->isEmpty() || projekt.isEmpty() ||
        SchluesselbundPruefen() != SchluesselbundZustand::Bereit)
        return antwort;
    // A failed store is only reported; the connect still gets the passphrase.
    if (Frage(PassphraseBehaltenText(schluesseldatei), parent, Titel)) {
        QString fehler;
        if (!PassphraseBehalten(projekt, schluesseldatei, *antwort, fehler))
            Fehlermeldung(QStringLiteral("Die Passphrase konnte nicht im Schlüsselbund "
                                         "gespeichert werden: ") +
                              fehler,
                          parent);
    }
    return antwort;
}

} // namespace tarvik
