/*
 * Runs a Python SFTP server as a child process for as long as one object lives. The constructor
 * puts the root folder and host key into a temporary directory, starts the script and blocks until
 * it prints its port; a port left at zero marks failure. The accessors read the key and read log
 * from that same directory.
 */
#include "asyncsshtestserver.h"

#include "sshdtestserver.h"
#include "testumgebung.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>

namespace tarvik::test {

AsyncsshTestServer::AsyncsshTestServer(const QStringList& stoerungen) {
    const QString w = m_temp.path();
    QDir().mkpath(wurzel());
    if (!SshdTestServer::SchluesselErzeugen(w + QStringLiteral("/host"), {}, &m_fehler))
        return;
    m_prozess.setProcessChannelMode(QProcess::SeparateChannels);
    const QStringList argumente =
        QStringList{QStringLiteral(TARVIK_TEST_SUPPORT_DIR "/asyncsshtestserver.py"), wurzel(),
                    benutzer() + u':' + kennwort(), w + QStringLiteral("/host"),
                    QStringLiteral("--protokoll=") + w + QStringLiteral("/lesen.log")} +
        stoerungen;
    m_prozess.start(QStringLiteral("/usr/bin/python3"), argumente);
    QByteArray ausgabe;
    const QDeadlineTimer frist(20000);
    // Output is collected across reads because the PORT line may come in pieces, and a child that
    // exits early ends the wait before the 20 s are up.
    while (!frist.hasExpired() && m_prozess.state() != QProcess::NotRunning) {
        m_prozess.waitForReadyRead(100);
        ausgabe += m_prozess.readAllStandardOutput();
        const qsizetype i = ausgabe.indexOf("PORT ");
        // The number counts only once its line end has come, so a partial "PORT 40" is not taken
        // for port 40.
        if (i >= 0 && ausgabe.indexOf('\n', i) > 0) {
            m_port =
                quint16(ausgabe.mid(i + 5, ausgabe.indexOf('\n', i) - i - 5).trimmed().toUInt());
            return;
        }
    }
    m_fehler = QStringLiteral("asyncssh startet nicht: ") +
               QString::fromLocal8Bit(m_prozess.readAllStandardError());
    m_prozess.kill();
    m_prozess.waitForFinished(3000);
}

AsyncsshTestServer::~AsyncsshTestServer() {
    if (m_prozess.state() != QProcess::NotRunning) {
        m_prozess.terminate();
        if (!m_prozess.waitForFinished(3000)) {
            m_prozess.kill();
            m_prozess.waitForFinished(3000);
        }
    }
}

QString AsyncsshTestServer::hostSchluessel() const {
    return TextLesen(m_temp.path() + QStringLiteral("/host.pub")).section(u' ', 0, 1);
}

QString AsyncsshTestServer::hostSchluesselPin() const {
    // The second field of the public line is the Base64 blob; the hash runs over the decoded
    // bytes.
    const QByteArray blob = QByteArray::fromBase64(hostSchluessel().section(u' ', 1, 1).toLatin1());
    return QString::fromLatin1(QCryptographicHash::hash(blob, QCryptographicHash::Sha256).toHex());
}

QString AsyncsshTestServer::leseProtokoll() const {
    return TextLesen(m_temp.path() + QStringLiteral("/lesen.log"));
}

} // namespace tarvik::test
