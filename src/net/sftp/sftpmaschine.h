#pragma once
// The SFTP protocol engine on libssh: blocking calls, used on one thread (the thread that
// created it), like FtpMaschine. Knows nothing of windows. Failures throw FtpFehler with a
// German text; a host key that cannot be trusted throws SftpHostSchluesselFehler.
#include "net/ftptypen.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;

namespace tarvik {

class SftpKanal;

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
        : FtpFehler(std::move(text)), m_unbekannt(unbekannt), m_server(std::move(server)),
          m_erwartet(std::move(erwartet)) {}
    bool unbekannt() const { return m_unbekannt; }
    const Schluessel& server() const { return m_server; }
    // Fingerprint of the known or pinned key ("SHA256:..."); empty for an unknown key.
    const QString& erwartet() const { return m_erwartet; }

private:
    bool m_unbekannt;
    Schluessel m_server;
    QString m_erwartet;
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
    void abbrechen() { m_abbruch = true; }
    void abbruchZuruecksetzen() { m_abbruch = false; }
    bool abgebrochen() const { return m_abbruch; }
    bool verbunden() const { return m_verbunden; }

    // Pinned host key: SHA-256 over the public key blob, 64 hex digits (case and colons are
    // ignored); empty: only the known_hosts files decide.
    void setHostSchluesselPin(const QString& hex);
    // Private key file (OpenSSH format) tried after the agent, and its passphrase.
    void setSchluesseldatei(const QString& pfad, const QString& passphrase = {});

    void verbinden(const QString& host, quint16 port);
    void anmelden(const QString& benutzer, const QString& passwort);
    void trennen(); // without a connection nothing happens

    QString serverVersion() const { return m_serverVersion; } // "SSH-2.0-OpenSSH_9.2p1 ..."
    QString anmeldeweg() const { return m_anmeldeweg; } // "Agent", "Schlüsseldatei", "Passwort"

    QString pwd() const { return m_ordner; }
    void cwd(const QString& ordner);
    QList<SftpListenEintrag> list(const QString& ordner = {});
    void mkd(const QString& name, quint32 modus = 0755);
    void rmd(const QString& name);
    void dele(const QString& name);
    // Replaces an existing target (atomically where the server can).
    void umbenennen(const QString& alt, const QString& neu);
    void chmod(const QString& name, quint32 modus);
    qint64 groesse(const QString& name);
    void hochladen(const QString& lokal, const QString& entfernt, const Fortschritt& f = {});
    // The same from an open source of `gesamt` bytes (the progress's total; the source may end
    // earlier or later, e.g. after a line-end conversion). With `ab`, the file is not truncated
    // and the source is written from that offset on. Answers the file's size on the server
    // after the upload (-1 when the server doesn't say).
    qint64 hochladen(QIODevice& quelle, qint64 gesamt, const QString& entfernt,
                     const Fortschritt& f = {}, qint64 ab = 0);
    // True when the key file can't be read without a passphrase (or can't be read at all).
    static bool SchluesselBrauchtPassphrase(const QString& pfad);
    // With `ab`, written straight into `lokal` (no temporary file), which holds the first `ab`
    // bytes already (0: created or emptied); what arrived stays when it fails. A server that
    // answers reads with fewer bytes is asked for the rest; a file that ends before the size
    // it had when opened fails ("während des Herunterladens verändert").
    void herunterladen(const QString& entfernt, const QString& lokal, const Fortschritt& f = {},
                       std::optional<qint64> ab = std::nullopt);

    // For tests and the trust question: the fingerprints of a key blob.
    static SftpHostSchluesselFehler::Schluessel Fingerabdruck(const QString& typ,
                                                              const QByteArray& sha256);

private:
    struct Sitzung;
    void hostSchluesselPruefen();
    bool agentVersuchen(const QString& benutzer);
    bool schluesseldateiVersuchen(const QString& benutzer);
    QString absolut(const QString& name) const;
    QByteArray pfad(const QString& name) const { return absolut(name).toUtf8(); }
    [[noreturn]] void sftpFehler(const QString& was);
    void verbindungNoetig() const;
    SftpKanal& kanal();
    void pruefeAbbruch() const;

    std::unique_ptr<Sitzung> m_s;
    std::atomic<int> m_timeout{60000};
    std::atomic<bool> m_abbruch{false};
    std::atomic<bool> m_verbunden{false};
    QString m_pin;
    QString m_schluesseldatei;
    QString m_passphrase;
    QString m_serverVersion;
    QString m_anmeldeweg;
    QString m_ordner;
    QString m_host;
    quint16 m_port = 0;
    QStringList m_bekannteDateien; // known_hosts: the user's, then the system's
};

} // namespace tarvik
