// The record of temporary files on servers in tarvik.db: what a temporary file was meant to
// become, found again by its target, a store from before that origin was kept, and when a
// leftover may be continued.
#include "support/testumgebung.h"

#include "config/verzeichnisse.h"
#include "platform/serverreste.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace tarvik;
using namespace tarvik::test;

// Runs the store of leftover uploads against a real database in a temporary folder and against
// real local files. Before each test and each data row the store is closed and its folder emptied,
// so the next call opens a fresh one. The first two tests check rows that are written, looked up,
// hidden and deleted. The other two build a record from a file on disk, change that file and ask
// how much of the old upload still counts.
class TestServerReste : public QObject {
    Q_OBJECT
private:
    // Lives as long as the test object. Only the subfolder `benutzer` is emptied between tests;
    // the local files written beside it stay and are overwritten by the next row.
    QTemporaryDir m_ordner;

    // Takes down size, time and identity as the file is at this moment, so it has to be called
    // before a test changes the file.
    static ServerReste::Herkunft HerkunftVon(const QString& lokal, const QString& ziel) {
        const QFileInfo info(lokal);
        ServerReste::Herkunft h;
        h.ziel = ziel;
        h.lokal = lokal;
        h.groesse = info.size();
        h.geaendert = info.lastModified().toMSecsSinceEpoch();
        h.kennung = ServerReste::KennungLesen(lokal);
        return h;
    }

private slots:
    // The store is closed first, since its connection would otherwise stay on the database file
    // that is deleted next. Qt Test calls this before every data row too, not just once per test
    // function.
    void init() {
        ServerReste::Schliessen();
        UserVerzeichnis = m_ordner.path() + QStringLiteral("/benutzer");
        QDir(UserVerzeichnis).removeRecursively();
        QVERIFY(QDir().mkpath(UserVerzeichnis));
    }
    // Lets go of the database before the temporary folder is removed with the test object.
    void cleanupTestCase() { ServerReste::Schliessen(); }

    // A store written before the origin was kept gets its columns and keeps its rows.
    void alterSpeicherWirdErweitert() {
        // `init` has closed the store, so this plain SQLite connection can lay down the old
        // two-column table before the store first opens the file.
        sqlite3* db = nullptr;
        const QByteArray datei = QFile::encodeName(UserVerzeichnis + QStringLiteral("/tarvik.db"));
        QCOMPARE(sqlite3_open(datei.constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db,
                              "CREATE TABLE serverreste (konto TEXT NOT NULL, pfad TEXT NOT NULL, "
                              "PRIMARY KEY (konto, pfad));"
                              "INSERT INTO serverreste VALUES ('a@h:21', '/alt.part')",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);

        QCOMPARE(ServerReste::Liste("a@h:21"), QStringList{"/alt.part"});
        // The old row is found, so the optional holds a value, but its target is empty; such a
        // record can't be continued.
        const std::optional<ServerReste::Herkunft> alt =
            ServerReste::HerkunftVon("a@h:21", "/alt.part");
        QVERIFY(alt);
        QVERIFY(alt->ziel.isEmpty());
        QVERIFY(!ServerReste::Fortsetzbar(*alt));
        ServerReste::Herkunft h;
        h.ziel = "/www/gross.bin";
        h.lokal = "/lokal/gross.bin";
        h.groesse = 5 << 20;
        h.geaendert = 1234;
        // Five different numbers: two of them swapped on the way through the database would fail
        // the comparison below.
        h.kennung = ServerReste::Kennung{7, 8, 5 << 20, 1234'000'001, 1234'000'002};
        InhaltsRechner r;
        r.dazu("abc", 3);
        // Only the round trip counts here, so the hashes need not belong to a file: the one noted
        // at 1 MiB is that of three bytes.
        h.punkte = {{1 << 20, r.ergebnis()}, {2 << 20, InhaltsHash{1, 2, true}}};
        QVERIFY(ServerReste::Merken("a@h:21", "/www/.tarvik-1.part", h));
        const std::optional<ServerReste::Herkunft> neu =
            ServerReste::HerkunftVon("a@h:21", "/www/.tarvik-1.part");
        QVERIFY(neu);
        QCOMPARE(neu->ziel, h.ziel);
        QCOMPARE(neu->lokal, h.lokal);
        QCOMPARE(neu->groesse, h.groesse);
        QCOMPARE(neu->geaendert, h.geaendert);
        QVERIFY(neu->kennung == h.kennung);
        QVERIFY(neu->punkte == h.punkte);
        // The new list takes the place of the old one: afterwards the point at 3 MiB is there
        // alone, those at 1 and 2 MiB are gone.
        const QList<ServerReste::Pruefpunkt> mehr{{3 << 20, InhaltsHash{3, 4, true}}};
        QVERIFY(ServerReste::PunkteMerken("a@h:21", "/www/.tarvik-1.part", mehr, false));
        QVERIFY(ServerReste::HerkunftVon("a@h:21", "/www/.tarvik-1.part")->punkte == mehr);
        QCOMPARE(ServerReste::FuerZiel("a@h:21", "/www/gross.bin"), "/www/.tarvik-1.part");
        // The lookup needs both account and target to match; either one differing gives an empty
        // path.
        QVERIFY(ServerReste::FuerZiel("b@h:21", "/www/gross.bin").isEmpty());
        QVERIFY(ServerReste::FuerZiel("a@h:21", "/www/klein.bin").isEmpty());
        QVERIFY(ServerReste::Vergessen("a@h:21", "/www/.tarvik-1.part"));
        QVERIFY(ServerReste::FuerZiel("a@h:21", "/www/gross.bin").isEmpty());
    }

    // An upload in flight on one connection is no leftover for another that logs in anew.
    void unterwegsWirdNichtAufgeraeumt() {
        QVERIFY(ServerReste::Merken("a@h:21", "/www/.tarvik-2.part"));
        QVERIFY(ServerReste::Merken("a@h:21", "/www/.tarvik-3.part"));
        {
            // Hides the path from the list while it lives, without deleting the row: when the
            // block ends, both paths are listed again.
            const ServerReste::Unterwegs unterwegs("a@h:21", "/www/.tarvik-2.part");
            QCOMPARE(ServerReste::Liste("a@h:21"), QStringList{"/www/.tarvik-3.part"});
        }
        QCOMPARE(ServerReste::Liste("a@h:21"),
                 QStringList({"/www/.tarvik-2.part", "/www/.tarvik-3.part"}));
    }

    // The part sent that a file still holds: the longest recorded hash of its first bytes that
    // they still give, within the server's copy.
    void gesendeterTeil_data() {
        QTest::addColumn<qint64>("geaendertBei"); // -1: not changed
        QTest::addColumn<qint64>("hoechstens");
        QTest::addColumn<qint64>("teil");
        constexpr qint64 M = 1 << 20;
        // The points lie at 1, 2 and 3 MiB of a 4 MiB file, so even an unchanged file gives 3 MiB,
        // not 4.
        QTest::newRow("ganz") << qint64(-1) << 4 * M << 3 * M;
        // The server holds 2.5 MiB: the point at 3 MiB lies beyond that, the one at 2 MiB is the
        // longest left.
        QTest::newRow("Server hat weniger") << qint64(-1) << 5 * M / 2 << 2 * M;
        // A byte changed at 2.5 MiB spoils only the hash over 3 MiB. In the next row byte 100 lies
        // in all three stretches, which leaves 0.
        QTest::newRow("hinten geaendert") << 5 * M / 2 << 4 * M << 2 * M;
        QTest::newRow("vorn geaendert") << qint64(100) << 4 * M << qint64(0);
    }
    void gesendeterTeil() {
        QFETCH(qint64, geaendertBei);
        QFETCH(qint64, hoechstens);
        QFETCH(qint64, teil);
        const QByteArray inhalt = ZufallsBytes(4 << 20, 5);
        const QString lokal = m_ordner.filePath(QStringLiteral("teil.bin"));
        QVERIFY(BytesSchreiben(lokal, inhalt));
        ServerReste::Herkunft h = HerkunftVon(lokal, QStringLiteral("/teil.bin"));
        // Each hash starts again at byte 0 and covers the whole beginning up to its point, not
        // just the last MiB.
        for (qint64 ab : {1 << 20, 2 << 20, 3 << 20}) {
            InhaltsRechner r;
            r.dazu(inhalt.constData(), ab);
            h.punkte.append({ab, r.ergebnis()});
        }
        if (geaendertBei >= 0) {
            QFile f(lokal);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(geaendertBei));
            // The inverted byte is sure to differ from the old one, whatever the random content
            // holds there.
            QVERIFY(f.putChar(char(~inhalt[geaendertBei])));
        }
        QCOMPARE(ServerReste::GesendeterTeil(h, lokal, hoechstens), teil);
    }

    void fortsetzbar_data() {
        QTest::addColumn<QString>("aenderung");
        QTest::addColumn<bool>("fortsetzbar");
        QTest::newRow("unveraendert") << "" << true;
        QTest::newRow("groesse") << "groesse" << false;
        QTest::newRow("zeit") << "zeit" << false;
        QTest::newRow("geloescht") << "geloescht" << false;
        QTest::newRow("zu klein") << "klein" << false;
        // Its start written anew in place, its time put back: the same size and time.
        QTest::newRow("Anfang neu, Zeit zurueck") << "anfang" << false;
        QTest::newRow("ersetzt, Zeit zurueck") << "ersetzt" << false;
    }
    void fortsetzbar() {
        QFETCH(QString, aenderung);
        QFETCH(bool, fortsetzbar);
        const QString lokal = m_ordner.filePath(QStringLiteral("datei.bin"));
        // One byte below the limit is refused while exactly the limit is accepted, so the bound
        // itself counts as large enough.
        const qsizetype groesse =
            aenderung == "klein" ? ServerReste::kFortsetzbarAb - 1 : ServerReste::kFortsetzbarAb;
        QVERIFY(BytesSchreiben(lokal, ZufallsBytes(groesse, 1)));
        const ServerReste::Herkunft h = HerkunftVon(lokal, QStringLiteral("/datei.bin"));
        if (aenderung == "groesse") {
            QFile f(lokal);
            QVERIFY(f.open(QIODevice::Append));
            f.write("x");
        } else if (aenderung == "zeit") {
            QFile f(lokal);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Only the time moves, by an hour; content and size stay as recorded.
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                  QFileDevice::FileModificationTime));
        } else if (aenderung == "geloescht") {
            QVERIFY(QFile::remove(lokal));
        } else if (aenderung == "anfang" || aenderung == "ersetzt") {
            const QByteArray name = QFile::encodeName(lokal);
            struct stat vorher {};
            QCOMPARE(::stat(name.constData(), &vorher), 0);
            QThread::msleep(20); // a status-change time of its own on coarse clocks
            if (aenderung == "ersetzt") {
                QVERIFY(QFile::remove(lokal));
                QVERIFY(BytesSchreiben(lokal, ZufallsBytes(groesse, 2)));
            }
            QFile f(lokal);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QCOMPARE(f.write(ZufallsBytes(4096, 3)), 4096);
            // Closed before the times are set: a buffered write flushed later would give the file
            // a new modification time again.
            f.close();
            // Its times put back to the nanosecond, as `touch -r` does.
            const timespec zeiten[2] = {vorher.st_atim, vorher.st_mtim};
            // Access and modification time can be put back this way, the status-change time can't;
            // the call itself renews it.
            QCOMPARE(::utimensat(AT_FDCWD, name.constData(), zeiten, 0), 0);
            struct stat nachher {};
            QCOMPARE(::stat(name.constData(), &nachher), 0);
            // Makes sure the disguise worked: with size and time equal, a refusal must rest on
            // something else in the record.
            QCOMPARE(nachher.st_size, vorher.st_size);
            QCOMPARE(nachher.st_mtim.tv_nsec, vorher.st_mtim.tv_nsec);
            QCOMPARE(nachher.st_mtim.tv_sec, vorher.st_mtim.tv_sec);
        }
        // The record still describes the file from before the change and is compared with what now
        // lies at its path.
        QCOMPARE(ServerReste::Fortsetzbar(h), fortsetzbar);
    }
};

TARVIK_TEST_MAIN(TestServerReste)
#include "tst_serverreste.moc"
