/*
 * Deletions go into the SQLite table geloescht and come back as a list or as tab-separated lines
 * on standard output. LoeschungEintragen does the insert, both for Vermerken and for a caller that
 * already holds an open connection. Vermerken and Lesen open the file for the one call, close it
 * on return and leave a failure as text in m_fehler. GeloeschtAusgeben prints what Lesen returns.
 */
#include "platform/loeschjournal.h"
#include "platform/schalter.h"

#include "config/sichtbar.h"
#include "config/verzeichnisse.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

namespace tarvik {

namespace {

const char* const Schema = "CREATE TABLE IF NOT EXISTS geloescht ("
                           " zeit INTEGER NOT NULL, projekt TEXT NOT NULL,"
                           " serverpfad TEXT NOT NULL, groesse INTEGER)";

struct DbSchliesser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct AnweisungSchliesser {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, DbSchliesser>;
using Anweisung = std::unique_ptr<sqlite3_stmt, AnweisungSchliesser>;

QString Text(sqlite3_stmt* s, int spalte) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, spalte)),
                             sqlite3_column_bytes(s, spalte));
}

} // namespace

LoeschJournal::LoeschJournal(const QString& datei) : m_datei(datei) {
    // The path is settled once here: a later change of UserVerzeichnis does not move an existing
    // journal object.
    if (m_datei.isEmpty()) {
        const QString ordner =
            UserVerzeichnis.isEmpty() ? UserVerzeichnisErmitteln() : UserVerzeichnis;
        m_datei = QDir(ordner).filePath(QStringLiteral("tarvik.db"));
    }
}

int LoeschungEintragen(sqlite3* db, const LoeschVermerk& v) {
    int rc = sqlite3_exec(db, Schema, nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db,
                                "INSERT INTO geloescht (zeit, projekt, serverpfad, groesse)"
                                " VALUES (?1, ?2, ?3, ?4)",
                                -1, &s, nullptr);
    // Owned before the check, so both returns finalize it; after a failed prepare s is null and
    // the deleter is not called.
    Anweisung a(s);
    if (rc != SQLITE_OK)
        return rc;
    const QByteArray projekt = v.projekt.toUtf8(), pfad = v.serverpfad.toUtf8();
    sqlite3_bind_int64(s, 1, v.zeit.toMSecsSinceEpoch());
    // SQLITE_TRANSIENT makes SQLite copy the bytes, as projekt and pfad are destroyed before the
    // statement is.
    sqlite3_bind_text(s, 2, projekt.constData(), int(projekt.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 3, pfad.constData(), int(pfad.size()), SQLITE_TRANSIENT);
    // Only a negative size means unknown and becomes NULL; 0 is the real size of an empty file.
    // Lesen turns NULL back into -1.
    if (v.groesse >= 0)
        sqlite3_bind_int64(s, 4, v.groesse);
    else
        sqlite3_bind_null(s, 4);
    return sqlite3_step(s);
}

bool LoeschJournal::Vermerken(const LoeschVermerk& v) {
    sqlite3* roh = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(m_datei).constData(), &roh,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // A failed sqlite3_open_v2 usually still hands out a handle that must be closed, so it is
    // owned before rc is checked.
    Db db(roh);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db.get(), 2000);
        rc = LoeschungEintragen(db.get(), v);
    }
    // A finished INSERT answers SQLITE_DONE; SQLITE_OK from the earlier steps is not yet success.
    if (rc == SQLITE_DONE)
        return true;
    m_fehler =
        QStringLiteral("Löschjournal nicht geschrieben (%1): %2")
            .arg(m_datei, QString::fromUtf8(db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc)));
    return false;
}

QList<LoeschVermerk> LoeschJournal::Lesen(const QDateTime& seit) {
    QList<LoeschVermerk> liste;
    sqlite3* roh = nullptr;
    // Creating the file and the table makes a missing journal read as an empty list, not as an
    // error.
    int rc = sqlite3_open_v2(QFile::encodeName(m_datei).constData(), &roh,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Db db(roh);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db.get(), 2000);
        rc = sqlite3_exec(db.get(), Schema, nullptr, nullptr, nullptr);
    }
    sqlite3_stmt* s = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db.get(),
                                "SELECT zeit, projekt, serverpfad, groesse FROM geloescht"
                                " WHERE zeit >= ?1 ORDER BY zeit DESC, rowid DESC",
                                -1, &s, nullptr);
    // Declared after db and so finalized first: sqlite3_close refuses while a statement is open.
    Anweisung a(s);
    if (rc == SQLITE_OK) {
        // The bound is inclusive. Of two entries with the same millisecond, the one with the
        // higher rowid comes first.
        sqlite3_bind_int64(s, 1, seit.toMSecsSinceEpoch());
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
            liste.append(
                {QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(s, 0)), Text(s, 1), Text(s, 2),
                 sqlite3_column_type(s, 3) == SQLITE_NULL ? -1 : sqlite3_column_int64(s, 3)});
    }
    // A failed open or prepare ends here too. Rows read before a failing step stay in the list, so
    // an error shows only in fehler().
    if (rc != SQLITE_DONE)
        m_fehler = QStringLiteral("Löschjournal nicht lesbar (%1): %2")
                       .arg(m_datei,
                            QString::fromUtf8(db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc)));
    return liste;
}

bool GeloeschtSchalter(const QStringList& argumente) {
    return SchalterGegeben(argumente, QLatin1StringView("geloescht"));
}

int GeloeschtAusgeben() {
    LoeschJournal journal;
    const QList<LoeschVermerk> liste = journal.Lesen(QDateTime::currentDateTime().addDays(-30));
    // The journal object is new, so a text here can only come from this read.
    if (!journal.fehler().isEmpty()) {
        const QByteArray t = journal.fehler().toLocal8Bit() + '\n';
        std::fwrite(t.constData(), 1, size_t(t.size()), stderr);
        return 1;
    }
    for (const LoeschVermerk& v : liste) {
        QString zeile = v.zeit.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) + u'\t' + v.projekt +
                        u'\t' + v.serverpfad;
        // The fourth field is left out when the size is unknown; 1234 becomes "1.234 Bytes" under
        // a German locale.
        if (v.groesse >= 0)
            zeile += u'\t' + QLocale().toString(v.groesse) + QStringLiteral(" Bytes");
        const QByteArray t = Sichtbar(zeile).toLocal8Bit() + '\n';
        std::fwrite(t.constData(), 1, size_t(t.size()), stdout);
    }
    std::fflush(stdout);
    return 0;
}

} // namespace tarvik
