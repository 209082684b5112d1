#pragma once
// OpenSSH's sshd (Debian's /usr/sbin/sshd) as an SFTP-only test server: on 127.0.0.1, a free
// port, a fresh Ed25519 host key, login by a fresh user key for the account running the tests
// (its home stays the real one, so tests work on absolute paths below wurzel()). sshd must
// start as root; elsewhere laeuft() is false and fehler() says why.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace tarvik::test {

class SshdTestServer {
public:
    SshdTestServer();
    ~SshdTestServer();
    SshdTestServer(const SshdTestServer&) = delete;
    SshdTestServer& operator=(const SshdTestServer&) = delete;

    bool laeuft() const { return m_port != 0; }
    QString fehler() const { return m_fehler; }
    quint16 port() const { return m_port; }
    QString benutzer() const;
    // The user key that sshd accepts (OpenSSH private key without passphrase).
    QString schluesseldatei() const { return m_temp.path() + QStringLiteral("/benutzer"); }
    // The host key's public line ("ssh-ed25519 AAAA...").
    QString hostSchluessel() const;
    // Temporary folder for the test files, absolute, also as the server sees it.
    QString wurzel() const { return m_temp.path() + QStringLiteral("/wurzel"); }
    // Lets the public key in pfad (a .pub file) log in too.
    bool schluesselZulassen(const QString& pfad);
    // sshd's log.
    QString protokoll() const;

    // Makes a fresh Ed25519 key pair at pfad (and pfad.pub); false with a message on failure.
    static bool SchluesselErzeugen(const QString& pfad, const QString& passphrase, QString* fehler);

private:
    bool starten();
    QTemporaryDir m_temp;
    QProcess m_prozess;
    QString m_fehler;
    quint16 m_port = 0;
};

} // namespace tarvik::test
