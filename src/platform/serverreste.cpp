/*
 * Keeps a table of temporary server files in SQLite, keyed by account and path, with what is
 * needed to continue an upload. Database access goes through one shared connection that
 * Datenbank() opens on demand, with sperre() held from fetching the handle until the statement is
 * finalized. Writers first call MarkenSchreiben, so that the window thread's open transaction
 * can't block them. Uploads in flight are tracked apart from the table, in a set in memory that
 * Unterwegs fills and empties and that Liste subtracts from its rows.
 */
#include "platform/serverreste.h"

#include "platform/uploadstatus.h"

#include "config/verzeichnisse.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QThread>

#include <sqlite3.h>

#include <memory>

namespace tarvik::ServerReste {

namespace {

// The primary key allows one row per account and path; INSERT OR REPLACE in Merken relies on it.
constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS serverreste ("
                                "konto TEXT NOT NULL, pfad TEXT NOT NULL, "
                                "PRIMARY KEY (konto, pfad))";

// One connection to the store, reopened when UserVerzeichnis changes.
struct Speicher {
    QString datei;
    sqlite3* db = nullptr;
    // SQLite can hand out a handle even when opening fails, and it must be closed too; closing a
    // null handle does nothing.
    ~Speicher() { sqlite3_close(db); }
};

// The connections of an upload run record and forget their temporary files from their own
// threads: one at a time through the one store.
QMutex& sperre() {
    static QMutex m;
    return m;
}

// Temporary files of uploads in flight in this process (Unterwegs), on any connection: a
// connection's cleanup of leftovers passes them over. Under sperre().
QSet<QString>& inArbeit() {
    static QSet<QString> pfade;
    return pfade;
}

// The line break keeps the two parts apart; simply joined, "ab" with "c" and "a" with "bc" would
// give the same key.
QString Schluessel(const QString& konto, const QString& pfad) {
    return konto + u'\n' + pfad;
}

// A run gathers its marks in an open transaction on the store's other connection, on the
// window's thread; a write here would wait for it in vain there, so the marks are written
// first. The connections of a parallel run (own threads) gather nothing.
void MarkenSchreiben() {
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        UploadStatus::StandardFestschreiben();
}

std::unique_ptr<Speicher>& offen() {
    static std::unique_ptr<Speicher> speicher;
    return speicher;
}

// Call only with sperre() held, and keep it while using the handle: a later call with a changed
// folder, or Schliessen, closes it. On failure the answer is null and nothing is stored in
// offen(), so the next call tries again.
sqlite3* Datenbank() {
    const QString ordner = UserVerzeichnis.isEmpty() ? UserVerzeichnisErmitteln() : UserVerzeichnis;
    const QString datei = QDir(ordner).filePath(QStringLiteral("tarvik.db"));
    auto& s = offen();
    if (s && s->datei == datei)
        return s->db;
    // The old store is closed before the new one is opened, so a failure below leaves no store
    // open rather than the one of the former folder.
    s.reset();
    PrivatenOrdnerAnlegen(ordner);
    auto neu = std::make_unique<Speicher>();
    neu->datei = datei;
    if (sqlite3_open_v2(QFile::encodeName(datei).constData(), &neu->db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return nullptr;
    // The file lists accounts and server paths, so only its owner may read it.
    QFile::setPermissions(datei, QFile::ReadOwner | QFile::WriteOwner);
    // Another connection may hold the database's lock for a moment; a statement waits up to two
    // seconds for it before it fails.
    sqlite3_busy_timeout(neu->db, 2000);
    if (sqlite3_exec(neu->db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
        return nullptr;
    // Stores from before the origin was kept get its columns; an error means they are there.
    for (const char* spalte : {"ALTER TABLE serverreste ADD COLUMN ziel TEXT",
                               "ALTER TABLE serverreste ADD COLUMN lokal TEXT",
                               "ALTER TABLE serverreste ADD COLUMN groesse INTEGER",
                               "ALTER TABLE serverreste ADD COLUMN geaendert INTEGER"})
        sqlite3_exec(neu->db, spalte, nullptr, nullptr, nullptr);
    s = std::move(neu);
    return s->db;
}

bool Ausfuehren(const char* sql, const QString& konto, const QString& pfad) {
    // Done before the mutex is taken, so other threads aren't held up while the marks are written.
    MarkenSchreiben();
    const QMutexLocker gesperrt(&sperre());
    sqlite3* db = Datenbank();
    if (!db)
        return false;
    sqlite3_stmt* a = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &a, nullptr) != SQLITE_OK)
        return false;
    // SQLITE_STATIC makes SQLite use these bytes without copying them, so both arrays must live
    // until the statement is finalized.
    const QByteArray k = konto.toUtf8(), p = pfad.toUtf8();
    sqlite3_bind_text(a, 1, k.constData(), int(k.size()), SQLITE_STATIC);
    sqlite3_bind_text(a, 2, p.constData(), int(p.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(a);
    sqlite3_finalize(a);
    // A DELETE that matches no row also ends with SQLITE_DONE, so forgetting an unknown path
    // succeeds.
    return rc == SQLITE_DONE;
}

} // namespace

// Only the host is trimmed and lowered, as user names may depend on letter case: " Server ", 21
// and "Web" give "Web@server:21". Stored rows are found by this exact text, so a changed format
// would orphan them.
QString Konto(const QString& host, quint16 port, const QString& benutzer) {
    return benutzer + u'@' + host.trimmed().toLower() + u':' + QString::number(port);
}

// Size and time to the millisecond must both match, because a continued upload joins old bytes on
// the server to new ones from this file. A default Herkunft fails at once through its empty paths,
// and a file of exactly 1048576 bytes is large enough.
bool Fortsetzbar(const Herkunft& herkunft) {
    if (herkunft.ziel.isEmpty() || herkunft.lokal.isEmpty() || herkunft.groesse < kFortsetzbarAb)
        return false;
    const QFileInfo info(herkunft.lokal);
    return info.isFile() && info.size() == herkunft.groesse &&
           info.lastModified().toMSecsSinceEpoch() == herkunft.geaendert;
}

// Recording a known pair replaces its whole row, so an origin left out erases the earlier one. The
// new row also gets a new rowid, which puts it last in the oldest-first order of Liste and
// FuerZiel.
bool Merken(const QString& konto, const QString& pfad, const Herkunft& herkunft) {
    MarkenSchreiben();
    const QMutexLocker gesperrt(&sperre());
    sqlite3* db = Datenbank();
    sqlite3_stmt* a = nullptr;
    if (!db || sqlite3_prepare_v2(db,
                                  "INSERT OR REPLACE INTO serverreste (konto, pfad, ziel, "
                                  "groesse, geaendert, lokal) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                                  -1, &a, nullptr) != SQLITE_OK)
        return false;
    const QByteArray k = konto.toUtf8(), p = pfad.toUtf8(), z = herkunft.ziel.toUtf8(),
                     l = herkunft.lokal.toUtf8();
    sqlite3_bind_text(a, 1, k.constData(), int(k.size()), SQLITE_STATIC);
    sqlite3_bind_text(a, 2, p.constData(), int(p.size()), SQLITE_STATIC);
    // With NULL, the comparison in FuerZiel can't match this row, even when it is asked for an
    // empty target.
    if (herkunft.ziel.isEmpty())
        sqlite3_bind_null(a, 3);
    else
        sqlite3_bind_text(a, 3, z.constData(), int(z.size()), SQLITE_STATIC);
    sqlite3_bind_int64(a, 4, herkunft.groesse);
    sqlite3_bind_int64(a, 5, herkunft.geaendert);
    sqlite3_bind_text(a, 6, l.constData(), int(l.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(a);
    sqlite3_finalize(a);
    return rc == SQLITE_DONE;
}

// Only reads, so unlike Merken it doesn't have the marks written first.
std::optional<Herkunft> HerkunftVon(const QString& konto, const QString& pfad) {
    const QMutexLocker gesperrt(&sperre());
    sqlite3* db = Datenbank();
    sqlite3_stmt* a = nullptr;
    if (!db || sqlite3_prepare_v2(db,
                                  "SELECT ziel, groesse, geaendert, lokal FROM serverreste WHERE "
                                  "konto = ?1 AND pfad = ?2",
                                  -1, &a, nullptr) != SQLITE_OK)
        return std::nullopt;
    const QByteArray k = konto.toUtf8(), p = pfad.toUtf8();
    sqlite3_bind_text(a, 1, k.constData(), int(k.size()), SQLITE_STATIC);
    sqlite3_bind_text(a, 2, p.constData(), int(p.size()), SQLITE_STATIC);
    std::optional<Herkunft> h;
    if (sqlite3_step(a) == SQLITE_ROW) {
        h.emplace();
        // The text belongs to the statement and is gone after sqlite3_finalize, so it is copied
        // here; a NULL column leaves the string empty.
        if (const auto* z = reinterpret_cast<const char*>(sqlite3_column_text(a, 0)))
            h->ziel = QString::fromUtf8(z);
        // Rows from before the column existed hold NULL, which SQLite would read as 0; -1 marks
        // the size as unknown.
        h->groesse = sqlite3_column_type(a, 1) == SQLITE_NULL ? -1 : sqlite3_column_int64(a, 1);
        h->geaendert = sqlite3_column_int64(a, 2);
        if (const auto* l = reinterpret_cast<const char*>(sqlite3_column_text(a, 3)))
            h->lokal = QString::fromUtf8(l);
    }
    sqlite3_finalize(a);
    return h;
}

// Of several leftovers for one target, the lowest rowid wins. The set of uploads in flight is not
// consulted here.
QString FuerZiel(const QString& konto, const QString& ziel) {
    const QMutexLocker gesperrt(&sperre());
    sqlite3* db = Datenbank();
    sqlite3_stmt* a = nullptr;
    if (!db || sqlite3_prepare_v2(db,
                                  "SELECT pfad FROM serverreste WHERE konto = ?1 AND ziel = ?2 "
                                  "ORDER BY rowid LIMIT 1",
                                  -1, &a, nullptr) != SQLITE_OK)
        return {};
    const QByteArray k = konto.toUtf8(), z = ziel.toUtf8();
    sqlite3_bind_text(a, 1, k.constData(), int(k.size()), SQLITE_STATIC);
    sqlite3_bind_text(a, 2, z.constData(), int(z.size()), SQLITE_STATIC);
    QString pfad;
    if (sqlite3_step(a) == SQLITE_ROW)
        pfad = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(a, 0)));
    sqlite3_finalize(a);
    return pfad;
}

bool Vergessen(const QString& konto, const QString& pfad) {
    return Ausfuehren("DELETE FROM serverreste WHERE konto = ?1 AND pfad = ?2", konto, pfad);
}

QStringList Liste(const QString& konto) {
    QStringList pfade;
    const QMutexLocker gesperrt(&sperre());
    sqlite3* db = Datenbank();
    sqlite3_stmt* a = nullptr;
    if (!db ||
        sqlite3_prepare_v2(db, "SELECT pfad FROM serverreste WHERE konto = ?1 ORDER BY rowid", -1,
                           &a, nullptr) != SQLITE_OK)
        return pfade;
    const QByteArray k = konto.toUtf8();
    sqlite3_bind_text(a, 1, k.constData(), int(k.size()), SQLITE_STATIC);
    while (sqlite3_step(a) == SQLITE_ROW) {
        const QString pfad =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(a, 0)));
        // The set is read under the same lock as the rows, so no upload can enter or leave it
        // while the list is built.
        if (!inArbeit().contains(Schluessel(konto, pfad)))
            pfade.append(pfad);
    }
    sqlite3_finalize(a);
    return pfade;
}

// Touches only the set in memory; the row itself is the business of Merken and Vergessen. The set
// doesn't count, so use one object per account and path at a time: with two, the end of the first
// would already lift the mark.
Unterwegs::Unterwegs(QString konto, QString pfad) : m_schluessel(Schluessel(konto, pfad)) {
    const QMutexLocker gesperrt(&sperre());
    inArbeit().insert(m_schluessel);
}

Unterwegs::~Unterwegs() {
    const QMutexLocker gesperrt(&sperre());
    inArbeit().remove(m_schluessel);
}

// Not final: the next access opens the store again through Datenbank(). The marks of uploads in
// flight stay.
void Schliessen() {
    const QMutexLocker gesperrt(&sperre());
    offen().reset();
}

} // namespace tarvik::ServerReste
