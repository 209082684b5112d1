// File transfers: STOR and RETR with their progress.
#include "net/ftpmaschine.h"

#include "net/direktsenden.h"
#include "net/ftp/ftpintern.h"
#include "net/ftppruefung.h"
#include "net/ftpzeilenenden.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>
#include <optional>

namespace tarvik {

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
