#pragma once
// A TCP relay on 127.0.0.1 in front of a test server's control connection, on a thread of its
// own: it can make the server slow (every piece is passed on after a delay) and drop it (every
// connection is cut at once, as a server that goes away). Passive data connections go to the
// server directly.
//
//   tarvik::test::FtpRelais relais(server.port());
//   relais.setVerzoegerung(200);     // a slow server
//   ... connect to relais.port() ...
//   relais.trennen();                // the server drops the connection
//   relais.kappenBei("CWD", 2);      // the line breaks at the second CWD
//   relais.antwortenStatt("CWD", "450 Belegt", 2); // a busy folder after a new connection
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QThread>

#include <atomic>

namespace tarvik::test {

class FtpRelais : public QThread {
public:
    explicit FtpRelais(quint16 zielPort, int verzoegerungMs = 0);
    ~FtpRelais() override;

    quint16 port() const { return m_port; }
    void setVerzoegerung(int ms) { m_verzoegerung = ms; }
    // Cuts every open connection; later connections are relayed again.
    void trennen();
    // Relays only the first `anzahl` connections; later ones are taken and never answered (a
    // server that hangs); negative: all are relayed.
    void setNurErste(int anzahl) { m_nurErste = anzahl; }
    // Cuts every connection when the n-th command starting with `befehl` (letter case ignored,
    // counted over all connections) arrives, instead of passing it on; with `wegMs` the server
    // then stays away that long (connections are refused, as by a host that is down).
    void kappenBei(const QByteArray& befehl, int n, int wegMs = 0);
    // On the `abVerbindung`-th connection and later ones, the first `mal` commands starting
    // with `befehl` are answered by the relay with `antwort` and never reach the server.
    void antwortenStatt(const QByteArray& befehl, const QByteArray& antwort, int abVerbindung,
                        int mal = 1);
    // Cuts every connection and refuses new ones for `ms`.
    void weg(int ms);
    // Every command line that came from the client so far (only while a rule is set).
    QList<QByteArray> befehle() const;
    // Connections after the first `anzahl` go to `zielPort` instead (a second server, e.g. one
    // with another certificate), every piece of theirs passed on after `verzoegerungMs` (a line
    // that is slow for them only). Set before the first connection.
    void setWeitere(int anzahl, quint16 zielPort, int verzoegerungMs = 0) {
        m_weitereAb = anzahl;
        m_weitereZiel = zielPort;
        m_weitereVerzoegerung = verzoegerungMs;
    }

protected:
    void run() override;

private:
    struct Regel {
        QByteArray befehl;
        bool kappen = false;
        int n = 0; // kappen: the command's number; else: answers left
        int wegMs = 0;
        QByteArray antwort;
        int abVerbindung = 0;
        int gesehen = 0;
    };
    // What becomes of a client's command line on connection `nummer`: empty to pass it on,
    // "K" to cut, else the answer to give.
    QByteArray regelAnwenden(const QByteArray& zeile, int nummer, int* wegMs);
    void wegLassen(int ms);

    mutable QMutex m_mutex;
    QList<Regel> m_regeln;
    QList<QByteArray> m_befehle;
    quint16 m_zielPort;
    std::atomic<int> m_verzoegerung;
    std::atomic<int> m_nurErste{-1};
    std::atomic<int> m_weitereAb{-1};
    std::atomic<quint16> m_weitereZiel{0};
    std::atomic<int> m_weitereVerzoegerung{0};
    int m_angenommen = 0; // connections taken so far (relay thread only)
    std::atomic<quint16> m_port{0};
    QSemaphore m_bereit;
    QObject* m_kontext = nullptr; // lives on the relay's thread while it runs
};

} // namespace tarvik::test
