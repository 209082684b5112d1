#pragma once
// Certificates for FTP-over-TLS tests, made with the openssl command in a temporary folder:
// a test certificate authority, server certificates it signs, and self-signed ones (EC keys,
// quick to make).
//
//   tarvik::test::TestZertifikate z;
//   QVERIFY2(z.ok(), qPrintable(z.fehler()));
//   const auto paar = z.signiert(QStringLiteral("srv"), {QStringLiteral("IP:127.0.0.1")});
//   z.caVertrauen();  // the engine now trusts the test authority like a system one
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tarvik::test {

class TestZertifikate {
public:
    struct Paar {
        QString zertifikat; // PEM file
        QString schluessel; // PEM file
    };

    TestZertifikate();
    bool ok() const { return m_fehler.isEmpty(); }
    QString fehler() const { return m_fehler; }
    QString ordner() const { return m_ordner.path(); }

    // A server certificate for the given alternative names ("DNS:localhost", "IP:127.0.0.1"),
    // signed by the test authority; name is also the file name.
    Paar signiert(const QString& name, const QStringList& namen);
    Paar selbstSigniert(const QString& name, const QStringList& namen);
    // Adds the test authority to Qt's default TLS configuration, as a system one would be.
    void caVertrauen() const;
    // SHA-256 fingerprint of a PEM certificate file, 64 capital hex digits.
    static QString fingerabdruck(const QString& pem);

private:
    bool openssl(const QStringList& argumente);
    QTemporaryDir m_ordner;
    QString m_fehler;
};

} // namespace tarvik::test
