// Server file management without a window: new folder names, paths after a folder rename, local
// names, and the order of a folder deletion over a tree that is listed as it is walked.
#include "support/testumgebung.h"

#include "ftpclient/dateiverwaltung.h"
#include "ftpclient/ordnerloeschung.h"

#include <QMap>
#include <QStandardItemModel>

using namespace tarvik;

namespace {

// A server's folders for the walk: folder path -> its subfolders and whether its files can go.
struct Server {
    // Keys and entries are full paths. A folder exists exactly as long as it is a key here, so a
    // leaf needs a key with an empty list.
    QMap<QString, QStringList> unterordner;
    QMap<QString, QStringList> versteckt; // hidden subfolders: only the files' listing shows them
    QStringList nichtLoeschbar;           // folders whose files cannot be deleted (so RMD fails)
    // Each callback that stands for a server command appends one entry. Joined with "|" this gives
    // the expected steps, so the order counts as well as the content.
    QStringList protokoll;
    // Set by Wechseln and ZumEltern. DateienLoeschen gets no path and works on this folder, so a
    // missed change of folder shows up as a DELE on the wrong one.
    QString aktuell;
};

// The node shows the last path segment and keeps the full path under Qt::UserRole, "/a/b" giving
// the text "b". A name without "/" is its own last segment. The caller owns the item until it is
// appended to a tree.
QStandardItem* Knoten(const QString& pfad) {
    auto* k = new QStandardItem(pfad.section(u'/', -1));
    k->setData(pfad, Qt::UserRole);
    return k;
}

// Stands as the only child of a folder that has not been listed yet. Text and path are both
// "Dummy", so the tests below can recognise it by either.
QStandardItem* Platzhalter() {
    return Knoten(QStringLiteral("Dummy"));
}

} // namespace

// Qt Test calls each "_data" slot first and then the slot of the same name once per row, so every
// row starts with fresh local variables.
class TestDateiverwaltung : public QObject {
    Q_OBJECT
private slots:
    void neuerOrdner_data() {
        QTest::addColumn<QString>("eltern");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pfad"); // empty: ignored
        QTest::newRow("unter einem Ordner") << "/web"
                                            << "bilder"
                                            << "/web/bilder";
        QTest::newRow("unter der Wurzel") << "/"
                                          << "web"
                                          << "/web";
        // The slash at the end of the parent must not be doubled: "/web/" and "neu" give
        // "/web/neu".
        QTest::newRow("Eltern mit /") << "/web/"
                                      << "neu"
                                      << "/web/neu";
        QTest::newRow("Leerzeichen") << "/web"
                                     << "neue Bilder"
                                     << "/web/neue Bilder";
        QTest::newRow("leer") << "/web"
                              << ""
                              << "";
        QTest::newRow("mit /") << "/web"
                               << "a/b"
                               << "";
        QTest::newRow("nur /") << "/web"
                               << "/"
                               << "";
        // In FTP a line break ends a command, so with this name "DELE x" would reach the server as
        // a command of its own.
        QTest::newRow("CR LF") << "/web"
                               << "a\r\nDELE x"
                               << "";
        // The NUL is appended as a QChar because a plain literal would be cut off at it and the
        // row would only test "a".
        QTest::newRow("NUL") << "/web" << QStringLiteral("a") + QChar(0) << "";
    }
    void neuerOrdner() {
        QFETCH(QString, eltern);
        QFETCH(QString, name);
        QFETCH(QString, pfad);
        // No value and an empty path look the same here; both count as ignored.
        QCOMPARE(NeuerOrdnerPfad(eltern, name).value_or(QString()), pfad);
    }

    void umbenennen_data() {
        QTest::addColumn<QString>("ordner");
        QTest::addColumn<QString>("neuerName");
        QTest::addColumn<QString>("neuerPfad");
        QTest::addColumn<QString>("pfade");    // paths of the tree, "|"-separated
        QTest::addColumn<QString>("erwartet"); // the same paths afterwards
        // "/web/altx" begins with the same characters as "/web/alt" but is a sibling. The match
        // has to end at a "/" or at the end of the path, or it would become "/web/neux".
        QTest::newRow("Ordner mit Unterordnern")
            << "/web/alt"
            << "neu"
            << "/web/neu"
            << "/web|/web/alt|/web/alt/a|/web/alt/a/b|/web/altx"
            << "/web|/web/neu|/web/neu/a|/web/neu/a/b|/web/altx";
        // The parent is the root, so the new path is "/neu" with a single slash, and the root
        // itself stays as it is. "/alter" is the sibling with the same beginning.
        QTest::newRow("unter der Wurzel") << "/alt"
                                          << "neu"
                                          << "/neu"
                                          << "/|/alt|/alt/x|/alter"
                                          << "/|/neu|/neu/x|/alter";
        // The slash at the end belongs to neither result: the folder's own path loses it, and
        // paths below it keep exactly one separator.
        QTest::newRow("Pfad mit / am Ende") << "/web/alt/"
                                            << "neu"
                                            << "/web/neu"
                                            << "/web/alt/|/web/alt/x"
                                            << "/web/neu|/web/neu/x";
        // The bare "Dummy" of a placeholder lies under no folder and stays. "/web/Dummy" is a real
        // path that merely ends in the same word, so it moves along with its parent.
        QTest::newRow("Platzhalter bleibt") << "/web"
                                            << "www"
                                            << "/www"
                                            << "Dummy|/web/Dummy"
                                            << "Dummy|/www/Dummy";
    }
    void umbenennen() {
        QFETCH(QString, ordner);
        QFETCH(QString, neuerName);
        QFETCH(QString, neuerPfad);
        QFETCH(QString, pfade);
        QFETCH(QString, erwartet);
        QCOMPARE(UmbenannterOrdnerPfad(ordner, neuerName), neuerPfad);
        QStringList neu;
        for (const QString& p : pfade.split(u'|'))
            neu << PfadNachUmbenennung(p, ordner, neuerPfad);
        QCOMPARE(neu.join(u'|'), erwartet);
    }

    // A name from the server becomes part of a local path, so whatever would lead to another
    // folder or cut the path short is refused. A dot in front is fine; only the whole names "."
    // and ".." are not.
    void lokalerName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("erlaubt");
        QTest::newRow("Datei") << "index.html" << true;
        QTest::newRow("Punkt vorn") << ".htaccess" << true;
        QTest::newRow("leer") << "" << false;
        QTest::newRow("Punkt") << "." << false;
        QTest::newRow("zwei Punkte") << ".." << false;
        QTest::newRow("mit /") << "../x" << false;
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) << false;
    }
    void lokalerName() {
        QFETCH(QString, name);
        QFETCH(bool, erlaubt);
        QCOMPARE(ServerNameLokalErlaubt(name), erlaubt);
    }

    // Folder deletion: /a with /a/b with /a/b/c, none listed; a with a second child d.
    // schritte: what the walk did; ergebnis: whether /a is gone.
    void ordnerLoeschen_data() {
        // Folders whose RMD fails although they could be entered.
        QTest::addColumn<QStringList>("nichtLoeschbar");
        // Folders whose CWD fails.
        QTest::addColumn<QStringList>("nichtBetretbar");
        QTest::addColumn<int>("abbruchNach");     // abort after that many RMDs; -1 never
        QTest::addColumn<bool>("mitVersteckten"); // /a/b holds a hidden /a/b/.git
        QTest::addColumn<QString>("schritte");
        QTest::addColumn<bool>("ergebnis");
        // The nodes left over, written as path(child,child). "Dummy" marks a folder that was never
        // listed; empty means /a itself is gone.
        QTest::addColumn<QString>("restBaum");
        // An unlisted folder is entered and listed, then its children go, then it is entered again
        // for DELE and RMD. For /a/b/c, which has no children, this gives CWD, LIST, CWD, DELE,
        // RMD, and UP to /a/b. The log ends with the RMD of /a, where the walk began.
        QTest::newRow("alles")
            << QStringList() << QStringList() << -1 << false
            << "CWD /a|LIST /a|CWD /a/b|LIST /a/b|CWD /a/b/c|LIST /a/b/c|CWD /a/b/c|DELE /a/b/c|"
               "RMD /a/b/c|UP /a/b|CWD /a/b|DELE /a/b|RMD /a/b|UP /a|CWD /a/d|LIST /a/d|CWD /a/d|"
               "DELE /a/d|RMD /a/d|UP /a|CWD /a|DELE /a|RMD /a"
            << true << "";
        // The failed RMD of /a/b ends the whole walk: /a/d is not visited and keeps its
        // placeholder. /a/b/c was already removed, so /a/b has no child left.
        QTest::newRow("Datei in /a/b bleibt")
            << QStringList{"/a/b"} << QStringList() << -1 << false
            << "CWD /a|LIST /a|CWD /a/b|LIST /a/b|CWD /a/b/c|LIST /a/b/c|CWD /a/b/c|DELE /a/b/c|"
               "RMD /a/b/c|UP /a/b|CWD /a/b|DELE /a/b|RMD /a/b"
            << false << "/a(/a/b,/a/d(Dummy))";
        // The first successful RMD, that of /a/b/c, raises the count to 1. Its node still goes and
        // the walk still moves up to /a/b, but no further command follows.
        QTest::newRow("abgebrochen")
            << QStringList() << QStringList() << 1 << false
            << "CWD /a|LIST /a|CWD /a/b|LIST /a/b|CWD /a/b/c|LIST /a/b/c|CWD /a/b/c|DELE /a/b/c|"
               "RMD /a/b/c|UP /a/b"
            << false << "/a(/a/b,/a/d(Dummy))";
        // The files' listing of /a/b shows the hidden .git that the tree's listing left out: it
        // is added, entered and removed before /a/b.
        QTest::newRow("versteckter Unterordner")
            << QStringList() << QStringList() << -1 << true
            << "CWD /a|LIST /a|CWD /a/b|LIST /a/b|CWD /a/b/c|LIST /a/b/c|CWD /a/b/c|DELE /a/b/c|"
               "RMD /a/b/c|UP /a/b|CWD /a/b|DELE /a/b|NEU .git|CWD /a/b/.git|LIST /a/b/.git|"
               "CWD /a/b/.git|DELE /a/b/.git|RMD /a/b/.git|UP /a/b|CWD /a/b|DELE /a/b|RMD /a/b|"
               "UP /a|CWD /a/d|LIST /a/d|CWD /a/d|DELE /a/d|RMD /a/d|UP /a|CWD /a|DELE /a|RMD /a"
            << true << "";
        // The folder cannot be entered: nothing is deleted in the folder the server is in.
        QTest::newRow("Ordner nicht betretbar")
            << QStringList() << QStringList{"/a/b/c"} << -1 << false
            << "CWD /a|LIST /a|CWD /a/b|LIST /a/b|CWD /a/b/c" << false
            << "/a(/a/b(/a/b/c(Dummy)),/a/d(Dummy))";
    }
    void ordnerLoeschen() {
        QFETCH(QStringList, nichtLoeschbar);
        QFETCH(QStringList, nichtBetretbar);
        QFETCH(int, abbruchNach);
        QFETCH(bool, mitVersteckten);
        QFETCH(QString, schritte);
        QFETCH(bool, ergebnis);
        QFETCH(QString, restBaum);

        Server server;
        server.unterordner = {
            {"/a", {"/a/b", "/a/d"}}, {"/a/b", {"/a/b/c"}}, {"/a/b/c", {}}, {"/a/d", {}}};
        server.nichtLoeschbar = nichtLoeschbar;
        // The hidden folder needs both entries: the one under its parent lets DateienLoeschen
        // report it, its own key lets it be entered. It is left out of the list of /a/b, so
        // Aufklappen does not show it.
        if (mitVersteckten) {
            server.versteckt.insert(QStringLiteral("/a/b"), {QStringLiteral("/a/b/.git")});
            server.unterordner.insert(QStringLiteral("/a/b/.git"), {});
        }
        QStandardItemModel baum;
        QStandardItem* a = Knoten(QStringLiteral("/a"));
        a->appendRow(Platzhalter());
        baum.appendRow(a);
        int entfernt = 0;

        TOrdnerLoeschSchritte s;
        auto pfad = [](const QModelIndex& k) { return k.data(Qt::UserRole).toString(); };
        s.Pfad = pfad;
        // Counts successful removals only. With -1 the first condition is false, so the walk is
        // never aborted.
        s.Abgebrochen = [&] { return abbruchNach >= 0 && entfernt >= abbruchNach; };
        s.IstPlatzhalter = [&](const QModelIndex& k) { return pfad(k) == u"Dummy"; };
        // Listing swaps the placeholder for the real subfolders, each with a placeholder of its
        // own. A leaf such as /a/b/c ends up without children, which sets it apart from a folder
        // not yet listed.
        s.Aufklappen = [&](const QModelIndex& k) {
            QStandardItem* item = baum.itemFromIndex(k);
            item->removeRow(0);
            server.protokoll << "LIST " + pfad(k);
            for (const QString& u : server.unterordner.value(pfad(k))) {
                QStandardItem* kind = Knoten(u);
                kind->appendRow(Platzhalter());
                item->appendRow(kind);
            }
        };
        // Logged before the outcome is known, so a refused folder still appears as the last step.
        // On refusal the current folder stays the one before, as on a real server.
        s.Wechseln = [&](const QString& p) {
            server.protokoll << "CWD " + p;
            if (nichtBetretbar.contains(p))
                return false;
            server.aktuell = p;
            return server.unterordner.contains(p);
        };
        // Returns the names, not the paths, of hidden subfolders still there. For /a/b this is
        // ".git" the first time and nothing once .git has been removed, so the second pass can go
        // on to the RMD.
        s.DateienLoeschen = [&] {
            server.protokoll << "DELE " + server.aktuell;
            QStringList namen;
            for (const QString& p : server.versteckt.value(server.aktuell))
                namen << p.section(u'/', -1);
            return namen;
        };
        // Builds the full path from the parent, "/a/b" and ".git" giving "/a/b/.git". The
        // placeholder makes the walk list the new folder like any other.
        s.UnterordnerEintragen = [&](const QModelIndex& k, const QStringList& namen) {
            server.protokoll << "NEU " + namen.join(u',');
            for (const QString& n : namen) {
                QStandardItem* kind = Knoten(pfad(k) + u'/' + n);
                kind->appendRow(Platzhalter());
                baum.itemFromIndex(k)->appendRow(kind);
            }
        };
        // Refuses a folder that still has subfolders, visible or hidden, so a wrong order of
        // deletion fails here instead of passing unnoticed.
        s.OrdnerEntfernen = [&](const QString& p) {
            server.protokoll << "RMD " + p;
            if (server.nichtLoeschbar.contains(p) || !server.unterordner.value(p).isEmpty() ||
                !server.versteckt.value(p).isEmpty())
                return false;
            server.unterordner.remove(p);
            // The removed path must also leave its parent's list, or the parent would count as not
            // empty and its own RMD would fail.
            for (auto& liste : server.unterordner)
                liste.removeAll(p);
            for (auto& liste : server.versteckt)
                liste.removeAll(p);
            ++entfernt;
            return true;
        };
        // The index is invalid after this call; row and parent are read from it beforehand.
        s.KnotenEntfernen = [&](const QModelIndex& k) { baum.removeRow(k.row(), k.parent()); };
        // The parent's node is not rebuilt here, so the index passed in can be handed back.
        s.ZumEltern = [&](const QModelIndex& eltern) {
            server.protokoll << "UP " + pfad(eltern);
            server.aktuell = pfad(eltern);
            return eltern;
        };

        QCOMPARE(OrdnerLoeschen(baum, baum.index(0, 0), s), ergebnis);
        QCOMPARE(server.protokoll.join(u'|'), schritte);
        // A std::function because the lambda calls itself by name, which a plain auto variable
        // does not allow.
        std::function<QString(const QModelIndex&)> zeigen = [&](const QModelIndex& k) {
            QString text = pfad(k);
            QStringList kinder;
            for (int i = 0; i < baum.rowCount(k); ++i)
                kinder << zeigen(baum.index(i, 0, k));
            return kinder.isEmpty() ? text : text + u'(' + kinder.join(u',') + u')';
        };
        QCOMPARE(baum.rowCount() ? zeigen(baum.index(0, 0)) : QString(), restBaum);
    }

    // An expansion that lists nothing (the window busy) ends the walk instead of looping.
    void ordnerLoeschenOhneListe() {
        QStandardItemModel baum;
        QStandardItem* a = Knoten(QStringLiteral("/a"));
        a->appendRow(Platzhalter());
        baum.appendRow(a);
        int aufgeklappt = 0;
        TOrdnerLoeschSchritte s;
        s.Pfad = [](const QModelIndex& k) { return k.data(Qt::UserRole).toString(); };
        s.Abgebrochen = [] { return false; };
        s.IstPlatzhalter = [](const QModelIndex& k) { return k.data().toString() == u"Dummy"; };
        // The placeholder stays in place, so the folder looks unlisted after the expansion too. A
        // walk that simply tried again would never end.
        s.Aufklappen = [&](const QModelIndex&) { ++aufgeklappt; };
        s.Wechseln = [](const QString&) { return true; };
        // QFAIL contains a bare return, which does not compile in a function with a return value;
        // qFail records the failure and lets the lambda go on.
        s.DateienLoeschen = []() -> QStringList {
            QTest::qFail("nothing may be deleted", __FILE__, __LINE__);
            return {};
        };
        s.UnterordnerEintragen = [](const QModelIndex&, const QStringList&) {};
        s.OrdnerEntfernen = [](const QString&) { return false; };
        s.KnotenEntfernen = [](const QModelIndex&) {};
        s.ZumEltern = [](const QModelIndex& k) { return k; };
        QVERIFY(!OrdnerLoeschen(baum, baum.index(0, 0), s));
        // One attempt, no second.
        QCOMPARE(aufgeklappt, 1);
    }

    // "Abbrechen" while a folder's files go: its RMD is never sent.
    void ordnerLoeschenAbbruchVorRmd() {
        QStandardItemModel baum;
        // Without a placeholder the folder counts as listed, so the walk goes straight to its
        // files.
        baum.appendRow(Knoten(QStringLiteral("/a"))); // listed, without subfolders
        bool abgebrochen = false;
        QStringList schritte;
        TOrdnerLoeschSchritte s;
        s.Pfad = [](const QModelIndex& k) { return k.data(Qt::UserRole).toString(); };
        s.Abgebrochen = [&] { return abgebrochen; };
        s.IstPlatzhalter = [](const QModelIndex&) { return false; };
        s.Aufklappen = [](const QModelIndex&) {};
        s.Wechseln = [&](const QString& p) {
            schritte << "CWD " + p;
            return true;
        };
        s.DateienLoeschen = [&] {
            schritte << QStringLiteral("DELE");
            // The flag turns true inside the step, so only a check made between DateienLoeschen
            // and OrdnerEntfernen can notice it in time.
            abgebrochen = true; // clicked during the last file
            return QStringList();
        };
        s.UnterordnerEintragen = [](const QModelIndex&, const QStringList&) {};
        // Would log the RMD and report success, so a walk that missed the abort fails on the
        // result as well as on the steps.
        s.OrdnerEntfernen = [&](const QString& p) {
            schritte << "RMD " + p;
            return true;
        };
        s.KnotenEntfernen = [](const QModelIndex&) {};
        s.ZumEltern = [](const QModelIndex& k) { return k; };
        QVERIFY(!OrdnerLoeschen(baum, baum.index(0, 0), s));
        // The first CWD belongs to reaching the folder, the second to deleting its files.
        QCOMPARE(schritte, QStringList({"CWD /a", "CWD /a", "DELE"}));
    }
};

// The class has Q_OBJECT in a .cpp file, so its moc output has to be included after the class
// definition.
TARVIK_TEST_MAIN(TestDateiverwaltung)
#include "tst_dateiverwaltung.moc"
