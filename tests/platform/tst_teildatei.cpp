// Partial files of downloads: made private under a name no one can guess or plant beforehand,
// opened to go on only where they are the user's own regular file, and put in place with the
// mode a new file or the replaced one has.
#include "support/testumgebung.h"

#include "platform/teildatei.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using tarvik::TeilDatei;

namespace {

mode_t Modus(const QString& pfad) {
    struct stat st {};
    return ::lstat(QFile::encodeName(pfad).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QByteArray Lesen(const QString& pfad) {
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

} // namespace

class TestTeilDatei : public QObject {
    Q_OBJECT
private slots:
    void neuUndPrivat() {
        QTemporaryDir dir;
        const QString ziel = dir.filePath("seite.htm");
        QString grund;
        const auto a = tarvik::TeilDateiAnlegen(ziel, grund);
        const auto b = tarvik::TeilDateiAnlegen(ziel, grund);
        QVERIFY2(a && b, qPrintable(grund));
        QVERIFY(a->pfad != b->pfad);
        QVERIFY2(QFileInfo(a->pfad).fileName().startsWith(".seite.htm.tarvik-teil-"),
                 qPrintable(a->pfad));
        QCOMPARE(QFileInfo(a->pfad).fileName().size(),
                 QStringLiteral(".seite.htm.tarvik-teil-").size() + 16);
        QCOMPARE(Modus(a->pfad), mode_t(0600));
        QCOMPARE(a->groesse(), 0);
        // Another file in its place is not ours any more: neither measured nor removed.
        QVERIFY(QFile::remove(a->pfad));
        QVERIFY(QFile::link(dir.filePath("anderswo"), a->pfad));
        QCOMPARE(a->groesse(), -1);
        a->entfernen();
        QVERIFY(QFileInfo(a->pfad).isSymLink());
        QVERIFY(!a->anDieStelle(ziel));
        QVERIFY(!QFileInfo::exists(ziel));
        b->entfernen();
        QVERIFY(!QFileInfo::exists(b->pfad));
    }

    // Written on only where it is a regular file of ours with no other name; the file a link or
    // a second name leads to stays as it was.
    void oeffnen_data() {
        QTest::addColumn<int>("art"); // 0 own file, 1 symbolic link, 2 second name, 3 missing
        QTest::addColumn<qint64>("ab");
        QTest::addColumn<bool>("gelingt");
        QTest::newRow("eigene, von vorn") << 0 << qint64(0) << true;
        QTest::newRow("eigene, fortgesetzt") << 0 << qint64(4) << true;
        QTest::newRow("eigene, falsche Groesse") << 0 << qint64(3) << false;
        QTest::newRow("Link, von vorn") << 1 << qint64(0) << false;
        QTest::newRow("Link, fortgesetzt") << 1 << qint64(4) << false;
        QTest::newRow("zweiter Name") << 2 << qint64(0) << false;
        QTest::newRow("fehlt, von vorn") << 3 << qint64(0) << true;
    }
    void oeffnen() {
        QFETCH(int, art);
        QFETCH(qint64, ab);
        QFETCH(bool, gelingt);
        QTemporaryDir dir;
        const QString opfer = dir.filePath("opfer");
        const QString teil = dir.filePath(".a.tarvik-teil");
        {
            QFile f(art == 0 ? teil : opfer);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("alt!");
        }
        if (art == 1)
            QVERIFY(QFile::link(opfer, teil));
        if (art == 2)
            QCOMPARE(
                ::link(QFile::encodeName(opfer).constData(), QFile::encodeName(teil).constData()),
                0);
        QFile datei;
        QString grund;
        QCOMPARE(tarvik::TeilDateiOeffnen(datei, teil, ab, grund), gelingt);
        if (gelingt) {
            QVERIFY(grund.isEmpty());
            QCOMPARE(datei.write("neu"), 3);
            datei.close();
            QCOMPARE(Lesen(teil), ab > 0 ? QByteArray("alt!neu") : QByteArray("neu"));
            QCOMPARE(Modus(teil), art == 3 ? mode_t(0600) : Modus(teil));
        } else {
            QVERIFY(!grund.isEmpty());
            QVERIFY(!datei.isOpen());
        }
        if (art != 0)
            QCOMPARE(Lesen(opfer), QByteArray("alt!"));
    }

    // In place, the file has the mode a new file gets, or the mode of the one it replaces.
    void anDieStelle() {
        QTemporaryDir dir;
        const mode_t maske = ::umask(027);
        QString grund;
        const QString neu = dir.filePath("neu.bin");
        const auto a = tarvik::TeilDateiAnlegen(neu, grund);
        QVERIFY(a);
        QVERIFY(a->anDieStelle(neu));
        QCOMPARE(Modus(neu), mode_t(0640));
        ::umask(maske);
        QVERIFY(!QFileInfo::exists(a->pfad));

        const QString alt = dir.filePath("alt.bin");
        QVERIFY(QFile(alt).open(QIODevice::WriteOnly));
        QCOMPARE(::chmod(QFile::encodeName(alt).constData(), 0604), 0);
        const auto b = tarvik::TeilDateiAnlegen(alt, grund);
        QVERIFY(b);
        QVERIFY(b->anDieStelle(alt));
        QCOMPARE(Modus(alt), mode_t(0604));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"alt.bin", "neu.bin"}));
    }
};

TARVIK_TEST_MAIN(TestTeilDatei)
#include "tst_teildatei.moc"
