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

#include <sqlite3.h>

using namespace tarvik;
using namespace tarvik::test;

// The tests share one folder and the store behind the static ServerReste calls, so init() has to
// empty both before each test and each data row.
class TestServerReste : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_ordner;

    // Reads size and modification time from the disk at the moment of the call, so it has to run
    // before a test changes the file.
    static ServerReste::Herkunft HerkunftVon(const QString& lokal, const QString& ziel) {
        const QFileInfo info(lokal);
        return {ziel, lokal, info.size(), info.lastModified().toMSecsSinceEpoch()};
    }

private slots:
    void init() {
        // Closed first, because an open connection would go on using the database file that is
        // deleted with the folder below.
        ServerReste::Schliessen();
        UserVerzeichnis = m_ordner.path() + QStringLiteral("/benutzer");
        QDir(UserVerzeichnis).removeRecursively();
        QVERIFY(QDir().mkpath(UserVerzeichnis));
    }
    void cleanupTestCase() { ServerReste::Schliessen(); }

    // A store written before the origin was kept gets its columns and keeps its rows.
    void alterSpeicherWirdErweitert() {
        sqlite3* db = nullptr;
        const QByteArray datei = QFile::encodeName(UserVerzeichnis + QStringLiteral("/tarvik.db"));
        QCOMPARE(sqlite3_open(datei.constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db,
                              "CREATE TABLE serverreste (konto TEXT NOT NULL, pfad TEXT NOT NULL, "
                              "PRIMARY KEY (konto, pfad));"
                              "INSERT INTO serverreste VALUES ('a@h:21', '/alt.part')",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // This connection is closed before the first ServerReste call, so it holds no lock when
        // the store adds its columns.
        sqlite3_close(db);

        QCOMPARE(ServerReste::Liste("a@h:21"), QStringList{"/alt.part"});
        const std::optional<ServerReste::Herkunft> alt =
            ServerReste::HerkunftVon("a@h:21", "/alt.part");
        // The row is found, so the optional holds a value, but its target is empty; such an entry
        // must not be continued.
        QVERIFY(alt);
        QVERIFY(alt->ziel.isEmpty());
        QVERIFY(!ServerReste::Fortsetzbar(*alt));
        // 5 << 20 is 5242880 bytes. /lokal/gross.bin need not exist, because the test only
        // compares stored values and never asks whether h may be continued.
        const ServerReste::Herkunft h{"/www/gross.bin", "/lokal/gross.bin", 5 << 20, 1234};
        QVERIFY(ServerReste::Merken("a@h:21", "/www/.tarvik-1.part", h));
        const std::optional<ServerReste::Herkunft> neu =
            ServerReste::HerkunftVon("a@h:21", "/www/.tarvik-1.part");
        QVERIFY(neu);
        QCOMPARE(neu->ziel, h.ziel);
        QCOMPARE(neu->lokal, h.lokal);
        QCOMPARE(neu->groesse, h.groesse);
        QCOMPARE(neu->geaendert, h.geaendert);
        QCOMPARE(ServerReste::FuerZiel("a@h:21", "/www/gross.bin"), "/www/.tarvik-1.part");
        // A target belongs to its account: the same path under b@h:21 finds nothing, nor does
        // another target under a@h:21.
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
            // Hides its entry from Liste for as long as it lives. The row stays stored, so both
            // paths are listed again after the block.
            const ServerReste::Unterwegs unterwegs("a@h:21", "/www/.tarvik-2.part");
            QCOMPARE(ServerReste::Liste("a@h:21"), QStringList{"/www/.tarvik-3.part"});
        }
        QCOMPARE(ServerReste::Liste("a@h:21"),
                 QStringList({"/www/.tarvik-2.part", "/www/.tarvik-3.part"}));
    }

    void fortsetzbar_data() {
        QTest::addColumn<QString>("aenderung");
        QTest::addColumn<bool>("fortsetzbar");
        QTest::newRow("unveraendert") << "" << true;
        QTest::newRow("groesse") << "groesse" << false;
        QTest::newRow("zeit") << "zeit" << false;
        QTest::newRow("geloescht") << "geloescht" << false;
        QTest::newRow("zu klein") << "klein" << false;
    }
    void fortsetzbar() {
        QFETCH(QString, aenderung);
        QFETCH(bool, fortsetzbar);
        const QString lokal = m_ordner.filePath(QStringLiteral("datei.bin"));
        // The limit itself still counts: a file of exactly kFortsetzbarAb bytes may be continued,
        // one byte less may not, even though it matches its origin.
        const qsizetype groesse =
            aenderung == "klein" ? ServerReste::kFortsetzbarAb - 1 : ServerReste::kFortsetzbarAb;
        QVERIFY(BytesSchreiben(lokal, ZufallsBytes(groesse, 1)));
        const ServerReste::Herkunft h = HerkunftVon(lokal, QStringLiteral("/datei.bin"));
        if (aenderung == "groesse") {
            QFile f(lokal);
            QVERIFY(f.open(QIODevice::Append));
            // The origin says kFortsetzbarAb bytes, the disk one more. The byte may stay buffered
            // until f closes at the end of the block, before the final check.
            f.write("x");
        } else if (aenderung == "zeit") {
            QFile f(lokal);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Moves the time back one hour and leaves the size alone, so only the time stamp can
            // give the change away.
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                  QFileDevice::FileModificationTime));
        } else if (aenderung == "geloescht") {
            QVERIFY(QFile::remove(lokal));
        }
        QCOMPARE(ServerReste::Fortsetzbar(h), fortsetzbar);
    }
};

TARVIK_TEST_MAIN(TestServerReste)
#include "tst_serverreste.moc"
