#pragma once
// The SFTP protocol engine on libssh: blocking calls, used on one thread (the thread that
// created it), like FtpMaschine. Knows nothing of windows. Failures throw FtpFehler with a
// German text; a host key that cannot be trusted throws SftpHostSchluesselFehler.
#include "net/ftptypen.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <tuple>

class QIODevice;
struct sftp_attributes_struct;

namespace tarvik {

class Drossel;
class SftpKanal;
class SftpWache;

// A host key that is neither known nor pinned (unbekannt) or that differs from the known or
// pinned one. Carries what a trust question shows and what a project stores.
class SftpHostSchluesselFehler : public FtpFehler {
public:
    struct Schluessel {
        QString typ;     // "ssh-ed25519", "ecdsa-sha2-nistp256", "ssh-rsa", ...
        QString openssh; // "SHA256:" and the Base64 digest, as OpenSSH shows it
        QString hex;     // the same digest as 64 hex digits
    };
    SftpHostSchluesselFehler(QString text, bool unbekannt, Schluessel server, QString erwartet)
        : FtpFehler(std::move(text), FehlerArt::KeinZugriff), m_unbekannt(unbekannt),
          m_server(std::move(server)), m_erwartet(std::move(erwartet)) {}
    bool unbekannt() const { return m_unbekannt; }
    const Schluessel& server() const { return m_server; }
    // Fingerprint of the known or pinned key ("SHA256:..."); empty for an unknown key.
    const QString& erwartet() const { return m_erwartet; }

private:
    bool m_unbekannt;
    Schluessel m_server;
    QString m_erwartet;
};

// The key file needs a passphrase that is not known yet, and the caller said it can ask for
// one: thrown after the agent failed, before the password is tried.
class SftpPassphraseFehler : public FtpFehler {
public:
    SftpPassphraseFehler(QString text, QString pfad)
        : FtpFehler(std::move(text)), m_pfad(std::move(pfad)) {}
    const QString& pfad() const { return m_pfad; }

private:
    QString m_pfad;
};

// One entry of an SFTP listing: the FTP entry (zeit in UTC here) with the mode bits.
struct SftpListenEintrag : FtpListenEintrag {
    quint32 modus = 0; // st_mode: type and permission bits
    bool link = false;
};

class SftpMaschine {
public:
    // Bytes done so far and the file's size.
    using Fortschritt = std::function<void(qint64 erledigt, qint64 gesamt)>;

    SftpMaschine();
    ~SftpMaschine();
    SftpMaschine(const SftpMaschine&) = delete;
    SftpMaschine& operator=(const SftpMaschine&) = delete;

    // Safe from any thread.
    void setTimeout(int ms) { m_timeout = ms > 0 ? ms : 1; }
    // A running call ends within kNachsicht: cleanly when it can, else the connection is cut.
    void abbrechen();
    void abbruchZuruecksetzen();
    // For shutting down: the connection is cut at once, every wait ends.
    void beenden();
    bool abgebrochen() const { return m_abbruch; }
    bool verbunden() const { return m_verbunden; }

    // Pinned host key: SHA-256 over the public key blob, 64 hex digits (case and colons are
    // ignored); empty: only the known_hosts files decide.
    void setHostSchluesselPin(const QString& hex);
    // Private key file (OpenSSH format) tried after the agent, and its passphrase.
    void setSchluesseldatei(const QString& pfad, const QString& passphrase = {});
    // True: a key file that needs an unknown passphrase ends the login with
    // SftpPassphraseFehler (the caller asks and connects again); false: the password is next.
    void setPassphraseFragen(bool ja) { m_passphraseFragen = ja; }
    // The speed limit uploads and downloads draw on (empty: none); between calls only.
    void setDrossel(std::shared_ptr<Drossel> drossel) { m_drossel = std::move(drossel); }

    void verbinden(const QString& host, quint16 port);
    void anmelden(const QString& benutzer, const QString& passwort);
    void trennen(); // without a connection nothing happens; never waits longer than kTrennen
    // Asks nothing of the server (a stalled one would hold the caller): false when the
    // connection is known to be gone, what arrived by itself (the server's close) included.
    bool verbindungPruefen();

    QString serverVersion() const { return m_serverVersion; } // "SSH-2.0-OpenSSH_9.2p1 ..."
    QString anmeldeweg() const { return m_anmeldeweg; } // "Agent", "Schlüsseldatei", "Passwort"
    // Why a key file was not used though a login succeeded (missing, unreadable, refused).
    QStringList anmeldeHinweise() const { return m_anmeldeHinweise; }

    QString pwd() const { return m_ordner; }
    void cwd(const QString& ordner);
    QList<SftpListenEintrag> list(const QString& ordner = {});
    void mkd(const QString& name, quint32 modus = 0755);
    void rmd(const QString& name);
    void dele(const QString& name);
    // Replaces an existing target (atomically where the server can).
    // ersetzen false: an existing target is refused (Existiert), never replaced.
    void umbenennen(const QString& alt, const QString& neu, bool ersetzen);
    // Replacing renames of a series, pipelined with posix-rename where the server offers it
    // (false: it doesn't, nothing was sent). `fertig` as SftpKanal::posixRenameReihe.
    // `reihe`: old name, new name, permissions (-1: none).
    bool umbenennenReihe(
        const QList<std::tuple<QString, QString, int>>& reihe,
        const std::function<void(qsizetype, const FtpFehler*, const FtpFehler*)>& fertig);
    void zeitSetzen(const QString& name, const QDateTime& zeit);
    void chmod(const QString& name, quint32 modus);
    qint64 groesse(const QString& name);
    // The server's SHA-256 of a file where it offers check-file.
    bool kannPruefsumme();
    std::optional<QByteArray> pruefsumme(const QString& name);
    void hochladen(const QString& lokal, const QString& entfernt, const Fortschritt& f = {});
    // The same from an open source of `gesamt` bytes (the progress's total; the source may end
    // earlier or later, e.g. after a line-end conversion). With `ab`, the file is not truncated
    // and the source is written from that offset on. Answers the file's size on the server
    // after the upload (-1 when the server doesn't say), `mzeit` its modification time.
    qint64 hochladen(QIODevice& quelle, qint64 gesamt, const QString& entfernt,
                     const Fortschritt& f = {}, qint64 ab = 0, qint64* mzeit = nullptr);
    // True when the key file can't be read without a passphrase (or can't be read at all).
    static bool SchluesselBrauchtPassphrase(const QString& pfad);
    // With `ab`, written straight into `lokal` (no temporary file), which holds the first `ab`
    // bytes already (0: created or emptied); what arrived stays when it fails. A server that
    // answers reads with fewer bytes is asked for the rest; a file that ends before the size
    // it had when opened fails ("während des Herunterladens verändert").
    // hoechstens >= 0: at most that many bytes, whatever size the server names.
    void herunterladen(const QString& entfernt, const QString& lokal, const Fortschritt& f = {},
                       std::optional<qint64> ab = std::nullopt, qint64 hoechstens = -1);

    // How long an aborted call may take to end cleanly, and a polite disconnect.
    static constexpr std::chrono::milliseconds kNachsicht{500};
    static constexpr std::chrono::milliseconds kTrennen{500};

    // A listing entry from libssh's attributes; none for ".", ".." and an empty name.
    static std::optional<SftpListenEintrag> EintragAus(const sftp_attributes_struct& a);
    // "-rwsr-xr-x", "prw-r--r--", "drwxrwxrwt": st_mode as ls shows it; typ (libssh's file
    // type) stands in when the mode carries no type bits.
    static QString RechteText(quint32 modus, int typ = 0);
    // A size of 2^63 or more reads as the largest, never as negative.
    static qint64 GroesseAus(quint64 n) {
        return n > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                               : qint64(n);
    }

    // For tests and the trust question: the fingerprints of a key blob.
    static SftpHostSchluesselFehler::Schluessel Fingerabdruck(const QString& typ,
                                                              const QByteArray& sha256);

private:
    struct Sitzung;
    class Bewachung;
    // Runs a call under the watch: a wait the watch ended fails with its reason.
    template <typename F> auto bewacht(F&& f) -> decltype(f());
    [[noreturn]] void wacheFehler(int grund); // a SftpWache::Grund
    // After a failed call: throws the watch's reason if it ended a wait; notes a lost line.
    void nachFehler();
    void verbindenBewacht(const QString& host, quint16 port);
    void schliessen();
    int tcpVerbinden(const QString& host, quint16 port);
    qint64 hochladenOhneWache(QIODevice& quelle, qint64 gesamt, const QString& entfernt,
                              const Fortschritt& f, qint64 ab, qint64* mzeit);
    void umbenennenOhneWache(const QString& alt, const QString& neu, bool ersetzen);
    void zeitSetzenOhneWache(const QString& name, const QDateTime& zeit);
    void herunterladenOhneWache(const QString& entfernt, const QString& lokal, const Fortschritt& f,
                                std::optional<qint64> ab, qint64 hoechstens);
    void hostSchluesselPruefen();
    bool agentVersuchen(const QString& benutzer);
    bool schluesseldateiVersuchen(const QString& benutzer);
    bool tastaturVersuchen(const QString& benutzer, const QString& passwort);
    void anmeldenOhneWache(const QString& benutzer, const QString& passwort);
    QString absolut(const QString& name) const;
    // The bytes of a path: UTF-8, except that a name the server listed in another encoding
    // goes back as the bytes it came in.
    QByteArray pfad(const QString& name) const;
    [[noreturn]] void sftpFehler(const QString& was);
    void verbindungNoetig() const;
    SftpKanal& kanal();
    void pruefeAbbruch() const;

    std::unique_ptr<SftpWache> m_wache; // before m_s: it outlives the session it watches
    std::unique_ptr<Sitzung> m_s;
    std::atomic<int> m_timeout{60000};
    std::atomic<bool> m_abbruch{false};
    std::atomic<bool> m_verbunden{false};
    QString m_pin;
    QString m_schluesseldatei;
    QString m_passphrase;
    QString m_serverVersion;
    QString m_anmeldeweg;
    QStringList m_anmeldeHinweise;
    bool m_passphraseFragen = false;
    std::shared_ptr<Drossel> m_drossel;
    QString m_ordner;
    QHash<QString, QByteArray> m_achtBitNamen; // listed names that are not UTF-8, as sent
    QString m_host;
    quint16 m_port = 0;
    QStringList m_bekannteDateien; // known_hosts: the user's, then the system's
};

} // namespace tarvik
