#pragma once
// A further connection of a transfer over several connections (the upload run, the FTP client
// window's folder and multi-file transfers): its own FtpSitzung with its own login, data
// connections and TLS session, driven by a worker on a thread of its own, so that several
// connections work side by side while the window's thread only hands out files and collects
// what comes back. Every call returns at once; its end arrives on the window's thread.
#include "config/einstellungen.h"
#include "net/bereitgestellt.h"
#include "net/ftptypen.h"
#include "net/statusblock.h"
#include "platform/inhaltshash.h"
#include "platform/serverreste.h"
#include "platform/serverstand.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>

namespace tarvik {

class ServerSicherung;

// One file to send: the local file (or its temporary copy), its name on the server, the server
// folder it goes into (already there) and how it travels.
struct SendeAuftrag {
    QString quelle;
    QString name;
    QString ziel;
    FtpTransferType typ = FtpTransferType::Binaer;
    bool sicher = false;
    bool zeitBehalten = false; // the server's file gets the local file's time
    // With `sicher`: staged under its temporary name only (publishing at once), not renamed.
    bool bereitstellen = false;
    // When `quelle` is a copy: the original file and what it was before it was copied.
    QString ursprung;
    std::optional<ServerReste::Kennung> kennung;
    // What the server showed for the target after Tarvik's last upload of it (none: never
    // sent), and who decides, on any thread, whether a target changed since is overwritten.
    std::optional<ServerStand> erwartet;
    std::function<bool(const QString& pfad)> ueberschreiben;
    std::shared_ptr<ServerSicherung> sicherung; // the run's backups; empty: none
};

// One file to fetch: its full server path and the local file it becomes.
struct HoleAuftrag {
    QString entfernt;
    QString lokal;
    bool ueberschreiben = true;
    FtpTransferType typ = FtpTransferType::Binaer;
};

struct TransferErgebnis {
    bool erfolg = false;
    bool uebertragungsFehler = false; // the transfer itself failed (not the folder change)
    bool geaendert = false;           // changed on the server since Tarvik sent it: not overwritten
    QString fehler;                   // its reason, also the last of the lines
    StatusBlock zeilen;
    InhaltsHash inhalt; // of the bytes sent, as they were read
    ServerStand server; // what the server holds for it
    // bereitstellen: where the staged file waits (none: its target is a link and was written
    // through, so it is sent already).
    std::optional<BereitgestellteDatei> gestellt;
};

// The switch of a series of staged files (veroeffentlichen.h), or their removal.
struct UmschaltErgebnis {
    QList<bool> erfolg; // per file: switched (or removed)
    QStringList fehler; // per file: why not
    StatusBlock zeilen;
};

// One server folder listed for the program's own use (hidden entries included).
struct ListenErgebnis {
    bool erfolg = false;
    FehlerArt art = FehlerArt::Sonstiges; // of the failure
    bool vielleichtNichtDa = false;       // the failure may mean the folder is not there
    QString fehler;
    QList<FtpListenEintrag> eintraege;
    // The times are to the second (MLSD or SFTP); LIST gives minutes or only the day.
    bool sekundengenau = false;
    StatusBlock zeilen;
};

// The server's hashes of files by full path, "<algorithm>:<hex>" (algorithm as ArtName of
// net/ftppruefung.h); a file the server gives none for is missing.
struct PruefsummenErgebnis {
    QHash<QString, QByteArray> hashes;
    StatusBlock zeilen;
};

struct VerbindenErgebnis {
    bool verbunden = false;
    int code = 0;   // the server's reply code of a refusal (421, 530 ...), else 0
    QString fehler; // why the connection could not be made
    // The certificate or host key could not be trusted: not a limit of the server but a
    // possible man in the middle. Nothing about the account was sent.
    bool vertrauen = false;
    StatusBlock zeilen;
};

// How long after their start the end of a transfer over several connections waits for further
// logins still under way: long enough for a login on a slow line to answer, so that a refusal
// or a certificate that can't be trusted is still known; short enough that one that hangs
// holds up little.
inline constexpr int AnmeldeFristMs = 3000;

class TransferVerbindung : public QObject {
    Q_OBJECT
public:
    // `fingerabdruck`: the certificate or SFTP host key the first connection accepted (empty:
    // none), `passphrase` the key file's passphrase it was given. A further connection never
    // asks.
    TransferVerbindung(const TProjektDaten& projekt, const QString& fingerabdruck,
                       const QString& passphrase, int timeout, QObject* parent = nullptr);
    ~TransferVerbindung() override;
    TransferVerbindung(const TransferVerbindung&) = delete;
    TransferVerbindung& operator=(const TransferVerbindung&) = delete;

    // The lines written when the transfer type changes (the window's own wording).
    void setTypZeilen(const QString& ascii, const QString& binaer);

    void Verbinden(std::function<void(const VerbindenErgebnis&)> fertig);
    void Senden(const SendeAuftrag& auftrag, std::function<void(const TransferErgebnis&)> fertig);
    void Holen(const HoleAuftrag& auftrag, std::function<void(const TransferErgebnis&)> fertig);
    // Lists the folder (full path) with hidden entries; a broken line is made anew.
    void Auflisten(const QString& ordner, std::function<void(const ListenErgebnis&)> fertig);
    // Asks the server for its hashes of the files (full paths): FTP's HASH or X commands, SFTP's
    // check-file; nothing where the server offers none.
    void Pruefsummen(const QStringList& pfade,
                     std::function<void(const PruefsummenErgebnis&)> fertig);
    // A NOOP on the idle connection, so that the server keeps it; `fertig` says whether it
    // still stands.
    void Wachhalten(std::function<void(bool)> fertig);
    // Renames the staged files over their targets in one series (Veroeffentlichen).
    void Umschalten(const QList<BereitgestellteDatei>& dateien,
                    std::function<void(const UmschaltErgebnis&)> fertig);
    // Removes staged files that will not be switched (BereitgestellteEntfernen).
    void Entfernen(const QList<BereitgestellteDatei>& dateien,
                   std::function<void(const UmschaltErgebnis&)> fertig);
    // Stops the running transfer within one short wait of the engine; no further file starts.
    void Abbrechen();
    bool Beschaeftigt() const { return m_beschaeftigt; }

signals:
    void WorkBegin(qint64 maximum);
    void Work(qint64 anzahl);
    void WorkEnd();

private:
    class Arbeiter;
    // Runs `arbeit` on the connection's thread and `fertig` with its result back here.
    template <typename Ergebnis>
    void auftrag(std::function<void(Arbeiter&, Ergebnis&)> arbeit,
                 std::function<void(const Ergebnis&)> fertig);
    QThread m_thread;
    Arbeiter* m_arbeiter = nullptr; // lives on m_thread, deleted when it ends
    TProjektDaten m_projekt;
    QString m_fingerabdruck;
    QString m_passphrase;
    int m_timeout;
    QString m_typAscii = QStringLiteral("Übertragungs-Modus: ASCII");
    QString m_typBinaer = QStringLiteral("Übertragungs-Modus: BINÄR");
    bool m_beschaeftigt = false;
};

} // namespace tarvik
