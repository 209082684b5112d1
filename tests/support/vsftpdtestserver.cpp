#include "vsftpdtestserver.h"

#include "testumgebung.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpSocket>

#include <unistd.h>

namespace tarvik::test {

namespace {
constexpr const char* kVsftpd = "/usr/sbin/vsftpd";
}

VsftpdTestServer::VsftpdTestServer(const Optionen& optionen) {
    if (!QFile::exists(QLatin1String(kVsftpd))) {
        m_fehler = QStringLiteral("vsftpd ist nicht installiert.");
        return;
    }
    if (geteuid() != 0) {
        m_fehler = QStringLiteral("vsftpd startet nur als root.");
        return;
    }
    const QString w = m_temp.path();
    QDir().mkpath(w + QStringLiteral("/wurzel/") + QLatin1String(kSchreibordner));
    // vsftpd wants an empty folder for secure_chroot_dir, so nothing may be put in here.
    QDir().mkpath(w + QStringLiteral("/leer"));
    // QTemporaryDir opens its folder to the owner alone, but the anonymous login runs under
    // another account that must get through to wurzel.
    QFile::setPermissions(w, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                 QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                 QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                 QFileDevice::ExeGroup);
    // The hex digits are Qt's owner, user, group and other, each with read, write and execute.
    // Only this subfolder is opened for writing, because vsftpd refuses a login whose chroot root
    // is itself writable.
    QFile::setPermissions(w + QStringLiteral("/wurzel/") + QLatin1String(kSchreibordner),
                          QFileDevice::Permissions(0x7777));
    // A free port can be taken by someone else before vsftpd binds it: try a few.
    for (int versuch = 0; versuch < 5 && !m_port; ++versuch)
        if (!starten(optionen) && m_prozess.state() != QProcess::NotRunning) {
            // A server that is still running after the time limit has to end first, as m_prozess
            // can hold just one process.
            m_prozess.kill();
            m_prozess.waitForFinished(3000);
        }
}

bool VsftpdTestServer::starten(const Optionen& optionen) {
    const quint16 port = FreierPort(m_fehler);
    if (!port)
        return false;
    const QString w = m_temp.path();
    const QString konf = w + QStringLiteral("/vsftpd.conf");
    QFile f(konf);
    if (!f.open(QIODevice::WriteOnly)) {
        m_fehler = konf + QStringLiteral(" kann nicht geschrieben werden.");
        return false;
    }
    // background=NO keeps vsftpd a direct child, so m_prozess can watch and stop it.
    // log_ftp_protocol needs xferlog_std_format=NO to record the commands and replies.
    const QStringList zeilen{
        QStringLiteral("listen=YES"),
        QStringLiteral("listen_ipv6=NO"),
        QStringLiteral("listen_address=127.0.0.1"),
        QStringLiteral("listen_port=%1").arg(port),
        QStringLiteral("background=NO"),
        QStringLiteral("anonymous_enable=YES"),
        QStringLiteral("local_enable=NO"),
        QStringLiteral("write_enable=YES"),
        QStringLiteral("anon_upload_enable=YES"),
        QStringLiteral("anon_mkdir_write_enable=YES"),
        QStringLiteral("anon_other_write_enable=YES"),
        QStringLiteral("anon_umask=022"),
        QStringLiteral("anon_root=") + w + QStringLiteral("/wurzel"),
        QStringLiteral("no_anon_password=YES"),
        QStringLiteral("secure_chroot_dir=") + w + QStringLiteral("/leer"),
        QStringLiteral("connect_from_port_20=NO"),
        QStringLiteral("seccomp_sandbox=NO"),
        QStringLiteral("log_ftp_protocol=YES"),
        QStringLiteral("xferlog_enable=YES"),
        QStringLiteral("xferlog_std_format=NO"),
        QStringLiteral("vsftpd_log_file=") + w + QStringLiteral("/vsftpd.log"),
    };
    // This list is used only if a certificate is given. Logins and data transfers must then be
    // encrypted, and require_ssl_reuse makes each data connection resume the TLS session of its
    // control connection.
    const QStringList tls{
        QStringLiteral("ssl_enable=YES"),
        QStringLiteral("allow_anon_ssl=YES"),
        QStringLiteral("force_anon_logins_ssl=YES"),
        QStringLiteral("force_anon_data_ssl=YES"),
        QStringLiteral("require_ssl_reuse=YES"),
        QStringLiteral("ssl_ciphers=HIGH"),
        QStringLiteral("implicit_ssl=") +
            (optionen.implizit ? QStringLiteral("YES") : QStringLiteral("NO")),
        QStringLiteral("rsa_cert_file=") + optionen.zertifikat,
        QStringLiteral("rsa_private_key_file=") + optionen.schluessel,
    };
    QStringList grenze;
    // A value of 0 or less writes no line and so leaves vsftpd's own default in force.
    if (optionen.maxProIp > 0)
        grenze << QStringLiteral("max_per_ip=%1").arg(optionen.maxProIp);
    f.write((zeilen + grenze +
             (optionen.zertifikat.isEmpty() ? QStringList{QStringLiteral("ssl_enable=NO")} : tls))
                .join(u'\n')
                .toUtf8() +
            '\n');
    // The file must be written out completely before vsftpd starts and reads it.
    f.close();
    m_prozess.setProcessChannelMode(QProcess::MergedChannels);
    m_prozess.start(QLatin1String(kVsftpd), {konf});
    const QDeadlineTimer frist(20000);
    // An early exit, such as on a taken port, ends the wait at once instead of using up the 20
    // seconds.
    while (!frist.hasExpired() && m_prozess.state() != QProcess::NotRunning) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200)) {
            probe.abort();
            // Set only after a successful connection, which also ends the constructor's loop.
            m_port = port;
            m_fehler.clear();
            return true;
        }
        // Pauses up to 100 ms and lets m_prozess notice an exit, which it could not do without an
        // event loop.
        m_prozess.waitForFinished(100);
    }
    // What vsftpd prints at startup stays in the process pipe, apart from the log file, so it is
    // read from m_prozess.
    m_fehler =
        QStringLiteral("vsftpd startet nicht: ") + QString::fromLocal8Bit(m_prozess.readAll());
    return false;
}

VsftpdTestServer::~VsftpdTestServer() {
    if (m_prozess.state() != QProcess::NotRunning) {
        // A polite stop first; after 3 seconds without an end the process is killed.
        m_prozess.terminate();
        if (!m_prozess.waitForFinished(3000)) {
            m_prozess.kill();
            m_prozess.waitForFinished(3000);
        }
    }
}

QString VsftpdTestServer::pfad(const QString& relativ) const {
    // relativ counts from the writable folder, not from the FTP root: "a.txt" lies in
    // kSchreibordner below wurzel, and the client sees it under that folder's name.
    return m_temp.path() + QStringLiteral("/wurzel/") + QLatin1String(kSchreibordner) + u'/' +
           relativ;
}

QString VsftpdTestServer::protokoll() const {
    return TextLesen(m_temp.path() + QStringLiteral("/vsftpd.log"));
}

} // namespace tarvik::test
