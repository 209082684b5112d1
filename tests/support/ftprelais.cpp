/*
 * Accepts clients on a loopback port and pairs each relayed one with an outgoing socket to the
 * target port; bytes travel both ways through a delay timer. The listener and the sockets live on
 * the thread that executes run(), with the sockets parented to one context object there. Cutting
 * connections is therefore posted to that object instead of being done from the calling thread.
 */
#include "support/ftprelais.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace tarvik::test {

FtpRelais::FtpRelais(quint16 zielPort, int verzoegerungMs)
    : m_zielPort(zielPort), m_verzoegerung(verzoegerungMs) {
    start();
    // Blocks until run() has set the context and the port, so port() and trennen() are usable as
    // soon as the constructor returns.
    m_bereit.acquire();
}

FtpRelais::~FtpRelais() {
    quit();
    wait();
}

void FtpRelais::trennen() {
    QSemaphore fertig;
    // The caller waits on a semaphore on its own stack, which keeps the captured reference valid
    // and means the sockets are aborted by the time this returns. Calling it on the relay's own
    // thread would deadlock.
    QMetaObject::invokeMethod(
        m_kontext,
        [this, &fertig] {
            for (QTcpSocket* s : m_kontext->findChildren<QTcpSocket*>())
                s->abort();
            fertig.release();
        },
        Qt::QueuedConnection);
    fertig.acquire();
}

void FtpRelais::run() {
    QObject kontext;
    QTcpServer horcher;
    horcher.listen(QHostAddress::LocalHost);
    m_kontext = &kontext;
    m_port = horcher.serverPort();
    m_bereit.release();

    // Passes what arrives on `von` to `nach` after the delay; order is kept as every piece
    // waits the same time.
    const auto weiter = [this](QTcpSocket* von, QTcpSocket* nach) {
        QObject::connect(von, &QTcpSocket::readyRead, von, [this, von, nach] {
            const QByteArray stueck = von->readAll();
            const QPointer<QTcpSocket> ziel(nach);
            QTimer::singleShot(m_verzoegerung.load(), ziel, [ziel, stueck] {
                if (ziel && ziel->state() == QAbstractSocket::ConnectedState)
                    ziel->write(stueck);
            });
        });
        // The other side may be gone already when both were cut at once.
        QObject::connect(von, &QTcpSocket::disconnected, von, [von, ziel = QPointer(nach)] {
            if (ziel)
                ziel->disconnectFromHost();
            von->deleteLater();
        });
    };
    QObject::connect(&horcher, &QTcpServer::newConnection, &kontext, [&] {
        while (QTcpSocket* innen = horcher.nextPendingConnection()) {
            // Moves the socket from the listener to the context, because trennen() finds sockets
            // among the context's children; connections held without an answer are cut that way
            // too.
            innen->setParent(&kontext);
            const int erste = m_nurErste.load();
            // Counting happens only while a limit is set. With a limit of 1, the first connection
            // counts to 1 and is relayed, the second to 2 and is held.
            if (erste >= 0 && ++m_angenommen > erste)
                continue; // held open without a word

            auto* aussen = new QTcpSocket(&kontext);
            aussen->connectToHost(QHostAddress::LocalHost, m_zielPort);
            if (!aussen->waitForConnected(5000)) {
                innen->abort();
                continue;
            }
            weiter(innen, aussen);
            weiter(aussen, innen);
        }
    });
    exec();
    m_kontext = nullptr;
}

} // namespace tarvik::test
