#pragma once
// The journal of deletions on the server, kept in tarvik.db beside the upload state: the status
// list and the log are capped, the journal keeps every deletion for the switch "geloescht".
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;

namespace tarvik {

struct LoeschVermerk {
    QDateTime zeit;
    QString projekt;
    QString serverpfad;
    qint64 groesse = -1; // -1: not known
};

// Writes one deletion into an open store (making sure of the table); the SQLite result,
// SQLITE_DONE on success. The running program writes through UploadStatus, whose connection
// may hold the run's transaction.
int LoeschungEintragen(sqlite3* db, const LoeschVermerk& v);

// The program's journal (tarvik.db in the user folder), or the file `datei` for tests.
class LoeschJournal {
public:
    explicit LoeschJournal(const QString& datei = {});
    // False with the reason in fehler() when the deletion could not be written down.
    bool Vermerken(const LoeschVermerk& v);
    // The deletions since `seit`, newest first.
    QList<LoeschVermerk> Lesen(const QDateTime& seit);
    QString fehler() const { return m_fehler; }

private:
    QString m_datei;
    QString m_fehler;
};

// True when an argument is "geloescht" introduced by "-" or "/", letter case ignored.
bool GeloeschtSchalter(const QStringList& argumente);
// The journal of the last 30 days on standard output, newest first; the exit status.
int GeloeschtAusgeben();

} // namespace tarvik
