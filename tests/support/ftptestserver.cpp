/*
 * Starts a Python FTP server as a child process, hands it the options as command line arguments
 * and learns the port from its standard output. Construction blocks until the port is known or the
 * start has failed; a port of 0 marks failure, with the reason kept as text. The destructor ends
 * the process, and a temporary root goes with the object.
 */
#include "ftptestserver.h"

#include "net/ftpsitzung.h"

#include <QDeadlineTimer>
#include <QDir>

namespace tarvik::test {

FtpTestServer::FtpTestServer() : FtpTestServer(Optionen{}) {}

FtpTestServer::FtpTestServer(const Optionen& optionen) : FtpTestServer(optionen, TlsOptionen{}) {}

FtpTestServer::FtpTestServer(const Optionen& optionen, const TlsOptionen& tls) {
    m_wurzel = optionen.wurzel;
    // A temporary folder is created just for an empty root, so a folder named by the caller is not
    // removed with this object.
    if (m_wurzel.isEmpty()) {
        m_temp = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                 QStringLiteral("/tarvik-ftp-XXXXXX"));
        m_wurzel = m_temp->path();
    }
    QDir().mkpath(m_wurzel);
    // Keeps error output out of the text searched for the port and leaves it available for the
    // failure message.
    m_prozess.setProcessChannelMode(QProcess::SeparateChannels);
    // The first five arguments are positional: script, root, full account, read-only account and
    // throttle, followed by the listing form. Switches are appended after them.
    QStringList argumente{
        QStringLiteral(TARVIK_TEST_SUPPORT_DIR "/ftptestserver.py"),
        m_wurzel,
        QStringLiteral("%1:%2").arg(QLatin1String(kBenutzer), QLatin1String(kPasswort)),
        QStringLiteral("%1:%2").arg(QLatin1String(kLeser), QLatin1String(kLeserPasswort)),
        QString::number(optionen.drossel),
        optionen.liste.isEmpty() ? QStringLiteral("unix") : optionen.liste};
    if (!tls.tls.isEmpty())
        argumente << QStringLiteral("--tls=") + tls.tls
                  << QStringLiteral("--cert=") + tls.zertifikat
                  << QStringLiteral("--key=") + tls.schluessel;
    if (tls.nurTls12)
        argumente << QStringLiteral("--tls12");
    if (tls.wiederaufnahme)
        argumente << QStringLiteral("--reuse");
    if (!tls.protokoll.isEmpty())
        argumente << QStringLiteral("--log=") + tls.protokoll;
    if (!optionen.mlst)
        argumente << QStringLiteral("--ohne-mlst");
    // Zero is a valid limit here, so a negative value stands for no cut at all.
    if (tls.kappen >= 0)
        argumente << QStringLiteral("--kappen=") + QString::number(tls.kappen);
    if (!tls.ciphers.isEmpty())
        argumente << QStringLiteral("--ciphers=") + tls.ciphers;
    argumente << optionen.stoerungen;
    m_prozess.start(QStringLiteral("/usr/bin/python3"), argumente);
    QByteArray ausgabe;
    const QDeadlineTimer frist(20000);
    while (!frist.hasExpired() && m_prozess.state() != QProcess::NotRunning) {
        m_prozess.waitForReadyRead(100);
        // Output is collected across reads because the port line may arrive in pieces; it counts
        // once its line end is there. For "PORT 40123\n" at index 0 the line end is at 10, so 10 -
        // 0 - 5 = 5 characters from index 5 give 40123.
        ausgabe += m_prozess.readAllStandardOutput();
        const qsizetype i = ausgabe.indexOf("PORT ");
        if (i >= 0 && ausgabe.indexOf('\n', i) > 0) {
            m_port =
                quint16(ausgabe.mid(i + 5, ausgabe.indexOf('\n', i) - i - 5).trimmed().toUInt());
            return;
        }
    }
    // Reached after 20 seconds without a port or when the process ended early. m_port stays 0, so
    // laeuft() answers false.
    m_fehler = QStringLiteral("pyftpdlib startet nicht: ") +
               QString::fromLocal8Bit(m_prozess.readAllStandardError());
    m_prozess.kill();
    m_prozess.waitForFinished(3000);
}

FtpTestServer::~FtpTestServer() {
    if (m_prozess.state() != QProcess::NotRunning) {
        // Asks the process to end first and kills it if it is still running after 3 seconds.
        m_prozess.terminate();
        if (!m_prozess.waitForFinished(3000)) {
            m_prozess.kill();
            m_prozess.waitForFinished(3000);
        }
    }
}

void FtpTestServer::anmeldedatenSetzen(tarvik::FtpSitzung& sitzung, bool leser) const {
    sitzung.setHost(host());
    sitzung.setPort(m_port);
    sitzung.setUsername(QLatin1String(leser ? kLeser : kBenutzer));
    sitzung.setPassword(QLatin1String(leser ? kLeserPasswort : kPasswort));
}

} // namespace tarvik::test
