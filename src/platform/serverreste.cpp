#include "platform/serverreste.h"

#include "platform/uploadstatus.h"

#include "config/verzeichnisse.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QThread>

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// A temporary file in flight in this process: how many Unterwegs mark it, and the lock file
// that shows it to other processes (fd -1: none could be made).
struct Halt {
    int fd = -1;
    QByteArray datei;
    int zahl = 0;
};

// Temporary files of uploads in flight in this process (Unterwegs), on any connection: a
// connection's cleanup of leftovers passes them over. Under sperre().
QHash<QString, Halt>& inArbeit() {
    static QHash<QString, Halt> pfade;
    return pfade;
}

// The line break keeps the two parts apart; simply joined, "ab" with "c" and "a" with "bc" would
// give the same key.
QString Schluessel(const QString& konto, const QString& pfad) {
    return konto + u'\n' + pfad;
}

QString Ordner() {
    return UserVerzeichnis.isEmpty() ? UserVerzeichnisErmitteln() : UserVerzeichnis;
}

// The lock file of a temporary file, beside the store that records it: any instance that
// shares the store finds it.
QByteArray SperrDatei(const QString& schluessel) {
    const QString ordner = QDir(Ordner()).filePath(QStringLiteral("unterwegs"));
    if (!QFileInfo(ordner).isDir()) {
        PrivatenOrdnerAnlegen(Ordner());
        PrivatenOrdnerAnlegen(ordner);
    }
    const QByteArray name =
        QCryptographicHash::hash(schluessel.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return QFile::encodeName(ordner) + '/' + name + ".lock";
}

// Takes the lock of `datei` without waiting: its descriptor, or -1 (`belegt`: another holds
// it). A lock file is removed only by its holder, so one taken on a file already removed is
// let go and taken again on the new one.
int Sperren(const QByteArray& datei, bool& belegt) {
    belegt = false;
    for (;;) {
        const int fd =
            ::open(datei.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
        if (fd < 0)
            return -1;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            belegt = errno == EWOULDBLOCK;
            ::close(fd);
            return -1;
        }
        struct stat offen {
        }, benannt{};
        if (::fstat(fd, &offen) == 0 && ::stat(datei.constData(), &benannt) == 0 &&
            offen.st_dev == benannt.st_dev && offen.st_ino == benannt.st_ino)
            return fd;
        ::close(fd);
    }
}

void Freigeben(Halt& h) {
    if (h.fd < 0)
        return;
    ::unlink(h.datei.constData()); // while still held: see Sperren
    ::close(h.fd);
    h.fd = -1;
}

// Whether an upload in this process or another has the temporary file in flight.
bool ImFlug(const QString& schluessel) {
    if (inArbeit().contains(schluessel))
        return true;
    const QByteArray datei = SperrDatei(schluessel);
    const int fd = ::open(datei.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool belegt = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return belegt;
}

// The check points as stored: per point its offset (8 bytes) and hash (16), big-endian.
QByteArray PunkteRoh(const QList<Pruefpunkt>& punkte) {
    QByteArray b;
    for (const Pruefpunkt& p : punkte) {
        if (!p.inhalt.gueltig)
            continue;
        for (int i = 0; i < 8; ++i)
            b.append(char((quint64(p.ab) >> (56 - 8 * i)) & 0xFF));
        b.append(p.inhalt.roh());
    }
    return b;
}

QList<Pruefpunkt> PunkteAusRoh(const char* daten, qsizetype laenge) {
    QList<Pruefpunkt> punkte;
    for (qsizetype i = 0; daten && i + 24 <= laenge; i += 24) {
        quint64 ab = 0;
        for (int j = 0; j < 8; ++j)
            ab = (ab << 8) | static_cast<unsigned char>(daten[i + j]);
        punkte.append({qint64(ab), InhaltsHash::ausRoh(daten + i + 8, 16)});
    }
    return punkte;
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

sqlite3* Datenbank() {
    const QString ordner = Ordner();
    const QString datei = QDir(ordner).filePath(QStringLiteral("tarvik.db"));
    auto& s = offen();
    if (s && s->datei == datei)
        return s->db;
    s.reset();
    PrivatenOrdnerAnlegen(ordner);
    auto neu = std::make_unique<Speicher>();
    neu->datei = datei;
    if (sqlite3_open_v2(QFile::encodeName(datei).constData(), &neu->db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return nullptr;
    QFile::setPermissions(datei, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3_busy_timeout(neu->db, 2000);
    // As the upload-state store keeps the same file: readers never hold up a writer.
    sqlite3_exec(neu->db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (sqlite3_exec(neu->db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
        return nullptr;
    // Stores from before the origin was kept get its columns; an error means they are there.
    for (const char* spalte : {"ALTER TABLE serverreste ADD COLUMN ziel TEXT",
                               "ALTER TABLE serverreste ADD COLUMN lokal TEXT",
                               "ALTER TABLE serverreste ADD COLUMN groesse INTEGER",
                               "ALTER TABLE serverreste ADD COLUMN geaendert INTEGER",
                               "ALTER TABLE serverreste ADD COLUMN geraet INTEGER",
                               "ALTER TABLE serverreste ADD COLUMN inode INTEGER",
                               "ALTER TABLE serverreste ADD COLUMN mtime INTEGER",
                               "ALTER TABLE serverreste ADD COLUMN ctime INTEGER",
                               "ALTER TABLE serverreste ADD COLUMN punkte BLOB"})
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

Kennung KennungAus(const DateiWerte& werte) {
    return {werte.geraet, werte.inode, werte.groesse, werte.mtimeNs, werte.ctimeNs};
}

std::optional<Kennung> KennungAus(const std::optional<DateiWerte>& werte) {
    return werte ? std::optional<Kennung>(KennungAus(*werte)) : std::nullopt;
}

std::optional<Kennung> KennungLesen(const QString& pfad) {
    const std::optional<DateiWerte> werte = DateiWerteLesen(QFile::encodeName(pfad));
    return werte ? std::optional<Kennung>(KennungAus(*werte)) : std::nullopt;
}

bool Fortsetzbar(const Herkunft& herkunft) {
    if (herkunft.ziel.isEmpty() || herkunft.lokal.isEmpty() || herkunft.groesse < kFortsetzbarAb ||
        !herkunft.kennung || herkunft.kennung->groesse != herkunft.groesse)
        return false;
    // A file written in place and given its old time back still has a new status-change time.
    return KennungLesen(herkunft.lokal) == herkunft.kennung;
}

qint64 GesendeterTeil(const Herkunft& herkunft, const QString& datei, qint64 hoechstens) {
    const int fd = ::open(QFile::encodeName(datei).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    // The hashes cover the bytes from the start: the first that differs ends the search.
    std::vector<char> puffer(256 * 1024);
    InhaltsRechner rechner;
    qint64 gelesen = 0, passt = 0;
    for (const Pruefpunkt& p : herkunft.punkte) {
        if (p.ab <= gelesen || p.ab > hoechstens || !p.inhalt.gueltig)
            continue;
        while (gelesen < p.ab) {
            const ssize_t n = ::read(
                fd, puffer.data(), size_t(std::min<qint64>(qint64(puffer.size()), p.ab - gelesen)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            rechner.dazu(puffer.data(), n);
            gelesen += n;
        }
        if (gelesen != p.ab || rechner.ergebnis() != p.inhalt)
            break;
        passt = p.ab;
    }
    ::close(fd);
    return passt;
}

bool Merken(const QString& konto, const QString& pfad, const Herkunft& herkunft) {
    MarkenSchreiben();
    const QMutexLocker gesperrt(&sperre());
    sqlite3* db = Datenbank();
    sqlite3_stmt* a = nullptr;
    if (!db || sqlite3_prepare_v2(db,
                                  "INSERT OR REPLACE INTO serverreste (konto, pfad, ziel, "
                                  "groesse, geaendert, lokal, geraet, inode, mtime, ctime, punkte) "
                                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
                                  -1, &a, nullptr) != SQLITE_OK)
        return false;
    const QByteArray k = konto.toUtf8(), p = pfad.toUtf8(), z = herkunft.ziel.toUtf8(),
                     l = herkunft.lokal.toUtf8();
    sqlite3_bind_text(a, 1, k.constData(), int(k.size()), SQLITE_STATIC);
    sqlite3_bind_text(a, 2, p.constData(), int(p.size()), SQLITE_STATIC);
    if (herkunft.ziel.isEmpty())
        sqlite3_bind_null(a, 3);
    else
        sqlite3_bind_text(a, 3, z.constData(), int(z.size()), SQLITE_STATIC);
    sqlite3_bind_int64(a, 4, herkunft.groesse);
    sqlite3_bind_int64(a, 5, herkunft.geaendert);
    sqlite3_bind_text(a, 6, l.constData(), int(l.size()), SQLITE_STATIC);
    if (const std::optional<Kennung>& w = herkunft.kennung) {
        sqlite3_bind_int64(a, 7, w->geraet);
        sqlite3_bind_int64(a, 8, w->inode);
        sqlite3_bind_int64(a, 9, w->mtimeNs);
        sqlite3_bind_int64(a, 10, w->ctimeNs);
    } // else NULL: never continued
    const QByteArray punkte = PunkteRoh(herkunft.punkte);
    sqlite3_bind_blob(a, 11, punkte.constData(), int(punkte.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(a);
    sqlite3_finalize(a);
    return rc == SQLITE_DONE;
}

std::optional<Herkunft> HerkunftVon(const QString& konto, const QString& pfad) {
    const QMutexLocker gesperrt(&sperre());
    sqlite3* db = Datenbank();
    sqlite3_stmt* a = nullptr;
    if (!db || sqlite3_prepare_v2(db,
                                  "SELECT ziel, groesse, geaendert, lokal, geraet, inode, mtime, "
                                  "ctime, punkte FROM serverreste WHERE konto = ?1 AND pfad = ?2",
                                  -1, &a, nullptr) != SQLITE_OK)
        return std::nullopt;
    const QByteArray k = konto.toUtf8(), p = pfad.toUtf8();
    sqlite3_bind_text(a, 1, k.constData(), int(k.size()), SQLITE_STATIC);
    sqlite3_bind_text(a, 2, p.constData(), int(p.size()), SQLITE_STATIC);
    std::optional<Herkunft> h;
    if (sqlite3_step(a) == SQLITE_ROW) {
        h.emplace();
        if (const auto* z = reinterpret_cast<const char*>(sqlite3_column_text(a, 0)))
            h->ziel = QString::fromUtf8(z);
        h->groesse = sqlite3_column_type(a, 1) == SQLITE_NULL ? -1 : sqlite3_column_int64(a, 1);
        h->geaendert = sqlite3_column_int64(a, 2);
        if (const auto* l = reinterpret_cast<const char*>(sqlite3_column_text(a, 3)))
            h->lokal = QString::fromUtf8(l);
        if (sqlite3_column_type(a, 4) != SQLITE_NULL && sqlite3_column_type(a, 7) != SQLITE_NULL) {
            h->kennung = Kennung{sqlite3_column_int64(a, 4), sqlite3_column_int64(a, 5), h->groesse,
                                 sqlite3_column_int64(a, 6), sqlite3_column_int64(a, 7)};
        }
        h->punkte = PunkteAusRoh(static_cast<const char*>(sqlite3_column_blob(a, 8)),
                                 sqlite3_column_bytes(a, 8));
    }
    sqlite3_finalize(a);
    return h;
}

QString FuerZiel(const QString& konto, const QString& ziel) {
    const QStringList alle = AlleFuerZiel(konto, ziel);
    return alle.isEmpty() ? QString() : alle.first();
}

QStringList AlleFuerZiel(const QString& konto, const QString& ziel) {
    const QMutexLocker gesperrt(&sperre());
    sqlite3* db = Datenbank();
    sqlite3_stmt* a = nullptr;
    if (!db || sqlite3_prepare_v2(db,
                                  "SELECT pfad FROM serverreste WHERE konto = ?1 AND ziel = ?2 "
                                  "ORDER BY rowid",
                                  -1, &a, nullptr) != SQLITE_OK)
        return {};
    const QByteArray k = konto.toUtf8(), z = ziel.toUtf8();
    sqlite3_bind_text(a, 1, k.constData(), int(k.size()), SQLITE_STATIC);
    sqlite3_bind_text(a, 2, z.constData(), int(z.size()), SQLITE_STATIC);
    QStringList pfade;
    while (sqlite3_step(a) == SQLITE_ROW)
        pfade.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(a, 0))));
    sqlite3_finalize(a);
    return pfade;
}

bool PunkteMerken(const QString& konto, const QString& pfad, const QList<Pruefpunkt>& punkte,
                  bool warten) {
    if (warten)
        MarkenSchreiben();
    const QMutexLocker gesperrt(&sperre());
    sqlite3* db = Datenbank();
    sqlite3_stmt* a = nullptr;
    if (!db || sqlite3_prepare_v2(db,
                                  "UPDATE serverreste SET punkte = ?3 WHERE konto = ?1 AND "
                                  "pfad = ?2",
                                  -1, &a, nullptr) != SQLITE_OK)
        return false;
    const QByteArray k = konto.toUtf8(), p = pfad.toUtf8(), roh = PunkteRoh(punkte);
    sqlite3_bind_text(a, 1, k.constData(), int(k.size()), SQLITE_STATIC);
    sqlite3_bind_text(a, 2, p.constData(), int(p.size()), SQLITE_STATIC);
    sqlite3_bind_blob(a, 3, roh.constData(), int(roh.size()), SQLITE_STATIC);
    // While a transfer runs, a store busy with the run's marks is not waited for: the next
    // point tries again. Nor is the disk: a point lost with the power leaves an older one, as
    // true as this.
    if (!warten)
        sqlite3_busy_timeout(db, 0);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    const int rc = sqlite3_step(a);
    sqlite3_finalize(a);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (!warten)
        sqlite3_busy_timeout(db, 2000);
    return rc == SQLITE_DONE;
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
        if (!ImFlug(Schluessel(konto, pfad)))
            pfade.append(pfad);
    }
    sqlite3_finalize(a);
    return pfade;
}

Unterwegs::Unterwegs(const QString& konto, const QString& pfad)
    : m_schluessel(Schluessel(konto, pfad)) {
    const QMutexLocker gesperrt(&sperre());
    Halt& h = inArbeit()[m_schluessel];
    if (h.zahl++ == 0) {
        // Without a lock file (the folder can't be written) it is in flight for this process
        // only.
        bool belegt = false;
        h.datei = SperrDatei(m_schluessel);
        h.fd = Sperren(h.datei, belegt);
    }
}

Unterwegs::Unterwegs(const QString& konto, const QString& pfad, Frei)
    : m_schluessel(Schluessel(konto, pfad)) {}

std::unique_ptr<Unterwegs> Unterwegs::Uebernehmen(const QString& konto, const QString& pfad) {
    const QString schluessel = Schluessel(konto, pfad);
    const QMutexLocker gesperrt(&sperre());
    if (inArbeit().contains(schluessel))
        return nullptr;
    Halt h;
    h.datei = SperrDatei(schluessel);
    bool belegt = false;
    h.fd = Sperren(h.datei, belegt);
    if (belegt)
        return nullptr;
    h.zahl = 1;
    inArbeit().insert(schluessel, h);
    return std::unique_ptr<Unterwegs>(new Unterwegs(konto, pfad, Frei{}));
}

Unterwegs::~Unterwegs() {
    const QMutexLocker gesperrt(&sperre());
    const auto h = inArbeit().find(m_schluessel);
    if (h == inArbeit().end() || --h->zahl > 0)
        return;
    Freigeben(*h);
    inArbeit().erase(h);
}

// Not final: the next access opens the store again through Datenbank(). The marks of uploads in
// flight stay.
void Schliessen() {
    const QMutexLocker gesperrt(&sperre());
    offen().reset();
}

} // namespace tarvik::ServerReste
