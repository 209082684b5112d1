#pragma once
// The question both windows ask when a server's certificate fails the check at an interactive
// connect: host, subject, issuer, validity, fingerprint and reason, with "Zertifikat dauerhaft
// vertrauen", "Nur dieses Mal" and "Abbrechen". Asked through the message seam, so tests answer
// it. "Dauerhaft" stores the fingerprint as "Zertifikat-SHA256" of the project.
#include "net/ftpsitzung.h"

class QWidget;

namespace tarvik {

// The text of the question.
QString ZertifikatFrageText(const FtpZertifikat& zertifikat);

// Asks the user; with "dauerhaft" writes the fingerprint and the server it belongs to
// (host and port of the connection) into ProjektDaten() and into the section of projekt
// (when it has a name).
ZertifikatEntscheidung ZertifikatFragen(const FtpZertifikat& zertifikat, const QString& projekt,
                                        QWidget* parent);

} // namespace tarvik
