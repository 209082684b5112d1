// Planning the deletions on the server without a window or a connection: what was sent and is
// gone locally, what masks protect, which created folders go, and the safety brake.
#include "support/testumgebung.h"

#include "app/serverloeschung.h"
#include "app/vorschau.h"
#include "tst_senden_aufbau.h"

#include <QTemporaryDir>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// "rel" is recorded as sent to /web/rel; "rel|/server/pfad" to that path; "/anderswo/rel" is
// a local file outside the project's folder.
QList<ServerDatei> Aufzeichnung(const QString& lokal, const QStringList& eintraege) {
    // Each entry becomes one record, in the order given and with no check for duplicates, so a row
    // can record two spellings of one name.
    QList<ServerDatei> liste;
    for (const QString& e : eintraege) {
        const QStringList teile = e.split(u'|');
        const QString rel = teile.at(0);
        // "x/c.pdf" gets the target /web/x/c.pdf, while "b.htm|/anders/b.htm" keeps the path
        // behind the bar. "/anderswo/b.htm" has no bar and gets a target that begins with /web/ as
        // well, so only its local path can keep it out of the plan.
        const QString ziel = teile.size() > 1 ? teile.at(1) : QStringLiteral("/web/") + rel;
        // The two parts are joined as they stand, so lokal has to end in "/".
        const QString pfad = rel.startsWith(u'/') ? rel : lokal + rel;
        liste.append({ziel, QFile::encodeName(pfad), {}});
    }
    return liste;
}

// Both ends are included and the number is padded to two digits: f%1.htm from 1 to 12 gives
// f01.htm to f12.htm. The rows that spell out f11.htm or f12.htm rely on this padding.
QStringList Nummern(const QString& muster, int von, int bis) {
    QStringList l;
    for (int i = von; i <= bis; ++i)
        l << muster.arg(i, 2, 10, QLatin1Char('0'));
    return l;
}

} // namespace

// Qt Test runs each private slot once per row of the slot with the same name plus "_data". Every
// run of planen() and bremse() builds its own temporary folder, so no row depends on another.
class TestLoeschPlan : public QObject {
    Q_OBJECT
private slots:
    // The values of a row must follow the order and types of the columns, and planen() fetches
    // them by the same names. The file and folder lists are compared in order, so a row also fixes
    // the sequence of the plan.
    void planen_data() {
        QTest::addColumn<QString>("zustand"); // "da", "leer" (folder empty) or "fehlt"
        // These files really exist below the local folder during the run; what is recorded but not
        // listed here counts as gone locally.
        QTest::addColumn<QStringList>("vorhanden");
        QTest::addColumn<QStringList>("aufgezeichnet");
        QTest::addColumn<QString>("nieLoeschen");
        // Server folders recorded as created by the program. They are handed over apart from the
        // files, and only such folders appear in the expected plans.
        QTest::addColumn<QStringList>("erstellt");
        QTest::addColumn<QStringList>("dateien");
        QTest::addColumn<QStringList>("ordner");
        QTest::addColumn<QString>("bremse"); // part of the brake's text; empty: none
        const QString da = QStringLiteral("da");
        const QStringList keine;
        // Turns the literals into a QStringList through UTF-8, because the value put into a row
        // must have exactly the type of its column.
        auto l = [](std::initializer_list<const char*> t) {
            QStringList r;
            for (const char* s : t)
                r << QString::fromUtf8(s);
            return r;
        };

        QTest::newRow("lokal gelöscht") << da << l({"a.htm"}) << l({"a.htm", "b.htm"}) << QString()
                                        << keine << l({"/web/b.htm"}) << keine << QString();
        QTest::newRow("alles noch da") << da << l({"a.htm", "b.htm"}) << l({"a.htm", "b.htm"})
                                       << QString() << keine << keine << keine << QString();
        // x/c.pdf is gone locally and would otherwise be planned. A mask without a slash has to
        // match the name in a subfolder too.
        QTest::newRow("Endung geschützt, in jedem Ordner")
            << da << l({"a.htm"}) << l({"a.htm", "x/c.pdf"}) << QStringLiteral("*.pdf") << keine
            << keine << keine << QString();
        QTest::newRow("Groß- und Kleinschreibung egal")
            << da << l({"a.htm"}) << l({"a.htm", "c.pdf"}) << QStringLiteral("*.PDF") << keine
            << keine << keine << QString();
        // The "*" has to reach across a further "/" to protect downloads/tief/z.zip. b.htm fits
        // neither mask of the list and is still planned.
        QTest::newRow("Ordnermaske schützt den ganzen Baum")
            << da << l({"a.htm"}) << l({"a.htm", "downloads/tief/z.zip", "b.htm"})
            << QStringLiteral("downloads/*;*.pdf") << keine << l({"/web/b.htm"}) << keine
            << QString();
        // A mask that ends in "/" has no "*" and still has to stand for what lies in the folder.
        QTest::newRow("Ordner mit Schrägstrich am Ende")
            << da << l({"a.htm"}) << l({"a.htm", "downloads/z.zip"}) << QStringLiteral("downloads/")
            << keine << keine << keine << QString();
        // A mask with a folder in it is anchored at the local folder: alt/downloads/z.zip contains
        // "downloads/" further down and is not protected.
        QTest::newRow("Ordnermaske nur ab dem lokalen Verzeichnis")
            << da << l({"a.htm"}) << l({"a.htm", "alt/downloads/z.zip"})
            << QStringLiteral("downloads/*") << keine << l({"/web/alt/downloads/z.zip"}) << keine
            << QString();
        // Blank pieces between the semicolons must be dropped. Were one of them taken as a mask
        // that fits everything, b.htm would stay on the server.
        QTest::newRow("leere Masken schützen nichts")
            << da << l({"a.htm"}) << l({"a.htm", "b.htm"}) << QStringLiteral(" ; ;") << keine
            << l({"/web/b.htm"}) << keine << QString();
        // Its target begins with /web/, but the local file never belonged to this folder, so its
        // absence here says nothing about a deletion.
        QTest::newRow("Datei eines anderen lokalen Ordners")
            << da << l({"a.htm"}) << l({"a.htm", "/anderswo/b.htm"}) << QString() << keine << keine
            << keine << QString();
        // /webseite/c.htm begins with "/web" but not with "/web/". Comparing without the closing
        // slash would put a neighbouring folder's file into the plan.
        QTest::newRow("außerhalb des Serverordners")
            << da << l({"a.htm"}) << l({"a.htm", "b.htm|/anders/b.htm", "c.htm|/webseite/c.htm"})
            << QString() << keine << keine << keine << QString();
        // With sub/b.htm planned, no recorded file remains below /web/sub, so the created folder
        // is planned along with it.
        QTest::newRow("erstellter Ordner geleert")
            << da << l({"a.htm"}) << l({"a.htm", "sub/b.htm"}) << QString() << l({"/web/sub"})
            << l({"/web/sub/b.htm"}) << l({"/web/sub"}) << QString();
        // c.pdf is gone locally but stays on the server because of the mask. A folder that still
        // holds a file must not be planned, though b.htm in it goes.
        QTest::newRow("geschützte Datei hält ihren Ordner")
            << da << l({"a.htm"}) << l({"a.htm", "sub/b.htm", "sub/c.pdf"})
            << QStringLiteral("*.pdf") << l({"/web/sub"}) << l({"/web/sub/b.htm"}) << keine
            << QString();
        // /web/subx/f.htm stays and begins with "/web/sub", yet it does not lie in that folder.
        // The check for remaining files has to compare with the "/" included.
        QTest::newRow("Ordner mit gleichem Namensanfang hält nichts")
            << da << l({"a.htm", "subx/f.htm"}) << l({"a.htm", "subx/f.htm"}) << QString()
            << l({"/web/sub"}) << keine << l({"/web/sub"}) << QString();
        // Even when they are recorded as created and left empty, the root and the project's own
        // folder must stay, with or without a slash at the end. x.htm is there just to keep the
        // local folder from being empty.
        QTest::newRow("Projektordner und darüber bleiben")
            << da << l({"x.htm"}) << l({"a.htm"}) << QString() << l({"/", "/web", "/web/"})
            << l({"/web/a.htm"}) << keine << QString();
        // A server folder has to be empty before it can be removed, so /web/a/b must come before
        // /web/a. The two folders of equal depth, /web/a and /web/c, follow after it.
        QTest::newRow("tiefster Ordner zuerst")
            << da << l({"x.htm"}) << keine << QString() << l({"/web/a", "/web/a/b", "/web/c"})
            << keine << l({"/web/a/b", "/web/a", "/web/c"}) << QString();
        // A server that folds case holds one file for both spellings.
        QTest::newRow("umbenannt in andere Schreibweise, schon gesendet")
            << da << l({"index.html"}) << l({"Index.html", "index.html"}) << QString() << keine
            << keine << keine << QString();
        // Here the new spelling has no record yet. Index.html must still count as present because
        // index.html exists locally; deleting it could remove the one file that a case-folding
        // server holds.
        QTest::newRow("umbenannt in andere Schreibweise, noch nicht gesendet")
            << da << l({"index.html"}) << l({"Index.html"}) << QString() << keine << keine << keine
            << QString();
        // The same rule for folders: Sub/a.htm still exists, so neither spelling of its folder may
        // be planned.
        QTest::newRow("Ordner in anderer Schreibweise")
            << da << l({"Sub/a.htm"}) << l({"sub/a.htm", "Sub/a.htm"}) << QString()
            << l({"/web/sub", "/web/Sub"}) << keine << keine << QString();
        // Index.htm and index.html differ by a letter and not just in case, so the old name is a
        // file of its own and goes.
        QTest::newRow("anderer Name bleibt zu löschen")
            << da << l({"index.html"}) << l({"Index.htm", "index.html"}) << QString() << keine
            << l({"/web/Index.htm"}) << keine << QString();
        // The file is planned all the same, but the brake has to hold. One file is far below the
        // limit of 10, so an empty local folder is a reason of its own.
        QTest::newRow("leerer lokaler Ordner")
            << QStringLiteral("leer") << keine << l({"a.htm"}) << QString() << keine
            << l({"/web/a.htm"}) << keine << QStringLiteral("Lokales Verzeichnis ist leer");
        QTest::newRow("fehlender lokaler Ordner")
            << QStringLiteral("fehlt") << keine << l({"a.htm"}) << QString() << keine
            << l({"/web/a.htm"}) << keine
            << QStringLiteral("Lokales Verzeichnis fehlt oder ist nicht lesbar");
        // With nothing to delete there is nothing to hold back, so the empty folder alone does not
        // set the brake.
        QTest::newRow("leer, aber nichts aufgezeichnet")
            << QStringLiteral("leer") << keine << keine << QString() << keine << keine << keine
            << QString();
        // 11 of 12 is about 92 % and 11 is more than 10, so both conditions are met. The plan
        // still lists the 11 files; the brake is a text beside the plan and does not empty it.
        QTest::newRow("11 von 12: mehr als 20 %")
            << da << l({"f12.htm"}) << Nummern(QStringLiteral("f%1.htm"), 1, 12) << QString()
            << keine << Nummern(QStringLiteral("/web/f%1.htm"), 1, 11) << keine
            << QStringLiteral("11 von 12 gesendeten Dateien");
        QTest::newRow("10 von 12: nicht mehr als 10")
            << da << l({"f11.htm", "f12.htm"}) << Nummern(QStringLiteral("f%1.htm"), 1, 12)
            << QString() << keine << Nummern(QStringLiteral("/web/f%1.htm"), 1, 10) << keine
            << QString();
        QTest::newRow("11 von 55: genau 20 %")
            << da << Nummern(QStringLiteral("f%1.htm"), 12, 55)
            << Nummern(QStringLiteral("f%1.htm"), 1, 55) << QString() << keine
            << Nummern(QStringLiteral("/web/f%1.htm"), 1, 11) << keine << QString();
    }
    // Builds the local folder that the row describes, plans against it and compares files, folders
    // and brake. Nothing is sent or deleted.
    void planen() {
        QFETCH(QString, zustand);
        QFETCH(QStringList, vorhanden);
        QFETCH(QStringList, aufgezeichnet);
        QFETCH(QString, nieLoeschen);
        QFETCH(QStringList, erstellt);
        QFETCH(QStringList, dateien);
        QFETCH(QStringList, ordner);
        QFETCH(QString, bremse);

        QTemporaryDir dir;
        // A subfolder of the temporary folder, so that "fehlt" can simply leave it out. The
        // closing "/" is needed for joining names here and in Aufzeichnung().
        const QString lokal = dir.path() + QStringLiteral("/lokal/");
        if (zustand != QLatin1String("fehlt"))
            QVERIFY(QDir().mkpath(lokal));
        for (const QString& v : vorhanden)
            QVERIFY(DateiSchreiben(lokal + v, "da"));

        // The server folder is passed with a closing slash here and without one in bremse(); both
        // forms have to work.
        const LoeschPlan plan = LoeschungPlanen(lokal, QStringLiteral("/web/"), nieLoeschen,
                                                Aufzeichnung(lokal, aufgezeichnet), erstellt);
        QStringList geplant;
        for (const ServerDatei& d : plan.dateien)
            geplant << d.serverpfad;
        QCOMPARE(geplant, dateien);
        QCOMPARE(plan.ordner, ordner);
        // The empty case needs a branch of its own: contains() is true for an empty text, so a
        // brake that held unexpectedly would go unnoticed.
        if (bremse.isEmpty())
            QVERIFY2(plan.bremse.isEmpty(), qPrintable(plan.bremse));
        else
            QVERIFY2(plan.bremse.contains(bremse), qPrintable(plan.bremse));
    }

    // The brake holds when more than 10 files and more than 20 % of the project's recorded
    // files would go: both edges of both figures.
    void bremse_data() {
        // weg is how many recorded files are missing locally, gesamt how many are recorded in all;
        // weg must not exceed gesamt.
        QTest::addColumn<int>("weg");
        QTest::addColumn<int>("gesamt");
        QTest::addColumn<bool>("bremst");
        QTest::newRow("10 von 50: 20 %") << 10 << 50 << false;
        QTest::newRow("11 von 50: 22 %") << 11 << 50 << true;
        // 20 % of 54 is 10.8, so 11 lies above it. A percentage cut down to a whole number would
        // give 20 here and miss the brake; with 55 files the limit is exactly 11 and is not
        // exceeded.
        QTest::newRow("11 von 54: 20,4 %") << 11 << 54 << true;
        QTest::newRow("11 von 55: genau 20 %") << 11 << 55 << false;
        QTest::newRow("12 von 59: 20,3 %") << 12 << 59 << true;
        QTest::newRow("12 von 60: genau 20 %") << 12 << 60 << false;
        QTest::newRow("10 von 10: alle, aber nicht mehr als 10") << 10 << 10 << false;
        QTest::newRow("11 von 11: alle, mehr als 10") << 11 << 11 << true;
        QTest::newRow("11 von 13: 85 %") << 11 << 13 << true;
    }
    void bremse() {
        QFETCH(int, weg);
        QFETCH(int, gesamt);
        QFETCH(bool, bremst);
        QTemporaryDir dir;
        const QString lokal = dir.path() + QStringLiteral("/lokal/");
        QVERIFY(QDir().mkpath(lokal));
        // One file that was never sent keeps the local folder from being empty.
        QVERIFY(DateiSchreiben(lokal + QStringLiteral("neu.htm"), "neu"));
        const QStringList alle = Nummern(QStringLiteral("f%1.htm"), 1, gesamt);
        // Skips the first weg names, which are then the missing ones: 11 of 54 writes f12.htm to
        // f54.htm. When weg equals gesamt the list is empty and neu.htm alone exists.
        for (const QString& d : alle.mid(weg))
            QVERIFY(DateiSchreiben(lokal + d, "da"));
        const LoeschPlan plan = LoeschungPlanen(lokal, QStringLiteral("/web"), QString(),
                                                Aufzeichnung(lokal, alle), {});
        // The share is taken of the recorded files, so neu.htm, which was never sent, must not be
        // counted.
        QCOMPARE(plan.aufgezeichnet, gesamt);
        QCOMPARE(plan.dateien.size(), weg);
        // Two truth values are compared: the check passes when a text is present exactly if the
        // row expects the brake.
        QVERIFY2(plan.bremse.isEmpty() != bremst, qPrintable(plan.bremse));
        if (bremst)
            QVERIFY2(plan.bremse.contains(QStringLiteral("%1 von %2 gesendeten Dateien wären zu "
                                                         "löschen (mehr als 20 %)")
                                              .arg(weg)
                                              .arg(gesamt)),
                     qPrintable(plan.bremse));
    }

    // The server path of a file: the folder as the run reaches it, joined with the name once.
    void serverPfad_data() {
        QTest::addColumn<QString>("ordner");
        QTest::addColumn<QString>("pfad");
        QTest::newRow("Wurzel") << QStringLiteral("/") << QStringLiteral("/a b.htm");
        // An empty folder must not yield the bare name, which a server would take relative to its
        // current folder.
        QTest::newRow("leer ist die Wurzel") << QString() << QStringLiteral("/a b.htm");
        QTest::newRow("Ordner") << QStringLiteral("/web/sub") << QStringLiteral("/web/sub/a b.htm");
        QTest::newRow("Ordner mit /") << QStringLiteral("/web/") << QStringLiteral("/web/a b.htm");
    }
    void serverPfad() {
        QFETCH(QString, ordner);
        QFETCH(QString, pfad);
        // The blank in the name has to arrive unchanged, as the path is not a URL and takes no
        // percent encoding.
        QCOMPARE(ServerPfadBilden(ordner, QStringLiteral("a b.htm")), pfad);
    }

    // The rows fix how the switch is recognised: a leading "-" or "/", any case, any position
    // among the arguments, and the whole word, so that "-vorschauen" does not set it.
    void vorschauSchalter_data() {
        QTest::addColumn<QStringList>("argumente");
        QTest::addColumn<bool>("gesetzt");
        QTest::newRow("keiner") << QStringList{QStringLiteral("-ohnefenster")} << false;
        QTest::newRow("-vorschau") << QStringList{QStringLiteral("-vorschau")} << true;
        QTest::newRow("/VORSCHAU nach anderen")
            << QStringList{QStringLiteral("-nolimit"), QStringLiteral("/VORSCHAU")} << true;
        QTest::newRow("ohne Einleitung") << QStringList{QStringLiteral("vorschau")} << false;
        QTest::newRow("anderes Wort") << QStringList{QStringLiteral("-vorschauen")} << false;
    }
    void vorschauSchalter() {
        QFETCH(QStringList, argumente);
        QFETCH(bool, gesetzt);
        QCOMPARE(VorschauSchalter(argumente), gesetzt);
    }
};

TARVIK_TEST_MAIN(TestLoeschPlan)
#include "tst_loeschplan.moc"
