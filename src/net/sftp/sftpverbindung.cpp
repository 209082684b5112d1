// SftpMaschine: connection, host key check and disconnect.
#include "net/sftp/sftpkanal.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvik {

QString SshFehlertext(ssh_session s) {
    return QString::fromUtf8(ssh_get_error(s));
}

// -1 stands for no descriptor, which is also what remains after tcpVerbinden has handed its socket
// on.
SftpSockel::~SftpSockel() {
    if (fd >= 0)
        ::close(fd);
}

SftpMaschine::SftpMaschine() : m_wache(std::make_unique<SftpWache>()) {}

// Disconnects while m_wache still exists, because the goodbye runs under the watch.
SftpMaschine::~SftpMaschine() {
    trennen();
}

// The flag lets the waits that look at it stop by themselves; the watch shuts the socket down only
// if the running operation has not ended after kNachsicht.
void SftpMaschine::abbrechen() {
    m_abbruch = true;
    m_wache->abbrechen(kNachsicht);
}

void SftpMaschine::abbruchZuruecksetzen() {
    m_abbruch = false;
    m_wache->abbruchZuruecksetzen();
}

// With no grace the watch shuts the socket down within this call, even when no operation is
// running.
void SftpMaschine::beenden() {
    m_abbruch = true;
    m_wache->abbrechen(std::chrono::milliseconds(0));
}

// Always throws. Any reason other than Abbruch is reported as a timeout, so callers rule out
// Keiner beforehand.
void SftpMaschine::wacheFehler(int grund) {
    m_verbunden = false;
    if (SftpWache::Grund(grund) == SftpWache::Grund::Abbruch)
        throw FtpFehler(QStringLiteral("Übertragung abgebrochen."));
    throw FtpFehler(QStringLiteral("Der Server antwortet nicht (Zeitüberschreitung)."));
}

// Brings the pin into the form of Schluessel::hex, since the two are compared as plain strings:
// "AB:CD" becomes "abcd". An empty result means no pin is set.
void SftpMaschine::setHostSchluesselPin(const QString& hex) {
    QString p = hex.toLower();
    p.remove(u':');
    m_pin = p.trimmed();
}

void SftpMaschine::setSchluesseldatei(const QString& pfad, const QString& passphrase) {
    m_schluesseldatei = pfad;
    m_passphrase = passphrase;
}

SftpHostSchluesselFehler::Schluessel SftpMaschine::Fingerabdruck(const QString& typ,
                                                                 const QByteArray& sha256) {
    // OpenSSH writes the digest in Base64 without the padding.
    QByteArray b64 = sha256.toBase64(QByteArray::OmitTrailingEquals);
    // The OpenSSH form is for messages, the hex form for the comparison with m_pin. A 32-byte
    // digest gives 43 Base64 characters here, not 44.
    return {typ, QStringLiteral("SHA256:") + QString::fromLatin1(b64),
            QString::fromLatin1(sha256.toHex())};
}

namespace {

SftpHostSchluesselFehler::Schluessel Beschreiben(ssh_key key) {
    unsigned char* hash = nullptr;
    size_t laenge = 0;
    QByteArray digest;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &laenge) == SSH_OK) {
        // Copied before the release, as libssh owns the buffer. If hashing fails the digest stays
        // empty, and its empty hex form can't equal a pin that is set.
        digest = QByteArray(reinterpret_cast<const char*>(hash), qsizetype(laenge));
        ssh_clean_pubkey_hash(&hash);
    }
    return SftpMaschine::Fingerabdruck(QString::fromLatin1(ssh_key_type_to_char(ssh_key_type(key))),
                                       digest);
}

// Fingerprints of the keys that the known_hosts files hold for host and port, also under
// hashed names ("|1|salt|hash"); libssh tells that a key changed, not which one it expected.
QStringList BekannteSchluessel(const QString& host, quint16 port, const QStringList& dateien) {
    // known_hosts writes the bare name for port 22 and brackets for any other, such as
    // "[example.org]:2222". Hashed entries are made from the same spelling, so it must be right
    // for both branches below.
    const QByteArray name =
        port == 22 ? host.toUtf8() : QStringLiteral("[%1]:%2").arg(host).arg(port).toUtf8();
    QStringList gefunden;
    for (const QString& pfad : dateien) {
        QFile f(pfad);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        while (!f.atEnd()) {
            const QList<QByteArray> teile = f.readLine().simplified().split(' ');
            // A usable line has at least names, key type and key. Lines starting with '@' carry a
            // marker in front, which would shift these fields by one.
            if (teile.size() < 3 || teile[0].startsWith('#') || teile[0].startsWith('@'))
                continue;
            bool passt = false;
            if (teile[0].startsWith("|1|")) {
                const QList<QByteArray> h = teile[0].split('|');
                // "|1|salt|hash" splits into four parts, the first one empty, so salt and hash are
                // h[2] and h[3]. The salt is the HMAC key and the host name the message.
                passt = h.size() == 4 &&
                        QMessageAuthenticationCode::hash(name, QByteArray::fromBase64(h[2]),
                                                         QCryptographicHash::Sha1) ==
                            QByteArray::fromBase64(h[3]);
            } else {
                passt = teile[0].split(',').contains(name);
            }
            // The fingerprint is the SHA-256 of the decoded key, the same digest Beschreiben takes
            // from the live key, so both can be set side by side in a message.
            if (passt)
                gefunden << SftpMaschine::Fingerabdruck(
                                QString::fromLatin1(teile[1]),
                                QCryptographicHash::hash(QByteArray::fromBase64(teile[2]),
                                                         QCryptographicHash::Sha256))
                                .openssh;
        }
    }
    return gefunden;
}

} // namespace

// The socket is opened here, not by libssh: the watch holds it from the first byte on, and the
// connect itself waits in short steps that look at the abort.
int SftpMaschine::tcpVerbinden(const QString& host, quint16 port) {
    addrinfo hinweis{};
    hinweis.ai_family = AF_UNSPEC;
    hinweis.ai_socktype = SOCK_STREAM;
    addrinfo* liste = nullptr;
    const int r = ::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(),
                                &hinweis, &liste);
    if (r != 0)
        throw FtpFehler(QStringLiteral("Verbindung mit %1:%2 fehlgeschlagen: %3")
                            .arg(host)
                            .arg(port)
                            .arg(QString::fromLocal8Bit(::gai_strerror(r))));
    // Frees the address list on every way out, including the throw from pruefeAbbruch.
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> frei(liste, ::freeaddrinfo);
    // One deadline for all addresses together: with 60000 ms, a first address that uses up 40000
    // leaves 20000 for the rest.
    const QDeadlineTimer frist(m_timeout);
    QString grund;
    for (const addrinfo* a = liste; a; a = a->ai_next) {
        // Owns the descriptor for this round, so a failed address, an abort and a timeout all
        // close it.
        SftpSockel s;
        s.fd =
            ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (s.fd < 0)
            continue;
        int fehler = 0;
        // The socket is non-blocking, so connect usually returns EINPROGRESS and the loop below
        // waits for the outcome.
        if (::connect(s.fd, a->ai_addr, a->ai_addrlen) != 0) {
            fehler = errno;
            while (fehler == EINPROGRESS) {
                pruefeAbbruch();
                if (frist.hasExpired())
                    throw FtpFehler(QStringLiteral("Verbindung mit %1:%2 fehlgeschlagen: "
                                                   "Zeitüberschreitung.")
                                        .arg(host)
                                        .arg(port));
                pollfd p{s.fd, POLLOUT, 0};
                // Waits at most 100 ms, so an abort is noticed quickly. A ready socket has either
                // connected or failed, and SO_ERROR tells which: 0 leaves the loop as success, an
                // error such as ECONNREFUSED leads to the next address.
                if (::poll(&p, 1, int(qMin<qint64>(100, frist.remainingTime()))) > 0) {
                    socklen_t l = sizeof fehler;
                    ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &fehler, &l);
                }
            }
        }
        // Hands the descriptor to the caller; the -1 left behind keeps the destructor of s from
        // closing it.
        if (fehler == 0)
            return std::exchange(s.fd, -1);
        // Overwritten by each failing address, so the final message names the last failure.
        grund = QString::fromLocal8Bit(::strerror(fehler));
    }
    throw FtpFehler(
        QStringLiteral("Verbindung mit %1:%2 fehlgeschlagen: %3").arg(host).arg(port).arg(grund));
}

void SftpMaschine::verbinden(const QString& host, quint16 port) {
    // Drops any earlier session first, then clears the abort left from before; an abort counts
    // again from here on.
    trennen();
    m_abbruch = false;
    m_wache->abbruchZuruecksetzen();
    try {
        verbindenBewacht(host, port);
    } catch (const FtpFehler&) {
        // Read before trennen(), whose setSocket(-1, nullptr) resets the reason. If the watch had
        // shut the socket down, the libssh error is only a consequence, so the abort or timeout is
        // reported in its place.
        const SftpWache::Grund grund = m_wache->ausgeloest();
        trennen();
        if (grund != SftpWache::Grund::Keiner)
            wacheFehler(int(grund));
        throw;
    }
}

void SftpMaschine::verbindenBewacht(const QString& host, quint16 port) {
    const Bewachung wache(*this);
    m_achtBitNamen.clear(); // another server may spell its names otherwise
    // Kept local until ssh_connect has succeeded; a failure before that leaves m_s empty.
    auto s = std::make_unique<Sitzung>();
    s->ssh.reset(ssh_new());
    if (!s->ssh)
        throw FtpFehler(QStringLiteral("SSH-Sitzung kann nicht angelegt werden."));
    ssh_session ssh = s->ssh.get();
    const QByteArray h = host.toUtf8();
    unsigned int p = port;
    // The two timeout options add up: 60500 ms becomes 60 s and 500000 µs.
    const long sekunden = m_timeout / 1000;
    const long mikro = (m_timeout % 1000) * 1000L;
    // Only the known_hosts files named here count, not the user's ssh_config.
    const bool konfig = false;
    m_host = host;
    m_port = port;
    m_bekannteDateien = {QDir::homePath() + QStringLiteral("/.ssh/known_hosts"),
                         QStringLiteral("/etc/ssh/ssh_known_hosts")};
    const QByteArray bekannt = QFile::encodeName(m_bekannteDateien[0]);
    const QByteArray global = QFile::encodeName(m_bekannteDateien[1]);
    ssh_options_set(ssh, SSH_OPTIONS_PROCESS_CONFIG, &konfig);
    // Small requests (a write's reply, a stat) must not wait for the Nagle timer.
    const int sofort = 1;
    ssh_options_set(ssh, SSH_OPTIONS_NODELAY, &sofort);
    ssh_options_set(ssh, SSH_OPTIONS_HOST, h.constData());
    ssh_options_set(ssh, SSH_OPTIONS_PORT, &p);
    ssh_options_set(ssh, SSH_OPTIONS_TIMEOUT, &sekunden);
    ssh_options_set(ssh, SSH_OPTIONS_TIMEOUT_USEC, &mikro);
    ssh_options_set(ssh, SSH_OPTIONS_KNOWNHOSTS, bekannt.constData());
    ssh_options_set(ssh, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, global.constData());
    s->sockel.fd = tcpVerbinden(host, port);
    socket_t fd = s->sockel.fd;
    // libssh takes over this connected socket and doesn't connect by itself. Host and port are
    // still needed above, for looking up the host key.
    ssh_options_set(ssh, SSH_OPTIONS_FD, &fd);
    ssh_set_counters(ssh, &s->gezaehlt, nullptr);
    // The watch can act only from here on; until now tcpVerbinden did its own waiting. The counter
    // lies inside the Sitzung on the heap, so its address survives the move into m_s.
    m_wache->setSocket(fd, &s->gezaehlt.in_bytes);
    if (ssh_connect(ssh) != SSH_OK)
        throw FtpFehler(QStringLiteral("Verbindung mit %1:%2 fehlgeschlagen: %3")
                            .arg(host)
                            .arg(port)
                            .arg(SshFehlertext(ssh)));
    m_serverVersion = QString::fromUtf8(ssh_get_serverbanner(ssh));
    // The move must precede the key check, which reads the session from m_s. m_verbunden stays
    // false, so verbindungNoetig still refuses file operations.
    m_s = std::move(s);
    hostSchluesselPruefen();
}

// Returning means the key is accepted; every refusal throws, and verbinden then drops the session.
// The known_hosts files come first, and the pin is consulted only when they don't know the host.
void SftpMaschine::hostSchluesselPruefen() {
    ssh_session ssh = m_s->ssh.get();
    ssh_key roh = nullptr;
    if (ssh_get_server_publickey(ssh, &roh) != SSH_OK)
        throw FtpFehler(QStringLiteral("Der Server zeigt keinen Hostschlüssel: ") +
                        SshFehlertext(ssh));
    const SshZeiger<ssh_key> key(roh);
    const auto server = Beschreiben(key.get());
    switch (ssh_session_is_known_server(ssh)) {
    case SSH_KNOWN_HOSTS_OK:
        return;
    case SSH_KNOWN_HOSTS_CHANGED:
    // OTHER means the files hold a key of another type for this host. It is refused like a changed
    // key, not presented as an unknown host.
    case SSH_KNOWN_HOSTS_OTHER: {
        const QString erwartet =
            BekannteSchluessel(m_host, m_port, m_bekannteDateien).join(QStringLiteral(", "));
        throw SftpHostSchluesselFehler(
            QStringLiteral("Der Hostschlüssel des Servers hat sich geändert! Bekannt: %1, "
                           "jetzt: %2. Die Verbindung wird abgelehnt.")
                .arg(erwartet.isEmpty() ? QStringLiteral("(unlesbar)") : erwartet, server.openssh),
            false, server, erwartet);
    }
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND:
        // Not in the known_hosts files: the pinned key decides.
        if (!m_pin.isEmpty()) {
            if (server.hex == m_pin)
                return;
            // Turned back into bytes so that the message shows both keys in the same OpenSSH form.
            const QByteArray pin = QByteArray::fromHex(m_pin.toLatin1());
            const QString erwartet = Fingerabdruck(server.typ, pin).openssh;
            throw SftpHostSchluesselFehler(
                QStringLiteral("Der Hostschlüssel des Servers hat sich geändert! Gespeichert: %1, "
                               "jetzt: %2. Die Verbindung wird abgelehnt.")
                    .arg(erwartet, server.openssh),
                false, server, erwartet);
        }
        // The true sets this apart from the two refusals above, which pass false: here no other
        // key was expected, so the last argument is empty.
        throw SftpHostSchluesselFehler(
            QStringLiteral("Der Hostschlüssel des Servers ist unbekannt (%1 %2).")
                .arg(server.typ, server.openssh),
            true, server, {});
    case SSH_KNOWN_HOSTS_ERROR:
        break;
    }
    throw FtpFehler(QStringLiteral("Die Datei der bekannten Hosts kann nicht gelesen werden: ") +
                    SshFehlertext(ssh));
}

// May be called without a session and repeatedly; verbinden and the destructor rely on that.
void SftpMaschine::trennen() {
    m_verbunden = false;
    if (m_s) {
        // The goodbye is sent, but a server that takes nothing in must not hold us.
        const Bewachung wache(*this, std::min(kTrennen, std::chrono::milliseconds(m_timeout)));
        m_s.reset();
    }
    // Only after the goodbye, which the watch must be able to cut short. This also clears its
    // reason, so the next connection starts without one.
    m_wache->setSocket(-1, nullptr);
    m_ordner.clear();
}

void SftpMaschine::nachFehler() {
    // The watch's reason goes first: once it has shut the socket down, whatever error libssh gave
    // is just the result. Returns normally if the watch did not act.
    if (const SftpWache::Grund g = m_wache->ausgeloest(); g != SftpWache::Grund::Keiner)
        wacheFehler(int(g));
    // The second channel gave up (no reply in time, a broken or confused line): what the
    // server still sends on it is unknown, so the connection counts as lost.
    if (m_s && m_s->kanal && !m_s->kanal->brauchbar())
        m_verbunden = false;
}

// The transfers under the watch; how they go is in sftpuebertragung.cpp.
qint64 SftpMaschine::hochladen(QIODevice& quelle, qint64 gesamt, const QString& entfernt,
                               const Fortschritt& f, qint64 ab, qint64* mzeit) {
    return bewacht([&] { return hochladenOhneWache(quelle, gesamt, entfernt, f, ab, mzeit); });
}

void SftpMaschine::herunterladen(const QString& entfernt, const QString& lokal,
                                 const Fortschritt& f, std::optional<qint64> ab,
                                 qint64 hoechstens) {
    bewacht([&] { herunterladenOhneWache(entfernt, lokal, f, ab, hoechstens); });
}

bool SftpMaschine::verbindungPruefen() {
    if (!m_verbunden || !m_s || !m_s->sftp)
        return false;
    const Bewachung wache(*this);
    // A timeout of 0 makes this a look, not a wait. No data pending is fine; only an error, an end
    // of file or a dropped SSH connection marks the connection lost.
    const int r = ssh_channel_poll_timeout(m_s->sftp->channel, 0, 0);
    if (r == SSH_ERROR || r == SSH_EOF || !ssh_is_connected(m_s->ssh.get()))
        m_verbunden = false;
    return m_verbunden;
}

void SftpMaschine::verbindungNoetig() const {
    // m_s exists as soon as the SSH connection stands, while its sftp part may still be null, so
    // each is checked.
    if (!m_verbunden || !m_s || !m_s->sftp)
        throw FtpFehler(QStringLiteral("Keine Verbindung zum Server."));
}

// Only reads the flag, which stays set until abbruchZuruecksetzen or the next verbinden.
void SftpMaschine::pruefeAbbruch() const {
    if (m_abbruch)
        throw FtpFehler(QStringLiteral("Übertragung abgebrochen."));
}

} // namespace tarvik
