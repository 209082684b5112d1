#include "sshdtestserver.h"

#include "testumgebung.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpSocket>

#include <pwd.h>
#include <unistd.h>

namespace tarvik::test {

namespace {
constexpr const char* kSshd = "/usr/sbin/sshd";
}

bool SshdTestServer::SchluesselErzeugen(const QString& pfad, const QString& passphrase,
                                        QString* fehler) {
    QFile::remove(pfad);
    QFile::remove(pfad + QStringLiteral(".pub"));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ssh-keygen"),
            {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
             QStringLiteral("-N"), passphrase, QStringLiteral("-C"), QStringLiteral("tarvik-test"),
             QStringLiteral("-f"), pfad});
    if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    if (fehler)
        *fehler =
            QStringLiteral("ssh-keygen: ") + QString::fromLocal8Bit(p.readAll()) + p.errorString();
    return false;
}

SshdTestServer::SshdTestServer() {
    if (!QFile::exists(QLatin1String(kSshd))) {
        m_fehler = QStringLiteral("sshd ist nicht installiert.");
        return;
    }
    if (geteuid() != 0) {
        m_fehler = QStringLiteral("sshd startet nur als root.");
        return;
    }
    // sshd insists on its privilege separation folder.
    QDir().mkpath(QStringLiteral("/run/sshd"));
    const QString w = m_temp.path();
    QDir().mkpath(wurzel());
    if (!SchluesselErzeugen(w + QStringLiteral("/host"), {}, &m_fehler) ||
        !SchluesselErzeugen(schluesseldatei(), {}, &m_fehler))
        return;
    QFile::remove(w + QStringLiteral("/authorized_keys"));
    if (!QFile::copy(schluesseldatei() + QStringLiteral(".pub"),
                     w + QStringLiteral("/authorized_keys"))) {
        m_fehler = QStringLiteral("authorized_keys kann nicht angelegt werden.");
        return;
    }
    // A free port can be taken by someone else before sshd binds it: try a few.
    for (int versuch = 0; versuch < 5 && !m_port; ++versuch)
        if (!starten() && m_prozess.state() != QProcess::NotRunning) {
            m_prozess.kill();
            m_prozess.waitForFinished(3000);
        }
}

bool SshdTestServer::starten() {
    const quint16 port = FreierPort(m_fehler);
    if (!port)
        return false;
    const QString w = m_temp.path();
    const QString konf = w + QStringLiteral("/sshd_config");
    QFile f(konf);
    if (!f.open(QIODevice::WriteOnly)) {
        m_fehler = konf + QStringLiteral(" kann nicht geschrieben werden.");
        return false;
    }
    const QStringList zeilen{
        QStringLiteral("ListenAddress 127.0.0.1:%1").arg(port),
        QStringLiteral("HostKey ") + w + QStringLiteral("/host"),
        QStringLiteral("PidFile none"),
        QStringLiteral("UsePAM no"),
        QStringLiteral("PermitRootLogin prohibit-password"),
        QStringLiteral("PubkeyAuthentication yes"),
        QStringLiteral("PasswordAuthentication yes"),
        QStringLiteral("KbdInteractiveAuthentication no"),
        QStringLiteral("AuthorizedKeysFile ") + w + QStringLiteral("/authorized_keys"),
        QStringLiteral("StrictModes no"),
        QStringLiteral("Subsystem sftp internal-sftp"),
        QStringLiteral("ForceCommand internal-sftp"),
        QStringLiteral("LogLevel VERBOSE"),
    };
    f.write(zeilen.join(u'\n').toUtf8() + '\n');
    f.close();
    m_prozess.setProcessChannelMode(QProcess::MergedChannels);
    m_prozess.setStandardOutputFile(w + QStringLiteral("/sshd.log"), QIODevice::Append);
    m_prozess.start(QLatin1String(kSshd),
                    {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), konf});
    const QDeadlineTimer frist(20000);
    while (!frist.hasExpired() && m_prozess.state() != QProcess::NotRunning) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200)) {
            probe.abort();
            m_port = port;
            m_fehler.clear();
            return true;
        }
        m_prozess.waitForFinished(100);
    }
    m_fehler = QStringLiteral("sshd startet nicht: ") + protokoll();
    return false;
}

SshdTestServer::~SshdTestServer() {
    if (m_prozess.state() != QProcess::NotRunning) {
        m_prozess.terminate();
        if (!m_prozess.waitForFinished(3000)) {
            m_prozess.kill();
            m_prozess.waitForFinished(3000);
        }
    }
}

bool SshdTestServer::schluesselZulassen(const QString& pfad) {
    QFile ziel(m_temp.path() + QStringLiteral("/authorized_keys"));
    QFile quelle(pfad);
    return quelle.open(QIODevice::ReadOnly) && ziel.open(QIODevice::Append) &&
           ziel.write(quelle.readAll()) > 0;
}

QString SshdTestServer::benutzer() const {
    const passwd* pw = getpwuid(geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

QString SshdTestServer::hostSchluessel() const {
    return TextLesen(m_temp.path() + QStringLiteral("/host.pub")).section(u' ', 0, 1);
}

QString SshdTestServer::protokoll() const {
    return TextLesen(m_temp.path() + QStringLiteral("/sshd.log"));
}

} // namespace tarvik::test
