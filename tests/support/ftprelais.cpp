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
    m_bereit.acquire();
}

FtpRelais::~FtpRelais() {
    quit();
    wait();
}

void FtpRelais::trennen() {
    QSemaphore fertig;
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

    // Passes what arrives on `von` to `nach` after the delay (`eigene` >= 0: that one); order
    // is kept as every piece waits the same time.
    const auto weiter = [this](QTcpSocket* von, QTcpSocket* nach, int eigene) {
        const QPointer<QTcpSocket> ziel(nach);
        const auto stueckWeiter = [this, von, eigene, ziel] {
            const QByteArray stueck = von->readAll();
            const int ms = eigene >= 0 ? eigene : m_verzoegerung.load();
            QTimer::singleShot(ms, ziel, [ziel, stueck] {
                if (ziel && ziel->state() == QAbstractSocket::ConnectedState)
                    ziel->write(stueck);
            });
        };
        QObject::connect(von, &QTcpSocket::readyRead, von, stueckWeiter);
        // The other side may be gone already when both were cut at once. With a delay of its
        // own the end follows the last piece (a refusal's 421 comes before the close).
        QObject::connect(von, &QTcpSocket::disconnected, von, [von, eigene, ziel] {
            const auto schliessen = [ziel] {
                if (ziel)
                    ziel->disconnectFromHost();
            };
            if (eigene > 0)
                QTimer::singleShot(eigene, ziel, schliessen);
            else
                schliessen();
            von->deleteLater();
        });
    };
    QObject::connect(&horcher, &QTcpServer::newConnection, &kontext, [&] {
        while (QTcpSocket* innen = horcher.nextPendingConnection()) {
            innen->setParent(&kontext);
            const int nummer = ++m_angenommen;
            const int erste = m_nurErste.load();
            if (erste >= 0 && nummer > erste)
                continue; // held open without a word
            const int ab = m_weitereAb.load();
            const bool weitere = ab >= 0 && nummer > ab;

            auto* aussen = new QTcpSocket(&kontext);
            aussen->connectToHost(QHostAddress::LocalHost,
                                  weitere ? m_weitereZiel.load() : m_zielPort);
            if (!aussen->waitForConnected(5000)) {
                innen->abort();
                continue;
            }
            const int verzoegerung = weitere ? m_weitereVerzoegerung.load() : -1;
            weiter(innen, aussen, verzoegerung);
            weiter(aussen, innen, verzoegerung);
        }
    });
    exec();
    m_kontext = nullptr;
}

} // namespace tarvik::test
