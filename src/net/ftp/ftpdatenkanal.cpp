// The data connection: EPSV/PASV or EPRT/PORT, opening it, receiving, its final reply, abort.
#include "net/ftp/ftpmaschine.h"

#include "net/ftp/ftpintern.h"
#include "platform/drossel.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>

namespace tarvik {

namespace {

// How long the reply to a command sent during a transfer may follow the transfer's own reply.
constexpr int kNachTransferMs = 5000;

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

} // namespace

quint16 FtpMaschine::EpsvPort(const FtpAntwort& a) {
    static const QRegularExpression epsv(QStringLiteral("\\(([!-~])\\1\\1(\\d{1,5})\\1\\)"));
    const auto m = epsv.match(a.text);
    if (a.code != 229 || !m.hasMatch())
        return 0;
    return quint16(std::clamp(m.captured(2).toInt(), 0, 65535));
}

void FtpMaschine::datenVorbereiten(Datenkanal& kanal) {
    ticketAbwarten();
    if (m_passiv) {
        quint16 port = 0;
        if (!m_ohneEpsv) {
            const FtpAntwort a = ausfuehren(QStringLiteral("EPSV"));
            port = EpsvPort(a);
            if (port != 0)
                m_epsvBewaehrt = true;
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
        passivVerbinden(kanal, port);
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

void FtpMaschine::passivVerbinden(Datenkanal& kanal, quint16 port) {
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
            throw FtpFehler(QStringLiteral("Zeitüberschreitung beim Aufbau der Datenverbindung."));
        kanal.socket->waitForConnected(kKurzeWarteZeit);
    }
}

FtpAntwort FtpMaschine::datenStarten(const QString& zeile, Datenkanal& kanal, bool fehlerMelden,
                                     qint64 ab) {
    const bool zusammen = m_passiv && m_epsvBewaehrt && !m_ohneEpsv && !m_ohneZusammen && ab == 0;
    if (zusammen) {
        // EPSV and the transfer command in one round trip: the server waits for the data
        // connection that its reply names, and answers the command once it is there.
        ticketAbwarten();
        senden(QStringLiteral("EPSV"));
        senden(zeile, false);
        const FtpAntwort e = antwortLesen();
        const quint16 port = EpsvPort(e);
        if (port == 0) {
            const FtpAntwort folge = antwortLesen(); // the command's refusal without a port
            Q_UNUSED(folge);
            serverFehler(e, fehlerMelden);
        }
        try {
            passivVerbinden(kanal, port);
        } catch (const FtpFehler& f) {
            kanal.schliessen();
            if (m_abbruch) {
                schliessen();
                throw FtpFehler(f.text(), FehlerArt::Abgebrochen);
            }
            // A server that refused the command may have closed its port before we came: its
            // reply says why. One that took it and still waits gives up after a while; the
            // connection then goes rather than let a late reply pass for another command's.
            const FtpAntwort folge = antwortLesen(true, std::min(m_timeout.load(), 10000));
            if (folge.code >= 400) {
                if (folge.code == 425)
                    m_ohneZusammen = true;
                serverFehler(folge, fehlerMelden);
            }
            verbindungAufgeben(f.text());
        }
    } else {
        datenVorbereiten(kanal);
    }
    // REST right before the transfer command: some servers forget it on any command between.
    if (ab > 0) {
        const FtpAntwort rest = ausfuehren(QStringLiteral("REST ") + QString::number(ab));
        if (rest.code != 350) {
            kanal.schliessen();
            serverFehler(rest, fehlerMelden);
        }
    }
    const FtpAntwort a = zusammen ? antwortLesen() : ausfuehren(zeile);
    if (a.code / 100 == 2) {
        kanal.schonFertig = true;
        return a;
    }
    if (a.code != 125 && a.code != 150) {
        kanal.schliessen();
        if (zusammen && a.code == 425)
            m_ohneZusammen = true;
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

void FtpMaschine::datenEmpfangen(Datenkanal& kanal, Drossel* drossel,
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
        // Under a limit, what is not taken yet waits in the socket; the server then has to
        // wait for room, and the silence meanwhile is no stall.
        qint64 hoechstens = puffer.size();
        if (drossel && s.bytesAvailable() > 0 && (hoechstens = drossel->frei(hoechstens)) == 0) {
            QThread::msleep(ulong(drossel->wartezeit(kKurzeWarteZeit)));
            stille.restart();
            continue;
        }
        const qint64 n = s.bytesAvailable() > 0 ? s.read(puffer.data(), hoechstens) : 0;
        if (drossel && n > 0)
            drossel->buchen(n);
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

// The command goes out as soon as the data is handed over; the server takes it after the
// transfer, so both replies come in one round trip. A server that answers it before the
// transfer's end is told apart by the codes (226 or 250 confirm the transfer, the check answers
// otherwise) and asked again, as its answer may describe a part of the file; from then on it is
// asked after the transfer, also on the server's new connections.
QList<FtpAntwort> FtpMaschine::abschliessenDanach(Datenkanal& kanal, const QStringList& danach) {
    const auto alleAusfuehren = [&] {
        QList<FtpAntwort> antworten;
        for (const QString& zeile : danach)
            antworten.append(ausfuehren(zeile));
        return antworten;
    };
    if (kanal.schonFertig || m_pruefungVorEnde || m_steuer->canReadLine()) {
        datenAbschliessen(kanal);
        return alleAusfuehren();
    }
    for (const QString& zeile : danach)
        senden(zeile, false);
    const auto bestaetigt = [](const FtpAntwort& a) { return a.code == 226 || a.code == 250; };
    const FtpAntwort erste = antwortLesen();
    if (bestaetigt(erste)) {
        // The server answers the commands right behind the transfer's reply. One that dropped
        // a command sent during the transfer never answers it: the connection is given up, so
        // that no late reply can pass for another command's, and its new connection asks after
        // the transfer.
        QList<FtpAntwort> antworten;
        try {
            for (qsizetype i = 0; i < danach.size(); ++i)
                antworten.append(antwortLesen(true, std::min(m_timeout.load(), kNachTransferMs)));
        } catch (const FtpFehler&) {
            if (!m_abbruch)
                m_pruefungVorEnde = true;
            throw;
        }
        return antworten;
    }
    // Answered before the transfer's end: the replies of the commands sent and the transfer's
    // come in some order; the transfer's is the one that confirms it.
    std::optional<FtpAntwort> abgelehnt =
        erste.code / 100 == 2 ? std::nullopt : std::optional<FtpAntwort>(erste);
    // Once the transfer is confirmed, a command it dropped gives the connection up soon.
    bool fertig = false;
    for (qsizetype i = 0; i < danach.size(); ++i) {
        FtpAntwort a;
        try {
            a = fertig ? antwortLesen(true, std::min(m_timeout.load(), kNachTransferMs))
                       : antwortLesen();
        } catch (const FtpFehler&) {
            if (fertig && !m_abbruch)
                m_pruefungVorEnde = true;
            throw;
        }
        if (bestaetigt(a))
            fertig = true;
        else if (!abgelehnt && a.code / 100 != 2)
            abgelehnt = a;
    }
    if (!fertig)
        serverFehler(abgelehnt.value_or(erste));
    m_pruefungVorEnde = true;
    return alleAusfuehren();
}

} // namespace tarvik
