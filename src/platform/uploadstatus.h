#pragma once
// The upload-state store: Linux files have no archive attribute, so the program keeps the flag
// itself in the SQLite file "tarvik.db". One row per file that counts as sent holds the file's
// device, inode, size, modification and status-change time. The flag is set when a file has no
// row or any value differs from the file on disk, so every write, replacement or copy of a file
// sets it. Clearing stores the row, setting deletes it.
//
// Paths are local 8-bit paths (QFile::encodeName), so names that are not valid UTF-8 work too.
// A damaged or unreadable database is moved aside with a time stamp and a fresh one is started:
// files then count as new and are sent again, never is a change missed.
//
// A row may also hold the content hash of the bytes that were sent. A file whose values changed
// but whose size did not is then hashed by the selection; when its bytes are the ones sent, its
// row is refreshed and it does not count as new.
#include "platform/inhaltshash.h"
#include "platform/serverstand.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>

namespace tarvik {

// The values of a file that decide whether it changed since it was sent.
struct DateiWerte {
    qint64 geraet = 0;
    qint64 inode = 0;
    qint64 groesse = 0;
    qint64 mtimeNs = 0;   // last write, nanoseconds since the epoch
    qint64 ctimeNs = 0;   // last status change, nanoseconds since the epoch
    qint64 gelesenNs = 0; // when the values were taken (0: unknown); not part of the comparison
    bool operator==(const DateiWerte& w) const {
        return geraet == w.geraet && inode == w.inode && groesse == w.groesse &&
               mtimeNs == w.mtimeNs && ctimeNs == w.ctimeNs;
    }
};

// The values of the file on disk (symbolic links followed); nothing when it cannot be read.
std::optional<DateiWerte> DateiWerteLesen(const QByteArray& pfad);

// The present time in nanoseconds since the epoch, for DateiWerte::gelesenNs.
inline qint64 JetztNs() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + qint64(t.tv_nsec);
}
// Whether the file could still be written within the time stamp it had when its values were
// taken (the file system's time granularity had not passed since): a second write then leaves
// every value as it was. An upload's such values are never stored as settled: the next
// selection checks the file by content when it compares contents and has the hash, else the
// file counts as changed.
bool ZeitstempelOffen(const DateiWerte& werte);

// The ctime stored for values taken while the time stamp was open (see ZeitstempelOffen): no
// file has it, so the row never matches and the selection looks at the content.
inline constexpr qint64 OffeneCtime = -1;

// A stored row: the file's values when it was sent and the hash of the bytes sent (invalid when
// not known, e.g. for a file unmarked by hand).
struct GesendetZeile {
    DateiWerte werte;
    InhaltsHash inhalt;
    // Stored while the time stamp was still open: its values match no file, its content decides.
    bool offen() const { return werte.ctimeNs == OffeneCtime; }
};

// A server and the account on it ("host:port" and user name): what Tarvik sent there and the
// folders it created there are recorded per account.
struct ServerKonto {
    QString server;
    QString konto;
};

// A file Tarvik sent: where it went on the server and the local file it came from.
struct ServerDatei {
    QString serverpfad; // full path on the server
    QByteArray lokal;   // local 8-bit path
    ServerStand stand;
};

// A row to be refreshed: a file found unchanged in content under new values.
struct Auffrischung {
    QByteArray pfad;
    DateiWerte werte;
    InhaltsHash inhalt;
};

class UploadStatus {
public:
    // Receives the detail line that reports a database that had to be moved aside.
    using Melder = std::function<void(const QString&)>;

    // Opens (or creates) the database file; ":memory:" gives a store that lives in memory.
    explicit UploadStatus(const QString& datei, Melder melder = {});
    ~UploadStatus();
    UploadStatus(const UploadStatus&) = delete;
    UploadStatus& operator=(const UploadStatus&) = delete;

    // The program's store "tarvik.db" in UserVerzeichnis, opened on first use.
    static UploadStatus& Standard();
    // Where the program's store reports (the main window's detail lines).
    static void setzeStandardMelder(Melder melder);
    // Closes the program's store (tests, program end); the next use opens it again.
    static void StandardSchliessen();

    void setzeMelder(Melder melder);

    // Values of the file on disk, taken by the upload run before it sends the file.
    std::optional<DateiWerte> ZustandLesen(const QString& pfad) const;
    std::optional<DateiWerte> ZustandLesen(const QByteArray& pfad) const;

    // True when the file counts as new or changed (no row, or any value differs, or the file
    // cannot be read).
    bool ArchivBitGesetzt(const QString& pfad);
    bool ArchivBitGesetzt(const QByteArray& pfad);

    // Clears the flag with the values taken before the upload and the hash of the bytes sent:
    // a file that changed since then stays new.
    bool AlsGesendetMarkieren(const QString& pfad, const DateiWerte& werte,
                              const InhaltsHash& inhalt = {});
    bool AlsGesendetMarkieren(const QByteArray& pfad, const DateiWerte& werte,
                              const InhaltsHash& inhalt = {});
    // The same, recording in the same write where the file went on the server and what the
    // server showed for it.
    bool AlsGesendetMarkieren(const QByteArray& pfad, const DateiWerte& werte,
                              const InhaltsHash& inhalt, const ServerKonto& ziel,
                              const QString& serverpfad, const ServerStand& stand = {});
    // Records only where a file went (a run that leaves its files new).
    bool ServerPfadMerken(const QByteArray& pfad, const ServerKonto& ziel,
                          const QString& serverpfad, const ServerStand& stand = {});
    // Clears the flag with the file's present values; false when the file cannot be read.
    bool AlsGesendetMarkieren(const QByteArray& pfad);
    // Sets the flag (the file counts as new).
    bool AlsNeuMarkieren(const QByteArray& pfad);

    // Gathering for a run that marks file after file: the marks go into one transaction that
    // is written at the latest with the first mark a second after it began, and by
    // Festschreiben. A crash loses only marks not yet written; those files count as new and go
    // out again, none is missed. Nested runs gather once; every other write, closing the store
    // and its destruction write the gathered marks first.
    void SammelnBeginnen();
    // Writes the gathered marks; ends gathering when the outermost run ends (beenden).
    bool Festschreiben(bool beenden = true);
    // Writes the gathered marks once their transaction is a second old; called while a long
    // transfer runs, so marks never wait long for the next one.
    void FaelligFestschreiben();
    // Writes what the program's store has gathered, if it is open (for an abrupt program end).
    static void StandardFestschreiben();

    // The same for many files in one transaction; files that cannot be read are passed over.
    // A row whose values are still the file's keeps its content hash.
    bool AlleAlsGesendetMarkieren(const QList<QByteArray>& pfade);
    bool AlleAlsNeuMarkieren(const QList<QByteArray>& pfade);
    // Stores new values with the hash they were found to have, in one transaction.
    bool AlleAuffrischen(const QList<Auffrischung>& zeilen);

    // The files sent to the account, and forgetting one that is gone on the server.
    QList<ServerDatei> ServerDateienLesen(const ServerKonto& ziel);
    bool ServerDateiVergessen(const ServerKonto& ziel, const QString& serverpfad);
    // What the server showed for the file at `serverpfad` after Tarvik's last upload of it;
    // nothing for a path Tarvik never sent there.
    std::optional<ServerStand> ServerStandLesen(const ServerKonto& ziel, const QString& serverpfad);
    // Server folders the upload run created on the account (full paths), and forgetting one.
    bool OrdnerErstelltMerken(const ServerKonto& ziel, const QString& serverpfad);
    QStringList ErstellteOrdnerLesen(const ServerKonto& ziel);
    bool OrdnerVergessen(const ServerKonto& ziel, const QString& serverpfad);
    // Keeps a deletion on the server in the journal (platform/loeschjournal.h); -1: size unknown.
    bool LoeschungVermerken(const QString& projekt, const QString& serverpfad, qint64 groesse);

    // The stored rows of every file below the folder (path ending in "/"), read with one query.
    QHash<QByteArray, GesendetZeile> BaumLesen(const QByteArray& ordner);
    // The stored row of one file.
    std::optional<GesendetZeile> ZeileLesen(const QByteArray& pfad);

    // Whether the stored row (if any) matches the values: false means the flag is set.
    static bool Gesendet(const QHash<QByteArray, GesendetZeile>& zeilen, const QByteArray& pfad,
                         const DateiWerte& werte);

    // Whether a file whose values differ from its row still holds the bytes that were sent:
    // the size is the same, the row has a hash, and the file hashes to it without changing
    // while it is read. Reads the whole file.
    static bool InhaltUnveraendert(const QByteArray& pfad, const DateiWerte& werte,
                                   const GesendetZeile& zeile);

    QString datei() const;

private:
    struct Daten;
    std::unique_ptr<Daten> d;
};

} // namespace tarvik
