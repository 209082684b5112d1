#include "net/ftpmaschine.h"

#include "net/direktsenden.h"
#include "net/ftpantwort.h"
#include "net/ftpliste.h"
#include "net/ftppruefung.h"
#include "net/ftpzeilenenden.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <thread>

#include <netdb.h>
#include <sys/socket.h>

namespace tarvik {

namespace {

// Commands whose argument is a name or path that may have come from a listing.
bool HatNamen(QStringView befehl) {
    static const char* const befehle[] = {"CWD",  "MKD",     "RMD",   "DELE", "RNFR", "RNTO",
                                          "STOR", "RETR",    "LIST",  "MLSD", "SIZE", "HASH",
                                          "XCRC", "XSHA256", "XSHA1", "XMD5"};
    for (const char* b : befehle)
        if (befehl.compare(QLatin1String(b), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// What a command looks like in messages: the password never appears.
QString Anzeige(const QString& zeile) {
    if (zeile.startsWith(QLatin1String("PASS "), Qt::CaseInsensitive))
        return QStringLiteral("PASS ****");
    return zeile;
}

bool IstWildcard(const QString& s) {
    return s.contains(u'*') || s.contains(u'?') || s.contains(u'[');
}

// Hands out the server's data connection as a QSslSocket, so that it can be encrypted with
// the client in the TLS client's role, as on a passive connection.
class TlsLauscher : public QTcpServer {
protected:
    void incomingConnection(qintptr deskriptor) override {
        auto* socket = new QSslSocket(this);
        if (socket->setSocketDescriptor(deskriptor))
            addPendingConnection(socket);
        else
            delete socket;
    }
};

// QSslSocket decrypts bytes it has already taken in only when more arrive or through a queued
// call, which the blocking waits of this thread never run: data or the peer's close_notify that
// came in together with the end of the handshake, or beyond the read buffer's bound, would wait
// for more data that never comes (a server that waits for our close_notify then stalls both
// sides). So the socket decrypts what it holds before every wait.
void lesenWarten(QTcpSocket& s, int ms) {
    if (qobject_cast<QSslSocket*>(&s)) {
        const qint64 vorher = s.bytesAvailable();
        const QAbstractSocket::SocketError fehler = s.error();
        if (!QMetaObject::invokeMethod(&s, "_q_flushReadBuffer", Qt::DirectConnection))
            QCoreApplication::sendPostedEvents(&s, QEvent::MetaCall);
        if (s.bytesAvailable() != vorher || s.error() != fehler ||
            s.state() != QAbstractSocket::ConnectedState)
            return;
    }
    s.waitForReadyRead(ms);
}

} // namespace

// Both ends a data connection can have: a connected socket and, in active mode, the listener
// that waits for the server.
struct FtpMaschine::Datenkanal {
    std::unique_ptr<QTcpServer> lauscher;
    std::unique_ptr<QTcpSocket> socket;
    bool schonFertig = false; // the server answered 2xx at once, no data follows
    bool closeNotify = false; // the server ended the TLS data connection with close_notify
    QString unvollstaendig;   // why the data that came is not all there was, else empty

    void schliessen() {
        if (socket)
            socket->abort();
        socket.reset();
        lauscher.reset();
    }
};

// Progress of one transfer: begin, at most one event per kFortschrittAbstand, the final count,
// end (also when the transfer fails).
class FtpMaschine::Fortschritt {
public:
    Fortschritt(const Rueckmeldungen& r, FtpWorkMode modus, qint64 maximum)
        : m_r(r), m_modus(modus) {
        if (m_r.workBegin)
            m_r.workBegin(m_modus, maximum);
        m_uhr.start();
    }
    ~Fortschritt() {
        if (m_r.workEnd)
            m_r.workEnd(m_modus);
    }
    Fortschritt(const Fortschritt&) = delete;
    Fortschritt& operator=(const Fortschritt&) = delete;

    void dazu(qint64 n) {
        m_anzahl += n;
        m_offen = true;
        if (m_uhr.elapsed() >= kFortschrittAbstand)
            melden();
    }
    void schluss() {
        if (m_offen)
            melden();
    }
    qint64 anzahl() const { return m_anzahl; }

private:
    void melden() {
        if (m_r.work)
            m_r.work(m_modus, m_anzahl);
        m_offen = false;
        m_uhr.restart();
    }
    const Rueckmeldungen& m_r;
    FtpWorkMode m_modus;
    qint64 m_anzahl = 0;
    bool m_offen = false;
    QElapsedTimer m_uhr;
};

namespace {

QMutex g_aufloesungSperre;
FtpMaschine::Namensaufloesung g_aufloesung;

QList<QHostAddress> SystemAufloesung(const QString& host) {
    QList<QHostAddress> adressen;
    addrinfo hinweis{};
    hinweis.ai_family = AF_UNSPEC;
    hinweis.ai_socktype = SOCK_STREAM;
    addrinfo* liste = nullptr;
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
        QMutexLocker sperre(&g_aufloesungSperre);
        aufloesung = g_aufloesung;
    }
    if (!aufloesung)
        aufloesung = SystemAufloesung;
    auto zustand = std::make_shared<Aufloesung>();
    std::thread([zustand, aufloesung, host] {
        QList<QHostAddress> adressen = aufloesung(host);
        QMutexLocker sperre(&zustand->sperre);
        zustand->adressen = std::move(adressen);
        zustand->fertig = true;
    }).detach();
    for (;;) {
        {
            QMutexLocker sperre(&zustand->sperre);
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

void FtpMaschine::pruefeText(const QString& text, const QString& was) const {
    if (text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0)))
        throw FtpFehler(was + QStringLiteral(" enthält einen Zeilenumbruch oder ein Nullzeichen "
                                             "und wird nicht an den Server gesendet."));
}

void FtpMaschine::verbindungNoetig() const {
    if (!m_verbunden || !m_steuer)
        throw FtpFehler(QStringLiteral("Keine Verbindung zum FTP-Server."));
}

void FtpMaschine::pruefeAbbruch() const {
    if (m_beenden)
        throw FtpFehler(QStringLiteral("Die FTP-Verbindung wird beendet."));
}

// ---------------------------------------------------------------- connection

void FtpMaschine::verbinden(const QString& host, quint16 port) {
    if (m_verbunden)
        throw FtpFehler(QStringLiteral("Es besteht bereits eine Verbindung zum FTP-Server."));
    pruefeText(host, QStringLiteral("Der Hostname"));
    m_host = host;
    m_port = port;
    m_begruessung.clear();
    m_system.clear();
    m_features.clear();
    m_achtBitNamen.clear();
    m_ohneEpsv = m_ohneEprt = false;
    m_verschluesselt = false;
    m_steuerFingerabdruck.clear();
    m_zertifikatFehler.clear();
    m_ticketDa = m_ticketGewartet = false;
    m_datenTickets = -1;
    status(FtpStatus::Aufloesen, QStringLiteral("Suche Host %1 ...").arg(host));
    // One timeout bounds the whole connect: the lookup and every address tried.
    QElapsedTimer uhr;
    uhr.start();
    const QList<QHostAddress> adressen = aufloesen(host, uhr);
    status(FtpStatus::Verbinden, QStringLiteral("Verbinde mit %1:%2 ...").arg(host).arg(port));
    QString fehler;
    for (const QHostAddress& adresse : adressen) {
        m_steuer = neuerSteuerSocket(host);
        m_steuer->connectToHost(adresse, port);
        while (m_steuer->state() != QAbstractSocket::ConnectedState) {
            if (m_steuer->state() == QAbstractSocket::UnconnectedState) {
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
            if (!ende.isEmpty()) {
                m_steuer->abort();
                m_steuer.reset();
                throw FtpFehler(ende);
            }
            m_steuer->waitForConnected(kKurzeWarteZeit);
        }
        if (m_steuer->state() == QAbstractSocket::ConnectedState)
            break;
        m_steuer->abort();
        m_steuer.reset(); // the next address, if any
    }
    if (!m_steuer)
        throw FtpFehler(fehler);
    m_steuer->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_verbunden = true;
    status(FtpStatus::Verbunden, QStringLiteral("Verbunden mit %1.").arg(host));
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
            schliessen();
            throw FtpFehler(grund);
        }
        steuerungVerschluesseln();
    }
}

// The control socket: with encryption a QSslSocket whose certificate faults are collected and
// judged after the handshake, before anything is sent (a fingerprint stored in the project may
// still make the certificate trusted). It checks the host name the user gave, not the address.
std::unique_ptr<QTcpSocket> FtpMaschine::neuerSteuerSocket(const QString& host) {
    if (m_tls == FtpTls::Keine)
        return std::make_unique<QTcpSocket>();
    auto tls = std::make_unique<QSslSocket>();
    tls->setSslConfiguration(FtpTlsKonfiguration());
    tls->setPeerVerifyName(host);
    QSslSocket* roh = tls.get();
    QObject::connect(roh, &QSslSocket::sslErrors, roh, [this, roh](const QList<QSslError>& f) {
        m_zertifikatFehler = f;
        roh->ignoreSslErrors();
    });
    QObject::connect(roh, &QSslSocket::newSessionTicketReceived, roh,
                     [this] { m_ticketDa = true; });
    return tls;
}

QSslSocket* FtpMaschine::steuerTls() const {
    return qobject_cast<QSslSocket*>(m_steuer.get());
}

QString FtpMaschine::verschluesselung() const {
    const QSslSocket* s = m_verschluesselt ? steuerTls() : nullptr;
    if (!s)
        return {};
    switch (s->sessionProtocol()) {
    case QSsl::TlsV1_2:
        return QStringLiteral("TLS 1.2");
    case QSsl::TlsV1_3:
        return QStringLiteral("TLS 1.3");
    default:
        return QStringLiteral("TLS");
    }
}

// Waits for the TLS handshake of a connection. For a data connection (kanal set) a failure
// ends the transfer like an abort; for the control connection it ends the connection.
void FtpMaschine::tlsAushandeln(QSslSocket& s, Datenkanal* kanal) {
    const auto fehler = [&](const QString& grund) {
        if (kanal)
            abbruchAblauf(*kanal, grund, true);
        verbindungAufgeben(grund);
    };
    s.startClientEncryption();
    QElapsedTimer uhr;
    uhr.start();
    while (!s.isEncrypted()) {
        if (s.state() != QAbstractSocket::ConnectedState)
            fehler(QStringLiteral("Die TLS-Aushandlung mit %1 ist fehlgeschlagen: %2")
                       .arg(m_host, s.errorString()));
        if (m_beenden || m_abbruch)
            fehler(kanal ? QStringLiteral("Übertragung abgebrochen.")
                         : QStringLiteral("Verbindungsaufbau abgebrochen."));
        if (uhr.elapsed() > m_timeout)
            fehler(
                QStringLiteral("Zeitüberschreitung bei der TLS-Aushandlung mit %1.").arg(m_host));
        s.waitForEncrypted(kKurzeWarteZeit);
    }
}

// Encrypts the control connection and checks the server's certificate before anything else is
// sent: the system's authorities and the host name, else the fingerprint stored in the project.
void FtpMaschine::steuerungVerschluesseln() {
    QSslSocket* s = steuerTls();
    tlsAushandeln(*s, nullptr);
    const QSslCertificate zertifikat = s->peerCertificate();
    m_steuerFingerabdruck = Fingerabdruck(zertifikat);
    QString zusatz = QStringLiteral("Zertifikat geprüft");
    if (!m_zertifikatFehler.isEmpty() || zertifikat.isNull()) {
        if (zertifikat.isNull() || m_fingerabdruck.isEmpty() ||
            m_fingerabdruck != m_steuerFingerabdruck) {
            FtpZertifikat z = ZertifikatBeschreiben(
                zertifikat, m_host,
                zertifikat.isNull() ? QStringLiteral("Der Server sendet kein Zertifikat.")
                                    : ZertifikatGrund(m_zertifikatFehler));
            z.port = m_port;
            z.geaendert = !m_fingerabdruck.isEmpty();
            if (z.geaendert)
                z.grund = QStringLiteral("Das Zertifikat des Servers hat sich geändert: Sein "
                                         "Fingerabdruck stimmt nicht mehr mit dem gespeicherten "
                                         "überein. ") +
                          z.grund;
            const QString text =
                QStringLiteral("Das Zertifikat des Servers %1 ist nicht vertrauenswürdig: %2 "
                               "SHA-256-Fingerabdruck: %3")
                    .arg(m_host, z.grund, FingerabdruckAnzeige(z.fingerabdruck));
            status(FtpStatus::Serverfehler, text);
            schliessen();
            throw FtpZertifikatFehler(text, z);
        }
        zusatz = QStringLiteral("Zertifikat über den gespeicherten Fingerabdruck vertraut");
    }
    m_verschluesselt = true;
    status(FtpStatus::Verbunden,
           QStringLiteral("Verbindung verschlüsselt (%1, %2).").arg(verschluesselung(), zusatz));
}

// With TLS 1.3 the server sends its session ticket after the handshake; a data connection
// opened before it arrived has no session to resume, and servers that insist on resumption
// refuse it. Waited for once per connection, bounded, since some servers send none.
void FtpMaschine::ticketAbwarten() {
    QSslSocket* s = m_verschluesselt ? steuerTls() : nullptr;
    if (!s || m_ticketDa || m_ticketGewartet || s->sessionProtocol() != QSsl::TlsV1_3)
        return;
    m_ticketGewartet = true;
    QElapsedTimer uhr;
    uhr.start();
    while (!m_ticketDa && uhr.elapsed() < kTicketWarteZeit) {
        pruefeAbbruch();
        if (m_abbruch)
            throw FtpFehler(QStringLiteral("Übertragung abgebrochen."));
        if (s->state() != QAbstractSocket::ConnectedState || s->bytesAvailable() > 0)
            return; // a reply arrived unasked; the next command deals with it
        lesenWarten(*s, kTicketSchritt);
    }
}

std::unique_ptr<QTcpSocket> FtpMaschine::neuerDatenSocket() const {
    if (m_verschluesselt)
        return std::make_unique<QSslSocket>();
    return std::make_unique<QTcpSocket>();
}

// Encrypts a data connection, resuming the control connection's TLS session; the server must
// show the same certificate as on the control connection.
void FtpMaschine::datenVerschluesseln(Datenkanal& kanal) {
    auto* s = qobject_cast<QSslSocket*>(kanal.socket.get());
    if (!s)
        abbruchAblauf(kanal,
                      QStringLiteral("Die Datenverbindung kann nicht verschlüsselt werden."));
    QSslConfiguration k = steuerTls()->sslConfiguration(); // carries the session to resume
    k.setPeerVerifyMode(QSslSocket::VerifyNone);           // compared below instead
    s->setSslConfiguration(k);
    s->setPeerVerifyName(m_host);
    // The TLS layer reports the server's close_notify as its own end of the connection, with
    // a text of its own; it may come at any time from the handshake on (an empty listing).
    QObject::connect(
        s, &QAbstractSocket::errorOccurred, s, [s, &kanal](QAbstractSocket::SocketError f) {
            if (f == QAbstractSocket::RemoteHostClosedError &&
                s->errorString() == QSslSocket::tr("The TLS/SSL connection has been closed"))
                kanal.closeNotify = true;
        });
    bool ticket = false;
    const QMetaObject::Connection verbindung =
        QObject::connect(s, &QSslSocket::newSessionTicketReceived, s, [&ticket] { ticket = true; });
    tlsAushandeln(*s, &kanal);
    // With TLS 1.3 the server follows the handshake with session tickets. Closing a socket
    // whose tickets lie unread makes the kernel reset the connection, and the server loses
    // the end of an upload; so they are taken in first (bounded: a server may send none).
    // Servers that send none on data connections (proftpd) are learned from the first one, so
    // only that one waits in vain.
    if (m_ticketDa && m_datenTickets != 0 && s->sessionProtocol() == QSsl::TlsV1_3) {
        QElapsedTimer uhr;
        uhr.start();
        const int frist = m_datenTickets == 1 ? kTicketWarteZeit : kErsteTicketWarteZeit;
        bool daten = false;
        while (!ticket && uhr.elapsed() < frist && s->state() == QAbstractSocket::ConnectedState) {
            if (m_abbruch || m_beenden)
                abbruchAblauf(kanal, QStringLiteral("Übertragung abgebrochen."));
            if (s->bytesAvailable() > 0) {
                daten = true; // data of a download: the tickets came before it
                break;
            }
            lesenWarten(*s, kTicketSchritt);
        }
        if (ticket)
            m_datenTickets = 1;
        else if (!daten && m_datenTickets < 0)
            m_datenTickets = 0;
    }
    QObject::disconnect(verbindung);
    if (Fingerabdruck(s->peerCertificate()) != m_steuerFingerabdruck)
        abbruchAblauf(kanal, QStringLiteral("Der Server zeigt auf der Datenverbindung ein anderes "
                                            "Zertifikat als auf der Steuerverbindung."));
}

void FtpMaschine::anmelden(const QString& benutzer, const QString& passwort) {
    verbindungNoetig();
    if (m_tls != FtpTls::Keine && !m_verschluesselt)
        throw FtpFehler(QStringLiteral("Die Verbindung ist nicht verschlüsselt; die Anmeldedaten "
                                       "werden nicht gesendet."));
    pruefeText(benutzer, QStringLiteral("Der Benutzername"));
    pruefeText(passwort, QStringLiteral("Das Passwort"));
    FtpAntwort a = ausfuehren(QStringLiteral("USER ") + benutzer);
    if (a.code == 331)
        a = ausfuehren(QStringLiteral("PASS ") + passwort);
    if (a.code / 100 != 2) {
        status(FtpStatus::Serverfehler, a.text);
        trennen();
        if (a.code == 332)
            throw FtpFehler(QStringLiteral("Der Server verlangt ein Konto (ACCT), das nicht "
                                           "unterstützt wird: ") +
                                a.text,
                            a.code);
        throw FtpFehler(a.text, a.code);
    }
    status(FtpStatus::Angemeldet, QStringLiteral("Angemeldet als %1.").arg(benutzer));
    if (m_verschluesselt) {
        // Data connections encrypted as well; a server that refuses is a failed login, since
        // every file would travel in the clear.
        try {
            erwarte(QStringLiteral("PBSZ 0"));
            erwarte(QStringLiteral("PROT P"));
        } catch (const FtpFehler& e) {
            trennen();
            throw FtpFehler(
                QStringLiteral("Der Server lehnt verschlüsselte Datenverbindungen ab: ") + e.text(),
                e.code());
        }
    }

    a = ausfuehren(QStringLiteral("SYST"));
    if (a.code / 100 == 2)
        m_system = a.text.mid(4).trimmed();
    a = ausfuehren(QStringLiteral("FEAT"));
    if (a.code / 100 == 2) {
        const QStringList zeilen = a.text.split(u'\n');
        for (qsizetype i = 1; i + 1 < zeilen.size(); ++i)
            if (!zeilen[i].trimmed().isEmpty())
                m_features.append(zeilen[i].trimmed());
    }
    const bool utf8 = std::any_of(m_features.begin(), m_features.end(), [](const QString& f) {
        return f.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0;
    });
    if (utf8)
        ausfuehren(QStringLiteral("OPTS UTF8 ON")); // a refusal changes nothing: names stay UTF-8
    mlstFaktenWaehlen();
    // Makes the server's transfer type known; later changes are sent only when they differ.
    erwarte(m_typ == FtpTransferType::Ascii ? QStringLiteral("TYPE A") : QStringLiteral("TYPE I"));
}

// Where FEAT names MLST, listings go by MLSD. Of the facts the server offers, those the listing
// reads are asked for; a refusal changes nothing (the server keeps its default facts).
void FtpMaschine::mlstFaktenWaehlen() {
    static const QStringList gewuenscht{
        QStringLiteral("type"),       QStringLiteral("size"),      QStringLiteral("modify"),
        QStringLiteral("perm"),       QStringLiteral("unix.mode"), QStringLiteral("unix.owner"),
        QStringLiteral("unix.group"), QStringLiteral("unix.uid"),  QStringLiteral("unix.gid")};
    m_mlsd = false;
    for (const QString& f : std::as_const(m_features)) {
        if (f.compare(QLatin1String("MLST"), Qt::CaseInsensitive) != 0 &&
            !f.startsWith(QLatin1String("MLST "), Qt::CaseInsensitive))
            continue;
        m_mlsd = true;
        QStringList fakten;
        for (QString angebot : f.mid(4).trimmed().split(u';', Qt::SkipEmptyParts)) {
            angebot.remove(u'*');
            if (gewuenscht.contains(angebot, Qt::CaseInsensitive))
                fakten.append(angebot);
        }
        if (!fakten.isEmpty())
            ausfuehren(QStringLiteral("OPTS MLST ") + fakten.join(u';') + u';');
        return;
    }
}

bool FtpMaschine::verbindungPruefen() {
    try {
        if (!m_steuer || !m_verbunden)
            return false;
        if (m_steuer->bytesAvailable() == 0)
            lesenWarten(*m_steuer, 0);
        // Something arrived unasked: usually a 421 before the server closes.
        if (m_steuer->canReadLine())
            antwortLesen();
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
        m_timeout = std::min(vorher, 5000); // a server that ignores QUIT must not hold us
        try {
            senden(QStringLiteral("QUIT"));
            antwortLesen();
        } catch (const FtpFehler&) {
        }
        m_timeout = vorher;
    }
    schliessen();
}

void FtpMaschine::schliessen() {
    if (m_steuer) {
        m_steuer->abort();
        m_steuer.reset();
    }
    m_verschluesselt = false;
    if (m_verbunden.exchange(false)) {
        status(FtpStatus::Getrennt, QStringLiteral("Verbindung getrennt."));
        if (m_rueck.getrennt)
            m_rueck.getrennt();
    }
}

void FtpMaschine::verbindungAufgeben(const QString& grund) {
    status(FtpStatus::Serverfehler, grund);
    schliessen();
    throw FtpFehler(grund);
}

// ---------------------------------------------------------------- control replies

void FtpMaschine::senden(const QString& zeile) {
    pruefeText(zeile, QStringLiteral("Der Befehl"));
    verbindungNoetig();
    // A complete reply waiting unasked (a 421 before closing) is read first.
    while (m_steuer->canReadLine()) {
        const FtpAntwort alt = antwortLesen();
        Q_UNUSED(alt);
    }
    const QByteArray roh = kodieren(zeile) + "\r\n";
    if (m_steuer->write(roh) != roh.size())
        verbindungAufgeben(QStringLiteral("Senden an den Server fehlgeschlagen: ") +
                           m_steuer->errorString());
    QElapsedTimer uhr;
    uhr.start();
    while (m_steuer->bytesToWrite() > 0) {
        pruefeAbbruch();
        if (m_steuer->state() != QAbstractSocket::ConnectedState)
            verbindungAufgeben(QStringLiteral("Die Verbindung wurde vom Server getrennt."));
        if (uhr.elapsed() > m_timeout)
            verbindungAufgeben(
                QStringLiteral("Zeitüberschreitung beim Senden von %1.").arg(Anzeige(zeile)));
        m_steuer->waitForBytesWritten(kKurzeWarteZeit);
    }
}

// The bytes of a command line: UTF-8, except that a name the server sent in its own 8-bit
// encoding (alone or as a part of a path) goes back as the bytes it came in.
QByteArray FtpMaschine::kodieren(const QString& zeile) const {
    if (m_achtBitNamen.isEmpty())
        return zeile.toUtf8();
    const qsizetype leer = zeile.indexOf(u' ');
    if (leer <= 0)
        return zeile.toUtf8();
    qsizetype anfang = leer + 1;
    const QStringView befehl = QStringView(zeile).left(leer);
    if (befehl.compare(QLatin1String("SITE"), Qt::CaseInsensitive) == 0) {
        static const QRegularExpression chmod(QStringLiteral("^SITE CHMOD [0-7]+ "),
                                              QRegularExpression::CaseInsensitiveOption);
        const auto m = chmod.match(zeile);
        if (!m.hasMatch())
            return zeile.toUtf8();
        anfang = m.capturedEnd();
    } else if (!HatNamen(befehl)) {
        return zeile.toUtf8();
    }
    return zeile.left(anfang).toUtf8() + pfadKodieren(zeile.mid(anfang));
}

QByteArray FtpMaschine::pfadKodieren(const QString& pfad) const {
    const auto ganz = m_achtBitNamen.constFind(pfad);
    if (ganz != m_achtBitNamen.constEnd())
        return ganz.value();
    QByteArray roh;
    const QStringList teile = pfad.split(u'/');
    for (qsizetype i = 0; i < teile.size(); ++i) {
        if (i > 0)
            roh += '/';
        const auto t = m_achtBitNamen.constFind(teile[i]);
        roh += t != m_achtBitNamen.constEnd() ? t.value() : teile[i].toUtf8();
    }
    return roh;
}

void FtpMaschine::achtBitNamenMerken(const QList<FtpListenEintrag>& eintraege) {
    for (const FtpListenEintrag& e : eintraege) {
        if (e.nameRoh.isEmpty() || e.nameRoh == e.name.toUtf8())
            m_achtBitNamen.remove(e.name); // this server sends this name as UTF-8
        else
            m_achtBitNamen.insert(e.name, e.nameRoh);
    }
}

// One line of a reply; `uhr` runs since the reply's first line was awaited, so the timeout
// bounds the whole reply however slowly its lines arrive.
QByteArray FtpMaschine::zeileLesen(bool abbrechbar, const QElapsedTimer& uhr) {
    for (;;) {
        if (m_steuer->canReadLine()) {
            QByteArray zeile = m_steuer->readLine();
            if (zeile.size() > kMaxZeile + 2)
                verbindungAufgeben(QStringLiteral("Der Server sendet eine zu lange Antwortzeile."));
            while (zeile.endsWith('\n') || zeile.endsWith('\r'))
                zeile.chop(1);
            return zeile;
        }
        if (m_steuer->bytesAvailable() > kMaxZeile)
            verbindungAufgeben(QStringLiteral("Der Server sendet eine zu lange Antwortzeile."));
        if (m_steuer->state() != QAbstractSocket::ConnectedState)
            verbindungAufgeben(QStringLiteral("Die Verbindung wurde vom Server getrennt."));
        // The reply may still come later; the connection is given up rather than left with a
        // reply that would be taken for the answer to the next command.
        if (m_beenden || (abbrechbar && m_abbruch)) {
            schliessen();
            throw FtpFehler(QStringLiteral("Abgebrochen."));
        }
        if (uhr.elapsed() > m_timeout)
            verbindungAufgeben(QStringLiteral("Zeitüberschreitung: Der Server antwortet nicht."));
        lesenWarten(*m_steuer, kKurzeWarteZeit);
    }
}

// Reads one reply, multi-line ones included ("123-" ... "123 "; lines in between may start
// with anything, even other codes). A 421 closes the connection. Abort ends the wait unless
// the reply belongs to the abort itself (abbrechbar false).
FtpAntwort FtpMaschine::antwortLesen(bool abbrechbar) {
    QElapsedTimer uhr;
    uhr.start();
    FtpAntwortLeser leser;
    for (;;) {
        switch (leser.zeile(zeileLesen(abbrechbar, uhr))) {
        case FtpAntwortLeser::Stand::Weiter:
            continue;
        case FtpAntwortLeser::Stand::Ungueltig:
            verbindungAufgeben(QStringLiteral("Ungültige Antwort des Servers: ") +
                               FtpTextDekodieren(leser.ersteZeile().left(200)));
        case FtpAntwortLeser::Stand::ZuLang:
            verbindungAufgeben(QStringLiteral("Die Antwort des Servers ist zu lang."));
        case FtpAntwortLeser::Stand::Fertig:
            break;
        }
        break;
    }
    FtpAntwort antwort = leser.antwort();
    if (antwort.code == 421)
        verbindungAufgeben(antwort.text);
    return antwort;
}

FtpAntwort FtpMaschine::ausfuehren(const QString& zeile) {
    pruefeAbbruch();
    senden(zeile);
    return antwortLesen();
}

FtpAntwort FtpMaschine::befehl(const QString& zeile) {
    verbindungNoetig();
    return ausfuehren(zeile);
}

FtpAntwort FtpMaschine::erwarte(const QString& zeile, int klasse) {
    const FtpAntwort a = ausfuehren(zeile);
    if (a.code / 100 != klasse)
        serverFehler(a);
    return a;
}

void FtpMaschine::serverFehler(const FtpAntwort& antwort, bool melden) {
    if (melden)
        status(FtpStatus::Serverfehler, antwort.text);
    throw FtpFehler(antwort.text, antwort.code);
}

// ---------------------------------------------------------------- simple commands

QString FtpMaschine::pwd() {
    verbindungNoetig();
    const FtpAntwort a = erwarte(QStringLiteral("PWD"));
    // 257 "/path with ""quotes""" comment
    const QString erste = a.text.section(u'\n', 0, 0);
    const qsizetype anfang = erste.indexOf(u'"');
    if (anfang < 0)
        return erste.mid(4).trimmed();
    QString pfad;
    for (qsizetype i = anfang + 1; i < erste.size(); ++i) {
        if (erste[i] == u'"') {
            if (i + 1 < erste.size() && erste[i + 1] == u'"') {
                pfad += u'"';
                ++i;
                continue;
            }
            break;
        }
        pfad += erste[i];
    }
    if (a.achtBit) { // the folder's names in the server's 8-bit encoding
        const QStringList teile = pfad.split(u'/', Qt::SkipEmptyParts);
        for (const QString& t : teile)
            if (t.toLatin1() != t.toUtf8())
                m_achtBitNamen.insert(t, t.toLatin1());
    }
    return pfad;
}

void FtpMaschine::cwd(const QString& ordner) {
    verbindungNoetig();
    pruefeText(ordner, QStringLiteral("Der Ordnername"));
    erwarte(QStringLiteral("CWD ") + ordner);
}

void FtpMaschine::cdup() {
    verbindungNoetig();
    erwarte(QStringLiteral("CDUP"));
}

void FtpMaschine::mkd(const QString& name) {
    verbindungNoetig();
    pruefeText(name, QStringLiteral("Der Ordnername"));
    erwarte(QStringLiteral("MKD ") + name);
}

void FtpMaschine::rmd(const QString& name) {
    verbindungNoetig();
    pruefeText(name, QStringLiteral("Der Ordnername"));
    erwarte(QStringLiteral("RMD ") + name);
}

void FtpMaschine::dele(const QString& name) {
    verbindungNoetig();
    pruefeText(name, QStringLiteral("Der Dateiname"));
    erwarte(QStringLiteral("DELE ") + name);
}

void FtpMaschine::umbenennen(const QString& alt, const QString& neu) {
    verbindungNoetig();
    pruefeText(alt, QStringLiteral("Der alte Name"));
    pruefeText(neu, QStringLiteral("Der neue Name"));
    erwarte(QStringLiteral("RNFR ") + alt, 3);
    erwarte(QStringLiteral("RNTO ") + neu);
}

void FtpMaschine::site(const QString& parameter) {
    verbindungNoetig();
    pruefeText(parameter, QStringLiteral("Der SITE-Befehl"));
    erwarte(QStringLiteral("SITE ") + parameter);
}

void FtpMaschine::setTransferType(FtpTransferType typ) {
    if (typ == m_typ)
        return;
    if (m_verbunden)
        erwarte(typ == FtpTransferType::Ascii ? QStringLiteral("TYPE A")
                                              : QStringLiteral("TYPE I"));
    m_typ = typ;
}

// ---------------------------------------------------------------- data connections

void FtpMaschine::datenVorbereiten(Datenkanal& kanal) {
    ticketAbwarten();
    if (m_passiv) {
        quint16 port = 0;
        if (!m_ohneEpsv) {
            const FtpAntwort a = ausfuehren(QStringLiteral("EPSV"));
            static const QRegularExpression epsv(
                QStringLiteral("\\(([!-~])\\1\\1(\\d{1,5})\\1\\)"));
            const auto m = epsv.match(a.text);
            if (a.code == 229 && m.hasMatch())
                port = quint16(std::clamp(m.captured(2).toInt(), 0, 65535));
            else if (a.code / 100 == 5)
                m_ohneEpsv = true; // not understood: PASV from now on
            else
                serverFehler(a);
        }
        if (port == 0) {
            const FtpAntwort a = ausfuehren(QStringLiteral("PASV"));
            static const QRegularExpression pasv(
                QStringLiteral("(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)"));
            const auto m = pasv.match(a.text);
            if (a.code != 227 || !m.hasMatch())
                serverFehler(a);
            // The address of the reply is ignored: data goes to the control connection's peer.
            port = quint16((m.captured(5).toInt() & 0xff) * 256 + (m.captured(6).toInt() & 0xff));
        }
        if (port == 0)
            throw FtpFehler(QStringLiteral("Der Server nennt keinen gültigen Datenport."));
        kanal.socket = neuerDatenSocket();
        kanal.socket->connectToHost(m_steuer->peerAddress(), port);
        QElapsedTimer uhr;
        uhr.start();
        while (kanal.socket->state() != QAbstractSocket::ConnectedState) {
            pruefeAbbruch();
            if (kanal.socket->state() == QAbstractSocket::UnconnectedState)
                throw FtpFehler(QStringLiteral("Datenverbindung zum Server fehlgeschlagen: ") +
                                kanal.socket->errorString());
            if (m_abbruch)
                throw FtpFehler(QStringLiteral("Übertragung abgebrochen."));
            if (uhr.elapsed() > m_timeout)
                throw FtpFehler(
                    QStringLiteral("Zeitüberschreitung beim Aufbau der Datenverbindung."));
            kanal.socket->waitForConnected(kKurzeWarteZeit);
        }
        return;
    }

    QHostAddress adresse = m_steuer->localAddress();
    bool v4 = false;
    const quint32 ip4 = adresse.toIPv4Address(&v4);
    if (v4)
        adresse = QHostAddress(ip4);
    kanal.lauscher =
        m_verschluesselt ? std::make_unique<TlsLauscher>() : std::make_unique<QTcpServer>();
    if (!kanal.lauscher->listen(adresse, 0))
        throw FtpFehler(QStringLiteral("Lokaler Datenport kann nicht geöffnet werden: ") +
                        kanal.lauscher->errorString());
    const quint16 port = kanal.lauscher->serverPort();
    if (!m_ohneEprt) {
        const FtpAntwort a = ausfuehren(
            QStringLiteral("EPRT |%1|%2|%3|").arg(v4 ? 1 : 2).arg(adresse.toString()).arg(port));
        if (a.code / 100 == 2)
            return;
        if (a.code / 100 != 5 || !v4)
            serverFehler(a);
        m_ohneEprt = true;
    }
    erwarte(QStringLiteral("PORT %1,%2,%3,%4,%5,%6")
                .arg((ip4 >> 24) & 0xff)
                .arg((ip4 >> 16) & 0xff)
                .arg((ip4 >> 8) & 0xff)
                .arg(ip4 & 0xff)
                .arg(port >> 8)
                .arg(port & 0xff));
}

FtpAntwort FtpMaschine::datenStarten(const QString& zeile, Datenkanal& kanal, bool fehlerMelden) {
    datenVorbereiten(kanal);
    const FtpAntwort a = ausfuehren(zeile);
    if (a.code / 100 == 2) {
        kanal.schonFertig = true;
        return a;
    }
    if (a.code != 125 && a.code != 150) {
        kanal.schliessen();
        serverFehler(a, fehlerMelden);
    }
    if (kanal.lauscher) {
        // Only the server may connect: a connection from any other address is closed at once
        // and the wait goes on.
        const QHostAddress server = m_steuer->peerAddress();
        QElapsedTimer uhr;
        uhr.start();
        while (!kanal.socket) {
            if (m_abbruch || m_beenden)
                abbruchAblauf(kanal, QStringLiteral("Übertragung abgebrochen."));
            if (uhr.elapsed() > m_timeout)
                abbruchAblauf(kanal, QStringLiteral("Zeitüberschreitung: Der Server baut die "
                                                    "Datenverbindung nicht auf."));
            if (!kanal.lauscher->hasPendingConnections()) {
                kanal.lauscher->waitForNewConnection(kKurzeWarteZeit);
                continue;
            }
            std::unique_ptr<QTcpSocket> neu(kanal.lauscher->nextPendingConnection());
            neu->setParent(nullptr);
            if (neu->peerAddress().isEqual(server, QHostAddress::TolerantConversion)) {
                kanal.socket = std::move(neu);
            } else {
                status(FtpStatus::Serverfehler,
                       QStringLiteral("Datenverbindung von fremder Adresse %1 abgewiesen.")
                           .arg(neu->peerAddress().toString()));
                neu->abort();
            }
        }
        kanal.lauscher.reset();
    }
    if (m_verschluesselt)
        datenVerschluesseln(kanal);
    return a;
}

// Stops a running transfer: closes the data connection, sends ABOR and reads every reply up to
// the answer of a NOOP sent behind it, so the next command meets a clean control connection.
// With serverGrund, refusals among those replies are added to the reason (a server that would
// not take the data connection says why).
void FtpMaschine::abbruchAblauf(Datenkanal& kanal, const QString& grund, bool serverGrund) {
    kanal.schliessen();
    status(FtpStatus::Abgebrochen, QStringLiteral("Übertragung abgebrochen."));
    if (m_beenden) {
        schliessen();
        throw FtpFehler(grund);
    }
    senden(QStringLiteral("ABOR"));
    senden(QStringLiteral("NOOP"));
    QString antworten;
    for (int i = 0; i < 10; ++i) {
        const FtpAntwort a = antwortLesen(false);
        if (a.code == 200)
            throw FtpFehler(antworten.isEmpty() ? grund : grund + u'\n' + antworten);
        if (serverGrund && a.code >= 400 && a.code != 426)
            antworten += (antworten.isEmpty() ? QString() : QStringLiteral("\n")) + a.text;
    }
    verbindungAufgeben(QStringLiteral("Der Server beendet den Abbruch nicht."));
}

void FtpMaschine::datenEmpfangen(Datenkanal& kanal,
                                 const std::function<void(const char*, qint64)>& ziel) {
    if (kanal.schonFertig)
        return;
    QTcpSocket& s = *kanal.socket;
    s.setReadBufferSize(4 * kPuffer);
    QByteArray puffer(kPuffer, Qt::Uninitialized);
    QElapsedTimer stille;
    stille.start();
    // Over TLS the data ends with the server's close_notify; a connection that just ends may
    // have been cut by anyone on the way.
    const bool tls = qobject_cast<QSslSocket*>(&s) != nullptr;
    for (;;) {
        if (m_abbruch || m_beenden)
            abbruchAblauf(kanal, QStringLiteral("Übertragung abgebrochen."));
        const qint64 n = s.bytesAvailable() > 0 ? s.read(puffer.data(), puffer.size()) : 0;
        if (n > 0) {
            try {
                ziel(puffer.constData(), n);
            } catch (const FtpFehler& e) {
                abbruchAblauf(kanal, e.text());
            }
            stille.restart();
            continue;
        }
        if (s.state() != QAbstractSocket::ConnectedState)
            break;
        // A TLS server ends the data with close_notify and may then wait for the client to
        // close (vsftpd does): everything has arrived.
        if (kanal.closeNotify)
            break;
        if (stille.elapsed() > m_timeout)
            abbruchAblauf(kanal, QStringLiteral("Zeitüberschreitung: Die Datenübertragung steht."));
        lesenWarten(s, kKurzeWarteZeit);
    }
    if (tls && !kanal.closeNotify)
        kanal.unvollstaendig = QStringLiteral("Die verschlüsselte Datenverbindung wurde ohne "
                                              "TLS-Abschluss (close_notify) beendet, die Daten "
                                              "sind unvollständig.");
    kanal.schliessen();
}

// A binary upload over an unencrypted data connection is written straight into the socket.
// Answers false, having read nothing, where that can't be done; true when the file is sent or
// the server closed the connection (its reply tells why).
bool FtpMaschine::direktSenden(Datenkanal& kanal, QIODevice& quelle, Fortschritt& fortschritt,
                               QElapsedTimer& stille) {
    QTcpSocket& s = *kanal.socket;
    const auto* tls = qobject_cast<QSslSocket*>(&s);
    if (m_typ == FtpTransferType::Ascii || (tls && tls->mode() != QSslSocket::UnencryptedMode) ||
        s.bytesToWrite() > 0 || s.socketDescriptor() < 0)
        return false;
    const int sock = int(s.socketDescriptor());
    QByteArray puffer(kPuffer, Qt::Uninitialized);
    qint64 anfang = 0; // the bytes from anfang to ende are read but not yet sent
    qint64 ende = 0;
    for (;;) {
        if (m_abbruch || m_beenden)
            abbruchAblauf(kanal, QStringLiteral("Übertragung abgebrochen."));
        if (anfang == ende) {
            const qint64 n = quelle.read(puffer.data(), puffer.size());
            if (n < 0)
                abbruchAblauf(kanal, QStringLiteral("Lesefehler in der lokalen Datei: ") +
                                         quelle.errorString());
            if (n == 0)
                return true;
            anfang = 0;
            ende = n;
        }
        qint64 gesendet = 0;
        switch (direkt::senden(sock, puffer.constData() + anfang, ende - anfang, gesendet)) {
        case direkt::Schritt::Gesendet:
            anfang += gesendet;
            fortschritt.dazu(gesendet);
            stille.restart();
            break;
        case direkt::Schritt::Voll:
            if (!direkt::warten(sock, kKurzeWarteZeit))
                return true;
            if (stille.elapsed() > m_timeout)
                abbruchAblauf(kanal,
                              QStringLiteral("Zeitüberschreitung: Die Datenübertragung steht."));
            break;
        case direkt::Schritt::Geschlossen:
            return true;
        }
    }
}

void FtpMaschine::datenSenden(Datenkanal& kanal, QIODevice& quelle, Fortschritt& fortschritt) {
    if (kanal.schonFertig)
        return;
    QTcpSocket& s = *kanal.socket;
    QElapsedTimer stille;
    stille.start();
    if (!direktSenden(kanal, quelle, fortschritt, stille))
        gepuffertSenden(kanal, quelle, fortschritt, stille);
    if (s.state() == QAbstractSocket::ConnectedState) {
        s.disconnectFromHost();
        while (s.state() != QAbstractSocket::UnconnectedState) {
            if (m_abbruch || m_beenden)
                abbruchAblauf(kanal, QStringLiteral("Übertragung abgebrochen."));
            if (stille.elapsed() > m_timeout)
                abbruchAblauf(kanal, QStringLiteral("Zeitüberschreitung beim Schließen der "
                                                    "Datenverbindung."));
            s.waitForDisconnected(kKurzeWarteZeit);
        }
    }
    kanal.schliessen();
}

void FtpMaschine::gepuffertSenden(Datenkanal& kanal, QIODevice& quelle, Fortschritt& fortschritt,
                                  QElapsedTimer& stille) {
    QTcpSocket& s = *kanal.socket;
    QByteArray puffer(kPuffer, Qt::Uninitialized);
    QByteArray gewandelt;
    FtpNachCrLf wandler;
    const bool ascii = m_typ == FtpTransferType::Ascii;
    bool dateiEnde = false;
    for (;;) {
        if (m_abbruch || m_beenden)
            abbruchAblauf(kanal, QStringLiteral("Übertragung abgebrochen."));
        if (s.state() != QAbstractSocket::ConnectedState)
            break; // the server closed the data connection; its reply tells why
        if (!dateiEnde && s.bytesToWrite() < kPuffer) {
            const qint64 n = quelle.read(puffer.data(), puffer.size());
            if (n < 0)
                abbruchAblauf(kanal, QStringLiteral("Lesefehler in der lokalen Datei: ") +
                                         quelle.errorString());
            if (n == 0) {
                dateiEnde = true;
                continue;
            }
            if (ascii) {
                wandler.wandeln(puffer.constData(), n, gewandelt);
                s.write(gewandelt);
            } else {
                s.write(puffer.constData(), n);
            }
            fortschritt.dazu(n);
            continue;
        }
        if (dateiEnde && s.bytesToWrite() == 0)
            break;
        const qint64 vorher = s.bytesToWrite();
        s.waitForBytesWritten(kKurzeWarteZeit);
        if (s.bytesToWrite() != vorher)
            stille.restart();
        else if (stille.elapsed() > m_timeout)
            abbruchAblauf(kanal, QStringLiteral("Zeitüberschreitung: Die Datenübertragung steht."));
    }
}

// The final reply of a transfer: 226 or 250 confirm it, anything else fails it.
void FtpMaschine::datenAbschliessen(Datenkanal& kanal) {
    if (kanal.schonFertig)
        return;
    const FtpAntwort a = antwortLesen();
    if (a.code / 100 != 2)
        serverFehler(a);
    if (!kanal.unvollstaendig.isEmpty())
        throw FtpFehler(kanal.unvollstaendig);
}

// ---------------------------------------------------------------- LIST, STOR, RETR

QByteArray FtpMaschine::listeHolen(const QString& zeile, bool fehlerMelden) {
    Datenkanal kanal;
    datenStarten(zeile, kanal, fehlerMelden);
    QByteArray daten;
    datenEmpfangen(kanal, [&](const char* d, qint64 n) {
        daten.append(d, n);
        if (daten.size() > qsizetype(512) * 1024 * 1024)
            throw FtpFehler(QStringLiteral("Die Verzeichnisliste ist zu groß."));
    });
    datenAbschliessen(kanal);
    return daten;
}

QList<FtpListenEintrag> FtpMaschine::list(const QString& angabe, bool melden) {
    verbindungNoetig();
    pruefeText(angabe, QStringLiteral("Die Listenangabe"));
    const QString spez = angabe.trimmed();
    // Options ("-a") and patterns ("*") are not understood everywhere; if the server refuses
    // them, the folder is listed plainly and a pattern is applied here.
    QStringList teile = spez.split(u' ', Qt::SkipEmptyParts);
    bool optionen = false;
    while (!teile.isEmpty() && teile.first().startsWith(u'-')) {
        teile.removeFirst();
        optionen = true;
    }
    QString ordner = teile.join(u' ');
    QString muster;
    if (IstWildcard(ordner)) {
        const qsizetype schnitt = ordner.lastIndexOf(u'/');
        muster = ordner.mid(schnitt + 1);
        ordner = schnitt >= 0 ? ordner.left(std::max<qsizetype>(schnitt, 1)) : QString();
    }
    const bool ersatzMoeglich = optionen || !muster.isEmpty();
    QByteArray daten;
    FtpListenArt art = FtpListenArt::List;
    // MLSD lists hidden entries without options and takes no pattern; where it fails, LIST.
    if (m_mlsd) {
        try {
            daten = listeHolen(ordner.isEmpty() ? QStringLiteral("MLSD")
                                                : QStringLiteral("MLSD ") + ordner,
                               false);
            art = FtpListenArt::Mlsd;
        } catch (const FtpFehler& e) {
            if (e.code() / 100 != 5)
                throw;
            if (e.code() == 500 || e.code() == 502)
                m_mlsd = false; // the server announced what it does not understand
        }
    }
    if (art == FtpListenArt::List) {
        try {
            daten =
                listeHolen(spez.isEmpty() ? QStringLiteral("LIST") : QStringLiteral("LIST ") + spez,
                           !ersatzMoeglich);
            muster.clear();
        } catch (const FtpFehler& e) {
            if (!ersatzMoeglich || e.code() / 100 != 5)
                throw;
            daten = listeHolen(
                ordner.isEmpty() ? QStringLiteral("LIST") : QStringLiteral("LIST ") + ordner, true);
        }
    }
    if (melden && m_rueck.listeErstellt)
        m_rueck.listeErstellt();
    QList<FtpListenEintrag> eintraege =
        FtpListeLesen(daten, QDateTime::currentDateTime(), &m_abbruch, art);
    if (m_abbruch)
        throw FtpFehler(QStringLiteral("Übertragung abgebrochen."));
    achtBitNamenMerken(eintraege);
    if (!muster.isEmpty()) {
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(
            muster, QRegularExpression::UnanchoredWildcardConversion));
        const QRegularExpression ganz(QRegularExpression::anchoredPattern(re.pattern()));
        eintraege.removeIf(
            [&](const FtpListenEintrag& e) { return !ganz.match(e.name).hasMatch(); });
    }
    return eintraege;
}

namespace {

// A local file read for sending that shows every piece read to a listener.
class MitgelesenerLeser : public QIODevice {
public:
    MitgelesenerLeser(QFile& datei, const FtpMaschine::Mitleser& mitleser)
        : m_datei(datei), m_mitleser(mitleser) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* daten, qint64 max) override {
        const qint64 n = m_datei.read(daten, max);
        if (n < 0)
            setErrorString(m_datei.errorString());
        else if (n > 0)
            m_mitleser(daten, n);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QFile& m_datei;
    const FtpMaschine::Mitleser& m_mitleser;
};

} // namespace

void FtpMaschine::stor(const QString& lokal, const QString& entfernt, const Mitleser& gelesen) {
    verbindungNoetig();
    pruefeText(entfernt, QStringLiteral("Der Dateiname"));
    QFile datei(lokal);
    if (!datei.open(QIODevice::ReadOnly))
        throw FtpFehler(QStringLiteral("Die lokale Datei %1 kann nicht gelesen werden: %2")
                            .arg(lokal, datei.errorString()));
    std::optional<MitgelesenerLeser> mitgelesen;
    if (gelesen)
        mitgelesen.emplace(datei, gelesen);
    QIODevice& quelle = mitgelesen ? static_cast<QIODevice&>(*mitgelesen) : datei;
    Datenkanal kanal;
    datenStarten(QStringLiteral("STOR ") + entfernt, kanal);
    status(FtpStatus::Uebertragung, QStringLiteral("Übertragung gestartet: %1").arg(entfernt));
    {
        Fortschritt fortschritt(m_rueck, FtpWorkMode::Schreiben, datei.size());
        datenSenden(kanal, quelle, fortschritt);
        datenAbschliessen(kanal);
        fortschritt.schluss();
    }
    status(FtpStatus::Uebertragen, QStringLiteral("Übertragung beendet: %1").arg(entfernt));
}

void FtpMaschine::retr(const QString& entfernt, const QString& lokal, bool ueberschreiben) {
    verbindungNoetig();
    pruefeText(entfernt, QStringLiteral("Der Dateiname"));
    if (!ueberschreiben && QFileInfo::exists(lokal))
        throw FtpFehler(QStringLiteral("Die lokale Datei %1 existiert bereits.").arg(lokal));
    // Received under a temporary name beside the target and renamed into place only after the
    // server confirmed the transfer: a failed download never destroys an existing file.
    QSaveFile ziel(lokal);
    if (!ziel.open(QIODevice::WriteOnly))
        throw FtpFehler(QStringLiteral("Die lokale Datei %1 kann nicht angelegt werden: %2")
                            .arg(lokal, ziel.errorString()));
    const bool ascii = m_typ == FtpTransferType::Ascii;
    // The size the file must have: asked before (SIZE, where offered) or announced in the reply
    // to RETR. In ASCII mode line ends change the count, so only binary transfers are held to it.
    std::optional<qint64> erwartet;
    const bool sizeDa = std::any_of(m_features.begin(), m_features.end(), [](const QString& f) {
        return f.compare(QLatin1String("SIZE"), Qt::CaseInsensitive) == 0;
    });
    if (!ascii && sizeDa) {
        const FtpAntwort a = ausfuehren(QStringLiteral("SIZE ") + entfernt);
        erwartet = GroesseAusAntwort(a.code, a.text);
    }
    Datenkanal kanal;
    const FtpAntwort start = datenStarten(QStringLiteral("RETR ") + entfernt, kanal);
    static const QRegularExpression groesse(QStringLiteral("\\((\\d+) [Bb]ytes\\)"));
    const auto m = groesse.match(start.text);
    if (m.hasMatch())
        erwartet = m.captured(1).toLongLong();
    status(FtpStatus::Uebertragung, QStringLiteral("Übertragung gestartet: %1").arg(entfernt));
    {
        Fortschritt fortschritt(m_rueck, FtpWorkMode::Lesen, erwartet.value_or(0));
        FtpNachLf wandler;
        QByteArray gewandelt;
        const auto schreiben = [&](const char* d, qint64 n) {
            if (n > 0 && ziel.write(d, n) != n)
                throw FtpFehler(QStringLiteral("Schreibfehler in der lokalen Datei %1: %2")
                                    .arg(lokal, ziel.errorString()));
        };
        datenEmpfangen(kanal, [&](const char* d, qint64 n) {
            if (ascii) {
                wandler.wandeln(d, n, gewandelt);
                schreiben(gewandelt.constData(), gewandelt.size());
            } else {
                schreiben(d, n);
            }
            fortschritt.dazu(n);
        });
        datenAbschliessen(kanal);
        if (!ascii && erwartet && *erwartet != fortschritt.anzahl()) {
            const QString grund =
                QStringLiteral("Die Datei %1 ist unvollständig: %2 von %3 Bytes empfangen.")
                    .arg(entfernt)
                    .arg(fortschritt.anzahl())
                    .arg(*erwartet);
            throw FtpFehler(grund);
        }
        if (ascii) {
            wandler.ende(gewandelt);
            schreiben(gewandelt.constData(), gewandelt.size());
        }
        if (!ziel.commit())
            throw FtpFehler(QStringLiteral("Die lokale Datei %1 kann nicht gespeichert werden: %2")
                                .arg(lokal, ziel.errorString()));
        fortschritt.schluss();
    }
    status(FtpStatus::Uebertragen, QStringLiteral("Übertragung beendet: %1").arg(entfernt));
}

} // namespace tarvik
