// The engine itself and the life of its control connection: name lookup, connect, check, close.
#include "net/ftp/ftpmaschine.h"

#include "net/ftp/ftpintern.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutex>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <memory>
#include <thread>

#include <netdb.h>
#include <sys/socket.h>

namespace tarvik {

namespace {

// Takes a control connection from host name to a checked greeting and back to a closed socket.
// verbinden resets what was learned from the last server, resolves the name, tries the addresses
// in turn, reads the greeting and, if set, switches to TLS; login comes later as a separate call.
// One clock started in verbinden covers lookup and connect. Failures leave as FtpFehler, and
// schliessen is the common end that drops the socket, clears m_verbunden and reports the
// disconnect.
QMutex g_aufloesungSperre;
// Guarded by g_aufloesungSperre and shared by every engine; empty means SystemAufloesung is used.
FtpMaschine::Namensaufloesung g_aufloesung;

// Gives IPv4 and IPv6 addresses in the resolver's order. An empty list stands for any failure;
// aufloesen turns it into the "not found" error.
QList<QHostAddress> SystemAufloesung(const QString& host) {
    QList<QHostAddress> adressen;
    addrinfo hinweis{};
    hinweis.ai_family = AF_UNSPEC;
    // Without a socket type getaddrinfo may list the same address once per type; the contains
    // check below drops repeats that remain.
    hinweis.ai_socktype = SOCK_STREAM;
    addrinfo* liste = nullptr;
    // toAce turns an international name into its ASCII form, which DNS expects. On failure there
    // is no list to free, so the early return leaks nothing.
    if (getaddrinfo(QUrl::toAce(host).constData(), nullptr, &hinweis, &liste) != 0)
        return adressen;
    for (const addrinfo* a = liste; a; a = a->ai_next) {
        const QHostAddress adresse(a->ai_addr);
        if (!adresse.isNull() && !adressen.contains(adresse))
            adressen.append(adresse);
    }
    freeaddrinfo(liste);
    return adressen;
}

// One lookup on a thread of its own. Whoever stops waiting leaves it behind: the thread ends
// by itself when the resolver returns and touches nothing but this shared state.
struct Aufloesung {
    QMutex sperre;
    bool fertig = false;
    QList<QHostAddress> adressen;
};

} // namespace

void FtpMaschine::setNamensaufloesung(Namensaufloesung aufloesung) {
    QMutexLocker sperre(&g_aufloesungSperre);
    g_aufloesung = std::move(aufloesung);
}

// Resolves `host` on a detached thread and waits in short steps, so abort, the end of the
// session and the timeout are never held up by a lookup that hangs.
QList<QHostAddress> FtpMaschine::aufloesen(const QString& host, const QElapsedTimer& uhr) {
    QHostAddress literal;
    if (literal.setAddress(host))
        return {literal};
    Namensaufloesung aufloesung;
    {
        // The copy is made under the lock and called outside it, so a slow lookup blocks neither
        // setNamensaufloesung nor other engines, and a later replacement does not touch a lookup
        // already running.
        QMutexLocker sperre(&g_aufloesungSperre);
        aufloesung = g_aufloesung;
    }
    if (!aufloesung)
        aufloesung = SystemAufloesung;
    auto zustand = std::make_shared<Aufloesung>();
    // Everything is captured by value, never `this`: the thread may outlive the engine. The
    // shared_ptr keeps the state alive until the last of the two sides lets go.
    std::thread([zustand, aufloesung, host] {
        QList<QHostAddress> adressen = aufloesung(host);
        // Locked only after the resolver has returned; held during the lookup, the lock would
        // block the waiting loop and with it abort and timeout.
        QMutexLocker sperre(&zustand->sperre);
        zustand->adressen = std::move(adressen);
        zustand->fertig = true;
    }).detach();
    for (;;) {
        {
            QMutexLocker sperre(&zustand->sperre);
            // Looked at before abort and timeout, so a result that is already there wins over
            // both.
            if (zustand->fertig) {
                if (zustand->adressen.isEmpty())
                    throw FtpFehler(QStringLiteral("Der Host %1 wurde nicht gefunden.").arg(host));
                return zustand->adressen;
            }
        }
        if (m_abbruch)
            throw FtpFehler(QStringLiteral("Verbindungsaufbau abgebrochen."));
        if (uhr.elapsed() > m_timeout)
            throw FtpFehler(
                QStringLiteral("Zeitüberschreitung bei der Suche nach dem Host %1.").arg(host));
        QThread::msleep(20);
    }
}

// The socket's failure in German where it is a common one.
static QString SocketFehlerText(const QAbstractSocket& socket) {
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("Verbindung abgelehnt (auf dem Port antwortet kein Server).");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("Host nicht gefunden.");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("Zeitüberschreitung.");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("Netzwerk nicht erreichbar.");
    default:
        return socket.errorString();
    }
}

FtpMaschine::FtpMaschine(Rueckmeldungen rueckmeldungen) : m_rueck(std::move(rueckmeldungen)) {}

FtpMaschine::~FtpMaschine() {
    if (m_steuer)
        m_steuer->abort();
}

void FtpMaschine::status(FtpStatus s, const QString& text) {
    if (m_rueck.status)
        m_rueck.status(s, text);
}

// A command ends at its line break, so a name like "a\r\nDELE b" would reach the server as two
// commands. `was` names the offending value at the start of the message.
void FtpMaschine::pruefeText(const QString& text, const QString& was) const {
    if (text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0)))
        throw FtpFehler(was + QStringLiteral(" enthält einen Zeilenumbruch oder ein Nullzeichen "
                                             "und wird nicht an den Server gesendet."));
}

void FtpMaschine::verbindungNoetig() const {
    if (!m_verbunden || !m_steuer)
        throw FtpFehler(QStringLiteral("Keine Verbindung zum FTP-Server."));
}

// Tests m_beenden, not m_abbruch: abbrechen sets only the latter, so an ordinary abort passes here
// and only beenden throws.
void FtpMaschine::pruefeAbbruch() const {
    if (m_beenden)
        throw FtpFehler(QStringLiteral("Die FTP-Verbindung wird beendet."));
}

void FtpMaschine::verbinden(const QString& host, quint16 port) {
    if (m_verbunden)
        throw FtpFehler(QStringLiteral("Es besteht bereits eine Verbindung zum FTP-Server."));
    pruefeText(host, QStringLiteral("Der Hostname"));
    // What a server showed about commands sent during a transfer holds for its new
    // connections too (a new try after a broken line).
    if (host != m_host || port != m_port)
        m_pruefungVorEnde = false;
    // Stored only after the comparison above, which needs the previous host and port. The resets
    // that follow drop what held for the old connection alone.
    m_host = host;
    m_port = port;
    m_begruessung.clear();
    m_system.clear();
    m_features.clear();
    m_hashArt.reset();
    m_utime = Utime::Unbekannt;
    m_achtBitNamen.clear();
    m_ohneEpsv = m_ohneEprt = m_epsvBewaehrt = false;
    m_verschluesselt = false;
    m_steuerFingerabdruck.clear();
    m_zertifikatFehler.clear();
    m_ticketDa = m_ticketGewartet = false;
    m_datenTickets = -1;
    status(FtpStatus::Aufloesen, QStringLiteral("Suche Host %1 ...").arg(host));
    // One timeout bounds the whole connect: the lookup and every address tried.
    QElapsedTimer uhr;
    // Started before the lookup: with a timeout of 60000 ms, a lookup of 10 s leaves 50 s for all
    // addresses together.
    uhr.start();
    const QList<QHostAddress> adressen = aufloesen(host, uhr);
    status(FtpStatus::Verbinden, QStringLiteral("Verbinde mit %1:%2 ...").arg(host).arg(port));
    QString fehler;
    for (const QHostAddress& adresse : adressen) {
        m_steuer = neuerSteuerSocket(host);
        m_steuer->connectToHost(adresse, port);
        while (m_steuer->state() != QAbstractSocket::ConnectedState) {
            if (m_steuer->state() == QAbstractSocket::UnconnectedState) {
                // Overwritten by each failed address, so the last one's failure is reported if
                // none connects.
                fehler = QStringLiteral("Verbindung zu %1:%2 fehlgeschlagen: %3")
                             .arg(host)
                             .arg(port)
                             .arg(SocketFehlerText(*m_steuer));
                break;
            }
            QString ende;
            if (m_abbruch)
                ende = QStringLiteral("Verbindungsaufbau abgebrochen.");
            else if (uhr.elapsed() > m_timeout)
                ende = QStringLiteral("Zeitüberschreitung beim Verbindungsaufbau zu %1:%2.")
                           .arg(host)
                           .arg(port);
            // Abort and timeout end the whole attempt instead of moving on to the next address.
            if (!ende.isEmpty()) {
                m_steuer->abort();
                m_steuer.reset();
                throw FtpFehler(ende);
            }
            // The result is ignored because the loop condition reads the socket's state; the short
            // wait bounds how long an abort goes unnoticed.
            m_steuer->waitForConnected(kKurzeWarteZeit);
        }
        if (m_steuer->state() == QAbstractSocket::ConnectedState)
            break;
        m_steuer->abort();
        m_steuer.reset(); // the next address, if any
    }
    // Empty only when every address failed. aufloesen never returns an empty list, so `fehler` has
    // been filled by then.
    if (!m_steuer)
        throw FtpFehler(fehler);
    // Commands are short lines that each wait for a reply; without this option the system may hold
    // them back to gather more data.
    m_steuer->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Set before the greeting, so a failure from here on goes through schliessen as a real
    // disconnect with its events.
    m_verbunden = true;
    status(FtpStatus::Verbunden, QStringLiteral("Verbunden mit %1.").arg(host));
    // Implicit TLS starts before the first FTP byte, so even the greeting is encrypted; explicit
    // TLS reads the greeting in the clear and asks with AUTH TLS afterwards.
    if (m_tls == FtpTls::Implizit)
        steuerungVerschluesseln();

    FtpAntwort gruss = antwortLesen();
    while (gruss.code == 120) // "service ready in n minutes": the real greeting follows
        gruss = antwortLesen();
    if (gruss.code != 220) {
        status(FtpStatus::Serverfehler, gruss.text);
        schliessen();
        throw FtpFehler(gruss.text, gruss.code);
    }
    m_begruessung = gruss.text;

    if (m_tls == FtpTls::Explizit) {
        const FtpAntwort a = ausfuehren(QStringLiteral("AUTH TLS"));
        // Integer division leaves the reply class: 234 gives 2 and goes on, 534 gives 5 and is
        // refused.
        if (a.code / 100 != 2) {
            status(FtpStatus::Serverfehler, a.text);
            trennen();
            throw FtpFehler(QStringLiteral("Der Server %1 lehnt die Verschlüsselung ab (AUTH TLS): "
                                           "%2\nDie Anmeldedaten wurden nicht gesendet.")
                                .arg(host, a.text),
                            a.code);
        }
        // Whatever came after the reply came in the clear and would be read as if it had come
        // through TLS (a forged "230" instead of the login): such a server is refused.
        if (m_steuer->bytesAvailable() == 0)
            m_steuer->waitForReadyRead(0);
        if (m_steuer->bytesAvailable() > 0) {
            const QString grund =
                QStringLiteral("Der Server %1 sendet nach \"234\" unverschlüsselte Daten vor der "
                               "TLS-Aushandlung; die Verbindung wird abgelehnt.\nDie Anmeldedaten "
                               "wurden nicht gesendet.")
                    .arg(host);
            status(FtpStatus::Serverfehler, grund);
            // Closed without QUIT, since reading its reply could take the stray bytes for the
            // answer.
            schliessen();
            throw FtpFehler(grund);
        }
        steuerungVerschluesseln();
    }
}

// Sends nothing: it only picks up what has already arrived and looks at the socket's state. Any
// exception on the way counts as no connection.
bool FtpMaschine::verbindungPruefen() {
    try {
        if (!m_steuer || !m_verbunden)
            return false;
        if (m_steuer->bytesAvailable() == 0)
            lesenWarten(*m_steuer, 0);
        // Something arrived unasked: usually a 421 before the server closes.
        if (m_steuer->canReadLine())
            antwortLesen();
        // A closed socket may still hold received bytes, so it is given up only once the buffer is
        // empty.
        if (m_steuer->state() != QAbstractSocket::ConnectedState && m_steuer->bytesAvailable() == 0)
            schliessen();
        return m_verbunden;
    } catch (...) {
        return false;
    }
}

void FtpMaschine::trennen() {
    if (!m_steuer) {
        schliessen();
        return;
    }
    status(FtpStatus::Trennen, QStringLiteral("Trenne Verbindung ..."));
    if (m_steuer->state() == QAbstractSocket::ConnectedState) {
        const int vorher = m_timeout;
        // A timeout of 60000 becomes 5000 for the farewell, one of 2000 stays; the old value is
        // put back below.
        m_timeout = std::min(vorher, 5000); // a server that ignores QUIT must not hold us
        try {
            senden(QStringLiteral("QUIT"));
            antwortLesen();
        } catch (const FtpFehler&) {
        }
        m_timeout = vorher;
    }
    // Runs whether or not QUIT was answered, so the connection is gone in every case.
    schliessen();
}

void FtpMaschine::schliessen() {
    if (m_steuer) {
        m_steuer->abort();
        m_steuer.reset();
    }
    m_verschluesselt = false;
    // The exchange lets only the call that finds the flag set report the disconnect, so repeated
    // calls are harmless. Socket and flag are already cleared when the callbacks run.
    if (m_verbunden.exchange(false)) {
        status(FtpStatus::Getrennt, QStringLiteral("Verbindung getrennt."));
        if (m_rueck.getrennt)
            m_rueck.getrennt();
    }
}

// Closes before throwing, so whoever catches the error already finds verbunden() false.
void FtpMaschine::verbindungAufgeben(const QString& grund, FehlerArt art) {
    status(FtpStatus::Serverfehler, grund);
    schliessen();
    throw FtpFehler(grund, art);
}

} // namespace tarvik
