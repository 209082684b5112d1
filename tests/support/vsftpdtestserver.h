#pragma once
// vsftpd (Debian's /usr/sbin/vsftpd) as a test server, for FTP over TLS or plain: on 127.0.0.1, a
// free port, a fresh temporary root, data connections that must resume the control connection's TLS
// session (require_ssl_reuse=YES). vsftpd must start as root; elsewhere laeuft() is false and
// fehler() says why. Logins are anonymous ("anonymous", any password) and may write only into the
// folder kSchreibordner (vsftpd refuses a writable root).
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace tarvik::test {

class VsftpdTestServer {
public:
    static constexpr const char* kBenutzer = "anonymous";
    static constexpr const char* kSchreibordner = "daten";

    struct Optionen {
        QString zertifikat; // PEM files; without them plain FTP
        QString schluessel;
        bool implizit = false; // TLS from the first byte instead of AUTH TLS
        int maxProIp = 0;      // max_per_ip: connections one address may hold; 0 no limit
    };

    explicit VsftpdTestServer(const Optionen& optionen);
    ~VsftpdTestServer();
    VsftpdTestServer(const VsftpdTestServer&) = delete;
    VsftpdTestServer& operator=(const VsftpdTestServer&) = delete;

    bool laeuft() const { return m_port != 0; }
    QString fehler() const { return m_fehler; }
    quint16 port() const { return m_port; }
    // Path on disk of a file in the writable folder.
    QString pfad(const QString& relativ) const;
    // vsftpd's protocol log: every command and reply.
    QString protokoll() const;

private:
    bool starten(const Optionen& optionen);
    QTemporaryDir m_temp;
    QProcess m_prozess;
    QString m_fehler;
    quint16 m_port = 0;
};

} // namespace tarvik::test
