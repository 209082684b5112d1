#pragma once
// The question both windows ask at an interactive SFTP connect when the server's host key is
// neither in known_hosts nor pinned in the project: host and port, key type and fingerprint as
// OpenSSH writes it ("SHA256:..."), with "Dauerhaft vertrauen", "Nur dieses Mal" and
// "Abbrechen" (the default). A key that differs from a known one is refused, never asked about.
// Tests answer it through the message seam (as a certificate question).
#include "net/ftpsitzung.h"

class QWidget;

namespace tarvik {

// The text of the question.
QString HostSchluesselFrageText(const QString& host, quint16 port, const QString& typ,
                                const QString& fingerabdruckOpenSsh, const QString& projektName);

// "SHA256:" and the Base64 digest as OpenSSH writes it, as the 64 lower-case hex digits that
// "Hostschluessel-SHA256" holds; empty when it is no SHA-256 fingerprint.
QString HostSchluesselHex(const QString& fingerabdruckOpenSsh);

// Asks the user; with "dauerhaft" pins the key in ProjektDaten() and in the section of
// projektName (when it has a name). When the pin can't be stored, says so and trusts the key
// this once.
ZertifikatEntscheidung HostSchluesselFragen(const QString& host, quint16 port, const QString& typ,
                                            const QString& fingerabdruckOpenSsh,
                                            const QString& projektName, QWidget* parent);

} // namespace tarvik
