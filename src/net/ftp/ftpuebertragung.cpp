// File transfers: STOR and RETR with their progress.
#include "net/ftp/ftpmaschine.h"

#include "net/fortsetzen.h"
#include "net/ftp/direktsenden.h"
#include "net/ftp/ftpintern.h"
#include "net/ftppruefung.h"
#include "net/ftpzeilenenden.h"
#include "platform/drossel.h"
#include "platform/teildatei.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <optional>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>

namespace tarvik {

namespace {

// Bytes handed to a socket that have not left the machine: the kernel's send queue (sent but not
// yet acknowledged included) and Qt's write buffer, over TLS plain and encrypted. 0 once the
// connection is gone: the kernel still counts what it had queued, but that never leaves.
qint64 Ungesendet(QTcpSocket& s) {
    const int deskriptor = int(s.socketDescriptor());
    tcp_info info{};
    socklen_t laenge = sizeof info;
    if (deskriptor < 0 || getsockopt(deskriptor, IPPROTO_TCP, TCP_INFO, &info, &laenge) != 0 ||
        (info.tcpi_state != TCP_ESTABLISHED && info.tcpi_state != TCP_CLOSE_WAIT))
        return 0;
    qint64 n = s.bytesToWrite();
    if (auto* tls = qobject_cast<QSslSocket*>(&s))
        n += tls->encryptedBytesToWrite();
    int schlange = 0;
    if (ioctl(deskriptor, SIOCOUTQ, &schlange) == 0)
        n += schlange;
    return n;
}

// The byte count a reply to RETR may end with ("... for a.bin (5 bytes)."). Only at its very
// end: the file's name comes before it and may hold such a text itself. A count that does not
// parse (too long for 64 bits) says nothing.
std::optional<qint64> AngekuendigteGroesse(const QString& antwort) {
    static const QRegularExpression amEnde(QStringLiteral("\\((\\d+) [Bb]ytes\\)\\.?\\s*$"));
    const auto m = amEnde.match(antwort);
    bool ok = false;
    const qint64 n = m.hasMatch() ? m.captured(1).toLongLong(&ok) : 0;
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Nothing arrived and no size was known, as from a server that declares a transfer done at
// once: only a size of 0 (the reply to SIZE asked now) makes that the file.
void NichtsEmpfangenPruefen(const QString& entfernt, const FtpAntwort& groesse) {
    const std::optional<qint64> n = GroesseAusAntwort(groesse.code, groesse.text);
    if (!n)
        throw FtpFehler(
            QStringLiteral("Die Datei %1 ist unvollständig: keine Daten empfangen.").arg(entfernt));
    if (*n != 0)
        throw FtpFehler(QStringLiteral("Die Datei %1 ist unvollständig: 0 von %2 Bytes empfangen.")
                            .arg(entfernt)
                            .arg(*n));
}

// At the end of an upload the last bytes are followed on the wire until no more than this is
// left: waiting for the very last acknowledgement would cost a round trip per small file.
constexpr qint64 kRestUnterwegs = 64 * 1024;
constexpr int kSchlangeSchritt = 10; // ms between looks at the send queue

} // namespace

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
    // An upload: `uebergeben` bytes were handed to `s`; those still queued there don't count yet.
    void unterwegs(qint64 uebergeben, QTcpSocket& s) {
        m_uebergeben = uebergeben;
        m_offen = true;
        if (m_uhr.elapsed() >= kFortschrittAbstand) {
            // Only bytes that moved are progress: a stalled line must stay silent, or the
            // transfer watchdog would be re-armed forever.
            const qint64 neu = std::clamp(uebergeben - Ungesendet(s), m_anzahl, uebergeben);
            if (neu != m_anzahl) {
                m_anzahl = neu;
                melden();
            }
        }
    }
    // After the server confirmed the transfer: every byte handed over arrived.
    void schluss() {
        if (m_uebergeben > m_anzahl) {
            m_anzahl = m_uebergeben;
            m_offen = true;
        }
        if (m_offen)
            melden();
    }
    qint64 anzahl() const { return m_anzahl; }
    qint64 uebergeben() const { return m_uebergeben; }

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
    qint64 m_uebergeben = 0;
    bool m_offen = false;
    QElapsedTimer m_uhr;
};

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
        qint64 stueck = ende - anfang;
        if (m_drossel && (stueck = m_drossel->frei(stueck)) == 0) {
            // Held back by the limit: the wait is no stall.
            QThread::msleep(ulong(m_drossel->wartezeit(kKurzeWarteZeit)));
            stille.restart();
            continue;
        }
        qint64 gesendet = 0;
        switch (direkt::senden(sock, puffer.constData() + anfang, stueck, gesendet)) {
        case direkt::Schritt::Gesendet:
            if (m_drossel)
                m_drossel->buchen(gesendet);
            anfang += gesendet;
            fortschritt.unterwegs(fortschritt.uebergeben() + gesendet, s);
            stille.restart();
            break;
        case direkt::Schritt::Voll:
            if (!direkt::warten(sock, kKurzeWarteZeit))
                return true;
            fortschritt.unterwegs(fortschritt.uebergeben(), s);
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
    schlangeAbwarten(kanal, fortschritt, stille);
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
            qint64 stueck = puffer.size();
            if (m_drossel && (stueck = m_drossel->frei(stueck)) == 0) {
                // Held back by the limit: the wait is no stall. Over TLS the socket is kept
                // writing what it holds.
                const int ms = m_drossel->wartezeit(kKurzeWarteZeit);
                if (s.bytesToWrite() > 0)
                    s.waitForBytesWritten(ms);
                else
                    QThread::msleep(ulong(ms));
                stille.restart();
                continue;
            }
            const qint64 n = quelle.read(puffer.data(), stueck);
            if (n < 0)
                abbruchAblauf(kanal, QStringLiteral("Lesefehler in der lokalen Datei: ") +
                                         quelle.errorString());
            if (n == 0) {
                dateiEnde = true;
                continue;
            }
            if (m_drossel)
                m_drossel->buchen(n);
            if (ascii) {
                wandler.wandeln(puffer.constData(), n, gewandelt);
                s.write(gewandelt);
            } else {
                s.write(puffer.constData(), n);
            }
            fortschritt.unterwegs(fortschritt.uebergeben() + n, s);
            continue;
        }
        if (dateiEnde && s.bytesToWrite() == 0)
            break;
        const qint64 vorher = s.bytesToWrite();
        s.waitForBytesWritten(kKurzeWarteZeit);
        fortschritt.unterwegs(fortschritt.uebergeben(), s);
        if (s.bytesToWrite() != vorher)
            stille.restart();
        else if (stille.elapsed() > m_timeout)
            abbruchAblauf(kanal, QStringLiteral("Zeitüberschreitung: Die Datenübertragung steht."));
    }
}

// The file is handed over and its last bytes still travel: progress follows them until little
// is left, so a slow line shows no full gauge while it still carries the file.
void FtpMaschine::schlangeAbwarten(Datenkanal& kanal, Fortschritt& fortschritt,
                                   QElapsedTimer& stille) {
    QTcpSocket& s = *kanal.socket;
    auto* tls = qobject_cast<QSslSocket*>(&s);
    qint64 vorher = -1;
    for (;;) {
        if (m_abbruch || m_beenden)
            abbruchAblauf(kanal, QStringLiteral("Übertragung abgebrochen."));
        if (s.state() != QAbstractSocket::ConnectedState)
            return;
        const qint64 offen = Ungesendet(s);
        if (offen <= kRestUnterwegs)
            return;
        fortschritt.unterwegs(fortschritt.uebergeben(), s);
        if (offen != vorher) {
            vorher = offen;
            stille.restart();
        } else if (stille.elapsed() > m_timeout) {
            abbruchAblauf(kanal, QStringLiteral("Zeitüberschreitung: Die Datenübertragung steht."));
        }
        if (tls && tls->encryptedBytesToWrite() > 0)
            s.waitForBytesWritten(kSchlangeSchritt);
        else
            QThread::msleep(kSchlangeSchritt);
    }
}

void FtpMaschine::stor(const QString& lokal, const QString& entfernt, const Mitleser& gelesen) {
    storAb(lokal, entfernt, 0, gelesen);
}

void FtpMaschine::storAb(const QString& lokal, const QString& entfernt, qint64 ab,
                         const Mitleser& gelesen) {
    storAusfuehren(lokal, entfernt, ab, gelesen, {});
}

FtpAntwort FtpMaschine::storDanach(const QString& lokal, const QString& entfernt, qint64 ab,
                                   const Mitleser& gelesen, const QString& danach) {
    if (danach.isEmpty()) {
        storAusfuehren(lokal, entfernt, ab, gelesen, {});
        return befehl(danach);
    }
    return storAusfuehren(lokal, entfernt, ab, gelesen, {danach}).value(0);
}

QList<FtpAntwort> FtpMaschine::storDanachAlle(const QString& lokal, const QString& entfernt,
                                              qint64 ab, const Mitleser& gelesen,
                                              const QStringList& danach) {
    return storAusfuehren(lokal, entfernt, ab, gelesen, danach);
}

QList<FtpAntwort> FtpMaschine::storAusfuehren(const QString& lokal, const QString& entfernt,
                                              qint64 ab, const Mitleser& gelesen,
                                              const QStringList& danach) {
    verbindungNoetig();
    pruefeText(entfernt, QStringLiteral("Der Dateiname"));
    if (ab > 0 && m_typ == FtpTransferType::Ascii)
        throw FtpFehler(QStringLiteral("Eine Textübertragung kann nicht fortgesetzt werden."));
    if (ab > 0 && !std::any_of(m_features.begin(), m_features.end(), [](const QString& f) {
            return f.simplified().compare(QLatin1String("REST STREAM"), Qt::CaseInsensitive) == 0;
        }))
        throw FtpFehler(QStringLiteral("Der Server kann keine Übertragung fortsetzen (REST "
                                       "STREAM)."));
    QFile datei(lokal);
    if (!datei.open(QIODevice::ReadOnly))
        throw FtpFehler(QStringLiteral("Die lokale Datei %1 kann nicht gelesen werden: %2")
                            .arg(lokal, datei.errorString()));
    AnfangUeberspringen(datei, ab, gelesen);
    std::optional<MitgelesenerLeser> mitgelesen;
    if (gelesen)
        mitgelesen.emplace(datei, gelesen);
    QIODevice& quelle = mitgelesen ? static_cast<QIODevice&>(*mitgelesen) : datei;
    Datenkanal kanal;
    datenStarten(QStringLiteral("STOR ") + entfernt, kanal, true, ab);
    status(FtpStatus::Uebertragung, QStringLiteral("Übertragung gestartet: %1").arg(entfernt));
    QList<FtpAntwort> antwort;
    {
        Fortschritt fortschritt(m_rueck, FtpWorkMode::Schreiben, datei.size() - ab);
        datenSenden(kanal, quelle, fortschritt);
        if (danach.isEmpty())
            datenAbschliessen(kanal);
        else
            antwort = abschliessenDanach(kanal, danach);
        fortschritt.schluss();
    }
    status(FtpStatus::Uebertragen, QStringLiteral("Übertragung beendet: %1").arg(entfernt));
    return antwort;
}

void FtpMaschine::retrHoechstens(const QString& entfernt, const QString& lokal, bool ueberschreiben,
                                 qint64 hoechstens) {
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
    // The size the file must have: asked before (SIZE, where offered) or else announced at the
    // end of the reply to RETR. In ASCII mode line ends change the count, so only binary
    // transfers are held to it.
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
    if (!erwartet)
        erwartet = AngekuendigteGroesse(start.text);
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
        // At the cap the transfer is aborted (ABOR); the bytes up to it are the result.
        bool voll = false;
        try {
            datenEmpfangen(kanal, m_drossel.get(), [&](const char* d, qint64 n) {
                if (hoechstens >= 0 && fortschritt.anzahl() + n >= hoechstens) {
                    n = hoechstens - fortschritt.anzahl();
                    voll = true;
                }
                if (ascii) {
                    wandler.wandeln(d, n, gewandelt);
                    schreiben(gewandelt.constData(), gewandelt.size());
                } else {
                    schreiben(d, n);
                }
                fortschritt.dazu(n);
                if (voll)
                    throw FtpFehler(
                        QStringLiteral("Empfang nach %1 Bytes beendet.").arg(hoechstens));
            });
            datenAbschliessen(kanal);
        } catch (const FtpFehler&) {
            if (!voll)
                throw;
        }
        if (!voll && fortschritt.anzahl() == 0 && !erwartet) {
            // Many servers refuse SIZE in ASCII mode; a count of 0 is the same in both.
            if (ascii)
                ausfuehren(QStringLiteral("TYPE I"));
            const FtpAntwort groesse = ausfuehren(QStringLiteral("SIZE ") + entfernt);
            if (ascii)
                erwarte(QStringLiteral("TYPE A"));
            NichtsEmpfangenPruefen(entfernt, groesse);
        }
        if (!voll && !ascii && erwartet && *erwartet != fortschritt.anzahl()) {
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

void FtpMaschine::retrAb(const QString& entfernt, const QString& lokal, qint64 ab) {
    verbindungNoetig();
    pruefeText(entfernt, QStringLiteral("Der Dateiname"));
    if (m_typ == FtpTransferType::Ascii)
        throw FtpFehler(QStringLiteral("Eine Textübertragung kann nicht fortgesetzt werden."));
    // The partial file lies where others may write: never followed through a link, never a
    // foreign file emptied.
    QFile ziel;
    if (QString grund; !TeilDateiOeffnen(ziel, lokal, ab, grund))
        throw FtpFehler(QStringLiteral("Die lokale Datei %1 kann nicht beschrieben werden: %2")
                            .arg(lokal, grund));
    // The size the whole file must have: asked before (SIZE, where offered) or else announced
    // at the end of the reply to RETR. A continued file needs the first.
    std::optional<qint64> erwartet;
    if (std::any_of(m_features.begin(), m_features.end(), [](const QString& f) {
            return f.compare(QLatin1String("SIZE"), Qt::CaseInsensitive) == 0;
        })) {
        const FtpAntwort a = ausfuehren(QStringLiteral("SIZE ") + entfernt);
        erwartet = GroesseAusAntwort(a.code, a.text);
    }
    if (ab > 0 && !erwartet)
        throw FtpFehler(QStringLiteral("Größe von %1 unbekannt: Der Empfang kann nicht "
                                       "fortgesetzt werden.")
                            .arg(entfernt));
    Datenkanal kanal;
    const FtpAntwort start = datenStarten(QStringLiteral("RETR ") + entfernt, kanal, true, ab);
    if (!erwartet)
        erwartet = AngekuendigteGroesse(start.text);
    status(FtpStatus::Uebertragung, QStringLiteral("Übertragung gestartet: %1").arg(entfernt));
    {
        Fortschritt fortschritt(m_rueck, FtpWorkMode::Lesen, erwartet.value_or(ab) - ab);
        datenEmpfangen(kanal, m_drossel.get(), [&](const char* d, qint64 n) {
            if (n > 0 && ziel.write(d, n) != n)
                throw FtpFehler(QStringLiteral("Schreibfehler in der lokalen Datei %1: %2")
                                    .arg(lokal, ziel.errorString()));
            fortschritt.dazu(n);
        });
        datenAbschliessen(kanal);
        if (!ziel.flush())
            throw FtpFehler(QStringLiteral("Schreibfehler in der lokalen Datei %1: %2")
                                .arg(lokal, ziel.errorString()));
        if (ab == 0 && fortschritt.anzahl() == 0 && !erwartet)
            NichtsEmpfangenPruefen(entfernt, ausfuehren(QStringLiteral("SIZE ") + entfernt));
        if (erwartet && ab + fortschritt.anzahl() != *erwartet)
            throw FtpFehler(QStringLiteral("Die Datei %1 ist unvollständig: %2 von %3 Bytes "
                                           "empfangen.")
                                .arg(entfernt)
                                .arg(ab + fortschritt.anzahl())
                                .arg(*erwartet));
        fortschritt.schluss();
    }
    status(FtpStatus::Uebertragen, QStringLiteral("Übertragung beendet: %1").arg(entfernt));
}

} // namespace tarvik
