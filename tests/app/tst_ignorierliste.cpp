// The ignore files ".tarvikignore": the rules of .gitignore line by line, in subfolders, through
// the local selection, in the deletion plan, and at the size of a large site.
#include "support/testumgebung.h"

#include "app/lokaledateienmodell.h"
#include "app/lokaledateiensuche.h"
#include "app/serverloeschung.h"
#include "platform/ignorierliste.h"
#include "platform/uploadstatus.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

using tarvik::IgnorierPruefer;
using tarvik::LokaleDateienModell;
using tarvik::UploadStatus;

namespace {

// Writes the bytes unchanged, so rules with CR LF or trailing spaces reach the reader exactly as a
// test gives them.
void anlegen(const QString& pfad, const QByteArray& inhalt) {
    // Creates all missing parent folders, which lets a test name "sub/tief/n.tmp" without
    // preparing anything.
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(inhalt);
}

// Returns the paths relative to the root in the order of the model. The root has to end in a
// slash: with "/tmp/a/" the path "/tmp/a/sub/z.log" becomes "sub/z.log", without it a slash would
// remain in front.
QStringList zeilen(const LokaleDateienModell& m, const QString& wurzel) {
    QStringList ergebnis;
    for (int i = 0; i < m.AnzahlDateien(); ++i)
        ergebnis << m.VollerPfad(i).mid(wurzel.size());
    return ergebnis;
}

} // namespace

// The rules are tested first on the checker alone, then through the three parts that rely on it:
// the local selection, the deletion plan and the file search. Each test works in a temporary
// folder of its own that disappears with it.
class TestIgnorierliste : public QObject {
    Q_OBJECT
private slots:
    // Each row: the project folder's ignore file, the one of "sub/", a path below the project
    // folder (a folder when "ordner"), and whether it is ignored.
    void regeln_data() {
        QTest::addColumn<QByteArray>("oben");
        QTest::addColumn<QByteArray>("unten");
        QTest::addColumn<QString>("pfad");
        QTest::addColumn<bool>("ordner");
        QTest::addColumn<bool>("ignoriert");
        // An empty array means that no ignore file is written at all.
        const QByteArray keine;
        auto zeile = [&](const char* name, const QByteArray& oben, const QByteArray& unten,
                         const char* pfad, bool ordner, bool ignoriert) {
            QTest::newRow(name) << oben << unten << QString::fromUtf8(pfad) << ordner << ignoriert;
        };
        // A pattern without a slash applies to the name at any depth; the whole name has to match,
        // so "a.logx" stays.
        zeile("Endung", "*.log", keine, "a.log", false, true);
        zeile("Endung in jeder Tiefe", "*.log", keine, "sub/tief/a.log", false, true);
        zeile("Endung verlangt das Ende", "*.log", keine, "a.logx", false, false);
        // Among the matching lines the last one decides, so the order of pattern and exception
        // changes the result.
        zeile("Ausnahme", "*.log\n!keep.log", keine, "keep.log", false, false);
        zeile("Ausnahme in jeder Tiefe", "*.log\n!keep.log", keine, "sub/keep.log", false, false);
        zeile("die letzte Zeile gewinnt", "!keep.log\n*.log", keine, "keep.log", false, true);
        zeile("fuehrender Schraegstrich verankert", "/build", keine, "build", true, true);
        zeile("verankert nur oben", "/build", keine, "sub/build", true, false);
        zeile("verankert auch Dateien", "/build", keine, "build", false, true);
        // A slash at the end limits the rule to folders. The flag in the row decides which is
        // meant, since the path itself is not created on disk.
        zeile("nur Ordner: Datei bleibt", "build/", keine, "build", false, false);
        zeile("nur Ordner: Ordner", "build/", keine, "build", true, true);
        zeile("nur Ordner in jeder Tiefe", "build/", keine, "sub/x/build", true, true);
        // No line matches "x.js" itself; it is ignored because a folder above it is.
        zeile("Inhalt eines ignorierten Ordners", "build/", keine, "build/a/x.js", false, true);
        // A slash inside the pattern ties it to the folder of the ignore file, just as a leading
        // one does.
        zeile("Ordner in der Mitte verankert", "doc/frotz", keine, "doc/frotz", false, true);
        zeile("Ordner in der Mitte nicht tiefer", "doc/frotz", keine, "a/doc/frotz", false, false);
        zeile("Stern nimmt keinen Schraegstrich", "doc/*.pdf", keine, "doc/x/a.pdf", false, false);
        zeile("Stern im Ordner", "doc/*.pdf", keine, "doc/a.pdf", false, true);
        // Between two slashes the double star stands for any number of folders, none included, so
        // "doc/a.pdf" matches as well as "doc/x/y/a.pdf".
        zeile("Doppelstern: kein Ordner", "doc/**/*.pdf", keine, "doc/a.pdf", false, true);
        zeile("Doppelstern: tiefe Ordner", "doc/**/*.pdf", keine, "doc/x/y/a.pdf", false, true);
        zeile("Doppelstern verankert", "doc/**/*.pdf", keine, "sub/doc/a.pdf", false, false);
        zeile("fuehrender Doppelstern oben", "**/tmp", keine, "tmp", true, true);
        zeile("fuehrender Doppelstern tief", "**/tmp", keine, "a/b/tmp", true, true);
        zeile("fuehrender Doppelstern ganzer Name", "**/tmp", keine, "a/tmpx", true, false);
        zeile("Doppelstern innen: null Ordner", "a/**/b", keine, "a/b", false, true);
        zeile("Doppelstern innen: ein Ordner", "a/**/b", keine, "a/x/b", false, true);
        zeile("Doppelstern innen: drei Ordner", "a/**/b", keine, "a/x/y/z/b", false, true);
        // It covers whole folder names only: "xb" is not "b" with something in front.
        zeile("Doppelstern innen: Namensteil", "a/**/b", keine, "a/xb", false, false);
        zeile("Doppelstern am Ende: Inhalt", "foo/**", keine, "foo/a/b", false, true);
        // The pattern takes what lies below the folder, not the folder itself, so the folder can
        // still be entered.
        zeile("Doppelstern am Ende: der Ordner", "foo/**", keine, "foo", true, false);
        zeile("Doppelstern im Namen ist ein Stern", "a**z", keine, "abcz", false, true);
        zeile("Doppelstern im Namen nicht ueber Ordner", "x/a**z", keine, "x/a/z", false, false);
        zeile("Raute ist Kommentar", "#file", keine, "#file", false, false);
        // The doubled backslash is C++ notation; the file contains a single one, which takes the
        // special meaning from the next character.
        zeile("Raute maskiert", "\\#file", keine, "#file", false, true);
        zeile("Ausrufezeichen maskiert", "\\!x", keine, "!x", false, true);
        // The first line ignores everything. Were the second read as an exception, the file would
        // be let through, so the result tells the two readings apart.
        zeile("maskiertes Ausrufezeichen ist keine Ausnahme", "*\n\\!x", keine, "!x", false, true);
        zeile("Leerzeichen am Ende fallen weg", "foo   ", keine, "foo", false, true);
        zeile("Leerzeichen am Ende zaehlen nicht", "foo   ", keine, "foo ", false, false);
        zeile("maskiertes Leerzeichen bleibt", "foo\\ ", keine, "foo ", false, true);
        zeile("maskiertes Leerzeichen verlangt es", "foo\\ ", keine, "foo", false, false);
        zeile("Leerzeichen innen zaehlt", "a b", keine, "a b", false, true);
        zeile("Bereich trifft", "[a-c].txt", keine, "b.txt", false, true);
        zeile("Bereich trifft nicht", "[a-c].txt", keine, "d.txt", false, false);
        zeile("verneinter Bereich", "[!a-c].txt", keine, "d.txt", false, true);
        zeile("verneinter Bereich trifft nicht", "[!a-c].txt", keine, "a.txt", false, false);
        zeile("Klasse", "[[:digit:]]*.txt", keine, "1a.txt", false, true);
        zeile("Klammer zuerst ist ein Zeichen", "[]a].txt", keine, "].txt", false, true);
        // An unclosed bracket makes the line match nothing, not even a file of exactly that name.
        zeile("offene Klammer trifft nichts", "[abc", keine, "[abc", false, false);
        zeile("Ausnahme fuer einen Ordner", "*/\n!keep/", keine, "keep", true, false);
        zeile("Ausnahme fuer einen Ordner gilt nur ihm", "*/\n!keep/", keine, "weg", true, true);
        zeile("Fragezeichen", "a?c", keine, "abc", false, true);
        zeile("Fragezeichen ein Zeichen", "a?c", keine, "abbc", false, false);
        zeile("Fragezeichen kein Schraegstrich", "x/a?c", keine, "x/a/c", false, false);
        zeile("Ausnahme im ausgeschlossenen Ordner", "build/\n!build/keep.txt", keine,
              "build/keep.txt", false, true);
        zeile("Ausnahme im verankerten Ordner", "/geheim\n!/geheim/ok", keine, "geheim/ok", false,
              true);
        zeile("Ausnahme wenn nur der Inhalt ausgeschlossen ist", "build/*\n!build/keep.txt", keine,
              "build/keep.txt", false, false);
        zeile("Leerzeilen und Kommentare", "# *.txt\n\n   \n", keine, "a.txt", false, false);
        // The CR must not become part of the pattern, or "/x" would no longer match the file "x".
        zeile("Windows-Zeilenenden", "*.log\r\n/x\r\n", keine, "x", false, true);
        zeile("Gross und Klein zaehlen", "*.LOG", keine, "a.log", false, false);
        // The ignore files are ignored without any rule, so they are never offered for sending.
        zeile("die Ignorierdatei selbst", keine, keine, ".tarvikignore", false, true);
        zeile("ohne Regeln nichts", keine, keine, "a.log", false, false);
        // The file in the subfolder is read after the one above and can overrule it, but only for
        // paths below its own folder.
        zeile("untere Datei: Ausnahme unten", "*.log", "!keep.log", "sub/keep.log", false, false);
        zeile("untere Datei gilt nicht oben", "*.log", "!keep.log", "keep.log", false, true);
        zeile("untere Datei: verankert an ihrem Ordner", keine, "/x.txt", "sub/x.txt", false, true);
        zeile("untere Datei: verankert nicht tiefer", keine, "/x.txt", "sub/y/x.txt", false, false);
        zeile("untere Datei: nicht oben", keine, "*.tmp", "a.tmp", false, false);
        zeile("untere Datei: darunter", keine, "*.tmp", "sub/a/b.tmp", false, true);
        // The whole folder is already excluded from above, so the exception in its own ignore file
        // can no longer help.
        zeile("untere Datei holt nichts aus ignoriertem Ordner", "sub/", "!*", "sub/a.txt", false,
              true);
    }
    void regeln() {
        QFETCH(QByteArray, oben);
        QFETCH(QByteArray, unten);
        QFETCH(QString, pfad);
        QFETCH(bool, ordner);
        QFETCH(bool, ignoriert);
        QTemporaryDir dir;
        const QString wurzel = dir.path() + QLatin1Char('/');
        if (!oben.isEmpty())
            anlegen(wurzel + ".tarvikignore", oben);
        if (!unten.isEmpty())
            anlegen(wurzel + "sub/.tarvikignore", unten);
        // The checker takes paths as bytes in the encoding of the file system, hence encodeName()
        // here and below. It is created after the ignore files have been written.
        IgnorierPruefer pruefer(QFile::encodeName(wurzel));
        QCOMPARE(pruefer.Ignoriert(QFile::encodeName(wurzel + pfad), ordner), ignoriert);
    }

    // Through the local selection: what is ignored is not listed (so not sent), the ignore
    // files themselves neither; the project's mask still applies on top.
    void auswahl_data() {
        QTest::addColumn<QString>("maske");
        QTest::addColumn<QStringList>("erwartet");
        // "privat.txt" is excluded at the top only, so the one in "sub/" stays. "*.tmp" stands in
        // the file of "sub/", so "y.tmp" above it stays, while "!z.log" there brings back
        // "sub/z.log". The exception for "wichtig.log" does not reach into "build/".
        QTest::newRow("alles") << "*.*"
                               << QStringList{"index.html", "privat.txt.bak", "wichtig.log",
                                              "y.tmp",      "sub/privat.txt", "sub/z.log"};
        QTest::newRow("Maske dazu") << "*.log" << QStringList{"wichtig.log", "sub/z.log"};
    }
    void auswahl() {
        QFETCH(QString, maske);
        QFETCH(QStringList, erwartet);
        QTemporaryDir dir;
        const QString w = dir.path() + QLatin1Char('/');
        anlegen(w + ".tarvikignore", "# Protokolle\n*.log\n!wichtig.log\nbuild/\n/privat.txt\n");
        for (const char* d : {"index.html", "a.log", "wichtig.log", "privat.txt", "privat.txt.bak",
                              "y.tmp", "build/out.js", "build/wichtig.log", "sub/privat.txt",
                              "sub/x.tmp", "sub/z.log", "sub/tief/n.tmp"})
            anlegen(w + QString::fromUtf8(d), "x");
        anlegen(w + "sub/.tarvikignore", "*.tmp\n!z.log\n");
        UploadStatus speicher(QStringLiteral(":memory:"));
        LokaleDateienModell m;
        // Expects the files of the root before those of the subfolder, since the list is compared
        // including its order.
        m.Einlesen(w, maske, true, speicher);
        QCOMPARE(zeilen(m, w), erwartet);
    }

    // A file that was sent and is now ignored stays on the server, also when it is gone
    // locally; what is not ignored and gone is deleted as before.
    void loeschplanLaesstIgnoriertes() {
        QTemporaryDir dir;
        const QString w = dir.path() + QLatin1Char('/');
        anlegen(w + ".tarvikignore", "*.log\nbuild/\n");
        anlegen(w + "sub/.tarvikignore", "*.tmp\n");
        // The only recorded file that still exists locally; all others count as gone.
        anlegen(w + "index.html", "x");
        QList<tarvik::ServerDatei> aufgezeichnet;
        // "a.log", "build/out.js", "sub/x.tmp" and ".tarvikignore" fall under a rule and stay on
        // the server. "alt.htm" and "sub/y.htm" match none, so these two are to be deleted.
        for (const char* d : {"index.html", "a.log", "alt.htm", "build/out.js", "sub/x.tmp",
                              "sub/y.htm", ".tarvikignore"})
            aufgezeichnet.append({QStringLiteral("/web/") + QString::fromUtf8(d),
                                  QFile::encodeName(w + QString::fromUtf8(d)),
                                  {}});
        const tarvik::LoeschPlan plan =
            tarvik::LoeschungPlanen(w, QStringLiteral("/web/"), QString(), aufgezeichnet,
                                    {QStringLiteral("/web/build"), QStringLiteral("/web/sub")});
        QStringList geloescht;
        for (const tarvik::ServerDatei& d : plan.dateien)
            geloescht << d.serverpfad;
        // Sorted because the order of the plan is not what is being tested.
        geloescht.sort();
        QCOMPARE(geloescht, (QStringList{"/web/alt.htm", "/web/sub/y.htm"}));
        QCOMPARE(plan.ordner, QStringList{}); // each still holds an ignored file
        // An empty text means that nothing holds the plan back; if there is one, it is printed as
        // the reason for the failure.
        QVERIFY2(plan.bremse.isEmpty(), qPrintable(plan.bremse));
    }

    // 100 000 files in 100 folders, each with an ignore file of its own: the listing takes
    // not much longer than without any, since each file is compiled once per folder.
    void grosseAuswahlBleibtSchnell() {
        QTemporaryDir dir;
        const QString w = dir.path() + QLatin1Char('/');
        const QByteArray wurzel = QFile::encodeName(w);
        for (int o = 0; o < 100; ++o) {
            const QByteArray ordner = wurzel + "ordner" + QByteArray::number(o) + '/';
            QVERIFY(QDir().mkpath(QFile::decodeName(ordner)));
            // Every tenth file is a ".log", from "datei0.log" to "datei990.log", which makes 100
            // in each folder and 10 000 in all.
            for (int i = 0; i < 1000; ++i) {
                QFile f(QFile::decodeName(ordner + "datei" + QByteArray::number(i) +
                                          (i % 10 == 0 ? ".log" : ".htm")));
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
        }
        // Counts what the search reports and measures the time it takes. The callback returns true
        // so that the search goes on to the end.
        const auto zaehlen = [&](qint64& ms) {
            int n = 0;
            QElapsedTimer uhr;
            uhr.start();
            tarvik::DateienSuchen(w, QStringLiteral("*.*"), true,
                                  [&n](const QByteArray&, const tarvik::SuchEintrag&) {
                                      ++n;
                                      return true;
                                  });
            ms = uhr.elapsed();
            return n;
        };
        // Both runs write to the same variable, so only the second one, with a warm cache, serves
        // as the baseline.
        qint64 ohne = 0;
        zaehlen(ohne); // the folders come into the cache
        QCOMPARE(zaehlen(ohne), 100000);
        // Only the first two lines affect the files here; the others match nothing and are there
        // for the work of checking them.
        anlegen(w + ".tarvikignore", "*.log\n!datei0.log\n/privat/\ndoc/**/*.pdf\n**/tmp\n"
                                     "[a-c]*.bak\nbuild/\n\\#x\n");
        for (int o = 0; o < 100; ++o)
            anlegen(w + QStringLiteral("ordner%1/.tarvikignore").arg(o),
                    "*.tmp\n!x.tmp\n/abc\ndatei99?.htm\n");
        qint64 mit = 0;
        // The logs take away 10 000, and the exception gives back one "datei0.log" per folder, 100
        // in all. "datei99?.htm" matches nine files per folder, 991 to 999, because 990 is a log:
        // another 900 gone. That leaves 89 200; the 101 ignore files are not counted.
        QCOMPARE(zaehlen(mit), 100000 - 10000 + 100 - 900);
        qInfo("mit %lld ms, ohne %lld ms", mit, ohne);
        // The fixed 200 ms keep a very short baseline from making the limit too tight: with 300 ms
        // without rules, up to 800 ms are allowed.
        QVERIFY2(mit < 2 * ohne + 200,
                 qPrintable(QStringLiteral("mit %1 ms, ohne %2 ms").arg(mit).arg(ohne)));
    }
};

// No window is built in these tests, so the plain macro without an application class is enough.
TARVIK_TEST_MAIN(TestIgnorierliste)
#include "tst_ignorierliste.moc"
