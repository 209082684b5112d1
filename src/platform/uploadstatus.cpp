#include "platform/uploadstatus.h"

#include "config/verzeichnisse.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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
                           " mtime INTEGER NOT NULL, ctime INTEGER NOT NULL) WITHOUT ROWID";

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
    return DateiWerte{static_cast<qint64>(st.st_dev), static_cast<qint64>(st.st_ino),
                      static_cast<qint64>(st.st_size), nanosekunden(st.st_mtim),
                      nanosekunden(st.st_ctim)};
}

static const char* const SqlSpeichern =
    "INSERT OR REPLACE INTO gesendet (pfad, geraet, inode, groesse, mtime, ctime)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
static const char* const SqlLoeschen = "DELETE FROM gesendet WHERE pfad = ?1";

struct UploadStatus::Daten {
    QString datei;
    Melder melder;
    sqlite3* db = nullptr;
    // The statement of single marks, prepared once per open database.
    std::unique_ptr<Anweisung> speichernEinzeln;
    // Gathering (SammelnBeginnen): how many runs gather, and the open transaction's age.
    int sammeln = 0;
    bool offen = false;
    QElapsedTimer offenSeit;

    static constexpr qint64 kSammelZeit = 1000; // ms a gathering transaction stays open

    ~Daten() { schliessen(); }

    void schliessen() {
        festschreiben();
        speichernEinzeln.reset();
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

    // A single mark: inside the gathering transaction when a run gathers.
    int einzelnSpeichern(const QByteArray& pfad, const DateiWerte& w) {
        if (!speichernEinzeln) {
            speichernEinzeln = std::make_unique<Anweisung>(db, SqlSpeichern);
            if (speichernEinzeln->rc() != SQLITE_OK) {
                const int rc = speichernEinzeln->rc();
                speichernEinzeln.reset();
                return rc;
            }
        }
        if (sammeln > 0 && !offen) {
            const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK) {
                offen = true;
                offenSeit.start();
            } // else written on its own, as without gathering
        }
        const int rc = speichern(*speichernEinzeln, pfad, w);
        if (offen && (rc != SQLITE_DONE || offenSeit.elapsed() >= kSammelZeit)) {
            const int c = festschreiben();
            if (rc == SQLITE_DONE && c != SQLITE_OK)
                return c;
        }
        return rc;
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

    int speichern(Anweisung& a, const QByteArray& pfad, const DateiWerte& w) {
        a.blob(1, pfad);
        a.zahl(2, w.geraet);
        a.zahl(3, w.inode);
        a.zahl(4, w.groesse);
        a.zahl(5, w.mtimeNs);
        a.zahl(6, w.ctimeNs);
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
    bool gesendet = false;
    d->mitWiederherstellung([&] {
        Anweisung a(d->db, "SELECT geraet, inode, groesse, mtime, ctime FROM gesendet"
                           " WHERE pfad = ?1");
        if (a.rc() != SQLITE_OK)
            return a.rc();
        a.blob(1, pfad);
        const int rc = a.schritt();
        if (rc == SQLITE_ROW) {
            sqlite3_stmt* s = a.get();
            const DateiWerte gespeichert{sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1),
                                         sqlite3_column_int64(s, 2), sqlite3_column_int64(s, 3),
                                         sqlite3_column_int64(s, 4)};
            gesendet = gespeichert == *werte;
            return SQLITE_OK;
        }
        return rc;
    });
    return !gesendet;
}

bool UploadStatus::AlsGesendetMarkieren(const QString& pfad, const DateiWerte& werte) {
    return AlsGesendetMarkieren(QFile::encodeName(pfad), werte);
}

bool UploadStatus::AlsGesendetMarkieren(const QByteArray& pfad, const DateiWerte& werte) {
    return d->mitWiederherstellung([&] { return d->einzelnSpeichern(pfad, werte); });
}

bool UploadStatus::AlsGesendetMarkieren(const QByteArray& pfad) {
    const auto werte = DateiWerteLesen(pfad);
    return werte && AlsGesendetMarkieren(pfad, *werte);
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
            Anweisung a(d->db, SqlSpeichern);
            if (a.rc() != SQLITE_OK)
                return a.rc();
            for (const QByteArray& pfad : pfade) {
                if (const auto werte = DateiWerteLesen(pfad)) {
                    const int rc = d->speichern(a, pfad, *werte);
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

QHash<QByteArray, DateiWerte> UploadStatus::BaumLesen(const QByteArray& ordner) {
    QHash<QByteArray, DateiWerte> zeilen;
    QByteArray anfang = ordner;
    if (!anfang.endsWith('/'))
        anfang.append('/');
    // Every path that starts with the folder lies in [folder, folder with its last byte + 1).
    QByteArray ende = anfang;
    ende[ende.size() - 1] = static_cast<char>('/' + 1);
    d->mitWiederherstellung([&] {
        zeilen.clear();
        Anweisung a(d->db, "SELECT pfad, geraet, inode, groesse, mtime, ctime FROM gesendet"
                           " WHERE pfad >= ?1 AND pfad < ?2");
        if (a.rc() != SQLITE_OK)
            return a.rc();
        a.blob(1, anfang);
        a.blob(2, ende);
        int rc;
        while ((rc = a.schritt()) == SQLITE_ROW) {
            sqlite3_stmt* s = a.get();
            QByteArray pfad(static_cast<const char*>(sqlite3_column_blob(s, 0)),
                            sqlite3_column_bytes(s, 0));
            zeilen.insert(pfad, DateiWerte{sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2),
                                           sqlite3_column_int64(s, 3), sqlite3_column_int64(s, 4),
                                           sqlite3_column_int64(s, 5)});
        }
        return rc;
    });
    return zeilen;
}

bool UploadStatus::Gesendet(const QHash<QByteArray, DateiWerte>& zeilen, const QByteArray& pfad,
                            const DateiWerte& werte) {
    const auto it = zeilen.constFind(pfad);
    return it != zeilen.constEnd() && *it == werte;
}

} // namespace tarvik
