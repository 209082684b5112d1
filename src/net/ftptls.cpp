/*
 * Turns TLS settings, certificates and check errors into the values and German texts the rest of
 * the program works with. The functions keep no state, so they can be called in any order. A
 * certificate is condensed by ZertifikatBeschreiben, its reason text coming from ZertifikatGrund,
 * and ZertifikatText then lays the result out for display. Fingerprints have one stored form, 64
 * capital hex digits, and get colons only when shown. The connection settings are built from Qt's
 * defaults, with the cipher list narrowed by FtpTlsCipherErlaubt.
 */
#include "net/ftptls.h"

#include <QCryptographicHash>
#include <QSslCertificate>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QStringList>

namespace tarvik {

FtpTls FtpTlsAusWert(int wert) {
    switch (wert) {
    case 1:
        return FtpTls::Explizit;
    case 2:
        return FtpTls::Implizit;
    default:
        return FtpTls::Keine;
    }
}

// The result is meant for plain text comparison, so case and outer blanks must go: " MeinServer "
// with port 21 gives "meinserver:21". The same host on another port is a different target.
QString ZertifikatZiel(const QString& host, int port) {
    return host.trimmed().toLower() + u':' + QString::number(port);
}

QString FingerabdruckNormalisieren(const QString& text) {
    QString ziffern;
    ziffern.reserve(64);
    for (const QChar c : text) {
        if (c == u':' || c.isSpace())
            continue;
        // One foreign character voids the whole value; skipping it could turn damaged text into a
        // seemingly valid fingerprint.
        if (!(c >= u'0' && c <= u'9') && !(c >= u'a' && c <= u'f') && !(c >= u'A' && c <= u'F'))
            return {};
        ziffern += c.toUpper();
    }
    // SHA-256 has 32 bytes, hence 64 digits; 63 or 65 give an empty text.
    return ziffern.size() == 64 ? ziffern : QString();
}

QString Fingerabdruck(const QSslCertificate& zertifikat) {
    // toHex yields small letters; the capitals match what FingerabdruckNormalisieren returns, so
    // both compare equal as text.
    return QString::fromLatin1(zertifikat.digest(QCryptographicHash::Sha256).toHex().toUpper());
}

QString FingerabdruckAnzeige(const QString& fingerabdruck) {
    QStringList paare;
    for (qsizetype i = 0; i < fingerabdruck.size(); i += 2)
        paare.append(fingerabdruck.mid(i, 2));
    return paare.join(u':');
}

namespace {

QString Name(const QSslCertificate& z, bool aussteller) {
    const auto feld = [&](QSslCertificate::SubjectInfo info) {
        const QStringList werte = aussteller ? z.issuerInfo(info) : z.subjectInfo(info);
        return werte.join(QStringLiteral(", "));
    };
    QStringList teile;
    const QString cn = feld(QSslCertificate::CommonName);
    if (!cn.isEmpty())
        teile.append(cn);
    const QString org = feld(QSslCertificate::Organization);
    if (!org.isEmpty())
        teile.append(org);
    const QString land = feld(QSslCertificate::CountryName);
    if (!land.isEmpty())
        teile.append(land);
    // Reached only when common name, organization and country are all missing.
    if (teile.isEmpty())
        return aussteller ? z.issuerDisplayName() : z.subjectDisplayName();
    return teile.join(QStringLiteral(", "));
}

QString Grund(const QSslError& f) {
    switch (f.error()) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
        return QStringLiteral("Das Zertifikat ist selbst signiert.");
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
        return QStringLiteral("Der Aussteller des Zertifikats ist keine vertrauenswürdige "
                              "Zertifizierungsstelle.");
    case QSslError::HostNameMismatch:
        return QStringLiteral("Das Zertifikat gilt nicht für diesen Servernamen.");
    case QSslError::CertificateExpired:
        return QStringLiteral("Das Zertifikat ist abgelaufen.");
    case QSslError::CertificateNotYetValid:
        return QStringLiteral("Das Zertifikat ist noch nicht gültig.");
    case QSslError::CertificateRevoked:
        return QStringLiteral("Das Zertifikat wurde widerrufen.");
    case QSslError::NoPeerCertificate:
        return QStringLiteral("Der Server sendet kein Zertifikat.");
    default:
        return QStringLiteral("Das Zertifikat ist ungültig (%1).").arg(f.errorString());
    }
}

} // namespace

QString ZertifikatGrund(const QList<QSslError>& fehler) {
    QStringList gruende;
    for (const QSslError& f : fehler) {
        const QString g = Grund(f);
        // Different errors can share a sentence: UnableToGetLocalIssuerCertificate and
        // UnableToVerifyFirstCertificate together yield the issuer text once. The order of first
        // appearance is kept.
        if (!gruende.contains(g))
            gruende.append(g);
    }
    return gruende.join(u' ');
}

// Leaves port at 0 and geaendert at false; a caller that needs them must set them afterwards.
FtpZertifikat ZertifikatBeschreiben(const QSslCertificate& zertifikat, const QString& host,
                                    const QString& grund) {
    FtpZertifikat z;
    z.host = host;
    z.grund = grund;
    // Without a certificate only host and reason are filled; names and fingerprint stay empty, the
    // dates invalid.
    if (zertifikat.isNull())
        return z;
    z.inhaber = Name(zertifikat, false);
    z.aussteller = Name(zertifikat, true);
    z.gueltigAb = zertifikat.effectiveDate().toLocalTime();
    z.gueltigBis = zertifikat.expiryDate().toLocalTime();
    z.fingerabdruck = Fingerabdruck(zertifikat);
    return z;
}

QString ZertifikatText(const FtpZertifikat& z) {
    const QString format = QStringLiteral("dd.MM.yyyy hh:mm:ss");
    // One arg call with all the texts replaces the placeholders in a single pass, so a "%1" inside
    // a certificate's name stays literal text.
    return QStringLiteral("Server: %1\nInhaber: %2\nAussteller: %3\nGültig von %4 bis %5\n"
                          "SHA-256-Fingerabdruck: %6\nGrund: %7")
        .arg(z.host, z.inhaber, z.aussteller, z.gueltigAb.toString(format),
             z.gueltigBis.toString(format), FingerabdruckAnzeige(z.fingerabdruck), z.grund);
}

bool FtpTlsCipherErlaubt(const QSslCipher& c) {
    if (c.isNull())
        return false;
    if (c.protocol() == QSsl::TlsV1_3)
        return true; // every TLS 1.3 suite is forward-secret and AEAD
    if (c.protocol() != QSsl::TlsV1_2)
        return false;
    // OpenSSL names: "ECDHE-RSA-AES256-GCM-SHA384", "DHE-RSA-CHACHA20-POLY1305" ...; PSK
    // suites carry "PSK" in the name.
    const QString name = c.name();
    // The prefix shows the key exchange: "AES256-GCM-SHA384" has none and is refused as static
    // RSA.
    const bool vorwaerts =
        name.startsWith(QLatin1String("ECDHE-")) || name.startsWith(QLatin1String("DHE-"));
    const bool aead =
        name.contains(QLatin1String("-GCM-")) || name.contains(QLatin1String("CHACHA20-POLY1305"));
    // The PSK test is needed on its own: "DHE-PSK-AES256-GCM-SHA384" passes both other conditions.
    return vorwaerts && aead && !name.contains(QLatin1String("PSK"));
}

QSslConfiguration FtpTlsKonfiguration() {
    QSslConfiguration k = QSslConfiguration::defaultConfiguration();
    k.setProtocol(QSsl::TlsV1_2OrLater);
    QList<QSslCipher> erlaubt;
    for (const QSslCipher& c : QSslConfiguration::supportedCiphers())
        if (FtpTlsCipherErlaubt(c))
            erlaubt.append(c);
    k.setCiphers(erlaubt);
    k.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // The data connections resume this session; servers may insist on it.
    k.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    // Both options are worded as disabling, so false switches the feature on.
    k.setSslOption(QSsl::SslOptionDisableSessionTickets, false);
    return k;
}

} // namespace tarvik
