/*
 * Plays a scripted FTP server for one control connection on its own thread. The builder methods
 * append steps under the mutex and return the object for chaining; run() fetches them one at a
 * time, so a script can still grow while it plays. Passive and active steps only prepare the data
 * channel, which a later data step opens and uses. Commands and data received are collected under
 * the same mutex for the test thread to read.
 */
#include "ftpfakeserver.h"

#include "net/ftpsitzung.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace tarvik::test {

FtpFakeServer::FtpFakeServer() {
    start();
    // Waits until run() has bound its listener, so port() is valid as soon as the constructor
    // returns.
    m_bereit.acquire();
}

FtpFakeServer::~FtpFakeServer() {
    // run() has no event loop that quit() could end, so its loops poll this flag. The wait keeps
    // the members alive until the thread has finished with them.
    m_stopp = true;
    wait();
}

FtpFakeServer& FtpFakeServer::dazu(Schritt s) {
    QMutexLocker sperre(&m_mutex);
    m_schritte.append(std::move(s));
    return *this;
}

FtpFakeServer& FtpFakeServer::sende(const QByteArray& roh) {
    return dazu({Art::Senden, roh, {}});
}

FtpFakeServer& FtpFakeServer::antworte(const QByteArray& befehl, const QByteArray& antwort) {
    QByteArray text = antwort;
    // Only the very end is checked: a reply of several lines must bring its inner line ends
    // itself.
    if (!text.endsWith('\n'))
        text += "\r\n";
    return dazu({Art::Antworten, befehl, text});
}

FtpFakeServer& FtpFakeServer::erwarte(const QByteArray& befehl) {
    return dazu({Art::Erwarten, befehl, {}});
}

FtpFakeServer& FtpFakeServer::anmeldung(const QByteArray& features) {
    return sende("220 Fake bereit.\r\n")
        .antworte("USER", "331 Passwort bitte.")
        .antworte("PASS", "230 Angemeldet.")
        .antworte("SYST", "215 UNIX Type: L8")
        .antworte("FEAT", "211-Features:\r\n" + features + "211 Ende")
        .antworte("TYPE I", "200 Typ I.");
}

FtpFakeServer& FtpFakeServer::keineXPruefsummen() {
    // The order counts, as these are four separate steps. If XMD5 came first, it would get a 502
    // while the script went on waiting for XSHA256.
    return antworte("XSHA256", "500 ?")
        .antworte("XSHA1", "500 ?")
        .antworte("XMD5", "500 ?")
        .antworte("XCRC", "500 ?");
}

void FtpFakeServer::anmeldedatenSetzen(tarvik::FtpSitzung& sitzung) const {
    sitzung.setHost(QStringLiteral("127.0.0.1"));
    sitzung.setPort(m_port);
}

FtpFakeServer& FtpFakeServer::passiv(bool nurPasv) {
    // In a Passiv step zahl picks the variant: 0 answers EPSV, 1 refuses it and answers PASV, 2
    // holds the EPSV reply back until a second command has come.
    return dazu({Art::Passiv, {}, {}, nurPasv ? 1 : 0});
}

FtpFakeServer& FtpFakeServer::passivMit(const QByteArray& befehl) {
    return dazu({Art::Passiv, befehl, {}, 2});
}

FtpFakeServer& FtpFakeServer::aktiv() {
    return dazu({Art::Aktiv, {}, {}});
}

FtpFakeServer& FtpFakeServer::eindringling(const QByteArray& inhalt) {
    return dazu({Art::Eindringling, inhalt, {}});
}

FtpFakeServer& FtpFakeServer::daten(const QByteArray& inhalt, bool abbrechen) {
    return dazu({Art::Daten, inhalt, {}, abbrechen ? 1 : 0});
}

FtpFakeServer& FtpFakeServer::datenLesen() {
    return dazu({Art::DatenLesen, {}, {}});
}

FtpFakeServer& FtpFakeServer::warte(int ms) {
    return dazu({Art::Warten, {}, {}, ms});
}

FtpFakeServer& FtpFakeServer::schliesse() {
    return dazu({Art::Schliessen, {}, {}});
}

QStringList FtpFakeServer::befehle() const {
    QMutexLocker sperre(&m_mutex);
    return m_befehle;
}

QList<QByteArray> FtpFakeServer::roheBefehle() const {
    QMutexLocker sperre(&m_mutex);
    return m_roheBefehle;
}

QByteArray FtpFakeServer::empfangeneDaten() const {
    QMutexLocker sperre(&m_mutex);
    return m_daten;
}

void FtpFakeServer::run() {
    QTcpServer lauscher;
    lauscher.listen(QHostAddress::LocalHost, 0);
    m_port = lauscher.serverPort();
    m_bereit.release();
    while (!m_stopp && !lauscher.hasPendingConnections())
        lauscher.waitForNewConnection(20);
    if (m_stopp)
        return;
    std::unique_ptr<QTcpSocket> steuer(lauscher.nextPendingConnection());
    // Detached from the listener, so that the unique_ptr is the only owner.
    steuer->setParent(nullptr);
    QTcpServer datenLauscher;
    std::unique_ptr<QTcpSocket> daten;
    QHostAddress aktivAdresse; // the client's data port in active mode
    quint16 aktivPort = 0;

    const auto merken = [&](const QByteArray& z) {
        QMutexLocker sperre(&m_mutex);
        // Kept in two forms because fromUtf8 replaces bytes that are not valid UTF-8, while the
        // raw list still shows them.
        m_befehle.append(QString::fromUtf8(z));
        m_roheBefehle.append(z);
    };

    // Next command line, or an empty array when stopped or the client is gone.
    const auto zeile = [&]() -> QByteArray {
        while (!m_stopp) {
            // Buffered lines are taken before the state is checked, so commands sent just before
            // the client hung up still count.
            if (steuer->canReadLine()) {
                QByteArray z = steuer->readLine().trimmed();
                merken(z);
                return z;
            }
            if (steuer->state() != QAbstractSocket::ConnectedState)
                return {};
            steuer->waitForReadyRead(20);
        }
        return {};
    };
    // True once the awaited command has come; false means that no more will come, and the calling
    // step then leaves out its reply.
    const auto warteAuf = [&](const QByteArray& befehl) {
        for (;;) {
            const QByteArray z = zeile();
            if (z.isEmpty())
                return false;
            if (z.toUpper().startsWith(befehl.toUpper()))
                return true;
            steuer->write("502 Nicht im Skript.\r\n");
            steuer->flush();
        }
    };
    const auto annehmen = [&] {
        // Set by an Aktiv step and not cleared again, so the data steps after it connect out
        // instead of accepting.
        if (aktivPort) {
            daten = std::make_unique<QTcpSocket>();
            daten->connectToHost(aktivAdresse, aktivPort);
            if (daten->waitForConnected(5000))
                return true;
            daten.reset();
            return false;
        }
        QElapsedTimer uhr;
        uhr.start();
        // The client may have connected before this step runs, since the listener has been open
        // since the Passiv step. If nobody comes within 10 s, nextPendingConnection() gives null
        // and the result is false.
        while (!m_stopp && !datenLauscher.hasPendingConnections() && uhr.elapsed() < 10000)
            datenLauscher.waitForNewConnection(20);
        daten.reset(datenLauscher.nextPendingConnection());
        if (daten)
            daten->setParent(nullptr);
        return bool(daten);
    };

    qsizetype i = 0;
    while (!m_stopp) {
        Schritt s;
        {
            // The step is copied so that the lock is not held while it runs. When the script is
            // used up, an endless Warten (zahl -1) stands in until a step is added.
            QMutexLocker sperre(&m_mutex);
            if (i < m_schritte.size())
                s = m_schritte[i++];
            else
                s.art = Art::Warten, s.zahl = -1;
        }
        switch (s.art) {
        case Art::Senden:
            steuer->write(s.a);
            steuer->waitForBytesWritten(1000);
            break;
        case Art::Antworten:
            if (warteAuf(s.a)) {
                steuer->write(s.b);
                steuer->waitForBytesWritten(1000);
            }
            break;
        case Art::Erwarten:
            warteAuf(s.a);
            break;
        case Art::Passiv:
            // The new port is opened before the command is awaited, so it already accepts when the
            // reply names it.
            datenLauscher.close();
            datenLauscher.listen(QHostAddress::LocalHost, 0);
            if (!warteAuf("EPSV"))
                break;
            if (s.zahl == 2 && !warteAuf(s.a))
                break;
            if (s.zahl == 1) {
                steuer->write("500 EPSV unbekannt.\r\n");
                const quint16 p = datenLauscher.serverPort();
                if (warteAuf("PASV"))
                    steuer->write("227 Entering Passive Mode (10,9,8,7," +
                                  QByteArray::number(p >> 8) + ',' + QByteArray::number(p & 0xff) +
                                  ").\r\n");
            } else {
                steuer->write(QByteArray("229 Passiv (|||") +
                              QByteArray::number(datenLauscher.serverPort()) + "|)\r\n");
            }
            steuer->waitForBytesWritten(1000);
            break;
        case Art::Aktiv: {
            if (!warteAuf("EPRT"))
                break;
            // "EPRT |1|127.0.0.1|40000|"
            const QList<QByteArray> teile = m_roheBefehle.last().split('|');
            if (teile.size() >= 4) {
                aktivAdresse = QHostAddress(QString::fromLatin1(teile[2]));
                aktivPort = quint16(teile[3].toUInt());
            }
            steuer->write("200 EPRT ok.\r\n");
            steuer->waitForBytesWritten(1000);
            break;
        }
        case Art::Eindringling: {
            QTcpSocket fremd;
            // Binding before connecting is what sets the source address the client sees.
            fremd.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0);
            fremd.connectToHost(aktivAdresse, aktivPort);
            if (!fremd.waitForConnected(5000))
                break;
            fremd.write(s.a);
            fremd.waitForBytesWritten(1000);
            QElapsedTimer uhr;
            uhr.start();
            // Without an event loop the socket notices the client's close only inside a wait call,
            // so the loop keeps waiting and discards whatever arrives.
            while (!m_stopp && fremd.state() == QAbstractSocket::ConnectedState &&
                   uhr.elapsed() < 3000)
                if (fremd.waitForReadyRead(20))
                    fremd.readAll();
            // A connection still open after 3 s counts as not refused. If the connect above
            // failed, the flag keeps its earlier value.
            m_abgewiesen = fremd.state() != QAbstractSocket::ConnectedState;
            fremd.abort();
            break;
        }
        case Art::Daten:
            if (annehmen()) {
                daten->write(s.a);
                // Empties Qt's write buffer first, because abort() would discard what is still in
                // it. A second without progress ends the loop.
                while (daten->bytesToWrite() > 0 && daten->waitForBytesWritten(1000)) {
                }
                if (s.zahl)
                    daten->abort();
                else {
                    daten->disconnectFromHost();
                    // With nothing left to write the socket may already be unconnected here, and
                    // then there is nothing to wait for.
                    if (daten->state() != QAbstractSocket::UnconnectedState)
                        daten->waitForDisconnected(2000);
                }
                daten.reset();
            }
            break;
        case Art::DatenLesen:
            if (annehmen()) {
                while (!m_stopp) {
                    // Data is read before the state is checked, so the last bytes that arrive
                    // together with the close are not lost.
                    if (daten->bytesAvailable() > 0) {
                        const QByteArray d = daten->readAll();
                        QMutexLocker sperre(&m_mutex);
                        m_daten += d;
                        continue;
                    }
                    if (daten->state() != QAbstractSocket::ConnectedState)
                        break;
                    daten->waitForReadyRead(20);
                }
                daten.reset();
            }
            break;
        case Art::Warten: {
            QElapsedTimer uhr;
            uhr.start();
            while (!m_stopp && (s.zahl < 0 || uhr.elapsed() < s.zahl)) {
                // keeps recording what arrives, answers nothing
                if (steuer->canReadLine()) {
                    merken(steuer->readLine().trimmed());
                    continue;
                }
                // On a closed socket waitForReadyRead() returns at once; the sleep keeps this loop
                // from spinning.
                if (steuer->state() == QAbstractSocket::ConnectedState)
                    steuer->waitForReadyRead(20);
                else
                    QThread::msleep(20);
                // Only the endless wait ends when the script grows; a timed warte() runs its full
                // time.
                if (s.zahl < 0) {
                    QMutexLocker sperre(&m_mutex);
                    if (i < m_schritte.size())
                        break;
                }
            }
            break;
        }
        case Art::Schliessen:
            // The script goes on after this. Once the buffered lines are used up, later steps that
            // wait for a command end at once without a reply.
            steuer->disconnectFromHost();
            if (steuer->state() != QAbstractSocket::UnconnectedState)
                steuer->waitForDisconnected(1000);
            break;
        }
    }
}

} // namespace tarvik::test
