#include "platform/serverreste.h"

#include "platform/uploadstatus.h"

#include "config/verzeichnisse.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QThread>

#include <sqlite3.h>

#include <memory>

namespace tarvik::ServerReste {

namespace {

constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS serverreste ("
                                "konto TEXT NOT NULL, pfad TEXT NOT NULL, "
                                "PRIMARY KEY (konto, pfad))";

// One connection to the store, reopened when UserVerzeichnis changes.
struct Speicher {
    QString datei;
    sqlite3* db = nullptr;
    ~Speicher() { sqlite3_close(db); }
};

// The connections of an upload run record and forget their temporary files from their own
// threads: one at a time through the one store.
QMutex& sperre() {
    static QMutex m;
    return m;
}

std::unique_ptr<Speicher>& offen() {
    static std::unique_ptr<Speicher> speicher;
    return speicher;
}

sqlite3* Datenbank() {
    const QString ordner = UserVerzeichnis.isEmpty() ? UserVerzeichnisErmitteln() : UserVerzeichnis;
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
    if (sqlite3_exec(neu->db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
        return nullptr;
    s = std::move(neu);
    return s->db;
}

bool Ausfuehren(const char* sql, const QString& konto, const QString& pfad) {
    // A run gathers its marks in an open transaction on the store's other connection, on the
    // window's thread; this one would wait for it in vain there, so the marks are written
    // first. The connections of a parallel run (own threads) gather nothing.
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        UploadStatus::StandardFestschreiben();
    const QMutexLocker gesperrt(&sperre());
    sqlite3* db = Datenbank();
    if (!db)
        return false;
    sqlite3_stmt* a = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &a, nullptr) != SQLITE_OK)
        return false;
    const QByteArray k = konto.toUtf8(), p = pfad.toUtf8();
    sqlite3_bind_text(a, 1, k.constData(), int(k.size()), SQLITE_STATIC);
    sqlite3_bind_text(a, 2, p.constData(), int(p.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(a);
    sqlite3_finalize(a);
    return rc == SQLITE_DONE;
}

} // namespace

QString Konto(const QString& host, quint16 port, const QString& benutzer) {
    return benutzer + u'@' + host.trimmed().toLower() + u':' + QString::number(port);
}

bool Merken(const QString& konto, const QString& pfad) {
    return Ausfuehren("INSERT OR REPLACE INTO serverreste (konto, pfad) VALUES (?1, ?2)", konto,
                      pfad);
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
    while (sqlite3_step(a) == SQLITE_ROW)
        pfade.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(a, 0))));
    sqlite3_finalize(a);
    return pfade;
}

void Schliessen() {
    const QMutexLocker gesperrt(&sperre());
    offen().reset();
}

} // namespace tarvik::ServerReste
