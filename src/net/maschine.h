#pragma once
// What a session asks of its protocol engine, whatever the protocol: the FTP engine and the
// SFTP engine both answer these blocking calls on their worker thread, report through the same
// events and fail with FtpFehler, whose kind tells what went wrong. Raw FTP commands (befehl,
// site) are the FTP engine's; the SFTP engine answers the few the program still sends.
#include "net/ftpantwort.h"
#include "net/ftppruefung.h"
#include "net/ftptls.h"
#include "net/ftptypen.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tarvik {

class Drossel;
// A checked temporary file renamed over its target, after its rights are set to `modus`
// (-1: left as they are). Both names as umbenennen takes them.
struct Umbenennung {
    QString alt;
    QString neu;
    int modus = -1;
};
// How one of them went: the server's refusal of the rights or of the rename, else nothing.
struct UmbenennenErgebnis {
    std::optional<FtpFehler> rechte;
    std::optional<FtpFehler> fehler;
};

// The protocol a session speaks (project key "Protokoll").
enum class SitzungsProtokoll { Ftp, Sftp };

// Events of an engine, called on the engine's thread.
struct MaschinenRueckmeldungen {
    std::function<void(FtpStatus, const QString&)> status;
    std::function<void(FtpWorkMode, qint64)> workBegin;
    std::function<void(FtpWorkMode, qint64)> work;
    std::function<void(FtpWorkMode)> workEnd;
    std::function<void()> getrennt;
    std::function<void()> listeErstellt;
};

// How the next connect proves the server and the account; each engine takes its part.
struct MaschinenSchutz {
    FtpTls tls = FtpTls::Keine; // FTP: encryption
    QString fingerabdruck;      // FTP: trusted certificate (64 hex digits)
    QString hostSchluessel;     // SFTP: pinned host key (64 hex digits)
    QString schluesseldatei;    // SFTP: private key file tried after the agent
    QString passphrase;         // SFTP: for the key file; never stored
};

class Maschine {
public:
    using Mitleser = std::function<void(const char*, qint64)>;
    virtual ~Maschine() = default;

    virtual SitzungsProtokoll protokoll() const = 0;

    // Safe from any thread.
    virtual void setTimeout(int ms) = 0;
    virtual int timeout() const = 0;
    virtual void setPassiv(bool passiv) = 0;
    virtual bool passiv() const = 0;
    virtual void abbrechen() = 0;
    virtual void abbruchZuruecksetzen() = 0;
    virtual void beenden() = 0; // ends every wait at once; for shutting down
    virtual bool verbunden() const = 0;

    virtual void setSchutz(const MaschinenSchutz& schutz) = 0;
    // The speed limit the file transfers draw on (empty: none); between calls only.
    virtual void setDrossel(std::shared_ptr<Drossel> drossel) = 0;
    virtual void verbinden(const QString& host, quint16 port) = 0;
    virtual void anmelden(const QString& benutzer, const QString& passwort) = 0;
    virtual bool verbindungPruefen() = 0; // never throws
    virtual void trennen() = 0;
    // One FTP command; answers the reply, refusals included.
    virtual FtpAntwort befehl(const QString& zeile) = 0;

    virtual QString pwd() = 0;
    virtual void cwd(const QString& ordner) = 0;
    virtual void cdup() = 0;
    virtual void mkd(const QString& name) = 0;
    virtual void rmd(const QString& name) = 0;
    virtual void dele(const QString& name) = 0;
    // ersetzen false: an existing target is refused (FehlerArt::Existiert where the server
    // says so), never replaced; true: replaced where the server can do it in one step.
    virtual void umbenennen(const QString& alt, const QString& neu, bool ersetzen) = 0;
    // Each entry's rights, then its rename replacing the target (umbenennen with ersetzen),
    // sent without waiting for each reply where the protocol allows; the replies are still
    // taken one by one, in order. `ergebnisse` gets one entry for every step answered, so after
    // a failure of the connection (thrown) it tells how far the series got.
    virtual void umbenennenReihe(const QList<Umbenennung>& reihe,
                                 QList<UmbenennenErgebnis>& ergebnisse) {
        for (const Umbenennung& u : reihe) {
            UmbenennenErgebnis e;
            if (u.modus >= 0) {
                try {
                    rechteSetzen(u.alt, u.modus);
                } catch (const FtpFehler& f) {
                    if (!f.ablehnung())
                        throw;
                    e.rechte = f;
                }
            }
            try {
                umbenennen(u.alt, u.neu, true);
            } catch (const FtpFehler& f) {
                if (!f.ablehnung())
                    throw;
                e.fehler = f;
            }
            ergebnisse.append(std::move(e));
        }
    }
    // The size of a regular file; anything else (a folder, nothing) fails.
    virtual qint64 groesse(const QString& pfad) = 0;
    virtual void rechteSetzen(const QString& pfad, int modus) = 0;
    // The modification time (to the second); fails where the server can't set it.
    virtual void zeitSetzen(const QString& pfad, const QDateTime& zeit) = 0;
    // The server's own hash of its files: which one it offers, found out once per connection
    // (FTP: FEAT, else a probe of the X commands; SFTP: the extension check-file); befehl
    // Keiner: none.
    virtual ServerHashArt hashArt() = 0;
    // The server's hash of `pfad` in that algorithm (lower-case hex); nothing when it offers
    // none or can't hash this file now (too large, busy).
    virtual std::optional<QByteArray> hash(const QString& pfad) = 0;
    // FTP only: SITE with its parameter.
    virtual void site(const QString& parameter) = 0;
    virtual FtpTransferType transferType() const = 0;
    virtual void setTransferType(FtpTransferType typ) = 0;
    // melden false: no listeErstellt event (a listing for the program's own use).
    virtual QList<FtpListenEintrag> list(const QString& angabe, bool melden = true) = 0;
    virtual void stor(const QString& lokal, const QString& entfernt,
                      const Mitleser& gelesen = {}) = 0;
    // The same from byte `ab` on, written after the first `ab` bytes already in `entfernt`
    // (binary only); `gelesen` still sees the whole file from byte 0.
    virtual void storAb(const QString& lokal, const QString& entfernt, qint64 ab,
                        const Mitleser& gelesen = {}) = 0;
    // stor (ab 0) or storAb, then the command `danach` (a check of the file just sent); answers
    // its reply. An engine may send `danach` before the transfer's last reply has come in.
    virtual FtpAntwort storDanach(const QString& lokal, const QString& entfernt, qint64 ab,
                                  const Mitleser& gelesen, const QString& danach) {
        if (ab > 0)
            storAb(lokal, entfernt, ab, gelesen);
        else
            stor(lokal, entfernt, gelesen);
        return befehl(danach);
    }
    // The same with several commands, answered in their order (none: an empty list).
    virtual QList<FtpAntwort> storDanachAlle(const QString& lokal, const QString& entfernt,
                                             qint64 ab, const Mitleser& gelesen,
                                             const QStringList& danach) {
        if (danach.isEmpty()) {
            if (ab > 0)
                storAb(lokal, entfernt, ab, gelesen);
            else
                stor(lokal, entfernt, gelesen);
            return {};
        }
        QList<FtpAntwort> antworten{storDanach(lokal, entfernt, ab, gelesen, danach.first())};
        for (qsizetype i = 1; i < danach.size(); ++i)
            antworten.append(befehl(danach[i]));
        return antworten;
    }
    virtual void retr(const QString& entfernt, const QString& lokal, bool ueberschreiben) = 0;
    // retr that takes no more than `hoechstens` bytes (-1: no cap): at that many the transfer
    // is stopped and `lokal` keeps them, whatever size the server named.
    virtual void retrHoechstens(const QString& entfernt, const QString& lokal, bool ueberschreiben,
                                qint64 hoechstens) = 0;
    // Fetches `entfernt` straight into `lokal` (binary only), which holds its first `ab` bytes
    // and gets the rest appended; ab 0: created or emptied. Fails unless the file ends with the
    // server's size.
    virtual void retrAb(const QString& entfernt, const QString& lokal, qint64 ab) = 0;

    virtual QString begruessung() const = 0;
    virtual QString systemBeschreibung() const = 0;
    virtual QStringList features() const = 0;
    virtual QString verschluesselung() const = 0;
};

} // namespace tarvik
