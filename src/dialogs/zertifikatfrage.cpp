/*
 * Asks the user about a server certificate and turns the answer into a decision for the
 * connection. ZertifikatFragen shows the text from ZertifikatFrageText, and only the lasting
 * answer stores anything.
 */
#include "dialogs/zertifikatfrage.h"

#include "components/meldungen.h"
#include "config/einstellungen.h"
#include "config/inidatei.h"
#include "config/inischluessel.h"
#include "config/verzeichnisse.h"

namespace tarvik {

QString ZertifikatFrageText(const FtpZertifikat& z) {
    QString text;
    // A certificate that differs from the stored fingerprint gets the stronger warning; the other
    // text covers one that merely can't be confirmed.
    if (z.geaendert)
        text = QStringLiteral("ACHTUNG: Das Zertifikat des Servers %1 hat sich geändert! Es "
                              "stimmt nicht mehr mit dem gespeicherten Fingerabdruck überein. "
                              "Vertrauen Sie ihm nur, wenn Sie wissen, dass der Server ein neues "
                              "Zertifikat erhalten hat.\n\n")
                   .arg(z.host);
    else
        text = QStringLiteral("Das Zertifikat des Servers %1 kann nicht als vertrauenswürdig "
                              "bestätigt werden.\n\n")
                   .arg(z.host);
    return text + ZertifikatText(z) +
           QStringLiteral("\n\nDie Anmeldedaten wurden noch nicht gesendet. Möchten Sie dem "
                          "Zertifikat vertrauen?");
}

ZertifikatEntscheidung ZertifikatFragen(const FtpZertifikat& z, const QString& projekt,
                                        QWidget* parent) {
    const Antwort antwort = ZertifikatFrage(ZertifikatFrageText(z), parent,
                                            QStringLiteral("Zertifikat des Servers prüfen"));
    // Ok stands for "this time only" and leaves the stored values as they are.
    if (antwort == Antwort::Ok)
        return ZertifikatEntscheidung::NurDiesesMal;
    // Whatever is neither Ok nor Ja counts as a refusal, so trust needs an explicit answer.
    if (antwort != Antwort::Ja)
        return ZertifikatEntscheidung::Abbrechen;
    // The shared record holds the project being connected, whichever window connects. The
    // fingerprint belongs to the server really connected, which the FTP client window's
    // fields may have changed.
    const QString ziel = ZertifikatZiel(z.host, z.port);
    // Fingerprint and server are stored as a pair, in memory and in the file. Without a project
    // name there is no section to write, and only the shared record keeps them.
    ProjektDaten().ZertifikatSHA256 = z.fingerabdruck;
    ProjektDaten().ZertifikatHost = ziel;
    if (!projekt.isEmpty())
        IniDatei(IniDateiPfad())
            .writeStrings(projekt,
                          {{ini::ZertifikatSHA256, z.fingerabdruck}, {ini::ZertifikatHost, ziel}});
    return ZertifikatEntscheidung::Dauerhaft;
}

} // namespace tarvik
