#pragma once
// FTP over TLS: the project's encryption choice, what a server certificate looks like to the
// user, and the small helpers around fingerprints and TLS settings shared by the engine and
// the windows.
#include "net/ftptypen.h"

#include <QDateTime>
#include <QList>
#include <QString>

class QSslCertificate;
class QSslCipher;
class QSslConfiguration;
class QSslError;

namespace tarvik {

// Key "TLS" of a project: 0 plain FTP, 1 explicit ("AUTH TLS"), 2 implicit (TLS from the
// first byte).
enum class FtpTls { Keine = 0, Explizit = 1, Implizit = 2 };

// Reads the key's integer value; anything but 1 or 2 is plain FTP, as in files from Windows.
FtpTls FtpTlsAusWert(int wert);

// A server certificate that did not pass the check, as the user is shown it.
struct FtpZertifikat {
    QString host;
    quint16 port = 0;
    QString inhaber;    // subject
    QString aussteller; // issuer
    QDateTime gueltigAb;
    QDateTime gueltigBis;
    QString fingerabdruck;  // SHA-256 as 64 capital hex digits
    QString grund;          // why the check failed, German
    bool geaendert = false; // a stored fingerprint exists and no longer matches
};

// A connect refused because the server's certificate cannot be trusted. Nothing about the
// account has been sent; the connection is closed.
class FtpZertifikatFehler : public FtpFehler {
public:
    FtpZertifikatFehler(QString text, FtpZertifikat zertifikat)
        : FtpFehler(std::move(text), FehlerArt::KeinZugriff), m_zertifikat(std::move(zertifikat)) {}
    const FtpZertifikat& zertifikat() const noexcept { return m_zertifikat; }

private:
    FtpZertifikat m_zertifikat;
};

// The server a stored fingerprint belongs to, as kept beside it ("Zertifikat-Host"):
// "host:port", the host in small letters. A fingerprint is trusted for this server only.
QString ZertifikatZiel(const QString& host, int port);

// "Zertifikat-SHA256" in its stored form: 64 hex digits, either case, colons and blanks
// ignored. Answers the 64 digits in capitals, or an empty text when the value is no
// fingerprint.
QString FingerabdruckNormalisieren(const QString& text);
// SHA-256 of a certificate as 64 capital hex digits.
QString Fingerabdruck(const QSslCertificate& zertifikat);
// For display: pairs of digits joined by ":".
QString FingerabdruckAnzeige(const QString& fingerabdruck);

// Subject, issuer, validity and fingerprint of a certificate; host and reason from the caller.
FtpZertifikat ZertifikatBeschreiben(const QSslCertificate& zertifikat, const QString& host,
                                    const QString& grund);
// German text of the reasons a certificate failed the check.
QString ZertifikatGrund(const QList<QSslError>& fehler);

// The multi-line description shown in dialogs and status lines.
QString ZertifikatText(const FtpZertifikat& zertifikat);

// Whether a cipher suite is offered: TLS 1.3 suites, and for TLS 1.2 only forward-secret AEAD
// ones (ECDHE or DHE with GCM or ChaCha20-Poly1305); no static RSA, CBC or PSK.
bool FtpTlsCipherErlaubt(const QSslCipher& cipher);

// TLS settings of the control connection: TLS 1.2 or newer, the suites above, sessions kept
// for resumption by the data connections.
QSslConfiguration FtpTlsKonfiguration();

} // namespace tarvik
