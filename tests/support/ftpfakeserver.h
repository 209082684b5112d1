#pragma once
// A scripted fake FTP server on 127.0.0.1 for fault tests. It runs on a thread of its own, so
// both the session (which waits in an event loop) and the engine (which blocks) can talk to it.
// The script is a list of steps run in order on the first connection; steps may be added before
// or while the client connects. A command that arrives while a step waits for another one is
// recorded and answered "502 Nicht im Skript.". After the last step the server stays connected,
// records what arrives and answers nothing.
//
//   tarvik::test::FtpFakeServer fake;
//   fake.anmeldung().antworte("PWD", "257 \"/\"").sende("421 Schluss\r\n").schliesse();
//   fake.anmeldedatenSetzen(ftp); ftp.Verbinden(); ...
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QStringList>
#include <QThread>

#include <atomic>

namespace tarvik {
class FtpSitzung;
}

namespace tarvik::test {

class FtpFakeServer : public QThread {
public:
    FtpFakeServer();
    ~FtpFakeServer() override;

    quint16 port() const { return m_port; }
    // Points the session at this server (host and port; user and password stay as they are).
    void anmeldedatenSetzen(tarvik::FtpSitzung& sitzung) const;

    // Sends raw bytes exactly as given (line ends included).
    FtpFakeServer& sende(const QByteArray& roh);
    // Waits for a command starting with `befehl` (letter case ignored) and answers with
    // `antwort` (CR LF appended when it has no line end).
    FtpFakeServer& antworte(const QByteArray& befehl, const QByteArray& antwort);
    // Waits for a command starting with `befehl` and answers nothing.
    FtpFakeServer& erwarte(const QByteArray& befehl);
    // Greeting and the answers to a login: USER, PASS, SYST, FEAT listing `features` (each line
    // starting with a blank and ending in CR LF), TYPE I.
    FtpFakeServer& anmeldung(const QByteArray& features = " EPSV\r\n");
    // Refuses the four checksum commands an upload tries when FEAT names none (XSHA256, XSHA1,
    // XMD5, XCRC) with "500 ?".
    FtpFakeServer& keineXPruefsummen();
    // Opens a data port and answers the next EPSV with it. nurPasv: refuses EPSV with 500 and
    // answers the PASV that follows with the port and a foreign address (10.9.8.7).
    FtpFakeServer& passiv(bool nurPasv = false);
    // Like passiv(), but EPSV is answered only once the command starting with `befehl` has come
    // as well (a client that sends both without waiting); that command gets no reply here.
    FtpFakeServer& passivMit(const QByteArray& befehl);
    // Active mode: answers the next EPRT with 200; the data steps that follow connect to the
    // address it names instead of accepting.
    FtpFakeServer& aktiv();
    // Active mode: connects to the client's data port from another address (127.0.0.2), sends
    // `inhalt` and waits up to 3 s for the client to close; eindringlingAbgewiesen() tells.
    FtpFakeServer& eindringling(const QByteArray& inhalt);
    // Accepts the data connection, sends `inhalt`, then closes it (abbrechen: reset instead).
    FtpFakeServer& daten(const QByteArray& inhalt, bool abbrechen = false);
    // Accepts the data connection and reads until the client closes it.
    FtpFakeServer& datenLesen();
    FtpFakeServer& warte(int ms);
    // Closes the control connection.
    FtpFakeServer& schliesse();

    // Every command line received so far, without line end.
    QStringList befehle() const;
    // The same as received, bytes unchanged.
    QList<QByteArray> roheBefehle() const;
    // Bytes received on data connections.
    QByteArray empfangeneDaten() const;
    // Whether the client closed the intruder's connection at once.
    bool eindringlingAbgewiesen() const { return m_abgewiesen; }

protected:
    void run() override;

private:
    enum class Art {
        Senden,
        Antworten,
        Erwarten,
        Passiv,
        Aktiv,
        Eindringling,
        Daten,
        DatenLesen,
        Warten,
        Schliessen
    };
    struct Schritt {
        Art art;
        QByteArray a;
        QByteArray b;
        int zahl = 0;
    };
    FtpFakeServer& dazu(Schritt s);

    mutable QMutex m_mutex;
    QList<Schritt> m_schritte;
    QStringList m_befehle;
    QList<QByteArray> m_roheBefehle;
    QByteArray m_daten;
    QSemaphore m_bereit;
    std::atomic<quint16> m_port{0};
    std::atomic<bool> m_stopp{false};
    std::atomic<bool> m_abgewiesen{false};
};

} // namespace tarvik::test
