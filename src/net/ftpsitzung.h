#pragma once
// The FTP session the windows use. It lives on the user-interface thread and hands each call
// to its protocol engine on a worker thread of its own, waiting in a local event loop: the
// caller blocks, the window stays alive. Events arrive as signals on the UI thread, in order and
// before the call returns. Failures are thrown as FtpFehler to the caller.
#include "net/maschine.h"
#include "net/sftp/sftpmaschine.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace tarvik {

// The user's answer to a server certificate that failed the check.
enum class ZertifikatEntscheidung { Dauerhaft, NurDiesesMal, Abbrechen };
// Asked on the UI thread while Verbinden waits; "Dauerhaft" means the caller has stored the
// fingerprint in the project. Without a question (unattended runs) such a connect fails.
using ZertifikatRueckfrage = std::function<ZertifikatEntscheidung(const FtpZertifikat&)>;
// The same for an SFTP server's host key that is neither in known_hosts nor pinned; a key that
// differs from a known or pinned one is refused without a question.
using HostSchluesselRueckfrage = std::function<ZertifikatEntscheidung(
    const QString& host, quint16 port, const SftpHostSchluesselFehler::Schluessel& schluessel)>;
// Asks for the passphrase of a key file; nullopt when the user cancels.
using PassphraseRueckfrage = std::function<std::optional<QString>(const QString& datei)>;

class FtpSitzung : public QObject {
    Q_OBJECT
public:
    explicit FtpSitzung(QObject* parent = nullptr);
    ~FtpSitzung() override;

    // Settings used by the next Verbinden.
    QString Host() const { return m_host; }
    void setHost(const QString& host) { m_host = host; }
    quint16 Port() const { return m_port; }
    void setPort(quint16 port) { m_port = port; }
    QString Username() const { return m_username; }
    void setUsername(const QString& username) { m_username = username; }
    QString Password() const { return m_password; }
    void setPassword(const QString& password) { m_password = password; }
    bool Passive() const;
    void setPassive(bool passive);
    bool AutoLogin() const { return m_autoLogin; }
    void setAutoLogin(bool autoLogin) { m_autoLogin = autoLogin; }
    // Encryption (key "TLS") and the trusted fingerprint (key "Zertifikat-SHA256").
    FtpTls TLS() const { return m_tls; }
    void setTLS(FtpTls tls) { m_tls = tls; }
    QString ZertifikatSHA256() const { return m_fingerabdruck; }
    void setZertifikatSHA256(const QString& fingerabdruck) { m_fingerabdruck = fingerabdruck; }
    // The server the fingerprint was accepted for (ZertifikatZiel, key "Zertifikat-Host"): it
    // is trusted only when Host and Port are that server's.
    QString ZertifikatFuer() const { return m_fingerabdruckFuer; }
    void setZertifikatFuer(const QString& ziel) { m_fingerabdruckFuer = ziel; }
    void setZertifikatFrage(ZertifikatRueckfrage frage) { m_zertifikatFrage = std::move(frage); }
    // The protocol of the next Verbinden (key "Protokoll"); FTP unless set.
    SitzungsProtokoll Protokoll() const { return m_protokoll; }
    void setProtokoll(SitzungsProtokoll protokoll) { m_protokoll = protokoll; }
    // SFTP: the pinned host key (key "Hostschluessel-SHA256") and the server it holds for
    // (ZertifikatZiel of the project's server and port), the key file and the questions.
    QString HostSchluesselSHA256() const { return m_hostSchluessel; }
    void setHostSchluesselSHA256(const QString& hex) { m_hostSchluessel = hex; }
    void setHostSchluesselFuer(const QString& ziel) { m_hostSchluesselFuer = ziel; }
    QString Schluesseldatei() const { return m_schluesseldatei; }
    void setSchluesseldatei(const QString& pfad);
    void setHostSchluesselFrage(HostSchluesselRueckfrage frage) {
        m_hostSchluesselFrage = std::move(frage);
    }
    void setPassphraseFrage(PassphraseRueckfrage frage) { m_passphraseFrage = std::move(frage); }
    // The speed limit of the file transfers (project key "Bandbreite"), shared with the other
    // sessions that draw on it; empty: none.
    void setDrossel(std::shared_ptr<Drossel> drossel) { m_drossel = std::move(drossel); }
    // The passphrase the question gave (memory only), for further sessions of the same run.
    QString Passphrase() const { return m_passphrase; }
    void setPassphrase(const QString& passphrase) { m_passphrase = passphrase; }
    // The certificate fingerprint or SFTP host key the user accepted at the last Verbinden
    // (for this time or for good); empty when it passed the check or was trusted before.
    QString AngenommenerFingerabdruck() const { return m_angenommen; }
    // Longest wait for a server reply or for data to move, in ms (default 60 000).
    int Timeout() const;
    void setTimeout(int ms);

    // Transfer type; setting it sends TYPE only while connected and only when it differs.
    FtpTransferType TransferType() const { return m_transferType; }
    void setTransferType(FtpTransferType typ);

    // Connects; with AutoLogin also logs in (a failed login closes the connection again).
    void Verbinden();
    void Anmelden();
    // The connection query: never throws, false on any doubt.
    bool Verbunden();
    // QUIT and close; without a connection nothing happens.
    void Trennen();

    QString Pwd();
    void Cwd(const QString& ordner);
    void Cdup();
    void Mkd(const QString& name);
    void Rmd(const QString& name);
    void Dele(const QString& name);
    // An existing target is refused unless `ersetzen` (only the safe upload replaces).
    void Umbenennen(const QString& alt, const QString& neu, bool ersetzen = false);
    // Rights and replacing renames of a whole series in one hand-over to the engine, sent
    // without waiting for each reply (Maschine::umbenennenReihe). Answers one result per entry
    // answered; a failure of the connection throws, and `ergebnisse` (when given) then holds
    // the results of the entries answered before it.
    QList<UmbenennenErgebnis> UmbenennenReihe(const QList<Umbenennung>& reihe,
                                              QList<UmbenennenErgebnis>* ergebnisse = nullptr);
    // The size of a regular file (SIZE, over SFTP stat); anything else fails.
    qint64 Groesse(const QString& pfad);
    // The hash the server offers for its files, and its hash of `pfad` (Maschine::hash).
    ServerHashArt HashArt();
    std::optional<QByteArray> Hash(const QString& pfad);
    void RechteSetzen(const QString& pfad, int modus);           // SITE CHMOD, over SFTP setstat
    void ZeitSetzen(const QString& pfad, const QDateTime& zeit); // MFMT, over SFTP setstat
    void Site(const QString& parameter);                         // e.g. "CHMOD 644 datei"
    // Sends one command and answers the server's reply, refusals included; throws only when
    // the connection fails (see net/ftp/ftpmaschine.h for FtpAntwort).
    FtpAntwort Befehl(const QString& zeile);
    // LIST with details; angabe may be empty, "-a", "*" or a folder.
    void List(const QString& angabe = {});
    const QList<FtpListenEintrag>& Liste() const { return m_liste; }
    // Deletes a temporary file of the program's own by its full path: true when it is gone
    // (deleted, or the server says there is none), else false with the reason in `grund`.
    // Throws only when the connection fails or the call is aborted.
    bool ResteDateiLoeschen(const QString& pfad, QString* grund = nullptr);
    // The same listing for the program's own use: Liste() and the window's listing events stay
    // as they are.
    QList<FtpListenEintrag> Auflisten(const QString& angabe);
    // Changes with every call that may change the server's current folder or what it holds
    // (connect, CWD, STOR, DELE, any raw command ...): what was learned about a folder holds
    // until then.
    quint64 OrdnerStand() const { return m_ordnerStand; }
    // The answer of the last Pwd while OrdnerStand is still the same, else empty.
    QString BekannterOrdner() const { return m_pwdStand == m_ordnerStand ? m_pwd : QString(); }
    // The absolute path of the last Cwd that succeeded while OrdnerStand is still the same, else
    // empty: a folder the session can enter again by that path, not necessarily Pwd's spelling.
    QString GewechselterOrdner() const { return m_cwdStand == m_ordnerStand ? m_cwd : QString(); }
    // The folder the session stands in, as far as it knows: Pwd's answer or the path of the last
    // Cwd by a full path. Empty after a connect (until Pwd), a Cwd by a relative path or one
    // that failed, Cdup and a raw command that moves it: then nobody may rely on where it
    // stands.
    QString AktuellerOrdner() const { return m_ort; }
    // Stores the whole local file as `entfernt` in the current server folder. `gelesen` sees
    // every piece of the file as it is read (on the session's thread, while this call waits).
    void Stor(const QString& lokal, const QString& entfernt,
              const std::function<void(const char*, qint64)>& gelesen = {});
    // The same, followed in the same hand-over to the engine by the command `danach` (a check
    // of the file just sent); answers that command's reply, refusals included.
    FtpAntwort Stor(const QString& lokal, const QString& entfernt,
                    const std::function<void(const char*, qint64)>& gelesen, const QString& danach);
    // Continues `entfernt`, which holds the first `ab` bytes of the local file, with the rest
    // (REST + STOR, over SFTP a write at the offset); `gelesen` still sees the whole file from
    // byte 0. `danach` as with Stor; empty: no command, an empty reply.
    FtpAntwort StorAb(const QString& lokal, const QString& entfernt, qint64 ab,
                      const std::function<void(const char*, qint64)>& gelesen,
                      const QString& danach = {});
    // Stor (ab 0) or StorAb with several commands behind the data, in the same hand-over;
    // answers their replies in order.
    QList<FtpAntwort> StorDanach(const QString& lokal, const QString& entfernt, qint64 ab,
                                 const std::function<void(const char*, qint64)>& gelesen,
                                 const QStringList& danach);
    // Whether StorAb can be used on this connection (FEAT offers "REST STREAM", or SFTP).
    bool Fortsetzbar() const;
    // Fetches `entfernt` into `lokal`. Without ueberschreiben an existing local file fails the
    // call before anything is sent. With hoechstens (0 or more) no more than that many bytes are
    // taken: the transfer stops there and `lokal` holds them, whatever size the server named
    // (over FTP; SFTP takes the size the server gives for the open file).
    void Retr(const QString& entfernt, const QString& lokal, bool ueberschreiben,
              qint64 hoechstens = -1);
    // Fetches `entfernt` straight into `lokal`, which holds its first `ab` bytes (REST + RETR,
    // over SFTP a read from the offset; 0: created or emptied); binary only. What arrived stays
    // when it fails, so a later call can go on; the end is checked against the server's size.
    void RetrAb(const QString& entfernt, const QString& lokal, qint64 ab);
    // Stops the running transfer at once; the session stays usable. Without one, nothing.
    void Abor();
    // For the end of the program: a running call ends within one short wait (it fails, and
    // its events are delivered now), the connection is dropped without QUIT, and every later
    // call fails at once. Safe to call from a handler that runs while a call waits.
    void Beenden();

    // True while a call runs (then every other call is refused).
    bool Beschaeftigt() const { return m_beschaeftigt; }
    // The server's system description (SYST) and features (FEAT) from the last login.
    QString SystemBeschreibung() const { return m_system; }
    QStringList Features() const { return m_features; }
    QString Begruessung() const { return m_begruessung; }
    // "TLS 1.2" or "TLS 1.3" while the connection is encrypted, else empty.
    QString Verschluesselung() const { return m_verschluesselung; }
    static QString Versionstext();

signals:
    void Status(tarvik::FtpStatus status, const QString& text);
    void WorkBegin(tarvik::FtpWorkMode modus, qint64 maximum);
    void Work(tarvik::FtpWorkMode modus, qint64 anzahl);
    void WorkEnd(tarvik::FtpWorkMode modus);
    void Disconnected();
    void CreateFTPList();
    void RetrievedDir();

private:
    static constexpr int kZustellAbstand = 50; // ms between fetches of a running call's events
    struct Lauf;
    void Ausfuehren(const std::function<void(Maschine&)>& auftrag);
    // Puts an engine of the protocol asked for in place when the current one speaks another.
    void MaschineWaehlen();
    MaschinenSchutz Schutz(const QString& fingerabdruck, const QString& hostSchluessel) const;
    void Melden(std::function<void()> signal);
    void MeldungenZustellen();
    void VerbindenEinmal(const QString& fingerabdruck, const QString& hostSchluessel,
                         bool passphraseFragen = true);
    // The trusted host key for this connect: the pin when it was accepted for this server.
    QString GueltigerHostSchluessel() const;
    // Deletes the temporary files that earlier connections to this server and account left,
    // but those in flight (here or in another instance) and those a later upload can continue
    // (named in the status list).
    void ResteEntfernen();
    bool AusweichDateiKlaeren(const QString& konto, const QString& pfad, const QString& ziel);

    QThread m_thread;
    std::unique_ptr<QObject> m_kontext;   // lives on m_thread; the engine's calls run there
    MaschinenRueckmeldungen m_rueck;      // handed to every engine this session makes
    std::unique_ptr<Maschine> m_maschine; // used on m_thread only, but for the abort
    std::shared_ptr<Lauf> m_lauf;         // the running call
    bool m_beschaeftigt = false;
    bool m_beendet = false; // Beenden was called: no call starts any more
    // The engine's events on their way to the UI thread, oldest first. One posted call
    // delivers all that have gathered, so a burst wakes the UI thread once. While a call runs,
    // nothing is posted: the waiting side fetches them in a steady beat (m_zustellTakt) and
    // the call's end brings the rest, so a short call wakes the UI thread only once.
    QMutex m_meldungenSperre;
    std::deque<std::function<void()>> m_meldungen;
    bool m_zustellungGeplant = false; // under m_meldungenSperre
    std::atomic<bool> m_imAuftrag{false};
    QTimer m_zustellTakt;

    QString m_host;
    quint16 m_port = 21;
    QString m_username;
    QString m_password;
    bool m_autoLogin = true;
    FtpTransferType m_transferType = FtpTransferType::Binaer;
    QList<FtpListenEintrag> m_liste;
    QString m_system;
    QStringList m_features;
    QString m_begruessung;
    FtpTls m_tls = FtpTls::Keine;
    QString m_fingerabdruck;
    QString m_fingerabdruckFuer;
    QString m_verschluesselung;
    quint64 m_ordnerStand = 0;
    QString m_pwd; // the last Pwd's answer, valid while m_ordnerStand is m_pwdStand
    quint64 m_pwdStand = ~quint64(0);
    QString m_cwd; // the last absolute Cwd, valid while m_ordnerStand is m_cwdStand
    quint64 m_cwdStand = ~quint64(0);
    QString m_ort; // AktuellerOrdner
    ZertifikatRueckfrage m_zertifikatFrage;
    SitzungsProtokoll m_protokoll = SitzungsProtokoll::Ftp;
    QString m_hostSchluessel;
    QString m_hostSchluesselFuer;
    QString m_schluesseldatei;
    QString m_passphrase; // asked once per key file, kept in memory only
    HostSchluesselRueckfrage m_hostSchluesselFrage;
    PassphraseRueckfrage m_passphraseFrage;
    QString m_angenommen;
    std::shared_ptr<Drossel> m_drossel;
};

} // namespace tarvik
