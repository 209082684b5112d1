// The local selection without a window: masks and order of the search, marks from the
// upload-state store, toggling, mark all and unmark all.
#include "support/testumgebung.h"

#include "app/lokaledateienmodell.h"
#include "app/tarvikanwendung.h"
#include "platform/inhaltshash.h"
#include "platform/uploadstatus.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using tarvik::LokaleDateienModell;
using tarvik::UploadStatus;

namespace {

// Creates missing parent folders and replaces existing content. QVERIFY leaves just this helper
// when it fails, so the calling test is marked as failed but runs on. The file is closed on
// return, which puts its content on disk before the next read.
void anlegen(const QString& pfad, const QByteArray& inhalt) {
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(inhalt);
}

// The rows as "folder relative to the root" + name, with the mark in front.
QStringList zeilen(const LokaleDateienModell& m, const QString& wurzel) {
    // The first column is three characters wide and the path is cut by the length of wurzel, so
    // wurzel must be the leading part of the path and end in "/". A marked file u/b gives " +
    // u/b", an unmarked one "   u/b".
    QStringList ergebnis;
    for (int i = 0; i < m.rowCount(); ++i)
        ergebnis << m.Text(i, 0) + m.VollerPfad(i).mid(wurzel.size());
    return ergebnis;
}

} // namespace

// The tree in m_dir is built once and then only read by the tests. Those that change files or
// marks use a temporary folder of their own, since an extra file here would upset the expected
// lists.
class TestLokal : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_wurzel; // ends in "/"

private slots:
    // Qt Test calls this once before the first test. The names are chosen for the edge cases of
    // the search: a leading blank, a hidden file, an empty file, upper-case endings and two levels
    // of folders.
    void initTestCase() {
        m_wurzel = m_dir.path() + "/";
        anlegen(m_wurzel + "b.htm", "bb");
        anlegen(m_wurzel + "A.html", "aaa");
        anlegen(m_wurzel + ".versteckt.htm", "v");
        anlegen(m_wurzel + "leer.txt", "");
        anlegen(m_wurzel + " blank.jpg", "j");
        anlegen(m_wurzel + "z.jpg", "zz");
        anlegen(m_wurzel + "sub/c.htm", "c");
        anlegen(m_wurzel + "sub/d.JPG", "d");
        anlegen(m_wurzel + "sub/tief/e.html", "e");
        // A link back to the root: the root is on the current path, so it is not entered again.
        QVERIFY(QFile::link(m_wurzel, m_wurzel + "sub/schleife"));
    }

    void maskenUndReihenfolge_data() {
        QTest::addColumn<QString>("masken");
        QTest::addColumn<bool>("unter");
        QTest::addColumn<QStringList>("erwartet");
        // The files of a folder come before those of its subfolders, and within a folder they are
        // sorted, with the blank and the dot ahead of the letters. The link sub/schleife must add
        // no row.
        const QStringList alle{" blank.jpg", ".versteckt.htm", "A.html",
                               "b.htm",      "leer.txt",       "z.jpg",
                               "sub/c.htm",  "sub/d.JPG",      "sub/tief/e.html"};
        QTest::newRow("alles") << "*.*" << true << alle;
        // An empty mask list as a whole means everything, whereas an empty piece behind a
        // semicolon, as in "*.htm;", finds nothing.
        QTest::newRow("leere Liste heisst alles") << "" << true << alle;
        QTest::newRow("Stern ohne Punkt") << "*" << true << alle;
        // Each piece makes its own pass through the whole tree, so sub/c.htm of the first piece
        // comes before " blank.jpg" of the second, and a file that fits both is listed twice.
        QTest::newRow("doppelte Stuecke listen zweimal")
            << "*.htm;*.*" << true << (QStringList{".versteckt.htm", "b.htm", "sub/c.htm"} + alle);
        // The pieces are not trimmed: " *.jpg" asks for a name that begins with a blank, so the
        // second pass finds " blank.jpg" alone.
        QTest::newRow("fuehrendes Leerzeichen bleibt")
            << "*.jpg; *.jpg" << true
            << QStringList{" blank.jpg", "z.jpg", "sub/d.JPG", " blank.jpg"};
        QTest::newRow("ohne Unterverzeichnisse")
            << "*.htm" << false << QStringList{".versteckt.htm", "b.htm"};
        QTest::newRow("leeres Stueck findet nichts")
            << "*.htm;" << true << QStringList{".versteckt.htm", "b.htm", "sub/c.htm"};
        // "?" stands for exactly one character, so ".versteckt.htm" does not fit, while case makes
        // no difference.
        QTest::newRow("Fragezeichen und Gross/Klein")
            << "?.HTM*" << true << QStringList{"A.html", "b.htm", "sub/c.htm", "sub/tief/e.html"};
        QTest::newRow("nichts passt") << "*.gif" << true << QStringList{};
    }

    void maskenUndReihenfolge() {
        QFETCH(QString, masken);
        QFETCH(bool, unter);
        QFETCH(QStringList, erwartet);
        // A fresh store in memory knows no file as sent, which is why every row starts out marked.
        UploadStatus speicher(QStringLiteral(":memory:"));
        LokaleDateienModell m;
        m.Einlesen(m_wurzel, masken, unter, speicher);
        QStringList namen = zeilen(m, m_wurzel);
        // Drops the three characters of the mark, leaving the path below the root.
        for (QString& n : namen)
            n = n.mid(3);
        QCOMPARE(namen, erwartet);
        // Everything is new; counters follow the rows, a 0-byte file adds nothing.
        QCOMPARE(m.AnzahlMarkiert(), m.AnzahlDateien());
        // The sum runs over the rows, so a file listed twice counts twice, and the model's totals
        // have to do the same.
        qint64 summe = 0;
        for (int i = 0; i < m.rowCount(); ++i)
            summe += m.Groesse(i);
        QCOMPARE(m.BytesGesamt(), summe);
        QCOMPARE(m.BytesMarkiert(), summe);
    }

    // A "*" of the mask keeps its meaning where the name holds a "*" itself.
    void maskeMitSternImNamen_data() {
        QTest::addColumn<QString>("maske");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("passt");
        // If equal characters were matched before the wildcard was looked at, the "*" of the mask
        // would be used up by the "*" of the name, and the "b" would be left over.
        QTest::newRow("a* / a*b") << "a*"
                                  << "a*b" << true;
        QTest::newRow("*.txt / *abc.txt") << "*.txt"
                                          << "*abc.txt" << true;
        QTest::newRow("*b / **b") << "*b"
                                  << "**b" << true;
        QTest::newRow("a*c / a*bc") << "a*c"
                                    << "a*bc" << true;
        QTest::newRow("? / *") << "?"
                               << "*" << true;
        QTest::newRow("*.txt / *.doc") << "*.txt"
                                       << "*.doc" << false;
        // The reverse case: a "*" in the name is an ordinary character and must not stand in for
        // the "x" that the mask demands.
        QTest::newRow("a*x / a*b") << "a*x"
                                   << "a*b" << false;
        QTest::newRow("Gross/Klein") << "*.TXT"
                                     << "*x.txt" << true;
    }
    void maskeMitSternImNamen() {
        QFETCH(QString, maske);
        QFETCH(QString, name);
        QFETCH(bool, passt);
        QCOMPARE(tarvik::DateiMaske(maske).passt(QFile::encodeName(name)), passt);
    }

    void spaltenTexte() {
        UploadStatus speicher(QStringLiteral(":memory:"));
        LokaleDateienModell m;
        m.Einlesen(m_wurzel, "b.htm", false, speicher);
        QCOMPARE(m.rowCount(), 1);
        QCOMPARE(m.Text(0, 0), QStringLiteral(" + "));
        QCOMPARE(m.Text(0, 1), QStringLiteral("b.htm"));
        QCOMPARE(m.Text(0, 2), m_wurzel);
        QCOMPARE(m.Text(0, 3), QStringLiteral("2"));
        const QDateTime zeit = QFileInfo(m_wurzel + "b.htm").lastModified();
        const QLocale l;
        // The long time format carries the time zone as "t". Taking it out and trimming the blank
        // leaves the time with seconds, built from the locale so that the test does not depend on
        // the machine's language.
        QString zeitFormat = l.timeFormat(QLocale::LongFormat).remove('t').trimmed();
        QCOMPARE(m.Text(0, 4), l.toString(zeit.date(), QLocale::ShortFormat) + " " +
                                   l.toString(zeit.time(), zeitFormat));
        QCOMPARE(m.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Bytes     "));
        QCOMPARE(m.data(m.index(0, 3), Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::AlignRight | Qt::AlignVCenter);
        // Reading a folder that does not exist must also clear the row left from the read before.
        UploadStatus leer(QStringLiteral(":memory:"));
        m.Einlesen(m_wurzel + "fehlt/", "*.*", true, leer);
        QCOMPARE(m.rowCount(), 0);
    }

    // A file sent while its time stamp was open may have been written again unseen: only the
    // content comparison may find it unchanged; without it the file is new again.
    void offenerZeitstempelOhneInhaltsvergleich_data() {
        QTest::addColumn<bool>("inhaltsvergleich");
        QTest::newRow("Inhaltsvergleich an") << true;
        QTest::newRow("Inhaltsvergleich aus") << false;
    }
    void offenerZeitstempelOhneInhaltsvergleich() {
        QFETCH(bool, inhaltsvergleich);
        QTemporaryDir dir;
        const QString w = dir.path() + "/";
        anlegen(w + "a.htm", "abc");
        const QByteArray pfad = QFile::encodeName(w + "a.htm");
        UploadStatus speicher(QStringLiteral(":memory:"));
        // Takes the file's real state, so that the record differs from a normal one in nothing but
        // the reading time set below.
        auto werte = speicher.ZustandLesen(pfad);
        QVERIFY(werte);
        werte->gelesenNs = std::max(werte->mtimeNs, werte->ctimeNs); // sent in the write's tick
        tarvik::InhaltsRechner rechner;
        // The same bytes as in a.htm, so the recorded hash agrees with the file and the content
        // comparison can find it unchanged.
        rechner.dazu("abc", 3);
        QVERIFY(speicher.AlsGesendetMarkieren(pfad, *werte, rechner.ergebnis()));
        // Makes sure that the record really counts as open; otherwise the run without comparison
        // would not test the intended case.
        QVERIFY(speicher.ZeileLesen(pfad)->offen());
        LokaleDateienModell m;
        m.Einlesen(w, "*.*", true, speicher, inhaltsvergleich);
        // With the comparison the equal hash leaves the file unmarked, giving 0; without it
        // nothing proves the file unchanged, so it is marked, giving 1.
        QCOMPARE(m.AnzahlMarkiert(), inhaltsvergleich ? 0 : 1);
    }

    void markierungenKommenAusDemSpeicher() {
        QTemporaryDir dir;
        const QString w = dir.path() + "/";
        anlegen(w + "a", "1");
        anlegen(w + "u/b", "22");
        QTemporaryDir dbDir;
        // The database lies in a folder of its own, because the mask "*.*" would otherwise list it
        // among the files.
        UploadStatus speicher(dbDir.filePath("tarvik.db"));
        LokaleDateienModell m;
        m.Einlesen(w, "*.*", true, speicher);
        QCOMPARE(zeilen(m, w), (QStringList{" + a", " + u/b"}));

        // Unmark all: every flag cleared without a re-read; a re-read agrees.
        QVERIFY(speicher.AlleAlsGesendetMarkieren(m.AllePfade()));
        // The call before changed the store; this one brings the rows to the same state. The read
        // that follows shows that the two agree.
        m.AlleMarkierungenSetzen(false);
        QCOMPARE(m.AnzahlMarkiert(), 0);
        QCOMPARE(m.BytesMarkiert(), 0);
        m.Einlesen(w, "*.*", true, speicher);
        QCOMPARE(zeilen(m, w), (QStringList{"   a", "   u/b"}));

        // A file changed after unmarking is new again.
        anlegen(w + "u/b", "geaendert");
        m.Einlesen(w, "*.*", true, speicher);
        QCOMPARE(zeilen(m, w), (QStringList{"   a", " + u/b"}));
        // The 9 bytes are the length of "geaendert"; the unmarked file a adds nothing.
        QCOMPARE(m.BytesMarkiert(), 9);

        // Mark all, then a read shows every row marked.
        QVERIFY(speicher.AlleAlsNeuMarkieren(m.AllePfade()));
        m.Einlesen(w, "*.*", true, speicher);
        QCOMPARE(zeilen(m, w), (QStringList{" + a", " + u/b"}));
        QCOMPARE(m.AnzahlMarkiert(), 2);
    }
};

TARVIK_TEST_MAIN_MIT(tarvik::TarvikAnwendung, TestLokal)
#include "tst_lokal.moc"
