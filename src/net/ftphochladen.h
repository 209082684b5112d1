#pragma once
// Sends one file so that nobody sees half of it and a cut-short transfer never counts as sent.
// With `sicher`, the file goes under a hidden temporary name into the target folder
// (".tarvik-<random>.part") and is renamed over the target only when it is complete and checked;
// a server that refuses to rename over an existing file gets the old file moved aside, the
// rename again, and the old file deleted. Any failure removes the temporary file. After every
// binary transfer the size on the server (SIZE) and, where the server offers one, its hash of
// the file (HASH, XSHA256, XSHA1, XMD5, XCRC) must match the bytes sent.
//
// Only a regular file is ever replaced: the listing of the target's folder (asked once per
// folder) tells what the target is. A folder or any other special entry is refused; a symbolic
// link is written through (straight upload), never renamed over. The temporary file takes the
// target's mode (SITE CHMOD) before the rename. Each temporary name is recorded in "tarvik.db"
// before its STOR, with the local file's identity and hashes of the part sent, and forgotten
// once it is renamed or deleted; what stays is deleted by the session at the next connection,
// or continued by a later upload of the same file (ftpwiederholen.cpp).
//
// One object belongs to each session (Fuer); what the server allows is found out once per
// connection, and the status list is told once which check is in use.
#include "net/bereitgestellt.h"
#include "net/ftpantwort.h"
#include "net/ftppruefung.h"
#include "net/ftptypen.h"
#include "platform/inhaltshash.h"
#include "platform/serverreste.h"
#include "platform/serverstand.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarvik {

class FtpSitzung;
class ServerSicherung;

// The file on the server is no longer the one Tarvik left there, and it was not to be
// overwritten: nothing was sent, the run goes on with its other files.
class ServerGeaendertFehler : public FtpFehler {
public:
    explicit ServerGeaendertFehler(const QString& pfad)
        : FtpFehler(QStringLiteral("Auf dem Server geändert, nicht überschrieben: ") + pfad) {}
};

// The mode of a Unix mode text such as "-rwxr-xr-x" (set-id and sticky bits included);
// nothing when the text is none.
std::optional<int> ModusAusRechten(const QString& rechte);
// The time of an MDTM reply ("213 YYYYMMDDHHMMSS[.sss]", UTC) in seconds since the epoch; -1
// for any other reply.
qint64 MdtmSekunden(const FtpAntwort& antwort);

class FtpHochladen : public QObject {
    Q_OBJECT
public:
    using Melder = std::function<void(const QString&)>;

    // The object of this session (created on first use, a child of the session).
    static FtpHochladen& Fuer(FtpSitzung& sitzung);

    // Sends `lokal` as `ziel` into the server's current folder. Throws FtpFehler with a German
    // text when the transfer, the check or the rename fails; the target is then as it was
    // (sicher) and no temporary file is left behind where the server allows its removal.
    // `melder` receives the status lines (the check in use, a leftover that could not be
    // removed).
    void Senden(const QString& lokal, const QString& ziel, bool sicher, const Melder& melder);
    // The same, and a broken line does not end it (ftpwiederholen.cpp): after a reset, a
    // closed connection or the replies 421/425/426 it waits 2, 4, 8, 16 and 30 s (`abgebrochen`
    // ends the wait at once), connects and logs in again, re-enters the folder and sends again,
    // at most kVersuche times; a try whose folder can't be entered again sends nothing. A safe
    // upload of at least kFortsetzenAb bytes continues its temporary file where the server's copy
    // ends, when the server can and the local file is unchanged. A refused login, a full disk or a
    // refused command end it at once.
    void SendenWiederholt(const QString& lokal, const QString& ziel, bool sicher,
                          const Melder& melder, const std::function<bool()>& abgebrochen);
    static constexpr int kVersuche = 5; // as kNeueVersuche

    using Bereitgestellt = BereitgestellteDatei;
    // As SendenWiederholt with `sicher`, but the checked file stays under its temporary name
    // for the switch (veroeffentlichen.h). Nothing when there was nothing to stage: the target
    // is a symbolic link, which is written through.
    std::optional<Bereitgestellt> BereitstellenWiederholt(const QString& lokal, const QString& ziel,
                                                          const Melder& melder,
                                                          const std::function<bool()>& abgebrochen);
    static constexpr qint64 kFortsetzenAb = ServerReste::kFortsetzbarAb;

    // What the server holds for the last file sent. Its size is the bytes of a binary transfer
    // (checked by SIZE where the server offers it); -1 after a text transfer, whose line ends
    // change.
    const ServerStand& Stand() const { return m_stand; }
    // XXH3-128 of the bytes of the last file sent, as they were read; empty when not kept.
    InhaltsHash Inhalt() const { return m_inhalt; }
    // Whether Inhalt() is kept (on by default): the upload run stores it, the FTP client window
    // has no use for it and spares its transfers the work.
    void setInhaltMerken(bool merken) { m_inhaltMerken = merken; }
    // Whether the server's file gets the local file's modification time (the upload run sets
    // it from the project; off for other uploads).
    void setZeitBehalten(bool behalten) { m_zeitBehalten = behalten; }
    // The uploads of `kopie` send a copy of `original`, which was `kennung` before it was
    // copied (none: read when the upload begins). A temporary file they leave is recorded for
    // the original and continued by a later run only while the original is the very file it
    // was: the copy is gone by then.
    void UrsprungSetzen(const QString& kopie, const QString& original,
                        const std::optional<ServerReste::Kennung>& kennung);
    // For the next upload only (each upload sets it anew): what the server showed for the
    // target after Tarvik's last upload of it; nothing for a file never sent, which is
    // replaced as always. When the target's folder listing (asked once per folder, also for a
    // direct upload) shows it otherwise, `ueberschreiben` is asked with its full path; false
    // ends the upload with ServerGeaendertFehler before anything is sent.
    void ErwartetSetzen(std::optional<ServerStand> erwartet,
                        std::function<bool(const QString& pfad)> ueberschreiben = {});
    // For the next upload only: an existing regular file at the target goes into the run's
    // backup folder before it is replaced (safe: right before the rename; direct: before the
    // transfer, and back when it fails).
    void SicherungSetzen(std::shared_ptr<ServerSicherung> sicherung) {
        m_sicherung = std::move(sicherung);
    }
    // A server refused to rename `temp` over `ziel` (`e`): the old file is moved aside under a
    // recorded ".alt" name, the rename tried again, the old file deleted (or put back when the
    // rename fails again). Names relative to the current folder or full paths.
    void AltBeiseite(const QString& temp, const QString& ziel, const FtpFehler& e,
                     const Melder& melder);
    // A temporary name: ".tarvik-" + 16 random hex digits + endung.
    static QString TempName(const QString& endung = QStringLiteral(".part"));

private:
    // What the target's folder listing says about it.
    struct Ziel {
        enum Art { Unbekannt, Fehlt, Datei, Ordner, Link, Anderes } art = Unbekannt;
        std::optional<int> modus;
    };
    // The listing of the current folder and its path, valid while the session's OrdnerStand is.
    struct Ordner {
        quint64 stand = 0;
        bool gueltig = false;
        bool gelistet = false;
        QString pfad;
        QHash<QString, FtpListenEintrag> eintraege;
    };

    // A safe upload's temporary file kept over a broken connection, to be continued.
    struct Fortsetzung {
        QString temp;              // its name in the target's folder; empty: none yet
        QString rest;              // its full path, as recorded in tarvik.db
        qint64 ab = 0;             // bytes already there: the next try sends from here
        bool wiederholbar = false; // the last try failed on the line, not on the server's word
        QString quelle;            // the local file its bytes were read from
        // Keeps it in flight between tries, so no cleanup of another connection or instance
        // deletes it meanwhile.
        std::shared_ptr<ServerReste::Unterwegs> unterwegs;
    };
    // The local file an upload's bytes come from: the original of a copy, else the file itself.
    struct Ursprung {
        QString kopie;
        QString pfad;
        std::optional<ServerReste::Kennung> kennung;
    };

    explicit FtpHochladen(FtpSitzung& sitzung);
    void Versuch(const QString& lokal, const QString& ziel, bool sicher, const Melder& melder,
                 Fortsetzung* fort);
    // Whether a failure is the line's (and a new connection may mend it).
    bool Wiederholbar(const FtpFehler& fehler);
    // The server's current folder, asked only when it may have changed. Not `sicher`: the
    // path the session entered it by is enough, as it only serves to enter it again.
    QString OrdnerPfad(bool sicher);
    // After a broken try: connects again in `ordner` and decides how `fort` goes on.
    void NeuAnsetzen(const QString& lokal, const QString& ordner, bool sicher, bool unveraendert,
                     const Melder& melder, Fortsetzung& fort);
    // A temporary file of this target that an earlier run left: continued when the local file
    // is the same and the server's copy not longer, else deleted.
    void ResteUebernehmen(const QString& lokal, const QString& ziel, const QString& ordner,
                          const Melder& melder, Fortsetzung& fort);
    // Asks the size of the kept temporary file and continues from there when it fits the
    // local file; answers false when it does not.
    bool AnsatzFinden(qint64 groesse, const Melder& melder, Fortsetzung& fort);
    // The origin of the file `lokal` and its values as of now (or as given to UrsprungSetzen).
    Ursprung UrsprungVon(const QString& lokal) const;
    // After `ziel` (full path) was sent: its temporary files that other runs left go.
    void UeberholteResteEntfernen(const QString& ziel, const Melder& melder);
    void OrdnerKennen();
    Ziel ZielErmitteln(const QString& ziel);
    // Refuses to replace `ziel` when it no longer is what ErwartetSetzen expects (and the
    // caller says not to overwrite it). Answers whether the folder's listing is known now.
    bool ErwartungPruefen(const QString& ziel);
    // Moves the existing file `ziel` into the backup folder where one is set; answers where it
    // went (empty: not moved).
    QString SicherungAnlegen(const QString& ziel, Ziel z, const Melder& melder);
    // The server can't set rights: named once per connection.
    void RechteAbgelehnt(const FtpFehler& e, const Melder& melder);
    // Answers the time set (seconds since the epoch), -1 when none was.
    qint64 ZeitUebernehmen(const QString& ziel, const QString& quelle, const Melder& melder);
    // Whether the server tells a file's modification time (MDTM; SFTP: from the upload).
    bool ZeitErfragbar();
    void PruefungErmitteln(const Melder& melder);
    // Sends `entfernt` and, in the same hand-over to the engine, asks for its size where the
    // check uses it; answers that reply. With `zeit`, its MDTM reply goes there where the
    // server offers it.
    std::optional<FtpAntwort>
    StorMitGroesse(const QString& lokal, const QString& entfernt, bool pruefen,
                   const std::function<void(const char*, qint64)>& gelesen, qint64 ab = 0,
                   std::optional<FtpAntwort>* zeit = nullptr);
    // Checks the file `entfernt` on the server; messages name it as `ziel`. `groesse` is the
    // reply to its SIZE, asked for together with the upload whenever the check uses the size.
    void Pruefen(const QString& entfernt, const QString& ziel, qint64 bytes, const QByteArray& hash,
                 const std::optional<FtpAntwort>& groesse);
    // Rights (modus, -1: none) and rename go out together, without waiting for each reply.
    void Ersetzen(const QString& temp, const QString& ziel, int modus, const Melder& melder);

    bool Entfernen(const QString& name, const Melder& melder);

    FtpSitzung& m_sitzung;
    std::optional<FtpPruefung> m_pruefung; // per connection
    bool m_rechteGehen = true;             // per connection: SITE CHMOD is taken
    bool m_zeitGeht = true;                // per connection: the server sets modification times
    bool m_zeitBehalten = false;
    Ordner m_ordner;
    InhaltsHash m_inhalt;
    ServerStand m_stand;
    bool m_inhaltMerken = true;
    Ursprung m_ursprung;
    std::optional<ServerStand> m_erwartet;
    std::function<bool(const QString&)> m_ueberschreiben;
    std::shared_ptr<ServerSicherung> m_sicherung; // for the next upload
    bool m_bereitstellen = false;                 // during BereitstellenWiederholt
    std::optional<Bereitgestellt> m_gestellt;     // what the last try staged
    QString m_pfad;                               // the current folder as of m_pfadStand
    quint64 m_pfadStand = 0;
    bool m_pfadGueltig = false;
};

} // namespace tarvik
