// The upload-state store: a file counts as new until it is marked as sent with its values, and
// again after any change; many files in one go; a damaged database is replaced.
#include "support/testumgebung.h"

#include "platform/uploadstatus.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <sqlite3.h>

using tarvik::DateiWerte;
using tarvik::UploadStatus;

namespace {

QByteArray schreiben(const QString& pfad, const QByteArray& inhalt) {
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(inhalt);
    return QFile::encodeName(pfad);
}

// The values as read a while after the file's last write: settled, no longer in its tick.
tarvik::DateiWerte Spaeter(const std::optional<tarvik::DateiWerte>& werte) {
    tarvik::DateiWerte w = werte.value_or(tarvik::DateiWerte{});
    w.gelesenNs = std::max(w.mtimeNs, w.ctimeNs) + 5'000'000'000;
    return w;
}

} // namespace

class TestUploadStatus : public QObject {
    Q_OBJECT
private slots:
    void neuBisGesendetUndNachAenderungWiederNeu() {
        QTemporaryDir dir;
        UploadStatus speicher(dir.filePath("tarvik.db"));
        const QByteArray datei = schreiben(dir.filePath("a.txt"), "eins");
        QVERIFY(speicher.ArchivBitGesetzt(datei));
        QVERIFY(speicher.AlsGesendetMarkieren(datei));
        QVERIFY(!speicher.ArchivBitGesetzt(datei));
        schreiben(dir.filePath("a.txt"), "zwei, laenger");
        QVERIFY(speicher.ArchivBitGesetzt(datei));
        QVERIFY(speicher.AlsGesendetMarkieren(datei));
        QVERIFY(speicher.AlsNeuMarkieren(datei));
        QVERIFY(speicher.ArchivBitGesetzt(datei));
        // A file that is gone counts as new and cannot be marked as sent.
        QVERIFY(QFile::remove(dir.filePath("a.txt")));
        QVERIFY(speicher.ArchivBitGesetzt(datei));
        QVERIFY(!speicher.AlsGesendetMarkieren(datei));
    }

    void werteVorDemSendenGelten() {
        QTemporaryDir dir;
        UploadStatus speicher(dir.filePath("tarvik.db"));
        const QByteArray datei = schreiben(dir.filePath("b.bin"), "vorher");
        const auto werte = speicher.ZustandLesen(datei);
        QVERIFY(werte);
        schreiben(dir.filePath("b.bin"), "waehrend des Sendens geaendert");
        QVERIFY(speicher.AlsGesendetMarkieren(datei, *werte));
        QVERIFY(speicher.ArchivBitGesetzt(datei));
    }

    void markierungenBleibenNachNeustart() {
        QTemporaryDir dir;
        const QByteArray datei = schreiben(dir.filePath("c.txt"), "x");
        {
            UploadStatus speicher(dir.filePath("tarvik.db"));
            QVERIFY(speicher.AlsGesendetMarkieren(datei));
        }
        UploadStatus wieder(dir.filePath("tarvik.db"));
        QVERIFY(!wieder.ArchivBitGesetzt(datei));
    }

    // A run gathers its marks in one transaction: the store itself sees them at once, another
    // connection to the same file only once they are written, by Festschreiben, by another
    // kind of write or when the store goes.
    void gesammelteMarkierungen_data() {
        QTest::addColumn<int>("schluss");
        QTest::newRow("Festschreiben") << 0;
        QTest::newRow("anderes Schreiben") << 1;
        QTest::newRow("Speicher geht") << 2;
    }
    void gesammelteMarkierungen() {
        QFETCH(int, schluss);
        QTemporaryDir dir;
        const QString db = dir.filePath("tarvik.db");
        const QByteArray a = schreiben(dir.filePath("a.txt"), "a");
        const QByteArray b = schreiben(dir.filePath("b.txt"), "b");
        const QByteArray c = schreiben(dir.filePath("c.txt"), "c");
        auto speicher = std::make_unique<UploadStatus>(db);
        UploadStatus anderer(db);
        speicher->SammelnBeginnen();
        speicher->SammelnBeginnen(); // a nested run gathers into the same transaction
        QVERIFY(speicher->AlsGesendetMarkieren(a, Spaeter(speicher->ZustandLesen(a))));
        QVERIFY(speicher->AlsGesendetMarkieren(b, Spaeter(speicher->ZustandLesen(b))));
        QVERIFY(!speicher->ArchivBitGesetzt(a));
        QVERIFY(anderer.ArchivBitGesetzt(a));
        speicher->FaelligFestschreiben(); // not a second old yet
        QVERIFY(anderer.ArchivBitGesetzt(b));
        switch (schluss) {
        case 0:
            QVERIFY(speicher->Festschreiben());
            break;
        case 1:
            QVERIFY(speicher->AlsNeuMarkieren(c));
            break;
        default:
            speicher.reset();
        }
        QVERIFY(!anderer.ArchivBitGesetzt(a));
        QVERIFY(!anderer.ArchivBitGesetzt(b));
        if (!speicher)
            return;
        // The outer run still gathers; once it ends, every mark is written at once.
        QVERIFY(speicher->AlsGesendetMarkieren(c, Spaeter(speicher->ZustandLesen(c))));
        QVERIFY(anderer.ArchivBitGesetzt(c));
        QVERIFY(speicher->Festschreiben());
        QVERIFY(!anderer.ArchivBitGesetzt(c));
        if (schluss == 1) // the inner run's end is still open
            QVERIFY(speicher->Festschreiben());
        const QByteArray d = schreiben(dir.filePath("d.txt"), "d");
        QVERIFY(speicher->AlsGesendetMarkieren(d, Spaeter(speicher->ZustandLesen(d))));
        QVERIFY(!anderer.ArchivBitGesetzt(d));
    }

    // A gathering transaction older than a second is written by the next mark or by
    // FaelligFestschreiben, so marks never wait long.
    void gesammelteMarkierungenNachEinerSekunde() {
        QTemporaryDir dir;
        const QString db = dir.filePath("tarvik.db");
        const QByteArray a = schreiben(dir.filePath("a.txt"), "a");
        const QByteArray b = schreiben(dir.filePath("b.txt"), "b");
        UploadStatus speicher(db);
        UploadStatus anderer(db);
        speicher.SammelnBeginnen();
        QVERIFY(speicher.AlsGesendetMarkieren(a, Spaeter(speicher.ZustandLesen(a))));
        QTest::qWait(1100);
        QVERIFY(anderer.ArchivBitGesetzt(a));
        speicher.FaelligFestschreiben();
        QVERIFY(!anderer.ArchivBitGesetzt(a));
        QVERIFY(speicher.AlsGesendetMarkieren(b, Spaeter(speicher.ZustandLesen(b))));
        QTest::qWait(1100);
        QVERIFY(speicher.AlsGesendetMarkieren(a, Spaeter(speicher.ZustandLesen(a))));
        QVERIFY(!anderer.ArchivBitGesetzt(b));
        speicher.Festschreiben();
    }

    // A run's gathered mark carries the hash of the bytes sent into the written row, also when
    // a mark by hand or the refreshing of the selection writes the gathered marks first.
    void gesammelteMarkierungMitInhaltsHash() {
        QTemporaryDir dir;
        const QString db = dir.filePath("tarvik.db");
        const QByteArray a = schreiben(dir.filePath("a.txt"), "erste Datei");
        const QByteArray b = schreiben(dir.filePath("b.txt"), "zweite Datei");
        const QByteArray c = schreiben(dir.filePath("c.txt"), "von Hand");
        const auto hashVon = [](const QByteArray& bytes) {
            tarvik::InhaltsRechner r;
            r.dazu(bytes.constData(), bytes.size());
            return r.ergebnis();
        };
        UploadStatus speicher(db);
        UploadStatus anderer(db);
        speicher.SammelnBeginnen();
        QVERIFY(
            speicher.AlsGesendetMarkieren(a, *speicher.ZustandLesen(a), hashVon("erste Datei")));
        QVERIFY(!anderer.ZeileLesen(a)); // still gathered
        QVERIFY(speicher.Festschreiben(false));
        QCOMPARE(anderer.ZeileLesen(a)->inhalt, hashVon("erste Datei"));

        QVERIFY(
            speicher.AlsGesendetMarkieren(b, *speicher.ZustandLesen(b), hashVon("zweite Datei")));
        QVERIFY(speicher.AlsGesendetMarkieren(c)); // by hand: writes the gathered mark first
        QCOMPARE(anderer.ZeileLesen(b)->inhalt, hashVon("zweite Datei"));
        QVERIFY(!anderer.ZeileLesen(c)->inhalt.gueltig);
        QVERIFY(speicher.Festschreiben());

        // After a restart the rows still know their bytes.
        UploadStatus wieder(db);
        QVERIFY(
            UploadStatus::InhaltUnveraendert(a, *wieder.ZustandLesen(a), *wieder.ZeileLesen(a)));
        QVERIFY(
            UploadStatus::InhaltUnveraendert(b, *wieder.ZustandLesen(b), *wieder.ZeileLesen(b)));
    }

    void vieleInEinemZugUndBaumLesen() {
        QTemporaryDir dir;
        UploadStatus speicher(dir.filePath("tarvik.db"));
        QList<QByteArray> baum;
        for (const char* name : {"w/a", "w/sub/b", "w/sub/tief/c", "w/\xc3\xa4 x"})
            baum << schreiben(dir.filePath(QString::fromUtf8(name)), name);
        // A sibling folder whose name starts like the tree stays outside.
        const QByteArray daneben = schreiben(dir.filePath("w2/d"), "d");
        QVERIFY(speicher.AlleAlsGesendetMarkieren(baum + QList<QByteArray>{daneben}));
        const auto zeilen = speicher.BaumLesen(QFile::encodeName(dir.filePath("w/")));
        QCOMPARE(zeilen.size(), baum.size());
        for (const QByteArray& p : baum)
            QVERIFY(UploadStatus::Gesendet(zeilen, p, *speicher.ZustandLesen(p)));
        QVERIFY(!zeilen.contains(daneben));

        QVERIFY(speicher.AlleAlsNeuMarkieren(baum));
        QVERIFY(speicher.BaumLesen(QFile::encodeName(dir.filePath("w"))).isEmpty());
        QVERIFY(!speicher.ArchivBitGesetzt(daneben));
    }

    void inhaltsHashWirdGespeichert() {
        QTemporaryDir dir;
        UploadStatus speicher(dir.filePath("tarvik.db"));
        const QByteArray datei = schreiben(dir.filePath("h.txt"), "gesendete Bytes");
        tarvik::InhaltsRechner rechner;
        rechner.dazu("gesendete ", 10);
        rechner.dazu("Bytes", 5);
        const tarvik::InhaltsHash hash = rechner.ergebnis();
        QVERIFY(hash.gueltig);
        QCOMPARE(tarvik::InhaltsHash::ausRoh(hash.roh().constData(), 16), hash);
        const auto werte = speicher.ZustandLesen(datei);
        QVERIFY(speicher.AlsGesendetMarkieren(datei, *werte, hash));
        QCOMPARE(speicher.ZeileLesen(datei)->inhalt, hash);
        QVERIFY(UploadStatus::InhaltUnveraendert(datei, *werte, *speicher.ZeileLesen(datei)));

        // Unmarking by hand keeps the hash while the values stay, and drops it when they differ.
        QVERIFY(speicher.AlleAlsGesendetMarkieren({datei}));
        QCOMPARE(speicher.ZeileLesen(datei)->inhalt, hash);
        schreiben(dir.filePath("h.txt"), "gesendete Bytes");
        QVERIFY(speicher.AlsGesendetMarkieren(datei));
        QVERIFY(!speicher.ZeileLesen(datei)->inhalt.gueltig);
        // Without a stored hash nothing counts as unchanged.
        QVERIFY(!UploadStatus::InhaltUnveraendert(datei, *speicher.ZustandLesen(datei),
                                                  *speicher.ZeileLesen(datei)));
    }

    void inhaltUnveraendert_data() {
        QTest::addColumn<QByteArray>("jetzt");
        QTest::addColumn<bool>("gleich");
        QTest::newRow("gleiche Bytes") << QByteArray("abcdef") << true;
        QTest::newRow("ein Byte anders") << QByteArray("abcdeX") << false;
        QTest::newRow("anders lang") << QByteArray("abcdefg") << false;
        QTest::newRow("leer") << QByteArray() << false;
    }
    void inhaltUnveraendert() {
        QFETCH(QByteArray, jetzt);
        QFETCH(bool, gleich);
        QTemporaryDir dir;
        UploadStatus speicher(dir.filePath("tarvik.db"));
        const QByteArray datei = schreiben(dir.filePath("i"), "abcdef");
        tarvik::InhaltsRechner rechner;
        rechner.dazu("abcdef", 6);
        QVERIFY(speicher.AlsGesendetMarkieren(datei, *speicher.ZustandLesen(datei),
                                              rechner.ergebnis()));
        QVERIFY(QFile::remove(dir.filePath("i")));
        schreiben(dir.filePath("i"), jetzt);
        const auto werte = speicher.ZustandLesen(datei);
        QCOMPARE(UploadStatus::InhaltUnveraendert(datei, *werte, *speicher.ZeileLesen(datei)),
                 gleich);
        // Values other than the file's (it changed after the search) never count as unchanged.
        DateiWerte anders = *werte;
        anders.mtimeNs += 1;
        QVERIFY(!UploadStatus::InhaltUnveraendert(datei, anders, *speicher.ZeileLesen(datei)));
    }

    // Values taken while the file's time stamp was still open: a same-size write in the same
    // tick would leave every value as it was, so such a row never counts as settled.
    void offenerZeitstempel_data() {
        QTest::addColumn<qint64>("mtime");
        QTest::addColumn<qint64>("ctime");
        QTest::addColumn<qint64>("gelesenNachNs");
        QTest::addColumn<bool>("offen");
        const qint64 s = 1'000'000'000;
        QTest::newRow("im selben Takt") << 1000 * s + 123 << 1000 * s + 123 << qint64(0) << true;
        QTest::newRow("ctime spaeter") << 1000 * s + 123 << 1005 * s + 7 << qint64(1000000) << true;
        QTest::newRow("Sekunden, 1 s spaeter") << 1000 * s << 1000 * s << s << true;
        QTest::newRow("Sekunden, 5 s spaeter") << 1000 * s << 1000 * s << 5 * s << false;
        QTest::newRow("Nanosekunden, 1 s spaeter") << 1000 * s + 1 << 1000 * s + 1 << s << false;
        QTest::newRow("Zeit in der Zukunft") << 2000 * s + 9 << 2000 * s + 9 << -s << true;
    }
    void offenerZeitstempel() {
        QFETCH(qint64, mtime);
        QFETCH(qint64, ctime);
        QFETCH(qint64, gelesenNachNs);
        QFETCH(bool, offen);
        DateiWerte w{1, 2, 3, mtime, ctime, std::max(mtime, ctime) + gelesenNachNs};
        QCOMPARE(tarvik::ZeitstempelOffen(w), offen);
        w.gelesenNs = 0; // unknown moment: as before
        QVERIFY(!tarvik::ZeitstempelOffen(w));
    }

    void gesendetImSelbenTaktWirdNachInhaltGeprueft() {
        QTemporaryDir dir;
        UploadStatus speicher(dir.filePath("tarvik.db"));
        const QByteArray datei = schreiben(dir.filePath("t.txt"), "abcdef");
        tarvik::InhaltsRechner rechner;
        rechner.dazu("abcdef", 6);
        auto werte = speicher.ZustandLesen(datei);
        QVERIFY(werte);
        werte->gelesenNs = std::max(werte->mtimeNs, werte->ctimeNs); // read in the write's tick
        QVERIFY(speicher.AlsGesendetMarkieren(datei, *werte, rechner.ergebnis()));
        // The very values the file had do not count as sent: a rewrite could keep them all.
        const auto zeilen = speicher.BaumLesen(QFile::encodeName(dir.path()));
        QVERIFY(zeilen.value(datei).offen());
        QVERIFY(!UploadStatus::Gesendet(zeilen, datei, *werte));
        // The content decides: unchanged bytes are not new, other bytes of the same size are.
        QVERIFY(!speicher.ArchivBitGesetzt(datei));
        schreiben(dir.filePath("t.txt"), "abcdeX");
        QVERIFY(speicher.ArchivBitGesetzt(datei));

        // Values read a while after the write are settled, as before.
        schreiben(dir.filePath("t.txt"), "abcdef");
        werte = speicher.ZustandLesen(datei);
        werte->gelesenNs = std::max(werte->mtimeNs, werte->ctimeNs) + 5'000'000'000;
        QVERIFY(speicher.AlsGesendetMarkieren(datei, *werte, rechner.ergebnis()));
        QVERIFY(!speicher.ZeileLesen(datei)->offen());
        QVERIFY(UploadStatus::Gesendet(speicher.BaumLesen(QFile::encodeName(dir.path())), datei,
                                       *werte));
    }

    // Without a hash nothing can check the content later: an upload's values taken in the
    // write's tick make the file count as changed, so it goes out once more. A mark by hand
    // stays as given.
    void gesendetImSelbenTaktOhneHashGiltAlsGeaendert() {
        QTemporaryDir dir;
        UploadStatus speicher(dir.filePath("tarvik.db"));
        const QByteArray datei = schreiben(dir.filePath("t.txt"), "abcdef");
        auto werte = speicher.ZustandLesen(datei);
        QVERIFY(werte);
        werte->gelesenNs = std::max(werte->mtimeNs, werte->ctimeNs); // read in the write's tick
        QVERIFY(speicher.AlsGesendetMarkieren(datei, *werte));
        QVERIFY(speicher.ZeileLesen(datei)->offen());
        QVERIFY(!UploadStatus::Gesendet(speicher.BaumLesen(QFile::encodeName(dir.path())), datei,
                                        *werte));
        QVERIFY(speicher.ArchivBitGesetzt(datei));

        QVERIFY(speicher.AlsGesendetMarkieren(datei));
        QVERIFY(!speicher.ZeileLesen(datei)->offen());
        QVERIFY(!speicher.ArchivBitGesetzt(datei));
    }

    void speicherOhneInhaltsspalteWirdErweitert() {
        QTemporaryDir dir;
        const QString db = dir.filePath("tarvik.db");
        const QByteArray datei = schreiben(dir.filePath("j"), "j");
        const auto werte = tarvik::DateiWerteLesen(datei);
        {
            sqlite3* h = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(db).constData(), &h), SQLITE_OK);
            const QByteArray sql =
                "CREATE TABLE gesendet (pfad BLOB PRIMARY KEY, geraet INTEGER NOT NULL,"
                " inode INTEGER NOT NULL, groesse INTEGER NOT NULL, mtime INTEGER NOT NULL,"
                " ctime INTEGER NOT NULL) WITHOUT ROWID; INSERT INTO gesendet VALUES (X'" +
                datei.toHex() + "', " + QByteArray::number(werte->geraet) + ", " +
                QByteArray::number(werte->inode) + ", " + QByteArray::number(werte->groesse) +
                ", " + QByteArray::number(werte->mtimeNs) + ", " +
                QByteArray::number(werte->ctimeNs) + ")";
            QCOMPARE(sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(h);
        }
        QStringList meldungen;
        UploadStatus speicher(db, [&](const QString& t) { meldungen << t; });
        QVERIFY(meldungen.isEmpty());
        QVERIFY(!speicher.ArchivBitGesetzt(datei));
        QVERIFY(!speicher.ZeileLesen(datei)->inhalt.gueltig);
        tarvik::InhaltsRechner rechner;
        rechner.dazu("j", 1);
        // The old store has no server paths yet; it records them from now on.
        const tarvik::ServerKonto ziel{QStringLiteral("ftp.example.org:21"), QStringLiteral("u")};
        QVERIFY(speicher.ServerDateienLesen(ziel).isEmpty());
        QVERIFY(speicher.AlsGesendetMarkieren(datei, *werte, rechner.ergebnis(), ziel,
                                              QStringLiteral("/web/j")));
        QCOMPARE(speicher.BaumLesen(QFile::encodeName(dir.path() + "/")).value(datei).inhalt,
                 rechner.ergebnis());
        QCOMPARE(speicher.ServerDateienLesen(ziel).size(), 1);
    }

    // Where a file went is written with its mark, in the run's gathered write; each server
    // path belongs to the file sent there last, per server and account.
    void serverPfadeMitDerMarkierung() {
        QTemporaryDir dir;
        const QString db = dir.filePath("tarvik.db");
        const QByteArray a = schreiben(dir.filePath("a.txt"), "a");
        const QByteArray b = schreiben(dir.filePath("b.txt"), "b");
        const tarvik::ServerKonto ziel{QStringLiteral("127.0.0.1:2121"), QStringLiteral("u")};
        const tarvik::ServerKonto andererZiel{QStringLiteral("127.0.0.1:2121"),
                                              QStringLiteral("v")};
        UploadStatus speicher(db);
        UploadStatus anderer(db);
        speicher.SammelnBeginnen();
        QVERIFY(speicher.AlsGesendetMarkieren(a, Spaeter(speicher.ZustandLesen(a)), {}, ziel,
                                              QStringLiteral("/web/ä b.txt")));
        QVERIFY(anderer.ServerDateienLesen(ziel).isEmpty());
        QVERIFY(anderer.ArchivBitGesetzt(a));
        QVERIFY(speicher.Festschreiben());
        QVERIFY(!anderer.ArchivBitGesetzt(a));
        auto dateien = anderer.ServerDateienLesen(ziel);
        QCOMPARE(dateien.size(), 1);
        QCOMPARE(dateien.at(0).serverpfad, QStringLiteral("/web/ä b.txt"));
        QCOMPARE(dateien.at(0).lokal, a);
        QCOMPARE(dateien.at(0).stand.groesse, -1);
        QCOMPARE(dateien.at(0).stand.mzeit, -1);
        QVERIFY(dateien.at(0).stand.hash.isEmpty());

        // Another file sent to the same path takes it over, with what the server showed for
        // it; a run that leaves files new records the path alone.
        QVERIFY(speicher.ServerPfadMerken(b, ziel, QStringLiteral("/web/ä b.txt"),
                                          {1, 1767225600, "SHA-256:ab01"}));
        dateien = anderer.ServerDateienLesen(ziel);
        QCOMPARE(dateien.size(), 1);
        QCOMPARE(dateien.at(0).lokal, b);
        QCOMPARE(dateien.at(0).stand.groesse, 1);
        QCOMPARE(dateien.at(0).stand.mzeit, 1767225600);
        QCOMPARE(dateien.at(0).stand.hash, QByteArray("SHA-256:ab01"));
        QVERIFY(anderer.ArchivBitGesetzt(b));
        QVERIFY(anderer.ServerDateienLesen(andererZiel).isEmpty());
        QVERIFY(speicher.ServerDateiVergessen(ziel, QStringLiteral("/web/ä b.txt")));
        QVERIFY(anderer.ServerDateienLesen(ziel).isEmpty());

        QVERIFY(speicher.OrdnerErstelltMerken(ziel, QStringLiteral("/web/neu")));
        QVERIFY(speicher.OrdnerErstelltMerken(ziel, QStringLiteral("/web/neu")));
        QCOMPARE(anderer.ErstellteOrdnerLesen(ziel), QStringList{QStringLiteral("/web/neu")});
        QVERIFY(anderer.ErstellteOrdnerLesen(andererZiel).isEmpty());
        QVERIFY(speicher.OrdnerVergessen(ziel, QStringLiteral("/web/neu")));
        QVERIFY(anderer.ErstellteOrdnerLesen(ziel).isEmpty());
    }

    void beschaedigteDatenbankWirdErsetzt() {
        QTemporaryDir dir;
        const QString db = dir.filePath("tarvik.db");
        QByteArray muell(8192, '\x5a');
        muell.prepend("kein SQLite");
        QVERIFY(!schreiben(db, muell).isEmpty());
        const QByteArray datei = schreiben(dir.filePath("e.txt"), "e");
        QStringList meldungen;
        UploadStatus speicher(db, [&](const QString& t) { meldungen << t; });
        QCOMPARE(meldungen.size(), 1);
        QVERIFY(meldungen.first().contains(QStringLiteral("beschädigt")));
        const QStringList beiseite = QDir(dir.path()).entryList({"tarvik.db.defekt-*"});
        QCOMPARE(beiseite.size(), 1);
        QFile alt(dir.filePath(beiseite.first()));
        QVERIFY(alt.open(QIODevice::ReadOnly));
        QCOMPARE(alt.readAll(), muell);
        // The fresh store works: every file new, marks are kept.
        QVERIFY(speicher.ArchivBitGesetzt(datei));
        QVERIFY(speicher.AlsGesendetMarkieren(datei));
        QVERIFY(!speicher.ArchivBitGesetzt(datei));
    }

    void nichtZuOeffnenGibtSpeicherImArbeitsspeicher() {
        QStringList meldungen;
        UploadStatus speicher(QStringLiteral("/nicht/vorhanden/tarvik.db"),
                              [&](const QString& t) { meldungen << t; });
        QCOMPARE(meldungen.size(), 1);
        QTemporaryDir dir;
        const QByteArray datei = schreiben(dir.filePath("f"), "f");
        QVERIFY(speicher.ArchivBitGesetzt(datei));
        QVERIFY(speicher.AlsGesendetMarkieren(datei));
        QVERIFY(!speicher.ArchivBitGesetzt(datei));
    }

    // The store is private to the user, also when an older one was readable.
    void privateDatei_data() {
        QTest::addColumn<bool>("vorher");
        QTest::newRow("neu") << false;
        QTest::newRow("vorher lesbar") << true;
    }
    void privateDatei() {
        QFETCH(bool, vorher);
        QTemporaryDir dir;
        const QString db = dir.filePath("tarvik.db");
        if (vorher) {
            { UploadStatus alt(db); }
            QVERIFY(QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        UploadStatus speicher(db);
        QVERIFY(speicher.AlsGesendetMarkieren(schreiben(dir.filePath("a"), "a")));
        const auto privat = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QCOMPARE(QFile::permissions(db) & 0x7077, privat);
        for (const char* anhang : {"-wal", "-shm"})
            if (QFileInfo::exists(db + QLatin1String(anhang)))
                QCOMPARE(QFile::permissions(db + QLatin1String(anhang)) & 0x7077, privat);
    }

    void standardSpeicherLiegtImUserVerzeichnis() {
        UploadStatus::StandardSchliessen();
        QTemporaryDir dir;
        const QByteArray datei = schreiben(dir.filePath("g"), "g");
        QVERIFY(UploadStatus::Standard().AlsGesendetMarkieren(datei));
        QVERIFY(QFileInfo(UploadStatus::Standard().datei()).fileName() == "tarvik.db");
        QVERIFY(QFileInfo::exists(UploadStatus::Standard().datei()));
        QVERIFY(UploadStatus::Standard().datei().startsWith(tarvik::test::TestWurzel()));
        UploadStatus::StandardSchliessen();
    }
};

TARVIK_TEST_MAIN(TestUploadStatus)
#include "tst_uploadstatus.moc"
