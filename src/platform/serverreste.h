#pragma once
// Temporary files of safe uploads on servers, recorded in "tarvik.db" from before their STOR
// until they are renamed or deleted. What a lost connection, a stopped server or a killed
// process leaves behind is found here at the next connection to the same server and account.
#include "platform/inhaltshash.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tarvik {

struct DateiWerte;

namespace ServerReste {

// A local file as the upload-state store tells files apart: device, inode, size, modification
// and status-change time (ns).
struct Kennung {
    qint64 geraet = 0;
    qint64 inode = 0;
    qint64 groesse = 0;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;
    bool operator==(const Kennung&) const = default;
};
Kennung KennungAus(const DateiWerte& werte);
std::optional<Kennung> KennungAus(const std::optional<DateiWerte>& werte);
// The file's as of now; nothing when it is no regular file or can't be read.
std::optional<Kennung> KennungLesen(const QString& pfad);

// The hash of the bytes 0..ab of a file as they were read for sending.
struct Pruefpunkt {
    qint64 ab = 0;
    InhaltsHash inhalt;
    bool operator==(const Pruefpunkt&) const = default;
};

// What a temporary file was meant to become, so a later run can continue it: the target's
// full server path and the local file (path, size, time) as it was when the upload began.
// `lokal` is the original file, also when a copy of it was sent.
struct Herkunft {
    QString ziel;
    QString lokal;
    qint64 groesse = -1;
    qint64 geaendert = 0; // ms since the epoch
    // The local file's device, inode, size and times when the upload began; none in records
    // from before they were kept (such a file is never continued).
    std::optional<Kennung> kennung;
    // Hashes of the part sent, taken while it was read, oldest first (at most kPruefpunkte).
    QList<Pruefpunkt> punkte;
};

// The key of a server and account: "user@host:port", the host in small letters.
QString Konto(const QString& host, quint16 port, const QString& benutzer);
// Records or forgets the full server path of a temporary file; false when the store can't be
// written.
// A temporary file of at least this size is continued by a later upload of the same target.
constexpr qint64 kFortsetzbarAb = 1024 * 1024;
// A hash of the part sent is kept about every kPruefAbstand bytes, the last kPruefpunkte.
constexpr qint64 kPruefAbstand = 256 * 1024;
constexpr int kPruefpunkte = 64;
// The origin's local file is the very file it was (device, inode, size, modification and
// status-change time), and large enough to be continued.
bool Fortsetzbar(const Herkunft& herkunft);
// How much of the part sent `datei` still holds, at most `hoechstens` bytes: the longest
// recorded hash that the file's first bytes still give. 0 when none does.
qint64 GesendeterTeil(const Herkunft& herkunft, const QString& datei, qint64 hoechstens);
// Records the hashes of the part sent so far. Without `warten` a store busy with another
// writer is not waited for (false: not written now).
bool PunkteMerken(const QString& konto, const QString& pfad, const QList<Pruefpunkt>& punkte,
                  bool warten);
bool Merken(const QString& konto, const QString& pfad, const Herkunft& herkunft = {});
// What was recorded with a temporary file; nothing when it isn't recorded.
std::optional<Herkunft> HerkunftVon(const QString& konto, const QString& pfad);
// The recorded temporary file of this target, oldest first; empty when there is none.
QString FuerZiel(const QString& konto, const QString& ziel);
// Every recorded temporary file of this target, oldest first.
QStringList AlleFuerZiel(const QString& konto, const QString& ziel);
bool Vergessen(const QString& konto, const QString& pfad);
// The recorded paths of this server and account, oldest first; those of uploads in flight
// (on another connection, or in another instance of the program) are left out.
QStringList Liste(const QString& konto);
// While it lives, the temporary file is an upload in flight: no connection's cleanup of
// leftovers deletes it, also when another connection of the same run logs in anew, or another
// instance of the program on the same account. Other processes see it by a lock (flock) held
// on a small file per temporary file beside tarvik.db, which the system releases when the
// process ends in any way.
class Unterwegs {
public:
    Unterwegs(const QString& konto, const QString& pfad);
    ~Unterwegs();
    Unterwegs(const Unterwegs&) = delete;
    Unterwegs& operator=(const Unterwegs&) = delete;
    // Takes a recorded temporary file over (to continue or delete it); nothing when an upload
    // in this process or another has it in flight.
    static std::unique_ptr<Unterwegs> Uebernehmen(const QString& konto, const QString& pfad);

private:
    struct Frei {};
    Unterwegs(const QString& konto, const QString& pfad, Frei);
    QString m_schluessel;
};
// Closes the store (tests that change UserVerzeichnis, program end).
void Schliessen();

} // namespace ServerReste

} // namespace tarvik
