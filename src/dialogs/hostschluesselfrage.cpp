/*
 * Builds the question about an unknown SSH host key, shows it as a certificate question and turns
 * the button pressed into a decision. HostSchluesselFragen drives the rest: first the text and the
 * answer, then, for permanent trust alone, the conversion to hex and the storing. The pin goes
 * into the shared project record and, for a named project, into its ini section; a failed
 * conversion or write lowers the decision to this time only.
 */
#include "dialogs/hostschluesselfrage.h"

#include "components/meldungen.h"
#include "config/einstellungen.h"
#include "config/inidatei.h"
#include "config/inischluessel.h"
#include "config/verzeichnisse.h"

namespace tarvik {
namespace {

const QString Titel = QStringLiteral("Schlüssel des Servers prüfen");

// The certificate question, with a button that speaks of the key.
Antwort frageZeigen(const QString& text, QWidget* parent) {
    // The last argument labels the button for permanent trust, whose answer is Antwort::Ja.
    return ZertifikatFrage(text, parent, Titel, QStringLiteral("Dauerhaft vertrauen"));
}

} // namespace

QString HostSchluesselFrageText(const QString& host, quint16 port, const QString& typ,
                                const QString& fingerabdruckOpenSsh, const QString& projektName) {
    QString text =
        QStringLiteral("Der Schlüssel des Servers %1 (Port %2) ist unbekannt: er steht weder in "
                       "~/.ssh/known_hosts noch im Projekt.\n\nSchlüsseltyp: %3\nFingerabdruck: "
                       "%4\n\nVergleichen Sie den Fingerabdruck mit dem, den Ihr Anbieter nennt. "
                       "Die Anmeldedaten wurden noch nicht gesendet.")
            .arg(host)
            .arg(port)
            .arg(typ, fingerabdruckOpenSsh);
    // Without a project name there is no section to write to, so the sentence about storing is
    // left out.
    if (!projektName.isEmpty())
        text += QStringLiteral(" \"Dauerhaft vertrauen\" speichert den Fingerabdruck im Projekt "
                               "\"%1\".")
                    .arg(projektName);
    return text + QStringLiteral("\n\nMöchten Sie dem Schlüssel vertrauen?");
}

QString HostSchluesselHex(const QString& fingerabdruckOpenSsh) {
    const QString vorsatz = QStringLiteral("SHA256:");
    if (!fingerabdruckOpenSsh.startsWith(vorsatz))
        return {};
    // OpenSSH leaves out the Base64 padding.
    const auto ergebnis = QByteArray::fromBase64Encoding(
        fingerabdruckOpenSsh.mid(vorsatz.size()).toLatin1(),
        QByteArray::AbortOnBase64DecodingErrors | QByteArray::OmitTrailingEquals);
    // A SHA-256 digest has 32 bytes: its 43 Base64 characters carry 258 bits, of which 256 count,
    // and it gives 64 hex digits. A digest of another length is refused even when its Base64 is
    // valid.
    if (!ergebnis || ergebnis.decoded.size() != 32)
        return {};
    return QString::fromLatin1(ergebnis.decoded.toHex());
}

ZertifikatEntscheidung HostSchluesselFragen(const QString& host, quint16 port, const QString& typ,
                                            const QString& fingerabdruckOpenSsh,
                                            const QString& projektName, QWidget* parent) {
    const Antwort antwort = frageZeigen(
        HostSchluesselFrageText(host, port, typ, fingerabdruckOpenSsh, projektName), parent);
    if (antwort == Antwort::Ok)
        return ZertifikatEntscheidung::NurDiesesMal;
    // Every answer other than Ok and Ja counts as a refusal, so an unexpected value does not lead
    // to trust.
    if (antwort != Antwort::Ja)
        return ZertifikatEntscheidung::Abbrechen;
    const QString hex = HostSchluesselHex(fingerabdruckOpenSsh);
    if (hex.isEmpty()) {
        Fehlermeldung(QStringLiteral("Der Fingerabdruck \"%1\" kann nicht gespeichert werden. "
                                     "Dem Schlüssel wird nur dieses Mal vertraut.")
                          .arg(fingerabdruckOpenSsh),
                      parent);
        return ZertifikatEntscheidung::NurDiesesMal;
    }
    // The shared record holds the project being connected, whichever window connects.
    ProjektDaten().HostschluesselSHA256 = hex;
    // An empty name skips the write; the decision is then still Dauerhaft, with the pin in the
    // shared record alone.
    if (!projektName.isEmpty() &&
        !IniDatei(IniDateiPfad()).writeString(projektName, ini::HostschluesselSHA256, hex)) {
        Fehlermeldung(QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden. Dem "
                                     "Schlüssel wird nur dieses Mal vertraut.")
                          .arg(IniDateiPfad()),
                      parent);
        return ZertifikatEntscheidung::NurDiesesMal;
    }
    return ZertifikatEntscheidung::Dauerhaft;
}

} // namespace tarvik
