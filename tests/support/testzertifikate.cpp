/*
 * Makes short-lived certificates by running the openssl command in a temporary folder. The
 * constructor creates the test authority; signiert() then has a key and a request made and signs
 * the request with the authority's key, while selbstSigniert() needs no authority. Failed steps
 * leave their message in m_fehler, which nothing here clears, so ok() stays false from then on.
 * The signing methods return their paths even after a failure, so callers have to check ok()
 * before using the files.
 */
#include "testzertifikate.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace tarvik::test {

namespace {
// -nodes leaves the private key unencrypted; otherwise openssl would ask for a passphrase.
const QStringList kEcSchluessel{
    QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
    QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
}

TestZertifikate::TestZertifikate() {
    if (!m_ordner.isValid()) {
        m_fehler = QStringLiteral("Kein temporärer Ordner.");
        return;
    }
    // The critical CA:TRUE and keyCertSign mark this certificate as one that may sign others. It
    // lasts 3 days, one more than the server certificates, so it does not run out before them.
    openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + kEcSchluessel +
            QStringList{QStringLiteral("-keyout"), ordner() + QStringLiteral("/ca.key"),
                        QStringLiteral("-out"), ordner() + QStringLiteral("/ca.pem"),
                        QStringLiteral("-days"), QStringLiteral("3"), QStringLiteral("-subj"),
                        QStringLiteral("/CN=Tarvik Test-CA/O=Tarvik"), QStringLiteral("-addext"),
                        QStringLiteral("basicConstraints=critical,CA:TRUE"),
                        QStringLiteral("-addext"),
                        QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
}

bool TestZertifikate::openssl(const QStringList& argumente) {
    QProcess p;
    p.start(QStringLiteral("openssl"), argumente);
    // waitForFinished() is also false when openssl could not be started, so that case is reported
    // as a failure too.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_fehler = QStringLiteral("openssl %1: %2")
                       .arg(argumente.join(u' '), QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    return true;
}

TestZertifikate::Paar TestZertifikate::signiert(const QString& name, const QStringList& namen) {
    const Paar paar{ordner() + u'/' + name + QStringLiteral(".pem"),
                    ordner() + u'/' + name + QStringLiteral(".key")};
    const QString anfrage = ordner() + u'/' + name + QStringLiteral(".csr");
    const QString erweiterung = ordner() + u'/' + name + QStringLiteral(".ext");
    QFile ext(erweiterung);
    if (!ext.open(QIODevice::WriteOnly)) {
        m_fehler = erweiterung + QStringLiteral(" kann nicht geschrieben werden.");
        return paar;
    }
    ext.write("subjectAltName=" + namen.join(u',').toUtf8() +
              "\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n");
    // Closing writes out the buffered text before openssl reads the file.
    ext.close();
    // Without -x509, req makes a new key and a signing request, not a certificate; if that fails
    // there is nothing to sign.
    if (!openssl(QStringList{QStringLiteral("req")} + kEcSchluessel +
                 QStringList{QStringLiteral("-keyout"), paar.schluessel, QStringLiteral("-out"),
                             anfrage, QStringLiteral("-subj"),
                             QStringLiteral("/CN=%1/O=Tarvik").arg(name)}))
        return paar;
    // -CAcreateserial makes the authority's serial number file if there is none yet.
    openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), anfrage,
             QStringLiteral("-CA"), ordner() + QStringLiteral("/ca.pem"), QStringLiteral("-CAkey"),
             ordner() + QStringLiteral("/ca.key"), QStringLiteral("-CAcreateserial"),
             QStringLiteral("-out"), paar.zertifikat, QStringLiteral("-days"), QStringLiteral("2"),
             QStringLiteral("-extfile"), erweiterung});
    return paar;
}

TestZertifikate::Paar TestZertifikate::selbstSigniert(const QString& name,
                                                      const QStringList& namen) {
    const Paar paar{ordner() + u'/' + name + QStringLiteral(".pem"),
                    ordner() + u'/' + name + QStringLiteral(".key")};
    // With -x509 the new key signs its own certificate, so caVertrauen() does not make it trusted.
    // The names can be given by -addext here, as no separate signing step follows.
    openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + kEcSchluessel +
            QStringList{QStringLiteral("-keyout"), paar.schluessel, QStringLiteral("-out"),
                        paar.zertifikat, QStringLiteral("-days"), QStringLiteral("2"),
                        QStringLiteral("-subj"), QStringLiteral("/CN=%1/O=Tarvik").arg(name),
                        QStringLiteral("-addext"),
                        QStringLiteral("subjectAltName=") + namen.join(u',')});
    return paar;
}

void TestZertifikate::caVertrauen() const {
    // The default configuration counts for the whole process and for connections set up
    // afterwards; nothing here takes the authority out again.
    QSslConfiguration k = QSslConfiguration::defaultConfiguration();
    k.addCaCertificates(ordner() + QStringLiteral("/ca.pem"));
    QSslConfiguration::setDefaultConfiguration(k);
}

QString TestZertifikate::fingerabdruck(const QString& pem) {
    // A missing or unreadable file gives an empty list and so an empty fingerprint; of several
    // certificates in the file, the first counts.
    const QList<QSslCertificate> z = QSslCertificate::fromPath(pem);
    if (z.isEmpty())
        return {};
    return QString::fromLatin1(z.first().digest(QCryptographicHash::Sha256).toHex().toUpper());
}

} // namespace tarvik::test
