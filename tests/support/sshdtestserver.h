#pragma once
// OpenSSH's sshd (Debian's /usr/sbin/sshd) as an SFTP-only test server: on 127.0.0.1, a free
// port, a fresh host key and user key of one type (ed25519, ecdsa or rsa), login by that user key
// for the account running the tests (its home stays the real one, so tests work on absolute paths
// below wurzel()). Besides, a chrooted account as web hosts set it up: chrootBenutzer() is locked
// into chrootOrdner() (root-owned, as sshd demands) and may write only below its htdocs; it logs
// in by the same key or by its password. sshd must start as root; elsewhere laeuft() is false and
// fehler() says why.
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace tarvik::test {

class SshdTestServer {
public:
    // tastatur: passwords only by keyboard-interactive through PAM (the system's
    // /etc/pam.d/sshd), as many hosts set it up; the "password" method is off.
    explicit SshdTestServer(const QString& schluesselTyp = QStringLiteral("ed25519"),
                            bool tastatur = false);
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
    // The host key as a project pins it: SHA-256 over the key blob, 64 hex digits.
    QString hostSchluesselPin() const;
    // Temporary folder for the test files, absolute, also as the server sees it.
    QString wurzel() const { return m_temp.path() + QStringLiteral("/wurzel"); }
    // Lets the public key in pfad (a .pub file) log in too.
    bool schluesselZulassen(const QString& pfad);
    // sshd's log.
    QString protokoll() const;

    // Stops the processes serving the newest connection (SIGSTOP), as a server that hangs
    // with the line still standing; false when there is none. fortsetzen() lets them go on
    // (the destructor does too).
    bool sitzungAnhalten();
    void fortsetzen();

    // The chrooted account; empty chrootFehler() when it is usable.
    QString chrootFehler() const { return m_chrootFehler; }
    static QString chrootBenutzer() { return QStringLiteral("tarviksftp"); }
    QString chrootKennwort() const { return m_chrootKennwort; }
    // Its root as this machine sees it; the account sees it as "/", htdocs as "/htdocs".
    QString chrootOrdner() const { return m_chroot.path(); }

    // Makes a fresh key pair of typ (ed25519, ecdsa, rsa) at pfad (and pfad.pub); false with a
    // message on failure.
    static bool SchluesselErzeugen(const QString& pfad, const QString& passphrase, QString* fehler,
                                   const QString& typ = QStringLiteral("ed25519"));

private:
    bool starten();
    void chrootEinrichten();
    QTemporaryDir m_temp;
    QTemporaryDir m_chroot;
    QProcess m_prozess;
    QList<qint64> m_angehalten;
    bool m_tastatur = false;
    QString m_fehler;
    QString m_chrootFehler;
    QString m_chrootKennwort;
    quint16 m_port = 0;
};

} // namespace tarvik::test
