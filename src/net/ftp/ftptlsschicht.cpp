// TLS on the control connection and on data connections, with session resumption.
#include "net/ftp/ftpmaschine.h"

#include "net/ftp/ftpintern.h"

#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

namespace tarvik {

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
    // A server or firewall that swallows the handshake would otherwise leave the user with
    // "connecting" until the time-out: after a few seconds the status says what is awaited.
    bool gemeldet = kanal != nullptr;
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
        if (!gemeldet && uhr.elapsed() >= kTlsHinweisZeit) {
            gemeldet = true;
            status(FtpStatus::Verbinden,
                   QStringLiteral("TLS-Aushandlung mit %1:%2 dauert – Server oder Firewall "
                                  "prüfen")
                       .arg(m_host)
                       .arg(m_port));
        }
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

} // namespace tarvik
