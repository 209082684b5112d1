// The control connection: sending commands, encoding their names, reading replies.
#include "net/achtbitnamen.h"
#include "net/ftp/ftpmaschine.h"

#include "net/ftp/ftpintern.h"
#include "net/ftpantwort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTcpSocket>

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

} // namespace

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

void FtpMaschine::senden(const QString& zeile, bool ungefragtLesen) {
    pruefeText(zeile, QStringLiteral("Der Befehl"));
    verbindungNoetig();
    // A complete reply waiting unasked (a 421 before closing) is read first.
    while (ungefragtLesen && m_steuer->canReadLine()) {
        const FtpAntwort alt = antwortLesen();
        Q_UNUSED(alt);
    }
    rohSenden(kodieren(zeile) + "\r\n", Anzeige(zeile));
}

void FtpMaschine::rohSenden(const QByteArray& roh, const QString& anzeige) {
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
                QStringLiteral("Zeitüberschreitung beim Senden von %1.").arg(anzeige));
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
    return AchtBitPfad(pfad, m_achtBitNamen);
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
QByteArray FtpMaschine::zeileLesen(bool abbrechbar, const QElapsedTimer& uhr, int frist) {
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
            throw FtpFehler(QStringLiteral("Abgebrochen."), FehlerArt::Abgebrochen);
        }
        if (uhr.elapsed() > (frist < 0 ? m_timeout.load() : frist))
            verbindungAufgeben(QStringLiteral("Zeitüberschreitung: Der Server antwortet nicht."),
                               FehlerArt::Zeitueberschreitung);
        lesenWarten(*m_steuer, kKurzeWarteZeit);
    }
}

// Reads one reply, multi-line ones included ("123-" ... "123 "; lines in between may start
// with anything, even other codes). A 421 closes the connection. Abort ends the wait unless
// the reply belongs to the abort itself (abbrechbar false).
FtpAntwort FtpMaschine::antwortLesen(bool abbrechbar, int frist) {
    QElapsedTimer uhr;
    uhr.start();
    FtpAntwortLeser leser;
    for (;;) {
        switch (leser.zeile(zeileLesen(abbrechbar, uhr, frist))) {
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

} // namespace tarvik
