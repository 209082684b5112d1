/*
 * Forwards TCP connections to a local server from a thread with its own event loop, and lets a
 * test delay, cut or answer them. For each connection it relays, run() opens a partner socket to
 * the target and links the pair in both directions. Listener and sockets hang below one context
 * object on that thread; trennen() and weg() queue their work to it and block until it is done.
 * Rules and recorded commands are guarded by the mutex, while the delays and connection limits are
 * atomics read as they are needed.
 */
#include "support/ftprelais.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace tarvik::test {

FtpRelais::FtpRelais(quint16 zielPort, int verzoegerungMs)
    : m_zielPort(zielPort), m_verzoegerung(verzoegerungMs) {
    start();
    // After this both the port and m_kontext are set, which trennen() and weg() rely on.
    m_bereit.acquire();
}

FtpRelais::~FtpRelais() {
    quit();
    wait();
}

void FtpRelais::trennen() {
    QSemaphore fertig;
    // The lambda refers to the semaphore on this stack, so the function must not return before the
    // release. Call it from another thread: on the relay's own thread the acquire would block the
    // very loop that has to run the lambda.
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

void FtpRelais::kappenBei(const QByteArray& befehl, int n, int wegMs) {
    const QMutexLocker gesperrt(&m_mutex);
    Regel r;
    r.befehl = befehl.toUpper();
    r.kappen = true;
    r.n = n;
    r.wegMs = wegMs;
    m_regeln.append(r);
}

void FtpRelais::antwortenStatt(const QByteArray& befehl, const QByteArray& antwort,
                               int abVerbindung, int mal) {
    const QMutexLocker gesperrt(&m_mutex);
    Regel r;
    r.befehl = befehl.toUpper();
    r.antwort = antwort.endsWith('\n') ? antwort : antwort + "\r\n";
    r.abVerbindung = abVerbindung;
    r.n = mal;
    m_regeln.append(r);
}

QList<QByteArray> FtpRelais::befehle() const {
    const QMutexLocker gesperrt(&m_mutex);
    return m_befehle;
}

QByteArray FtpRelais::regelAnwenden(const QByteArray& zeile, int nummer, int* wegMs) {
    const QMutexLocker gesperrt(&m_mutex);
    // Recorded before the rules are tried, so commands that are cut or answered here are listed
    // too.
    m_befehle.append(zeile);
    const QByteArray gross = zeile.toUpper();
    QByteArray ergebnis;
    // The loop goes on after a hit so that every matching cut rule keeps its count; the first
    // result, in the order the rules were added, wins.
    for (Regel& r : m_regeln) {
        if (!gross.startsWith(r.befehl))
            continue;
        if (r.kappen) {
            // With n = 2 the first CWD raises gesehen to 1 and passes, the second reaches 2 and
            // cuts, and the third passes again.
            if (++r.gesehen == r.n && ergebnis.isEmpty()) {
                *wegMs = r.wegMs;
                // Cannot be confused with a reply, since antwortenStatt() makes each of those end
                // in a line feed.
                ergebnis = "K";
            }
        } else if (ergebnis.isEmpty() && nummer >= r.abVerbindung && r.n > 0) {
            // A use is spent only when this rule supplies the reply. With abVerbindung 2 and mal
            // 1, connection 1 is left alone, the first match from connection 2 on is answered, and
            // later ones pass.
            --r.n;
            ergebnis = r.antwort;
        }
    }
    return ergebnis;
}

void FtpRelais::weg(int ms) {
    QSemaphore fertig;
    QMetaObject::invokeMethod(
        m_kontext,
        [this, ms, &fertig] {
            wegLassen(ms);
            fertig.release();
        },
        Qt::QueuedConnection);
    fertig.acquire();
}

// On the relay's thread: every connection cut, the port closed for `ms`, then open again.
void FtpRelais::wegLassen(int ms) {
    // The disconnected handlers delete sockets only through deleteLater(), so the pointers in this
    // list stay valid throughout the loop.
    for (QTcpSocket* s : m_kontext->findChildren<QTcpSocket*>())
        s->abort();
    auto* horcher = m_kontext->findChild<QTcpServer*>();
    if (!horcher || ms <= 0)
        return;
    horcher->close();
    // Listens on the same port again, so clients can come back to the address they know. With the
    // listener as context, the timer lapses if the relay ends first.
    QTimer::singleShot(
        ms, horcher, [this, horcher] { horcher->listen(QHostAddress::LocalHost, m_port.load()); });
}

void FtpRelais::run() {
    QObject kontext;
    auto* horcherZeiger = new QTcpServer(&kontext); // found again by wegLassen
    QTcpServer& horcher = *horcherZeiger;
    horcher.listen(QHostAddress::LocalHost);
    m_kontext = &kontext;
    m_port = horcher.serverPort();
    m_bereit.release();

    // Passes `stueck` to `ziel` after `ms`; order is kept as every piece waits the same time.
    const auto spaeter = [](QTcpSocket* nach, const QByteArray& stueck, int ms) {
        // The socket may be deleted or closed before the delay is over; the piece is then dropped.
        const QPointer<QTcpSocket> ziel(nach);
        QTimer::singleShot(ms, ziel, [ziel, stueck] {
            if (ziel && ziel->state() == QAbstractSocket::ConnectedState)
                ziel->write(stueck);
        });
    };
    // Passes what arrives on `von` to `nach` after the delay (`eigene` >= 0: that one); from
    // the client (`nummer` > 0) line by line through the rules, while there are any.
    const auto weiter = [this, spaeter](QTcpSocket* von, QTcpSocket* nach, int eigene, int nummer) {
        const QPointer<QTcpSocket> ziel(nach);
        // Holds an unfinished command line until the next readyRead; shared, because the handler
        // outlives this call.
        auto puffer = std::make_shared<QByteArray>();
        QObject::connect(von, &QTcpSocket::readyRead, von, [=, this] {
            const QByteArray stueck = von->readAll();
            const int ms = eigene >= 0 ? eigene : m_verzoegerung.load();
            bool regeln = false;
            {
                const QMutexLocker gesperrt(&m_mutex);
                regeln = !m_regeln.isEmpty();
            }
            if (nummer == 0 || !regeln) {
                spaeter(ziel, stueck, ms);
                return;
            }
            *puffer += stueck;
            QByteArray raus;
            for (qsizetype ende; (ende = puffer->indexOf('\n')) >= 0;) {
                const QByteArray zeile = puffer->left(ende + 1);
                puffer->remove(0, ende + 1);
                int wegMs = 0;
                const QByteArray r = regelAnwenden(zeile.trimmed(), nummer, &wegMs);
                if (r.isEmpty()) {
                    raus += zeile;
                } else if (r == "K") {
                    spaeter(ziel, raus, ms);
                    puffer->clear();
                    // The cut waits as long as a forwarded piece would, and whatever followed the
                    // command in the buffer is thrown away.
                    QTimer::singleShot(ms, m_kontext, [this, wegMs] { wegLassen(wegMs); });
                    return;
                } else {
                    // Lines gathered before this one still go to the server; the reply goes back
                    // to the client.
                    spaeter(ziel, raus, ms);
                    raus.clear();
                    spaeter(von, r, ms);
                }
            }
            spaeter(ziel, raus, ms);
        });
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
            // Numbers start at 1, so setNurErste(2) relays connections 1 and 2 and leaves the
            // third silent. It stays a child of the context, so trennen() cuts it as well.
            if (erste >= 0 && nummer > erste)
                continue; // held open without a word
            const int ab = m_weitereAb.load();
            const bool weitere = ab >= 0 && nummer > ab;

            auto* aussen = new QTcpSocket(&kontext);
            aussen->connectToHost(QHostAddress::LocalHost,
                                  weitere ? m_weitereZiel.load() : m_zielPort);
            // This blocks the relay's thread for up to 5 s, and the other connections stand still
            // meanwhile.
            if (!aussen->waitForConnected(5000)) {
                innen->abort();
                continue;
            }
            // With -1 the shared delay is looked up for each piece, so setVerzoegerung() also
            // affects connections already open.
            const int verzoegerung = weitere ? m_weitereVerzoegerung.load() : -1;
            weiter(innen, aussen, verzoegerung, nummer);
            // Number 0 marks the server's side, whose replies bypass the rules.
            weiter(aussen, innen, verzoegerung, 0);
        }
    });
    exec();
    // The context leaves scope right after this and deletes the listener and the remaining sockets
    // on the thread they belong to.
    m_kontext = nullptr;
}

} // namespace tarvik::test
