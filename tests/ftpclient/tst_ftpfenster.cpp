// The FTP client window against a real FTP server: project fields, connecting, the server
// tree built lazily and opened at the project's folder, the file list and its sorting, the
// status list, the layout's minimum and the error routing.
#include "support/testumgebung.h"

#include "components/fehlerziel.h"
#include "config/einstellungen.h"
#include "config/projekte.h"
#include "config/verzeichnisse.h"
#include "ftpclient/ftpclienttest.h"
#include "ftpclient/serverdateienmodell.h"
#include "ftpclient/tf_ftp.h"
#include "net/ftpsitzung.h"
#include "support/ftptestserver.h"
#include "support/nmcliattrappe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTcpServer>
#include <QTreeView>

using tarvik::TF_FTP;
using tarvik::test::Datei;
using tarvik::test::Eintraege;
using tarvik::test::FtpTestServer;
using tarvik::test::Inhalt;
using tarvik::test::Kind;
using tarvik::test::MeldungsAttrappe;
using tarvik::test::NmcliAttrappe;
using tarvik::test::ProjekteSchreiben;
using tarvik::test::TestProjekt;

namespace {

// Writes a single project named "Wetter" that points at the running test server. Tests call it
// before FormActivate, which is where the window fills its fields from the project; a later call
// would not show in them.
void ProjektAnlegen(const FtpTestServer& server, const QString& serverVerzeichnis,
                    const QString& lokal = {}) {
    ProjekteSchreiben({{QStringLiteral("Wetter"), TestProjekt(server, serverVerzeichnis, lokal)}},
                      server.port());
}

// The row must exist: QListWidget::item returns null for a row out of range, and the result is
// dereferenced at once. Callers therefore check the index or the row count first.
QColor Farbe(const TF_FTP& w, int zeile) {
    return w.ListBoxStatus->item(zeile)->foreground().color();
}

// Names of the children of a server tree node.
QStringList Kinder(const TF_FTP& w, const QModelIndex& knoten) {
    // Nothing is filtered here, so a folder that has not been listed yet would yield its
    // placeholder as a child. Use this only on folders that were already opened; for the others
    // the tests ask istPlatzhalter.
    QStringList namen;
    for (int i = 0; i < w.VSTModell->rowCount(knoten); ++i)
        namen << w.VSTModell->daten(w.VSTModell->index(i, 0, knoten))->Ordnername;
    return namen;
}

// Keeps the model's current row order, so the same helper serves to check both the contents and
// the sorting.
QStringList Dateinamen(const TF_FTP& w) {
    QStringList namen;
    for (const tarvik::ServerDatei& d : w.ServerDateien->dateien())
        namen << d.name;
    return namen;
}

} // namespace

// Qt Test runs every private slot as a test of its own, with init before and cleanup after it.
// Each test builds its own window and, where it connects, its own server; what outlives a window
// is static or global state, and init has to put that back.
class TestFtpFenster : public QObject {
    Q_OBJECT

    std::unique_ptr<NmcliAttrappe> m_nmcli;

private slots:
    // Runs before each test function and before each row of a data-driven one. It resets the ini
    // file, the global project data and settings, and the server list's sort state, so that no
    // test depends on which one ran before.
    void init() {
        m_nmcli = std::make_unique<NmcliAttrappe>();
        // The folder has to exist before an ini file can be written into it. mkpath also succeeds
        // if it is already there, and removing a missing file merely returns false, so the first
        // run needs no special case.
        QDir().mkpath(QFileInfo(tarvik::IniDateiPfad()).absolutePath());
        QFile::remove(tarvik::IniDateiPfad());
        tarvik::ProjektDaten() = tarvik::TProjektDaten{};
        tarvik::ProgrammEinstellungen() = tarvik::TProgrammEinstellungen{};
        // The sort choice is static and survives the window. Without this reset, the order left
        // behind by one test would decide the file order another one compares.
        TF_FTP::SortSpalte = 0;
        TF_FTP::SortUmgekehrt = false;
    }
    // Destroys the old fake before the next init builds a new one. Left to the assignment in init,
    // the new object would be constructed while the old one still existed.
    void cleanup() { m_nmcli.reset(); }

    // With no ini file and default project data, activating the window must leave the fields
    // empty, fall back to the standard FTP port 21 and keep passive mode off.
    void ohneProjekt() {
        TF_FTP w;
        w.FormActivate();
        QCOMPARE(w.CBProjekte->count(), 0);
        QVERIFY(w.edServer->text().isEmpty());
        QVERIFY(w.edUser->text().isEmpty());
        QVERIFY(w.edPasswort->text().isEmpty());
        QCOMPARE(w.edPort->text(), QStringLiteral("21"));
        QVERIFY(!w.cbPassive->isChecked());
        QCOMPARE(w.windowTitle(), QStringLiteral("FTP-Client   -   nicht verbunden"));
        // isHidden is asked rather than isVisible because the window is never shown here:
        // isVisible would be false for every child, while isHidden is true only for a widget that
        // was hidden itself.
        QVERIFY(w.btAbbruch->isHidden());
    }

    // Walks one connection from start to end: project fields, login, tree, file list, a second
    // connect and the disconnect. The steps build on each other, so their order matters.
    void verbindenOeffnetZielordner() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Datei(server.pfad(QStringLiteral("wetter/heute.txt")), "sonnig");
        Datei(server.pfad(QStringLiteral("wetter/morgen.txt")), "Regen");
        QDir().mkpath(server.pfad(QStringLiteral("wetter/archiv")));
        QDir().mkpath(server.pfad(QStringLiteral("bilder")));
        // A file in the root, beside the target folder. It must not turn up in the file list,
        // which shows only the contents of "/wetter" once the connect is done.
        Datei(server.pfad(QStringLiteral("oben.txt")), "x");
        ProjektAnlegen(server, QStringLiteral("/wetter"));

        TF_FTP w;
        w.FormActivate();
        QCOMPARE(w.CBProjekte->currentText(), QStringLiteral("Wetter"));
        QCOMPARE(w.edServer->text(), server.host());
        QCOMPARE(w.edPort->text(), QString::number(server.port()));
        QVERIFY(w.cbPassive->isChecked());
        QCOMPARE(w.Zielverzeichnis, QStringLiteral("/wetter"));

        // The click returns only after login, tree and file list are finished, so the checks below
        // need no waiting.
        w.btConnectClick();
        QVERIFY(w.Verbunden);
        QCOMPARE(w.windowTitle(), QStringLiteral("FTP-Client   -   Server:  127.0.0.1"));
        QCOMPARE(tarvik::ProjektDaten().ServerVerzeichnis, QStringLiteral("/")); // login folder

        // Root (the server field's text) with the home folder's subfolders, "/wetter" opened.
        const QModelIndex wurzel = w.VSTModell->ersterKnoten();
        QCOMPARE(w.VSTModell->daten(wurzel)->Ordnername, server.host());
        QCOMPARE(w.VSTModell->daten(wurzel)->Pfad, QStringLiteral("/"));
        QVERIFY(w.VST->isExpanded(wurzel));
        QStringList oben = Kinder(w, wurzel);
        // The order in which the server lists its folders is not part of the expectation, so the
        // names are sorted before comparing.
        oben.sort();
        QCOMPARE(oben, (QStringList{QStringLiteral("bilder"), QStringLiteral("wetter")}));
        const QModelIndex wetter = Kind(w, wurzel, QStringLiteral("wetter"));
        QCOMPARE(w.VSTModell->daten(wetter)->Pfad, QStringLiteral("/wetter"));
        // The rights text starts with "d" for a directory, as in a Unix style listing; a plain
        // file would start with "-".
        QVERIFY(w.VSTModell->daten(wetter)->Rechte.startsWith(QLatin1Char('d')));
        QVERIFY(w.VST->isExpanded(wetter));
        QCOMPARE(w.VST->currentIndex(), wetter);
        QCOMPARE(QModelIndex(w.AktKnoten), wetter);
        QCOMPARE(Kinder(w, wetter), QStringList{QStringLiteral("archiv")});
        // Not yet listed: the placeholder.
        const QModelIndex archiv = Kind(w, wetter, QStringLiteral("archiv"));
        QVERIFY(w.VSTModell->istPlatzhalter(w.VSTModell->index(0, 0, archiv)));
        // "bilder" was not on the way and stays unlisted.
        QVERIFY(w.VSTModell->istPlatzhalter(
            w.VSTModell->index(0, 0, Kind(w, wurzel, QStringLiteral("bilder")))));

        QCOMPARE(TF_FTP::AktVerzeichnis, QStringLiteral("/wetter"));
        QCOMPARE(w.Label3->text(), QStringLiteral("/wetter"));
        QCOMPARE(Dateinamen(w),
                 (QStringList{QStringLiteral("heute.txt"), QStringLiteral("morgen.txt")}));
        QCOMPARE(w.PanelText(2), QStringLiteral("2  Dateien"));
        // Row 0 is "heute.txt" and column 1 its size: "sonnig" has 6 characters, so 6 bytes.
        QCOMPARE(w.ServerDateien->data(w.ServerDateien->index(0, 1), Qt::DisplayRole).toString(),
                 QStringLiteral("6"));

        // Connecting again while connected: only the message.
        MeldungsAttrappe meldungen(tarvik::Antwort::Ok);
        // The row count is taken before the click and compared after it. If it has not changed,
        // the second connect wrote no status line besides showing its message.
        const int zeilen = w.ListBoxStatus->count();
        w.btConnectClick();
        QCOMPARE(meldungen.texte(),
                 QStringList{QStringLiteral(
                     "Sie sind noch verbunden mit: 127.0.0.1\r\nBitte vorher disconnecten")});
        QCOMPARE(w.ListBoxStatus->count(), zeilen);

        // Disconnecting clears the server side.
        w.btDisconnectClick();
        QVERIFY(!w.Verbunden);
        // Zero rows at the top level means that the root node itself is gone, not just its
        // children.
        QCOMPARE(w.VSTModell->rowCount(), 0);
        QCOMPARE(w.ServerDateien->rowCount(), 0);
        QCOMPARE(w.windowTitle(), QStringLiteral("FTP-Client   -   nicht verbunden"));
        QVERIFY(w.PanelText(2).isEmpty());
        QVERIFY(w.Label3->text().isEmpty());
    }

    void unerreichbarerServer() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        ProjektAnlegen(server, QStringLiteral("/"));
        TF_FTP w;
        w.FormActivate();
        // A port where nobody listens.
        QTcpServer frei;
        // Without a port argument the system picks a free one. The number has to be read before
        // close, because a server that is not listening reports port 0.
        QVERIFY(frei.listen(QHostAddress::LocalHost));
        const quint16 port = frei.serverPort();
        frei.close();
        // The port is typed over after FormActivate has filled in the project's port. The connect
        // must use what stands in the field, otherwise it would reach the running test server and
        // succeed.
        w.edPort->setText(QString::number(port));
        w.btConnectClick();
        QVERIFY(!w.Verbunden);
        const QStringList e = Eintraege(w);
        const qsizetype i = e.indexOf(QStringLiteral("Verbindung fehlgeschlagen"));
        // At least 1 rather than 0, because the line before it is read next as e[i - 1]. This also
        // catches -1, the result when the text is not found.
        QVERIFY(i >= 1);
        QCOMPARE(Farbe(w, int(i)), QColor(255, 0, 0));
        // The reason comes first, in red as well.
        QVERIFY2(e[i - 1].contains(QStringLiteral("Verbindung abgelehnt")), qPrintable(e[i - 1]));
        QCOMPARE(Farbe(w, int(i - 1)), QColor(255, 0, 0));
        QCOMPARE(w.windowTitle(), QStringLiteral("FTP-Client   -   nicht verbunden"));
        QCOMPARE(w.VSTModell->rowCount(), 0);
        QCOMPARE(w.ServerDateien->rowCount(), 0);
    }

    void portOhneZahl() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        ProjektAnlegen(server, QStringLiteral("/"));
        TF_FTP w;
        w.FormActivate();
        w.edPort->setText(QStringLiteral("abc"));
        // Created before the click, since a spy records only what is emitted during its lifetime.
        // Zero signals show that the session was never set going, so the conversion of the port
        // fails before any network work.
        QSignalSpy status(w.IdFTP2, &tarvik::FtpSitzung::Status);
        w.btConnectClick();
        QVERIFY(!w.Verbunden);
        QCOMPARE(status.count(), 0); // nothing was tried
        QCOMPARE(Eintraege(w).last(), QStringLiteral("'abc' ist kein gültiger Integerwert"));
        // The connecting text stays in the panel even though the attempt ended with an error; the
        // failed conversion does not put it back.
        QCOMPARE(w.PanelText(1), QStringLiteral("Verbindung zum Server wird aufgebaut ..."));
    }

    // Builds a root with three folders and two files, so the listing has five entries: the folders
    // go to the tree and the files to the list.
    void listeMitOrdnernUndDateien() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        for (const char* o : {"a", "b", "leer"})
            QDir().mkpath(server.pfad(QString::fromLatin1(o)));
        Datei(server.pfad(QStringLiteral("a/innen.txt")), "1");
        QDir().mkpath(server.pfad(QStringLiteral("a/tief")));
        Datei(server.pfad(QStringLiteral("eins.txt")), "1");
        Datei(server.pfad(QStringLiteral("zwei.txt")), "22");
        ProjektAnlegen(server, QStringLiteral("/"));
        TF_FTP w;
        w.FormActivate();
        w.btConnectClick();
        QVERIFY(w.Verbunden);

        const QModelIndex wurzel = w.VSTModell->ersterKnoten();
        QCOMPARE(w.VSTModell->rowCount(wurzel), 3);
        for (int i = 0; i < 3; ++i) {
            const QModelIndex k = w.VSTModell->index(i, 0, wurzel);
            // Exactly one row each, even for the empty "leer": what a folder holds is unknown
            // until it is opened, and the placeholder stands in for it until then.
            QCOMPARE(w.VSTModell->rowCount(k), 1);
            QVERIFY(w.VSTModell->istPlatzhalter(w.VSTModell->index(0, 0, k)));
        }
        // Two rows; "Index" is each file's position among all five entries of the listing.
        QCOMPARE(w.ServerDateien->rowCount(), 2);
        QCOMPARE(w.PanelText(2), QStringLiteral("2  Dateien"));
        // Collects the positions of the files in the raw listing. If the files stood at positions
        // 1 and 4, the list would be {1, 4}; it comes out ascending because the loop counts
        // upwards.
        QList<qint64> erwartet;
        const QList<tarvik::FtpListenEintrag>& liste = w.IdFTP2->Liste();
        QCOMPARE(liste.size(), 5);
        for (qsizetype i = 0; i < liste.size(); ++i)
            if (!liste[i].ordner)
                erwartet << i;
        QList<qint64> gesehen;
        for (const tarvik::ServerDatei& d : w.ServerDateien->dateien())
            gesehen << d.index;
        // The model holds the files in its own sort order, not in listing order, so the indices
        // are sorted before they are compared with the ascending expectation.
        std::sort(gesehen.begin(), gesehen.end());
        QCOMPARE(gesehen, erwartet);

        // Expanding an empty folder removes its placeholder and leaves it without children.
        const QModelIndex leer = Kind(w, wurzel, QStringLiteral("leer"));
        // The handler is called directly here and does the listing. The expand after it then meets
        // a folder with no rows left and must not bring back the placeholder.
        w.VSTExpanding(leer);
        w.VST->expand(leer);
        QCOMPARE(w.VSTModell->rowCount(leer), 0);
        // Opening a folder in the tree also makes it the current server folder, and the file list
        // and its count follow: "leer" has no files, hence 0.
        QCOMPARE(TF_FTP::AktVerzeichnis, QStringLiteral("/leer"));
        QCOMPARE(w.PanelText(2), QStringLiteral("0  Dateien"));

        // A folder with one file and one subfolder.
        const QModelIndex a = Kind(w, wurzel, QStringLiteral("a"));
        w.VST->expand(a); // as a click on the expand button does
        QCOMPARE(Kinder(w, a), QStringList{QStringLiteral("tief")});
        // "innen.txt" is the one file; the subfolder "tief" is not counted. A count of one takes
        // the singular "Datei".
        QCOMPARE(w.PanelText(2), QStringLiteral("1  Datei"));

        // Collapsing and expanding again asks the server nothing.
        QSignalSpy listen(w.IdFTP2, &tarvik::FtpSitzung::RetrievedDir);
        // Taken after the first expansion, which did talk to the server. From here on neither a
        // listing signal nor a new status line may appear.
        const int zeilen = w.ListBoxStatus->count();
        w.VST->collapse(a);
        w.VST->expand(a);
        QCOMPARE(listen.count(), 0);
        QCOMPARE(w.ListBoxStatus->count(), zeilen);
        QCOMPARE(QModelIndex(w.AktKnoten), a);
    }

    void verzeichnisWechsel() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QDir().mkpath(server.pfad(QStringLiteral("heim/unter")));
        ProjektAnlegen(server, QStringLiteral("/heim"));
        TF_FTP w;
        w.FormActivate();
        w.btConnectClick();
        QVERIFY(w.Verbunden);
        // Connecting stores the login folder here, which is the server's root on this test server.
        // Setting it to "/heim" makes home and root differ; otherwise it could not be seen that
        // "/" leads to the home folder.
        tarvik::ProjektDaten().ServerVerzeichnis = QStringLiteral("/heim"); // the home folder

        for (const QString& p : {QStringLiteral("/"), QStringLiteral("."), QStringLiteral("..")}) {
            // Each round starts one level below, so that a real change is needed. From
            // "/heim/unter", the inputs "/" and "." lead to the home folder, and ".." ends there
            // as well because it is the parent.
            QVERIFY(w.VerzeichnisWechsel(QStringLiteral("/heim/unter")));
            QVERIFY(w.VerzeichnisWechsel(p));
            QCOMPARE(TF_FTP::AktVerzeichnis, QStringLiteral("/heim"));
        }
        // The current folder again: nothing is sent, the answer is true.
        const int zeilen = w.ListBoxStatus->count();
        // The loop above ended in "/heim", so this asks for the folder that is already current.
        QVERIFY(w.VerzeichnisWechsel(QStringLiteral("/heim")));
        QCOMPARE(w.ListBoxStatus->count(), zeilen);

        // A refused change: blue line, the folder stays.
        QVERIFY(!w.VerzeichnisWechsel(QStringLiteral("/gibtsnicht")));
        const QStringList e = Eintraege(w);
        const qsizetype i =
            e.indexOf(QStringLiteral("Wechsel auf Server-Verzeichnis /gibtsnicht fehlgeschlagen"));
        QVERIFY(i >= 0);
        QCOMPARE(Farbe(w, int(i)), QColor(0, 0, 255));
        QCOMPARE(TF_FTP::AktVerzeichnis, QStringLiteral("/heim"));
    }

    // The names are chosen so that "/web" is a text prefix of "/website" without being its parent.
    // A search that compared only the beginnings of paths would open the wrong folder.
    void knotenSuchenNachGanzenNamen() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QDir().mkpath(server.pfad(QStringLiteral("web/x")));
        QDir().mkpath(server.pfad(QStringLiteral("website/y")));
        ProjektAnlegen(server, QStringLiteral("/website"));
        TF_FTP w;
        w.FormActivate();
        w.btConnectClick();
        QVERIFY(w.Verbunden);
        const QModelIndex wurzel = w.VSTModell->ersterKnoten();
        // "/web" is no folder on the way to "/website": it keeps its placeholder.
        const QModelIndex web = Kind(w, wurzel, QStringLiteral("web"));
        QVERIFY(w.VSTModell->istPlatzhalter(w.VSTModell->index(0, 0, web)));
        QVERIFY(!w.VST->isExpanded(web));
        const QModelIndex website = Kind(w, wurzel, QStringLiteral("website"));
        QCOMPARE(QModelIndex(w.AktKnoten), website);
        QCOMPARE(Kinder(w, website), QStringList{QStringLiteral("y")});

        // A path no node has: none, the nodes on the way are expanded.
        QVERIFY(!w.KnotenSuchen(QStringLiteral("/website/y/z")).isValid());
        // A failed search also clears the current node; it does not stay on the last folder that
        // was found.
        QVERIFY(!w.AktKnoten.isValid());
        const QModelIndex y = Kind(w, website, QStringLiteral("y"));
        QVERIFY(w.VST->isExpanded(y));
        // "y" was opened during the search and turned out to be empty, so its placeholder is gone
        // and no child has taken its place.
        QCOMPARE(w.VSTModell->rowCount(y), 0);

        // Rebuilding opens the path again.
        w.VSTNeuLesen(QStringLiteral("/web/x"));
        // After the rebuild, the indexes taken above must not be used any more, as a QModelIndex
        // does not survive changes to its model. Only AktKnoten, which the rebuild sets anew, is
        // read.
        QCOMPARE(TF_FTP::AktVerzeichnis, QStringLiteral("/web/x"));
        QCOMPARE(w.VSTModell->daten(w.AktKnoten)->Pfad, QStringLiteral("/web/x"));
    }

    // A folder is on the way if it equals the target or is one of its ancestors. The match must
    // end at a slash or at the end of the path: "/web" fits "/web/x", but in "/website" an "s"
    // follows. A slash at the end of either path makes no difference.
    void pfadAufDemWeg_data() {
        QTest::addColumn<QString>("ordner");
        QTest::addColumn<QString>("ziel");
        QTest::addColumn<bool>("aufDemWeg");
        QTest::newRow("Wurzel") << "/"
                                << "/wetter" << true;
        QTest::newRow("gleich") << "/web"
                                << "/web" << true;
        QTest::newRow("darunter") << "/web"
                                  << "/web/x" << true;
        QTest::newRow("Textpräfix") << "/web"
                                    << "/website" << false;
        QTest::newRow("Schrägstrich am Ende") << "/web/"
                                              << "/web/x" << true;
        QTest::newRow("Ziel mit Schrägstrich") << "/web"
                                               << "/web/" << true;
        QTest::newRow("darüber") << "/web/x"
                                 << "/web" << false;
        QTest::newRow("Platzhalter") << "Dummy"
                                     << "/web" << false;
    }
    // Called once for each row of the table above; QFETCH reads the columns by name and type, so
    // both must agree with addColumn.
    void pfadAufDemWeg() {
        QFETCH(QString, ordner);
        QFETCH(QString, ziel);
        QFETCH(bool, aufDemWeg);
        QCOMPARE(tarvik::PfadAufDemWeg(ordner, ziel), aufDemWeg);
    }

    void sortierung() {
        TF_FTP w;
        // The three files lie one day apart around this time: b.txt a day later, A.txt on it,
        // c.txt a day earlier.
        const QDateTime t0(QDate(2024, 5, 1), QTime(10, 0));
        // Every click starts from an order that differs from the one it must give, so a
        // broken comparison of any column shows.
        w.ServerDateien->setzen(
            {{QStringLiteral("b.txt"), 5000000000LL, t0.addDays(1), QStringLiteral("-rw-r--r--"),
              0},
             {QStringLiteral("A.txt"), 20, t0, QStringLiteral("-rwxr-xr-x"), 2},
             {QStringLiteral("c.txt"), 300, t0.addDays(-1), QStringLiteral("-r--r--r--"), 1}},
            0, false);
        // Column 0 in normal order was passed in, so setzen itself has already sorted the rows:
        // they were given as b, A, c.
        QCOMPARE(Dateinamen(w), (QStringList{"A.txt", "b.txt", "c.txt"}));

        // The expected orders match a single direction flag that flips on every click, whichever
        // column is clicked: reversed, normal, reversed, normal, reversed for the five clicks
        // below. Adding or removing a click turns round all the expectations after it.
        w.ListViewServerDateienColumnClick(1); // "Größe": largest first, 64-bit
        QCOMPARE(Dateinamen(w), (QStringList{"b.txt", "c.txt", "A.txt"}));
        w.ListViewServerDateienColumnClick(1); // smallest first
        QCOMPARE(Dateinamen(w), (QStringList{"A.txt", "c.txt", "b.txt"}));
        w.ListViewServerDateienColumnClick(2); // "Datum": newest first
        QCOMPARE(Dateinamen(w), (QStringList{"b.txt", "A.txt", "c.txt"}));
        // Compared as text: "-r--r--r--" comes before "-rw-r--r--" because "-" sorts before "w",
        // and that comes before "-rwxr-xr-x" because "-" sorts before "x".
        w.ListViewServerDateienColumnClick(3); // "Attribute": A to Z
        QCOMPARE(Dateinamen(w), (QStringList{"c.txt", "b.txt", "A.txt"}));
        w.ListViewServerDateienColumnClick(4); // "Index": largest first
        QCOMPARE(Dateinamen(w), (QStringList{"A.txt", "c.txt", "b.txt"}));

        // From the start state a click on "Dateiname" sorts Z to A.
        TF_FTP::SortSpalte = 0;
        TF_FTP::SortUmgekehrt = false;
        w.ListViewServerDateienColumnClick(0);
        QCOMPARE(Dateinamen(w), (QStringList{"c.txt", "b.txt", "A.txt"}));
        QVERIFY(TF_FTP::SortUmgekehrt);
        // The choice outlives the window.
        TF_FTP zweites;
        // Constructing a second window must leave the static sort state as the first one set it.
        QCOMPARE(TF_FTP::SortSpalte, 0);
        QVERIFY(TF_FTP::SortUmgekehrt);
    }

    void statusUndFehler() {
        TF_FTP w;
        // One message with line breaks becomes one status row per line, each of them red.
        w.AppException(QStringLiteral("eins\r\nzwei\r\ndrei"));
        QCOMPARE(Eintraege(w), (QStringList{"eins", "zwei", "drei"}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(Farbe(w, i), QColor(255, 0, 0));
        // An empty message adds no row, not even a blank one.
        w.AppException({});
        QCOMPARE(w.ListBoxStatus->count(), 3);
        // The stored row starts with date, time and three spaces. Eintraege returns the text
        // without that prefix, which is why the comparisons above see only "eins".
        QVERIFY(QRegularExpression(
                    QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d   eins$"))
                    .match(w.ListBoxStatus->item(0)->text())
                    .hasMatch());

        // While the window exists unexpected errors reach its list; afterwards they don't.
        QVERIFY(tarvik::FehlerAnZielMelden(QStringLiteral("unerwartet")));
        QCOMPARE(Eintraege(w).last(), QStringLiteral("unerwartet"));

        // The answers are used up in the order they are queued: the first click gets "Nein" and
        // must keep all rows, the second gets "Ja" and empties the list.
        MeldungsAttrappe meldungen;
        meldungen.antworte(tarvik::Antwort::Nein);
        meldungen.antworte(tarvik::Antwort::Ja);
        w.StatusEintraegeloeschenClick();
        // Three rows from the split message plus "unerwartet" make four.
        QCOMPARE(w.ListBoxStatus->count(), 4);
        w.StatusEintraegeloeschenClick();
        QCOMPARE(w.ListBoxStatus->count(), 0);
        QCOMPARE(meldungen.texte().first(),
                 QStringLiteral("Möchten Sie wirklich alle Status-Einträge löschen?"));
    }

    // A server's text reaches the status list and the status bar with its control characters
    // visible; every label of the window shows its text as written, never as rich text.
    void servertextSichtbarUndKlartext() {
        TF_FTP w;
        // ESC, BEL and a lone carriage return must come out as visible escapes within one row.
        // When changing the literal, note that a C++ hex escape takes in every hex digit that
        // follows, so the character after it must not be one.
        w.StatusAusgabe(QStringLiteral("550 \x1b]0;x\x07\rweg"), TF_FTP::Rot());
        QCOMPARE(Eintraege(w).last(), QStringLiteral("550 \\x1b]0;x\\x07\\x0dweg"));
        w.setzePanelText(1, QStringLiteral("<b>a</b>\x1b[2J wird gelesen ..."));
        QCOMPARE(w.PanelText(1), QStringLiteral("<b>a</b>\\x1b[2J wird gelesen ..."));
        // QLabel's default format guesses from the text whether it is rich text, so each label
        // needs PlainText set explicitly. Labels that carry only a picture are skipped; empty ones
        // without a picture are checked, as they may be given text later.
        int labels = 0;
        for (const QLabel* l : w.findChildren<QLabel*>()) {
            if (!l->text().isEmpty() || l->pixmap().isNull()) {
                QVERIFY2(l->textFormat() == Qt::PlainText, qPrintable(l->objectName() + l->text()));
                ++labels;
            }
        }
        // Guards against a loop that finds hardly any labels and so passes without having checked
        // anything.
        QVERIFY(labels >= 8);
    }

    void fehlerWegNachDemFenster() {
        { TF_FTP w; }
        // The inner block has already destroyed the window. False means that no target is
        // registered any more; a leftover one would point at a dead object.
        QVERIFY(!tarvik::FehlerAnZielMelden(QStringLiteral("danach")));
    }

    void serverInfoOhneVerbindung() {
        TF_FTP w;
        MeldungsAttrappe meldungen(tarvik::Antwort::Ok);
        w.ServerInformationClick();
        QCOMPARE(meldungen.texte(),
                 QStringList{QStringLiteral("Derzeit besteht keine Server-Verbindung")});
    }

    void mindestgroesse() {
        TF_FTP w;
        w.show();
        w.resize(800, 600);
        // Both dimensions asked for lie below the minimum, so both are raised: 800 to 990 and 600
        // to 730.
        QCOMPARE(w.size(), QSize(990, 730));
        w.resize(1200, 900);
        QTRY_COMPARE(w.size(), QSize(1200, 900));
        // The two trees split the width; each is a third of the height under the bars.
        QCOMPARE(w.ShellTreeViewLokalVerz->width(), w.Klientbereich->width() / 2);
        // QRect::right is left plus width minus 1, so the + 1 gives the first free column. A tree
        // at 0 with width 600 has its right edge at 599, and its neighbour starts at 600.
        QCOMPARE(w.VST->x(), w.ShellTreeViewLokalVerz->geometry().right() + 1);
        // Integer division, as in the layout. For a client area 900 high this would be (900 - 145
        // - 23) / 3 = 244.
        QCOMPARE(w.ShellTreeViewLokalVerz->height(), (w.Klientbereich->height() - 145 - 23) / 3);
        QCOMPARE(w.ListViewServerDateien->x(), w.VST->x());
        w.close();
    }

    void lokaleSeite() {
        const QString ordner = tarvik::test::TestWurzel() + QStringLiteral("/lokal/");
        Datei(ordner + QStringLiteral("eins.txt"), "1");
        Datei(ordner + QStringLiteral(".versteckt"), "2");
        QDir().mkpath(ordner + QStringLiteral("unterordner"));
        TF_FTP w;
        w.LokalesVerzeichnisSetzen(ordner);
        QCOMPARE(w.LokalesVerzeichnis(), ordner);
        // The path is kept with a slash at its end, while the label shows it without one.
        QCOMPARE(w.Label4->text() + QLatin1Char('/'), ordner);
        // Files are counted, hidden ones included; folders are not.
        QTRY_COMPARE(w.PanelText(0), QStringLiteral("2 Dateien"));
        // Leaving the folder and coming back makes the window count again without the hidden file.
        // The comparison retries because QFileSystemModel reads folders in the background.
        QFile::remove(ordner + QStringLiteral(".versteckt"));
        w.LokalesVerzeichnisSetzen(tarvik::test::TestWurzel());
        w.LokalesVerzeichnisSetzen(ordner);
        QTRY_COMPARE(w.PanelText(0), QStringLiteral("1 Datei"));
        // Size and time in German, as in the server list.
        const QModelIndex eins = w.LokalDateienModell->index(ordner + QStringLiteral("eins.txt"));
        // In a QFileSystemModel, column 1 is the size and column 3 the time of the last change.
        // One byte takes the singular, and the two-byte file below the plural.
        QCOMPARE(eins.siblingAtColumn(1).data().toString(), QStringLiteral("1 Byte"));
        QCOMPARE(eins.siblingAtColumn(3).data().toString(),
                 QFileInfo(ordner + QStringLiteral("eins.txt"))
                     .lastModified()
                     .toString(QStringLiteral("dd.MM.yyyy hh:mm")));
        Datei(ordner + QStringLiteral("zwei.txt"), "12");
        QTRY_COMPARE(w.LokalDateienModell->index(ordner + QStringLiteral("zwei.txt"))
                         .siblingAtColumn(1)
                         .data()
                         .toString(),
                     QStringLiteral("2 Bytes"));

        // Every click turns the order round, the first one sorts in reverse.
        const auto zeilen = [&w] {
            // The root index is fetched on each call, and QTRY_COMPARE calls this again until the
            // order fits, as sorting and loading may still be going on. Folders are left out, so
            // "unterordner" does not disturb the expected names.
            QStringList namen;
            const QModelIndex wurzel = w.ShellListViewLokalDateien->rootIndex();
            for (int i = 0; i < w.LokalDateienModell->rowCount(wurzel); ++i)
                if (!w.LokalDateienModell->isDir(w.LokalDateienModell->index(i, 0, wurzel)))
                    namen << w.LokalDateienModell->index(i, 0, wurzel).data().toString();
            return namen;
        };
        // The subfolder is listed beside the files (it is not counted as a file).
        QVERIFY(w.LokalDateienModell->index(ordner + QStringLiteral("unterordner")).isValid());
        // init does not reset the local sort state, so the test sets its own starting point.
        TF_FTP::LokalSortUmgekehrt = false;
        w.ShellListViewLokalDateienColumnClick(1);
        QCOMPARE(TF_FTP::LokalSortSpalte, 1);
        QVERIFY(TF_FTP::LokalSortUmgekehrt);
        QTRY_COMPARE(zeilen(), (QStringList{"zwei.txt", "eins.txt"})); // largest first
        // A different column, yet the direction still flips, from reversed back to normal.
        w.ShellListViewLokalDateienColumnClick(0);
        QVERIFY(!TF_FTP::LokalSortUmgekehrt);
        QTRY_COMPARE(zeilen(), (QStringList{"eins.txt", "zwei.txt"}));
    }
};

// The class with Q_OBJECT is declared in this .cpp, so the output of moc has to be included at the
// end; without it the meta-object code would be missing at link time.
TARVIK_TEST_MAIN(TestFtpFenster)
#include "tst_ftpfenster.moc"
