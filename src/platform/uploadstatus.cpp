#include "platform/uploadstatus.h"

#include "config/verzeichnisse.h"
#include "platform/loeschjournal.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvik {

namespace {

// Owns one prepared statement.
class Anweisung {
public:
    Anweisung(sqlite3* db, const char* sql) {
        m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    }
    ~Anweisung() { sqlite3_finalize(m_stmt); }
    Anweisung(const Anweisung&) = delete;
    Anweisung& operator=(const Anweisung&) = delete;

    int rc() const { return m_rc; }
    sqlite3_stmt* get() const { return m_stmt; }
    void blob(int i, const QByteArray& b) {
        sqlite3_bind_blob(m_stmt, i, b.constData(), static_cast<int>(b.size()), SQLITE_STATIC);
    }
    void zahl(int i, qint64 z) { sqlite3_bind_int64(m_stmt, i, z); }
    void text(int i, const QString& t) {
        const QByteArray b = t.toUtf8();
        sqlite3_bind_text(m_stmt, i, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    }
    void hash(int i, const InhaltsHash& h) {
        if (!h.gueltig) {
            sqlite3_bind_null(m_stmt, i);
            return;
        }
        const QByteArray b = h.roh();
        sqlite3_bind_blob(m_stmt, i, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    }
    // Runs the statement to its end; answers the SQLite result (SQLITE_DONE on success).
    int schritt() { return m_rc = sqlite3_step(m_stmt); }
    void zuruecksetzen() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_OK;
};

bool beschaedigt(int rc) {
    const int basis = rc & 0xFF;
    return basis == SQLITE_CORRUPT || basis == SQLITE_NOTADB;
}

qint64 nanosekunden(const timespec& t) {
    return static_cast<qint64>(t.tv_sec) * 1'000'000'000 + static_cast<qint64>(t.tv_nsec);
}

const char* const Schema = "CREATE TABLE IF NOT EXISTS gesendet ("
                           " pfad BLOB PRIMARY KEY, geraet INTEGER NOT NULL,"
                           " inode INTEGER NOT NULL, groesse INTEGER NOT NULL,"
                           " mtime INTEGER NOT NULL, ctime INTEGER NOT NULL, inhalt BLOB)"
                           " WITHOUT ROWID";

// Stores written before the content hash get its column; "duplicate column" is no failure.
const char* const InhaltSpalte = "ALTER TABLE gesendet ADD COLUMN inhalt BLOB";

// Where each file went on the server and which server folders the run created, per server and
// account; stores from before these tables simply have no server paths yet.
const char* const ServerSchema =
    "CREATE TABLE IF NOT EXISTS serverdateien ("
    " server TEXT NOT NULL, konto TEXT NOT NULL, serverpfad TEXT NOT NULL, lokal BLOB NOT NULL,"
    " PRIMARY KEY (server, konto, serverpfad)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS serverordner ("
    " server TEXT NOT NULL, konto TEXT NOT NULL, serverpfad TEXT NOT NULL,"
    " PRIMARY KEY (server, konto, serverpfad)) WITHOUT ROWID";

// A row from the columns geraet, inode, groesse, mtime, ctime, inhalt starting at `erste`.
GesendetZeile zeileAus(sqlite3_stmt* s, int erste) {
    GesendetZeile z;
    z.werte = DateiWerte{sqlite3_column_int64(s, erste), sqlite3_column_int64(s, erste + 1),
                         sqlite3_column_int64(s, erste + 2), sqlite3_column_int64(s, erste + 3),
                         sqlite3_column_int64(s, erste + 4)};
    if (sqlite3_column_type(s, erste + 5) == SQLITE_BLOB)
        z.inhalt = InhaltsHash::ausRoh(static_cast<const char*>(sqlite3_column_blob(s, erste + 5)),
                                       sqlite3_column_bytes(s, erste + 5));
    return z;
}

DateiWerte werteAus(const struct stat& st) {
    return DateiWerte{static_cast<qint64>(st.st_dev),  static_cast<qint64>(st.st_ino),
                      static_cast<qint64>(st.st_size), nanosekunden(st.st_mtim),
                      nanosekunden(st.st_ctim),        JetztNs()};
}

UploadStatus::Melder& standardMelder() {
    static UploadStatus::Melder melder;
    return melder;
}

std::unique_ptr<UploadStatus>& standardSpeicher() {
    static std::unique_ptr<UploadStatus> speicher;
    return speicher;
}

} // namespace

std::optional<DateiWerte> DateiWerteLesen(const QByteArray& pfad) {
    struct stat st {};
    if (::stat(pfad.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return werteAus(st);
}

bool ZeitstempelOffen(const DateiWerte& werte) {
    if (werte.gelesenNs == 0)
        return false;
    // Whole seconds in both stamps: a file system that keeps seconds (FAT keeps two).
    constexpr qint64 Sekunde = 1'000'000'000;
    qint64 koernung = 2 * Sekunde;
    if (werte.mtimeNs % Sekunde != 0 || werte.ctimeNs % Sekunde != 0) {
        // Otherwise the kernel stamps files from its coarse clock, one tick at a time.
        timespec aufloesung{};
        koernung = ::clock_getres(CLOCK_REALTIME_COARSE, &aufloesung) == 0
                       ? std::max<qint64>(nanosekunden(aufloesung), 1'000'000)
                       : 10'000'000;
    }
    // Twice the tick: the coarse clock may lag the one that took the reading moment.
    return werte.gelesenNs - std::max(werte.mtimeNs, werte.ctimeNs) < 2 * koernung;
}

static const char* const SqlSpeichern =
    "INSERT OR REPLACE INTO gesendet (pfad, geraet, inode, groesse, mtime, ctime, inhalt)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
// Marking by hand knows nothing of the content: a row whose values stay the same keeps its hash,
// any other loses it (a row stored with an open time stamp has no ctime to compare).
static const char* const SqlVonHandGesendet =
    "INSERT INTO gesendet (pfad, geraet, inode, groesse, mtime, ctime, inhalt)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(pfad) DO UPDATE SET"
    " inhalt = CASE WHEN geraet = excluded.geraet AND inode = excluded.inode"
    " AND groesse = excluded.groesse AND mtime = excluded.mtime"
    " AND (ctime = excluded.ctime OR ctime = -1)"
    " THEN inhalt ELSE NULL END,"
    " geraet = excluded.geraet, inode = excluded.inode, groesse = excluded.groesse,"
    " mtime = excluded.mtime, ctime = excluded.ctime";
static const char* const SqlLoeschen = "DELETE FROM gesendet WHERE pfad = ?1";
// A server path belongs to the file sent there last, with what the server showed for it (NULL:
// not known, as the size after a text transfer).
static const char* const SqlServerPfad =
    "INSERT OR REPLACE INTO serverdateien (server, konto, serverpfad, lokal, sgroesse, smzeit,"
    " shash) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";

// What the server showed for a file: the columns sgroesse, smzeit and shash from `ab` on (NULL:
// not known).
static ServerStand StandLesen(sqlite3_stmt* s, int ab) {
    auto zahl = [&](int i) {
        return sqlite3_column_type(s, i) == SQLITE_NULL ? qint64(-1) : sqlite3_column_int64(s, i);
    };
    ServerStand stand{zahl(ab), zahl(ab + 1), {}};
    if (sqlite3_column_type(s, ab + 2) != SQLITE_NULL)
        stand.hash = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, ab + 2)),
                                sqlite3_column_bytes(s, ab + 2));
    return stand;
}

struct UploadStatus::Daten {
    QString datei;
    Melder melder;
    sqlite3* db = nullptr;
    // The statement of single marks, prepared once per open database.
    std::unique_ptr<Anweisung> speichernEinzeln;
    std::unique_ptr<Anweisung> serverPfadEinzeln;
    // Gathering (SammelnBeginnen): how many runs gather, and the open transaction's age.
    int sammeln = 0;
    bool offen = false;
    QElapsedTimer offenSeit;

    static constexpr qint64 kSammelZeit = 1000; // ms a gathering transaction stays open

    ~Daten() { schliessen(); }

    void schliessen() {
        festschreiben();
        speichernEinzeln.reset();
        serverPfadEinzeln.reset();
        if (db)
            sqlite3_close_v2(db);
        db = nullptr;
    }

    // Ends the gathering transaction; answers the SQLite result.
    int festschreiben() {
        if (!offen)
            return SQLITE_OK;
        offen = false;
        int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return rc;
    }

    // A statement prepared once per open database; answers the SQLite result.
    int vorbereiten(std::unique_ptr<Anweisung>& a, const char* sql) {
        if (a)
            return SQLITE_OK;
        a = std::make_unique<Anweisung>(db, sql);
        const int rc = a->rc();
        if (rc != SQLITE_OK)
            a.reset();
        return rc;
    }

    // A write of the upload run: inside the gathering transaction when a run gathers, else in
    // a transaction of its own, so a mark and its server path are always written together.
    template <class F> int einzelnSchreiben(F&& schreiben) {
        bool eigene = false;
        if (!offen) {
            const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK) {
                offen = true;
                eigene = sammeln == 0;
                offenSeit.start();
            } // else written on its own, as without gathering
        }
        const int rc = schreiben();
        if (offen && (eigene || rc != SQLITE_DONE || offenSeit.elapsed() >= kSammelZeit)) {
            const int c = festschreiben();
            if (rc == SQLITE_DONE && c != SQLITE_OK)
                return c;
        }
        return rc;
    }

    int serverPfadSpeichern(const QByteArray& pfad, const ServerKonto& ziel,
                            const QString& serverpfad, const ServerStand& stand) {
        if (const int rc = vorbereiten(serverPfadEinzeln, SqlServerPfad); rc != SQLITE_OK)
            return rc;
        Anweisung& a = *serverPfadEinzeln;
        a.text(1, ziel.server);
        a.text(2, ziel.konto);
        a.text(3, serverpfad);
        a.blob(4, pfad);
        auto zahlOderNichts = [&](int i, qint64 wert) {
            if (wert >= 0)
                a.zahl(i, wert);
            else
                sqlite3_bind_null(a.get(), i);
        };
        zahlOderNichts(5, stand.groesse);
        zahlOderNichts(6, stand.mzeit);
        if (!stand.hash.isEmpty())
            a.text(7, QString::fromLatin1(stand.hash));
        else
            sqlite3_bind_null(a.get(), 7);
        const int rc = a.schritt();
        a.zuruecksetzen();
        return rc;
    }

    // A single mark, with the server path the file went to when one is given.
    int einzelnSpeichern(const QByteArray& pfad, const DateiWerte& w, const InhaltsHash& inhalt,
                         const ServerKonto* ziel = nullptr, const QString& serverpfad = {},
                         const ServerStand& stand = {}) {
        if (const int rc = vorbereiten(speichernEinzeln, SqlSpeichern); rc != SQLITE_OK)
            return rc;
        return einzelnSchreiben([&] {
            int rc = speichern(*speichernEinzeln, pfad, w, inhalt);
            if (rc == SQLITE_DONE && ziel)
                rc = serverPfadSpeichern(pfad, *ziel, serverpfad, stand);
            return rc;
        });
    }

    // One statement about a server path of the account, within the run's writes.
    int serverBefehl(const char* sql, const ServerKonto& ziel, const QString& serverpfad) {
        return einzelnSchreiben([&] {
            Anweisung a(db, sql);
            if (a.rc() != SQLITE_OK)
                return a.rc();
            a.text(1, ziel.server);
            a.text(2, ziel.konto);
            a.text(3, serverpfad);
            return a.schritt();
        });
    }

    void melden(const QString& text) const {
        if (melder)
            melder(text);
    }

    // Opens the file and makes sure of the table; answers the SQLite result.
    int dateiOeffnen(const QString& pfad) {
        schliessen();
        const QByteArray name = QFile::encodeName(pfad);
        if (pfad != QLatin1String(":memory:")) {
            // Private to the user from the start (the log files of the store take the same
            // mode); an existing store is tightened. Failures leave the opening to decide.
            const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd >= 0)
                ::close(fd);
            ::chmod(name.constData(), 0600);
        }
        int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 nullptr);
        if (rc != SQLITE_OK)
            return rc;
        sqlite3_busy_timeout(db, 2000);
        // Write-ahead log without a sync per commit: a lost last commit only makes files count
        // as new again. In a read-only folder the mode stays as it is.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr,
                     nullptr);
        rc = sqlite3_exec(db, Schema, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_exec(db, InhaltSpalte, nullptr, nullptr, nullptr);
            rc = sqlite3_exec(db, ServerSchema, nullptr, nullptr, nullptr);
            // Records from before the server's size, time and hash were kept have none.
            for (const char* spalte : {"sgroesse INTEGER", "smzeit INTEGER", "shash TEXT"})
                sqlite3_exec(
                    db,
                    QByteArray("ALTER TABLE serverdateien ADD COLUMN ").append(spalte).constData(),
                    nullptr, nullptr, nullptr);
        }
        if (rc == SQLITE_READONLY)
            rc = SQLITE_OK; // an existing store in a read-only place can still be read
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, "SELECT count(*) FROM gesendet", nullptr, nullptr, nullptr);
        return rc;
    }

    void oeffnen() {
        const int rc = dateiOeffnen(datei);
        if (rc == SQLITE_OK)
            return;
        if (beschaedigt(rc)) {
            beiseitelegen();
            return;
        }
        // Not to be opened at all (no folder, no rights): a store in memory, every file new.
        dateiOeffnen(QStringLiteral(":memory:"));
        melden(QStringLiteral("Upload-Status-Datei \"") % datei %
               QStringLiteral("\" konnte nicht geöffnet werden, alle Dateien gelten als neu"));
    }

    // Moves a damaged database aside with a time stamp and starts a fresh one.
    void beiseitelegen() {
        schliessen();
        const QString neu =
            datei % QStringLiteral(".defekt-") %
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        const bool verschoben = QFile::rename(datei, neu);
        for (const char* anhang : {"-wal", "-shm", "-journal"})
            QFile::remove(datei + QLatin1String(anhang));
        if (verschoben && dateiOeffnen(datei) == SQLITE_OK) {
            melden(QStringLiteral("Upload-Status-Datei war beschädigt und wurde nach \"") % neu %
                   QStringLiteral("\" verschoben, alle Dateien gelten als neu"));
            return;
        }
        dateiOeffnen(QStringLiteral(":memory:"));
        melden(QStringLiteral("Upload-Status-Datei \"") % datei %
               QStringLiteral("\" ist beschädigt und konnte nicht ersetzt werden, alle Dateien "
                              "gelten als neu"));
    }

    // Runs an operation; when it finds the database damaged, moves it aside and runs it again.
    template <class F> bool mitWiederherstellung(F&& f) {
        int rc = f();
        if (beschaedigt(rc)) {
            beiseitelegen();
            rc = f();
        }
        return rc == SQLITE_OK || rc == SQLITE_DONE;
    }

    // An upload's values taken while the time stamp was open are never stored as settled:
    // with a hash the next selection checks the content, without one the file counts as
    // changed and goes out once more. A mark by hand stays as given.
    int speichern(Anweisung& a, const QByteArray& pfad, const DateiWerte& w,
                  const InhaltsHash& inhalt = {}, bool vonHand = false) {
        a.blob(1, pfad);
        a.zahl(2, w.geraet);
        a.zahl(3, w.inode);
        a.zahl(4, w.groesse);
        a.zahl(5, w.mtimeNs);
        a.zahl(6, (inhalt.gueltig || !vonHand) && ZeitstempelOffen(w) ? OffeneCtime : w.ctimeNs);
        a.hash(7, inhalt);
        const int rc = a.schritt();
        a.zuruecksetzen();
        return rc;
    }

    int loeschen(Anweisung& a, const QByteArray& pfad) {
        a.blob(1, pfad);
        const int rc = a.schritt();
        a.zuruecksetzen();
        return rc;
    }

    // Runs `einzeln` for every item inside one transaction; the first failure rolls back.
    template <class F> int inTransaktion(F&& alles) {
        int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return rc;
        rc = alles();
        if (rc == SQLITE_DONE || rc == SQLITE_OK)
            rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return rc;
    }
};

UploadStatus::UploadStatus(const QString& datei, Melder melder) : d(std::make_unique<Daten>()) {
    d->datei = datei;
    d->melder = std::move(melder);
    d->oeffnen();
}

UploadStatus::~UploadStatus() = default;

UploadStatus& UploadStatus::Standard() {
    auto& speicher = standardSpeicher();
    if (!speicher) {
        const QString ordner =
            UserVerzeichnis.isEmpty() ? UserVerzeichnisErmitteln() : UserVerzeichnis;
        PrivatenOrdnerAnlegen(ordner);
        speicher = std::make_unique<UploadStatus>(
            QDir(ordner).filePath(QStringLiteral("tarvik.db")), [](const QString& t) {
                if (standardMelder())
                    standardMelder()(t);
            });
    }
    return *speicher;
}

void UploadStatus::setzeStandardMelder(Melder melder) {
    standardMelder() = std::move(melder);
}

void UploadStatus::StandardSchliessen() {
    standardSpeicher().reset();
}

void UploadStatus::setzeMelder(Melder melder) {
    d->melder = std::move(melder);
}

QString UploadStatus::datei() const {
    return d->datei;
}

std::optional<DateiWerte> UploadStatus::ZustandLesen(const QString& pfad) const {
    return DateiWerteLesen(QFile::encodeName(pfad));
}

std::optional<DateiWerte> UploadStatus::ZustandLesen(const QByteArray& pfad) const {
    return DateiWerteLesen(pfad);
}

bool UploadStatus::ArchivBitGesetzt(const QString& pfad) {
    return ArchivBitGesetzt(QFile::encodeName(pfad));
}

bool UploadStatus::ArchivBitGesetzt(const QByteArray& pfad) {
    const auto werte = DateiWerteLesen(pfad);
    if (!werte)
        return true;
    const auto zeile = ZeileLesen(pfad);
    if (zeile && zeile->offen())
        return !InhaltUnveraendert(pfad, *werte, *zeile);
    return !zeile || !(zeile->werte == *werte);
}

std::optional<GesendetZeile> UploadStatus::ZeileLesen(const QByteArray& pfad) {
    std::optional<GesendetZeile> zeile;
    d->mitWiederherstellung([&] {
        zeile.reset();
        Anweisung a(d->db, "SELECT geraet, inode, groesse, mtime, ctime, inhalt FROM gesendet"
                           " WHERE pfad = ?1");
        if (a.rc() != SQLITE_OK)
            return a.rc();
        a.blob(1, pfad);
        const int rc = a.schritt();
        if (rc == SQLITE_ROW) {
            zeile = zeileAus(a.get(), 0);
            return SQLITE_OK;
        }
        return rc;
    });
    return zeile;
}

bool UploadStatus::AlsGesendetMarkieren(const QString& pfad, const DateiWerte& werte,
                                        const InhaltsHash& inhalt) {
    return AlsGesendetMarkieren(QFile::encodeName(pfad), werte, inhalt);
}

bool UploadStatus::AlsGesendetMarkieren(const QByteArray& pfad, const DateiWerte& werte,
                                        const InhaltsHash& inhalt) {
    return d->mitWiederherstellung([&] { return d->einzelnSpeichern(pfad, werte, inhalt); });
}

bool UploadStatus::AlsGesendetMarkieren(const QByteArray& pfad, const DateiWerte& werte,
                                        const InhaltsHash& inhalt, const ServerKonto& ziel,
                                        const QString& serverpfad, const ServerStand& stand) {
    return d->mitWiederherstellung(
        [&] { return d->einzelnSpeichern(pfad, werte, inhalt, &ziel, serverpfad, stand); });
}

bool UploadStatus::ServerPfadMerken(const QByteArray& pfad, const ServerKonto& ziel,
                                    const QString& serverpfad, const ServerStand& stand) {
    return d->mitWiederherstellung([&] {
        return d->einzelnSchreiben(
            [&] { return d->serverPfadSpeichern(pfad, ziel, serverpfad, stand); });
    });
}

QList<ServerDatei> UploadStatus::ServerDateienLesen(const ServerKonto& ziel) {
    QList<ServerDatei> dateien;
    d->mitWiederherstellung([&] {
        dateien.clear();
        Anweisung a(d->db, "SELECT serverpfad, lokal, sgroesse, smzeit, shash FROM serverdateien"
                           " WHERE server = ?1 AND konto = ?2 ORDER BY serverpfad");
        if (a.rc() != SQLITE_OK)
            return a.rc();
        a.text(1, ziel.server);
        a.text(2, ziel.konto);
        int rc;
        while ((rc = a.schritt()) == SQLITE_ROW) {
            sqlite3_stmt* s = a.get();
            dateien.append(
                {QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                                   sqlite3_column_bytes(s, 0)),
                 QByteArray(static_cast<const char*>(sqlite3_column_blob(s, 1)),
                            sqlite3_column_bytes(s, 1)),
                 StandLesen(s, 2)});
        }
        return rc;
    });
    return dateien;
}

std::optional<ServerStand> UploadStatus::ServerStandLesen(const ServerKonto& ziel,
                                                          const QString& serverpfad) {
    std::optional<ServerStand> stand;
    d->mitWiederherstellung([&] {
        stand.reset();
        Anweisung a(d->db, "SELECT sgroesse, smzeit, shash FROM serverdateien"
                           " WHERE server = ?1 AND konto = ?2 AND serverpfad = ?3");
        if (a.rc() != SQLITE_OK)
            return a.rc();
        a.text(1, ziel.server);
        a.text(2, ziel.konto);
        a.text(3, serverpfad);
        const int rc = a.schritt();
        if (rc == SQLITE_ROW) {
            stand = StandLesen(a.get(), 0);
            return SQLITE_DONE;
        }
        return rc;
    });
    return stand;
}

bool UploadStatus::ServerDateiVergessen(const ServerKonto& ziel, const QString& serverpfad) {
    return d->mitWiederherstellung([&] {
        return d->serverBefehl("DELETE FROM serverdateien WHERE server = ?1 AND konto = ?2"
                               " AND serverpfad = ?3",
                               ziel, serverpfad);
    });
}

bool UploadStatus::OrdnerErstelltMerken(const ServerKonto& ziel, const QString& serverpfad) {
    return d->mitWiederherstellung([&] {
        return d->serverBefehl("INSERT OR IGNORE INTO serverordner (server, konto, serverpfad)"
                               " VALUES (?1, ?2, ?3)",
                               ziel, serverpfad);
    });
}

QStringList UploadStatus::ErstellteOrdnerLesen(const ServerKonto& ziel) {
    QStringList ordner;
    d->mitWiederherstellung([&] {
        ordner.clear();
        Anweisung a(d->db, "SELECT serverpfad FROM serverordner WHERE server = ?1 AND konto = ?2"
                           " ORDER BY serverpfad");
        if (a.rc() != SQLITE_OK)
            return a.rc();
        a.text(1, ziel.server);
        a.text(2, ziel.konto);
        int rc;
        while ((rc = a.schritt()) == SQLITE_ROW)
            ordner.append(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(a.get(), 0)),
                                  sqlite3_column_bytes(a.get(), 0)));
        return rc;
    });
    return ordner;
}

bool UploadStatus::LoeschungVermerken(const QString& projekt, const QString& serverpfad,
                                      qint64 groesse) {
    const LoeschVermerk v{QDateTime::currentDateTime(), projekt, serverpfad, groesse};
    return d->mitWiederherstellung(
        [&] { return d->einzelnSchreiben([&] { return LoeschungEintragen(d->db, v); }); });
}

bool UploadStatus::OrdnerVergessen(const ServerKonto& ziel, const QString& serverpfad) {
    return d->mitWiederherstellung([&] {
        return d->serverBefehl("DELETE FROM serverordner WHERE server = ?1 AND konto = ?2"
                               " AND serverpfad = ?3",
                               ziel, serverpfad);
    });
}

bool UploadStatus::AlsGesendetMarkieren(const QByteArray& pfad) {
    const auto werte = DateiWerteLesen(pfad);
    if (!werte)
        return false;
    d->festschreiben();
    return d->mitWiederherstellung([&] {
        Anweisung a(d->db, SqlVonHandGesendet);
        return a.rc() != SQLITE_OK ? a.rc() : d->speichern(a, pfad, *werte, {}, true);
    });
}

bool UploadStatus::AlsNeuMarkieren(const QByteArray& pfad) {
    d->festschreiben();
    return d->mitWiederherstellung([&] {
        Anweisung a(d->db, SqlLoeschen);
        return a.rc() != SQLITE_OK ? a.rc() : d->loeschen(a, pfad);
    });
}

bool UploadStatus::AlleAlsGesendetMarkieren(const QList<QByteArray>& pfade) {
    d->festschreiben();
    return d->mitWiederherstellung([&] {
        return d->inTransaktion([&] {
            Anweisung a(d->db, SqlVonHandGesendet);
            if (a.rc() != SQLITE_OK)
                return a.rc();
            for (const QByteArray& pfad : pfade) {
                if (const auto werte = DateiWerteLesen(pfad)) {
                    const int rc = d->speichern(a, pfad, *werte, {}, true);
                    if (rc != SQLITE_DONE)
                        return rc;
                }
            }
            return SQLITE_DONE;
        });
    });
}

bool UploadStatus::AlleAlsNeuMarkieren(const QList<QByteArray>& pfade) {
    d->festschreiben();
    return d->mitWiederherstellung([&] {
        return d->inTransaktion([&] {
            Anweisung a(d->db, SqlLoeschen);
            if (a.rc() != SQLITE_OK)
                return a.rc();
            for (const QByteArray& pfad : pfade) {
                const int rc = d->loeschen(a, pfad);
                if (rc != SQLITE_DONE)
                    return rc;
            }
            return SQLITE_DONE;
        });
    });
}

void UploadStatus::SammelnBeginnen() {
    ++d->sammeln;
}

bool UploadStatus::Festschreiben(bool beenden) {
    if (beenden && d->sammeln > 0)
        --d->sammeln;
    return d->festschreiben() == SQLITE_OK;
}

void UploadStatus::FaelligFestschreiben() {
    if (d->offen && d->offenSeit.elapsed() >= Daten::kSammelZeit)
        d->festschreiben();
}

void UploadStatus::StandardFestschreiben() {
    if (auto& speicher = standardSpeicher())
        speicher->d->festschreiben();
}

bool UploadStatus::AlleAuffrischen(const QList<Auffrischung>& zeilen) {
    if (zeilen.isEmpty())
        return true;
    d->festschreiben();
    return d->mitWiederherstellung([&] {
        return d->inTransaktion([&] {
            Anweisung a(d->db, SqlSpeichern);
            if (a.rc() != SQLITE_OK)
                return a.rc();
            for (const Auffrischung& z : zeilen) {
                const int rc = d->speichern(a, z.pfad, z.werte, z.inhalt);
                if (rc != SQLITE_DONE)
                    return rc;
            }
            return SQLITE_DONE;
        });
    });
}

QHash<QByteArray, GesendetZeile> UploadStatus::BaumLesen(const QByteArray& ordner) {
    QHash<QByteArray, GesendetZeile> zeilen;
    QByteArray anfang = ordner;
    if (!anfang.endsWith('/'))
        anfang.append('/');
    // Every path that starts with the folder lies in [folder, folder with its last byte + 1).
    QByteArray ende = anfang;
    ende[ende.size() - 1] = static_cast<char>('/' + 1);
    d->mitWiederherstellung([&] {
        zeilen.clear();
        Anweisung a(d->db, "SELECT pfad, geraet, inode, groesse, mtime, ctime, inhalt"
                           " FROM gesendet WHERE pfad >= ?1 AND pfad < ?2");
        if (a.rc() != SQLITE_OK)
            return a.rc();
        a.blob(1, anfang);
        a.blob(2, ende);
        int rc;
        while ((rc = a.schritt()) == SQLITE_ROW) {
            sqlite3_stmt* s = a.get();
            QByteArray pfad(static_cast<const char*>(sqlite3_column_blob(s, 0)),
                            sqlite3_column_bytes(s, 0));
            zeilen.insert(pfad, zeileAus(s, 1));
        }
        return rc;
    });
    return zeilen;
}

bool UploadStatus::Gesendet(const QHash<QByteArray, GesendetZeile>& zeilen, const QByteArray& pfad,
                            const DateiWerte& werte) {
    const auto it = zeilen.constFind(pfad);
    return it != zeilen.constEnd() && it->werte == werte;
}

bool UploadStatus::InhaltUnveraendert(const QByteArray& pfad, const DateiWerte& werte,
                                      const GesendetZeile& zeile) {
    if (!zeile.inhalt.gueltig || zeile.werte.groesse != werte.groesse)
        return false;
    const int fd = ::open(pfad.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The values before and after reading must be the ones the selection saw: a file written
    // meanwhile counts as new.
    struct stat st {};
    bool gleich = ::fstat(fd, &st) == 0 && werteAus(st) == werte;
    if (gleich) {
        const auto hash = InhaltsHashLesen(fd);
        gleich = hash && *hash == zeile.inhalt && ::fstat(fd, &st) == 0 && werteAus(st) == werte;
    }
    ::close(fd);
    return gleich;
}

} // namespace tarvik
