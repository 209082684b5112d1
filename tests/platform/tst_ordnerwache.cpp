// The inotify watch of a folder tree: one watch per folder, folders that appear are watched with
// the files already in them reported, folders moved away are no longer watched, links that lead
// back up the tree end.
#include "support/testumgebung.h"

#include "platform/ordnerwache.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <unistd.h>

using namespace tarvik;
using namespace tarvik::test;

namespace {

QByteArrayList Pfade(const QSignalSpy& spy) {
    QByteArrayList p;
    for (const QList<QVariant>& a : spy)
        p << a.at(0).toByteArray();
    return p;
}

} // namespace

class TestOrdnerWache : public QObject {
    Q_OBJECT
private slots:
    void baum() {
        QTemporaryDir d;
        const QByteArray w = QFile::encodeName(d.path()) + '/';
        QVERIFY(QDir().mkpath(d.filePath(QStringLiteral("a/b"))));
        QVERIFY(QDir().mkpath(d.filePath(QStringLiteral("c"))));
        // A link back to the root: followed once, never watched twice.
        QVERIFY(::symlink(d.path().toLocal8Bit().constData(),
                          d.filePath(QStringLiteral("a/zurueck")).toLocal8Bit().constData()) == 0);
        OrdnerWache wache;
        QSignalSpy geaendert(&wache, &OrdnerWache::Geaendert);
        QSignalSpy weg(&wache, &OrdnerWache::OrdnerWeg);
        QSignalSpy grenze(&wache, &OrdnerWache::Grenze);
        QVERIFY2(wache.Starten(w, true), qPrintable(wache.Fehler()));
        QCOMPARE(wache.AnzahlWachen(), 4);

        QVERIFY(BytesSchreiben(d.filePath(QStringLiteral("a/b/x.txt")), "x"));
        QTRY_VERIFY(Pfade(geaendert).contains(w + "a/b/x.txt"));

        // A new folder with files written at once, and a folder below it.
        QVERIFY(QDir().mkpath(d.filePath(QStringLiteral("neu/tief"))));
        QVERIFY(BytesSchreiben(d.filePath(QStringLiteral("neu/tief/y.txt")), "y"));
        QTRY_VERIFY(Pfade(geaendert).contains(w + "neu/tief/y.txt"));
        QTRY_COMPARE(wache.AnzahlWachen(), 6);
        geaendert.clear();
        QVERIFY(BytesSchreiben(d.filePath(QStringLiteral("neu/tief/y.txt")), "y2"));
        QTRY_VERIFY(Pfade(geaendert).contains(w + "neu/tief/y.txt"));

        // Moved away: reported, and no longer watched.
        QTemporaryDir draussen;
        QVERIFY(
            QDir().rename(d.filePath(QStringLiteral("c")), draussen.filePath(QStringLiteral("c"))));
        QTRY_COMPARE(Pfade(weg), QByteArrayList{w + "c/"});
        QCOMPARE(wache.AnzahlWachen(), 5);
        geaendert.clear();
        QVERIFY(BytesSchreiben(draussen.filePath(QStringLiteral("c/z.txt")), "z"));
        QVERIFY(BytesSchreiben(d.filePath(QStringLiteral("merker.txt")), "m"));
        QTRY_VERIFY(Pfade(geaendert).contains(w + "merker.txt"));
        for (const QByteArray& p : Pfade(geaendert))
            QVERIFY2(!p.contains("z.txt"), p.constData());

        // A deleted file is a change too.
        geaendert.clear();
        QVERIFY(QFile::remove(d.filePath(QStringLiteral("merker.txt"))));
        QTRY_VERIFY(Pfade(geaendert).contains(w + "merker.txt"));
        QCOMPARE(grenze.count(), 0);
    }

    // Without subfolders only the root is watched.
    void nurOben() {
        QTemporaryDir d;
        QVERIFY(QDir().mkpath(d.filePath(QStringLiteral("a"))));
        OrdnerWache wache;
        QSignalSpy geaendert(&wache, &OrdnerWache::Geaendert);
        QVERIFY(wache.Starten(QFile::encodeName(d.path()) + '/', false));
        QCOMPARE(wache.AnzahlWachen(), 1);
        QVERIFY(QDir().mkpath(d.filePath(QStringLiteral("b"))));
        QVERIFY(BytesSchreiben(d.filePath(QStringLiteral("a/x.txt")), "x"));
        QVERIFY(BytesSchreiben(d.filePath(QStringLiteral("o.txt")), "o"));
        QTRY_VERIFY(
            Pfade(geaendert).contains(QFile::encodeName(d.filePath(QStringLiteral("o.txt")))));
        QCOMPARE(wache.AnzahlWachen(), 1);
        for (const QByteArray& p : Pfade(geaendert))
            QVERIFY2(!p.endsWith("a/x.txt"), p.constData());
    }

    // More changes than the kernel's queue holds before they are read: said once, as a limit.
    void ueberlauf() {
        QFile grenzeDatei(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
        QVERIFY(grenzeDatei.open(QIODevice::ReadOnly));
        const int grenze = grenzeDatei.readAll().trimmed().toInt();
        if (grenze <= 0 || grenze > 100000)
            QSKIP("the kernel's event queue is too long to fill here");
        QTemporaryDir d;
        OrdnerWache wache;
        QSignalSpy meldung(&wache, &OrdnerWache::Grenze);
        QVERIFY(wache.Starten(QFile::encodeName(d.path()) + '/', true));
        // Two files in turn: the kernel merges only an event equal to the one before it.
        for (int i = 0; i <= grenze; ++i) {
            QFile f(d.filePath(i % 2 ? QStringLiteral("a") : QStringLiteral("b")));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Append));
            f.write("x");
        }
        QTRY_COMPARE(meldung.count(), 1);
        QVERIFY(meldung.first().at(0).toString().contains(QStringLiteral("übergelaufen")));
        for (int i = 0; i < 100; ++i)
            QVERIFY(BytesSchreiben(d.filePath(QStringLiteral("c")), "c"));
        QTest::qWait(100);
        QCOMPARE(meldung.count(), 1);
    }

    void fehlendeWurzel() {
        OrdnerWache wache;
        QVERIFY(!wache.Starten("/gibt/es/nicht/", true));
        QVERIFY(wache.Fehler().contains(QStringLiteral("/gibt/es/nicht/")));
    }
};

TARVIK_TEST_MAIN(TestOrdnerWache)
#include "tst_ordnerwache.moc"
