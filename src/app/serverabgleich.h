#pragma once
// Comparing the local selection with the server and with the record of what Tarvik left there
// ("Mit Server abgleichen", the switch "abgleich"). The listing of the whole server tree
// (net/baumliste.h) and the record (platform/uploadstatus.h) give, per local file, the reason
// shown in the grid's column "Server" and what is to be done: send it, ask about it, or confirm
// the record. Times are compared only as finely as the listing gives them: MLSD and SFTP to the
// second (UTC), LIST to the minute in the server's own zone, or only the day for old files.
#include "net/baumliste.h"
#include "platform/uploadstatus.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace tarvik {

// True when an argument is "abgleich" introduced by "-" or "/", letter case ignored.
bool AbgleichSchalter(const QStringList& argumente);
// Whether the unattended run compares every auto project with the server before sending.
bool Abgleich();
void AbgleichSetzen(bool an);

enum class ServerGrund {
    Fehlt,            // not on the server: to send
    AndereGroesse,    // another size there than here (a text file: than recorded): to send
    Geaendert,        // same size, but another time or hash than recorded: asked, or sent
    KeineDatei,       // a folder or link stands there: never replaced
    WieGesendet,      // as Tarvik left it: the record is confirmed
    Aufgenommen,      // the same size, no record yet: the record is written (the file counts sent)
    OhneAufzeichnung, // the same size, no record, the file is new here: it goes out anyway
};

// The column "Server" of the grid for the reason.
QString ServerGrundText(ServerGrund grund);
// Whether the reason is a difference between the server and what it should hold.
bool IstAbweichung(ServerGrund grund);

// One local file as the comparison needs it.
struct AbgleichDatei {
    QByteArray lokal;   // local 8-bit path
    QString serverpfad; // where the upload puts it
    qint64 groesse = 0;
    bool text = false; // travels in ASCII mode: its size on the server may differ
    bool neu = false;  // counts as new or changed here (it is sent anyway)
};

struct AbgleichZeile {
    ServerGrund grund = ServerGrund::Fehlt;
    ServerStand server;         // what the record gets when it is confirmed
    bool aufgezeichnet = false; // the record knows the path
};

struct AbgleichPlan {
    std::vector<AbgleichZeile> zeilen; // one per AbgleichDatei, in their order
    // Entries there that are neither ours nor in the selection; a folder not entered ends in "/".
    QStringList nurAufServer;
    QStringList vergessen; // recorded paths gone from the listed folders
    qint64 versatz = 0;    // seconds the server's LIST times stand from UTC
    int anzahl(ServerGrund grund) const;
    bool abweichung() const;
};

// Whether a listed time can be the recorded one (seconds since the epoch, -1 unknown) at the
// precision of the listing; `versatz` is the server zone's offset of a LIST time.
bool ZeitPasst(qint64 aufgezeichnet, const QDateTime& gelistet, bool sekundengenau, qint64 versatz);

// The comparison of every local file with the server's tree and the record of the account.
AbgleichPlan AbgleichPlanen(const std::vector<AbgleichDatei>& dateien, const BaumErgebnis& baum,
                            const QList<ServerDatei>& aufgezeichnet);

// The server's hashes (full path to "<algorithm>:<hex>") for files as sent: one of the same
// algorithm as the recorded one that differs from it makes the file changed there.
void PruefsummenAnwenden(AbgleichPlan& plan, const std::vector<AbgleichDatei>& dateien,
                         const QHash<QString, QByteArray>& hashes);

} // namespace tarvik
