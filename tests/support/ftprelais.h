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
