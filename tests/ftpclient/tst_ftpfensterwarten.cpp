// The FTP client window while the server answers: every entry point is refused while another
// server operation runs, nothing held across a wait is trusted after it (the tree may be
// cleared meanwhile), and the file list always belongs to the folder whose full path its
// actions use. Events during a call are made by acting when the window writes a given status
// line: what is scheduled then runs while the following server call waits.
#include "support/testumgebung.h"

#include "config/einstellungen.h"
#include "ftpclient/ftpclienttest.h"
#include "ftpclient/serverdateienmodell.h"
#include "ftpclient/tf_ftp.h"
#include "net/ftpsitzung.h"
#include "support/ftprelais.h"
#include "support/ftptestserver.h"
#include "support/nmcliattrappe.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using tarvik::TF_FTP;
using tarvik::test::Datei;
using tarvik::test::Eintraege;
using tarvik::test::FtpRelais;
using tarvik::test::FtpTestServer;
using tarvik::test::Kind;
using tarvik::test::MeldungsAttrappe;
using tarvik::test::NmcliAttrappe;
using tarvik::test::ProjekteSchreiben;
using tarvik::test::TestProjekt;

namespace {

// Runs `aktion` while the server call after the first status line starting with `zeile` waits.
class BeiZeile {
public:
    BeiZeile(TF_FTP& w, const QString& zeile, std::function<void()> aktion, int mal = 1) {
        QObject::connect(w.ListBoxStatus->model(), &QAbstractItemModel::rowsInserted, &m_kontext,
                         [&w, zeile, aktion, mal, this](const QModelIndex&, int erste) {
                             const QString text = w.ListBoxStatus->item(erste)->text().section(
                                 QStringLiteral("   "), 1);
                             if (!text.startsWith(zeile) || ++m_gesehen != mal)
                                 return;
                             QTimer::singleShot(0, &m_kontext, [this, aktion] {
                                 ausgeloest = true;
                                 aktion();
                             });
                         });
    }
    bool ausgeloest = false;

private:
    QObject m_kontext;
    int m_gesehen = 0;
};

QStringList Dateinamen(const TF_FTP& w) {
    QStringList namen;
    for (const tarvik::ServerDatei& d : w.ServerDateien->dateien())
        namen << d.name;
    return namen;
}

void ProjektAnlegen(quint16 port, const FtpTestServer& server, const QString& ordner,
                    const QString& lokal = {}) {
    ProjekteSchreiben({{QStringLiteral("Wetter"), TestProjekt(server, ordner, lokal)}}, port);
}

QString Lokal(const QString& name) {
    return tarvik::test::TestWurzel() + QLatin1Char('/') + name + QLatin1Char('/');
}

void JaZurOrdnerFrage(TF_FTP& w, int* gefragt = nullptr) {
    w.OrdnerFrageBeantworter = [gefragt](const TF_FTP::OrdnerFrage&, QList<bool>& haken) {
        if (gefragt)
            ++*gefragt;
        for (bool& h : haken)
            h = true;
        return true;
    };
}

} // namespace

class TestFtpFensterWarten : public QObject {
    Q_OBJECT

    std::unique_ptr<NmcliAttrappe> m_nmcli;

private slots:
    void init() {
        m_nmcli = std::make_unique<NmcliAttrappe>();
        QFile::remove(tarvik::IniDateiPfad());
        tarvik::ProjektDaten() = tarvik::TProjektDaten{};
        tarvik::ProgrammEinstellungen() = tarvik::TProgrammEinstellungen{};
        TF_FTP::AktVerzeichnis.clear();
    }
    void cleanup() { m_nmcli.reset(); }

    // The tree is cleared while the walk after connecting waits for the server: the walk
    // ends cleanly, and the next connect opens the folder.
    void baumGeleertWaehrendDesOeffnens_data() {
        QTest::addColumn<QString>("art");
        QTest::newRow("Trennen") << "Trennen";
        QTest::newRow("Abbruch durch Tippen") << "Abbruch";
        QTest::newRow("Server weg") << "Server weg";
    }
    void baumGeleertWaehrendDesOeffnens() {
        QFETCH(QString, art);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Datei(server.pfad(QStringLiteral("a/b/c/ziel.txt")), "z");
        Datei(server.pfad(QStringLiteral("a/b/bei_b.txt")), "b");
        FtpRelais relais(server.port(), 30);
        ProjektAnlegen(relais.port(), server, QStringLiteral("/a/b/c"));
        MeldungsAttrappe meldungen(tarvik::Antwort::Ok);
        TF_FTP w;
        w.FormActivate();
        const QString host = w.edServer->text();
        BeiZeile ausloeser(w, QStringLiteral("Verzeichnis /a auflisten"), [&] {
            if (art == QLatin1String("Trennen"))
                w.btDisconnect->click();
            else if (art == QLatin1String("Abbruch"))
                w.edServer->setText(host + QLatin1Char('x'));
            else
                relais.trennen();
        });
        w.btConnect->click();
        QVERIFY(ausloeser.ausgeloest);
        // The walk stopped where the tree went away.
        QVERIFY(TF_FTP::AktVerzeichnis != QStringLiteral("/a/b/c"));
        if (art != QLatin1String("Abbruch")) {
            QVERIFY(!w.Verbunden);
            QCOMPARE(w.VSTModell->rowCount(), 0);
            QCOMPARE(w.ServerDateien->rowCount(), 0);
            QVERIFY(w.ListenOrdner.isEmpty());
        }
        if (w.Verbunden)
            w.btDisconnect->click();
        QVERIFY(!w.IdFTP2->Verbunden());

        w.edServer->setText(host);
        w.btConnect->click();
        QVERIFY(w.Verbunden);
        QCOMPARE(TF_FTP::AktVerzeichnis, QStringLiteral("/a/b/c"));
        QCOMPARE(w.VSTModell->daten(w.AktKnoten)->Pfad, QStringLiteral("/a/b/c"));
        QCOMPARE(Dateinamen(w), QStringList{QStringLiteral("ziel.txt")});
        QVERIFY(!Eintraege(w).contains(QStringLiteral("Verbindung fehlgeschlagen")));
    }

    // A click on another folder while one is being entered is refused; the entered folder's
    // subfolders come under its own node.
    void klickWaehrendEinesListings() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QDir().mkpath(server.pfad(QStringLiteral("langsam/innen")));
        Datei(server.pfad(QStringLiteral("zzz/z.txt")), "z");
        FtpRelais relais(server.port(), 30);
        ProjektAnlegen(relais.port(), server, QStringLiteral("/"));
        TF_FTP w;
        w.show();
        w.FormActivate();
        w.btConnect->click();
        QVERIFY(w.Verbunden);
        const QModelIndex wurzel = w.VSTModell->ersterKnoten();
        const QPersistentModelIndex langsam = Kind(w, wurzel, QStringLiteral("langsam"));
        const QPersistentModelIndex zzz = Kind(w, wurzel, QStringLiteral("zzz"));
        // The click comes while the server is asked to enter the folder, before any flag of
        // the listing is set.
        BeiZeile klick(w, QStringLiteral("Wechsel auf Server-Verzeichnis /langsam"), [&] {
            QTest::mouseClick(w.VST->viewport(), Qt::LeftButton, {},
                              w.VST->visualRect(zzz).center());
        });
        w.VST->expand(langsam); // the expand button
        QVERIFY(klick.ausgeloest);
        QTRY_VERIFY(!w.ServerBeschaeftigt());
        QVERIFY(Kind(w, langsam, QStringLiteral("innen")).isValid());
        QVERIFY(!Kind(w, zzz, QStringLiteral("innen")).isValid());
        QVERIFY(w.VSTModell->istPlatzhalter(w.VSTModell->index(0, 0, zzz)));
        QCOMPARE(QModelIndex(w.AktKnoten), QModelIndex(langsam));
        QCOMPARE(w.ListenOrdner, QStringLiteral("/langsam"));
        // The refused click left the highlight on the folder the list shows.
        QCOMPARE(QModelIndex(w.VST->currentIndex()), QModelIndex(langsam));
        // Refused by the guard: the click did not even try to enter its folder.
        QVERIFY2(!Eintraege(w).contains(QStringLiteral("Wechsel auf Server-Verzeichnis /zzz")),
                 qPrintable(Eintraege(w).join(u'\n')));

        // Afterwards the click works: it lists the folder's files.
        w.VST->setCurrentIndex(zzz);
        QTest::mouseClick(w.VST->viewport(), Qt::LeftButton, {}, w.VST->visualRect(zzz).center());
        QCOMPARE(w.ListenOrdner, QStringLiteral("/zzz"));
        QCOMPARE(Dateinamen(w), QStringList{QStringLiteral("z.txt")});
        QCOMPARE(QModelIndex(w.AktKnoten), QModelIndex(zzz));
    }

    // VSTClick: a folder's files are listed; a folder the server refuses leaves the list and
    // the folder it belongs to as they were.
    void klickAufOrdner_data() {
        QTest::addColumn<bool>("weg");
        QTest::newRow("Ordner da") << false;
        QTest::newRow("Wechsel abgelehnt") << true;
    }
    void klickAufOrdner() {
        QFETCH(bool, weg);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Datei(server.pfad(QStringLiteral("oben.txt")), "o");
        Datei(server.pfad(QStringLiteral("web/seite.html")), "s");
        ProjektAnlegen(server.port(), server, QStringLiteral("/"));
        TF_FTP w;
        w.FormActivate();
        w.btConnectClick();
        QVERIFY(w.Verbunden);
        const QModelIndex web = Kind(w, w.VSTModell->ersterKnoten(), QStringLiteral("web"));
        if (weg)
            QVERIFY(QDir(server.pfad(QStringLiteral("web"))).removeRecursively());
        w.VST->setCurrentIndex(web);
        w.VSTClick();
        QCOMPARE(QModelIndex(w.AktKnoten), web);
        if (weg) {
            QVERIFY(Eintraege(w).contains(
                QStringLiteral("Wechsel auf Server-Verzeichnis /web fehlgeschlagen")));
            QCOMPARE(w.ListenOrdner, QStringLiteral("/"));
            QCOMPARE(Dateinamen(w), QStringList{QStringLiteral("oben.txt")});
        } else {
            QCOMPARE(w.ListenOrdner, QStringLiteral("/web"));
            QCOMPARE(TF_FTP::AktVerzeichnis, QStringLiteral("/web"));
            QCOMPARE(Dateinamen(w), QStringList{QStringLiteral("seite.html")});
        }
    }

    // After a folder deletion the list shows the folder the walk ended in, and a row deleted
    // from it is that folder's file.
    void listeNachOrdnerLoeschung() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Datei(server.pfad(QStringLiteral("a/nur_a.html")), "a");
        Datei(server.pfad(QStringLiteral("a/index.html")), "a");
        Datei(server.pfad(QStringLiteral("index.html")), "oben");
        Datei(server.pfad(QStringLiteral("b/index.html")), "b");
        ProjektAnlegen(server.port(), server, QStringLiteral("/a"));
        TF_FTP w;
        w.FormActivate();
        w.btConnectClick();
        QCOMPARE(w.ListenOrdner, QStringLiteral("/a"));
        MeldungsAttrappe meldungen(tarvik::Antwort::Ja);
        w.VerzeichnisLoeschenClick();
        QVERIFY(!QFileInfo::exists(server.pfad(QStringLiteral("a"))));
        QCOMPARE(TF_FTP::AktVerzeichnis, QStringLiteral("/"));
        QCOMPARE(w.ListenOrdner, QStringLiteral("/"));
        QCOMPARE(Dateinamen(w), QStringList{QStringLiteral("index.html")});

        // The server is in another folder now; the row still means "/index.html".
        QVERIFY(w.VerzeichnisWechsel(QStringLiteral("/b")));
        w.ListViewServerDateien->selectRow(0);
        w.MarkierteDateienLoeschenClick();
        QVERIFY(!QFileInfo::exists(server.pfad(QStringLiteral("index.html"))));
        QVERIFY(QFileInfo::exists(server.pfad(QStringLiteral("b/index.html"))));
    }

    // A folder change whose answer names another path than asked (a trailing "/") lists that
    // folder all the same.
    void listeNachAbweichendemPfad() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Datei(server.pfad(QStringLiteral("heute.txt")), "oben");
        Datei(server.pfad(QStringLiteral("wetter/heute.txt")), "sonnig");
        QDir().mkpath(server.pfad(QStringLiteral("wetter/archiv")));
        ProjektAnlegen(server.port(), server, QStringLiteral("/"));
        TF_FTP w;
        w.FormActivate();
        w.btConnectClick();
        QCOMPARE(w.ListenOrdner, QStringLiteral("/"));
        const QModelIndex wetter = Kind(w, w.VSTModell->ersterKnoten(), QStringLiteral("wetter"));
        w.VSTModell->entfernen(w.VSTModell->index(0, 0, wetter));
        w.ListDirVST(QStringLiteral("/wetter/"));
        QCOMPARE(TF_FTP::AktVerzeichnis, QStringLiteral("/wetter"));
        QCOMPARE(w.ListenOrdner, QStringLiteral("/wetter"));
        QVERIFY(Kind(w, wetter, QStringLiteral("archiv")).isValid());
        QCOMPARE(Dateinamen(w), QStringList{QStringLiteral("heute.txt")});
        QCOMPARE(w.ServerDateien->dateien().front().groesse, 6);
    }

    // A second transfer is refused while a folder upload runs, which sends every subfolder.
    void zweiterTransferAbgewiesen() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QDir().mkpath(server.pfad(QStringLiteral("unten")));
        Datei(server.pfad(QStringLiteral("unten/u.txt")), "u");
        const QString lokal = Lokal(QStringLiteral("hoch"));
        for (const char* d : {"a.txt", "eins/b.txt", "eins/zwei/c.txt", "drei/d.txt"})
            Datei(lokal + QString::fromLatin1(d), d);
        ProjektAnlegen(server.port(), server, QStringLiteral("/"), lokal);
        TF_FTP w;
        w.FormActivate();
        w.btConnectClick();
        w.AktKnoten = Kind(w, w.VSTModell->ersterKnoten(), QStringLiteral("unten"));
        int gefragt = 0;
        JaZurOrdnerFrage(w, &gefragt);
        BeiZeile zweiter(w, QStringLiteral("Upload:"), [&] {
            w.BitBtnDownloadVerzeichnis->click();
            w.btVerzUpload->click();
            w.BitBtnFileDelete->click();
        });
        w.btVerzUpload->click();
        QVERIFY(zweiter.ausgeloest);
        QCOMPARE(gefragt, 1);
        for (const char* d : {"a.txt", "eins/b.txt", "eins/zwei/c.txt", "drei/d.txt"})
            QVERIFY2(QFileInfo::exists(server.pfad(QStringLiteral("hoch/") + QLatin1String(d))), d);
        QVERIFY(!QFileInfo::exists(Lokal(QStringLiteral("hoch")) + QStringLiteral("unten")));
    }

    // "&Trennen" during a transfer aborts it and disconnects for real; "&Verbinden" works.
    void trennenWaehrendTransfer() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QString lokal = Lokal(QStringLiteral("trennen"));
        for (const char* d : {"a.txt", "b.txt", "c/d.txt"})
            Datei(lokal + QString::fromLatin1(d), d);
        ProjektAnlegen(server.port(), server, QStringLiteral("/"), lokal);
        TF_FTP w;
        w.FormActivate();
        w.btConnectClick();
        // One connection: the files after the first are still to go when it disconnects.
        tarvik::ProjektDaten().Verbindungen = 1;
        JaZurOrdnerFrage(w);
        BeiZeile trennen(w, QStringLiteral("Upload:"), [&] { w.btDisconnect->click(); });
        w.btVerzUpload->click();
        QVERIFY(trennen.ausgeloest);
        QVERIFY(!w.Verbunden);
        QVERIFY(!w.IdFTP2->Verbunden());
        QCOMPARE(w.windowTitle(), QStringLiteral("FTP-Client   -   nicht verbunden"));
        QVERIFY(!QFileInfo::exists(server.pfad(QStringLiteral("trennen/c/d.txt"))));

        w.btConnect->click();
        QVERIFY(w.Verbunden);
        QVERIFY(!Eintraege(w).contains(QStringLiteral("Verbindung fehlgeschlagen")));
        QVERIFY(w.VSTModell->rowCount() > 0);
    }

    // A line that breaks during a folder upload is made anew by the upload itself: no message
    // box, the retry's line in the status list, every file on the server and the window still
    // connected.
    void serverWegBeimOrdnerUpload() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QString lokal = Lokal(QStringLiteral("htdocs"));
        const QStringList dateien{"1.txt", "2.txt", "3.txt", "x/4.txt", "y/5.txt", "y/z/6.txt"};
        for (const QString& d : dateien)
            Datei(lokal + d, d.toUtf8());
        FtpRelais relais(server.port());
        ProjektAnlegen(relais.port(), server, QStringLiteral("/"), lokal);
        MeldungsAttrappe meldungen(tarvik::Antwort::Ok);
        TF_FTP w;
        w.FormActivate();
        w.btConnectClick();
        // One connection: the window's own session makes the line anew.
        tarvik::ProjektDaten().Verbindungen = 1;
        JaZurOrdnerFrage(w);
        BeiZeile weg(
            w, QStringLiteral("Upload:"), [&] { relais.trennen(); }, 2);
        w.btVerzUpload->click();
        QVERIFY(weg.ausgeloest);
        QVERIFY(w.Verbunden);
        QVERIFY2(meldungen.texte().isEmpty(), qPrintable(meldungen.texte().join(u'|')));
        const QStringList e = Eintraege(w);
        QVERIFY2(!e.filter(QStringLiteral("neuer Versuch 1 von 5")).isEmpty(),
                 qPrintable(e.join(u'\n')));
        for (const QString& d : dateien)
            QCOMPARE(tarvik::test::Inhalt(server.pfad(QStringLiteral("htdocs/") + d)), d.toUtf8());
    }

    // A server lost for good during a folder download (the line breaks, the new login is
    // refused) ends it with one red line naming the cause; no folder is reported as left out,
    // no message box.
    void serverWegBeimOrdnerDownload() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        for (const char* d : {"dl/1.txt", "dl/2.txt", "dl/a/3.txt", "dl/b/4.txt"})
            Datei(server.pfad(QString::fromLatin1(d)), "x");
        const QString lokal = Lokal(QStringLiteral("weg_runter"));
        QDir().mkpath(lokal);
        FtpRelais relais(server.port());
        ProjektAnlegen(relais.port(), server, QStringLiteral("/"), lokal);
        MeldungsAttrappe meldungen(tarvik::Antwort::Ok);
        TF_FTP w;
        w.FormActivate();
        w.btConnectClick();
        QVERIFY(w.Verbunden);
        tarvik::ProjektDaten().Verbindungen = 1;
        w.LokalesVerzeichnisSetzen(lokal);
        w.VST->setCurrentIndex(Kind(w, w.VSTModell->ersterKnoten(), QStringLiteral("dl")));
        JaZurOrdnerFrage(w);
        // The line breaks at the second file, and the server takes no login any more.
        relais.kappenBei("RETR", 2);
        relais.antwortenStatt("USER", "530 Anmeldung gesperrt.", 2, 10);
        w.BitBtnDownloadVerzeichnis->click();
        QVERIFY(!w.Verbunden);
        QStringList rot;
        for (int i = 0; i < w.ListBoxStatus->count(); ++i)
            if (w.ListBoxStatus->item(i)->foreground().color() == TF_FTP::Rot())
                rot << w.ListBoxStatus->item(i)->text().section(QStringLiteral("   "), 1);
        const QStringList ende =
            rot.filter(QRegularExpression(QStringLiteral("^Übertragung abgebrochen: ")));
        QVERIFY2(ende.size() == 1, qPrintable(rot.join(u'\n')));
        QCOMPARE(rot.last(), ende.first());
        QVERIFY2(rot.filter(QStringLiteral("ausgelassen")).isEmpty(), qPrintable(rot.join(u'\n')));
        QVERIFY2(meldungen.texte().isEmpty(), qPrintable(meldungen.texte().join(u'|')));
        QVERIFY(w.btAbbruch->isHidden());
    }

    // A right-click makes its node the current one: the pop-up's folder download takes it.
    void rechtsklickDannOrdnerDownload() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Datei(server.pfad(QStringLiteral("eins/e.txt")), "e");
        Datei(server.pfad(QStringLiteral("zwei/z.txt")), "z");
        const QString lokal = Lokal(QStringLiteral("ziel"));
        QDir().mkpath(lokal);
        ProjektAnlegen(server.port(), server, QStringLiteral("/eins"), lokal);
        TF_FTP w;
        w.show();
        w.FormActivate();
        w.btConnectClick();
        QCOMPARE(w.VSTModell->daten(w.AktKnoten)->Pfad, QStringLiteral("/eins"));
        w.LokalesVerzeichnisSetzen(lokal);
        const QModelIndex zwei = Kind(w, w.VSTModell->ersterKnoten(), QStringLiteral("zwei"));
        emit w.VST->customContextMenuRequested(w.VST->visualRect(zwei).center());
        w.PopupMenuVST->close();
        QCOMPARE(QModelIndex(w.AktKnoten), zwei);
        JaZurOrdnerFrage(w);
        w.VSTVerzeichnisDownloaden->trigger();
        QCOMPARE(tarvik::test::Inhalt(lokal + QStringLiteral("zwei/z.txt")), QByteArray("z"));
        QVERIFY(!QFileInfo::exists(lokal + QStringLiteral("eins")));
    }

    // A project folder outside the home folder gets a node of its own and is opened; the root
    // keeps its placeholder. A relative project folder lies inside the login folder.
    void projektordnerAusserhalbDesHeims() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Datei(server.pfad(QStringLiteral("heim/h.txt")), "h");
        QDir().mkpath(server.pfad(QStringLiteral("heim/innen")));
        Datei(server.pfad(QStringLiteral("var/www/index.html")), "i");
        QDir().mkpath(server.pfad(QStringLiteral("var/www/bilder")));
        Datei(server.pfad(QStringLiteral("wetter/w.txt")), "w");
        ProjektAnlegen(server.port(), server, QStringLiteral("wetter"));
        TF_FTP w;
        w.FormActivate();
        w.btConnectClick();
        QCOMPARE(TF_FTP::AktVerzeichnis, QStringLiteral("/wetter"));
        QCOMPARE(Dateinamen(w), QStringList{QStringLiteral("w.txt")});

        tarvik::ProjektDaten().ServerVerzeichnis = QStringLiteral("/heim"); // a login folder
        w.VSTNeuLesen(QStringLiteral("/var/www"));
        QCOMPARE(w.VSTModell->rowCount(), 2);
        const QModelIndex www = w.VSTModell->index(1, 0);
        QCOMPARE(w.VSTModell->daten(www)->Pfad, QStringLiteral("/var/www"));
        QCOMPARE(QModelIndex(w.AktKnoten), www);
        QVERIFY(Kind(w, www, QStringLiteral("bilder")).isValid());
        QCOMPARE(TF_FTP::AktVerzeichnis, QStringLiteral("/var/www"));
        QCOMPARE(w.ListenOrdner, QStringLiteral("/var/www"));
        QCOMPARE(Dateinamen(w), QStringList{QStringLiteral("index.html")});
        // The home folder's root can be opened as well.
        const QModelIndex wurzel = w.VSTModell->ersterKnoten();
        QVERIFY(Kind(w, wurzel, QStringLiteral("innen")).isValid());
    }

    // "Aktualisieren" (F5) shows what someone else changed on the server.
    void aktualisierenLiestNeu() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Datei(server.pfad(QStringLiteral("web/alt.html")), "a");
        QDir().mkpath(server.pfad(QStringLiteral("web/offen/tief")));
        ProjektAnlegen(server.port(), server, QStringLiteral("/web"));
        TF_FTP w;
        w.FormActivate();
        w.btConnectClick();
        const QModelIndex web = w.VSTModell->suchen(QStringLiteral("/web"));
        const QModelIndex offen = Kind(w, web, QStringLiteral("offen"));
        w.VST->expand(offen);
        QVERIFY(w.VerzeichnisWechsel(QStringLiteral("/web")));
        w.ListDateien();
        Datei(server.pfad(QStringLiteral("web/neu.html")), "n");
        QDir().mkpath(server.pfad(QStringLiteral("web/offen/dazu")));
        QDir().mkpath(server.pfad(QStringLiteral("web/frisch")));
        w.Aktualisieren->trigger();
        QCOMPARE(Dateinamen(w),
                 (QStringList{QStringLiteral("alt.html"), QStringLiteral("neu.html")}));
        const QModelIndex webNeu = w.VSTModell->suchen(QStringLiteral("/web"));
        QVERIFY(Kind(w, webNeu, QStringLiteral("frisch")).isValid());
        const QModelIndex offenNeu = w.VSTModell->suchen(QStringLiteral("/web/offen"));
        QVERIFY(w.VST->isExpanded(offenNeu));
        QVERIFY(Kind(w, offenNeu, QStringLiteral("dazu")).isValid());
        QVERIFY(Kind(w, offenNeu, QStringLiteral("tief")).isValid());
    }

    // Closing during a transfer asks; "&Nein" (the default) keeps the window and the
    // transfer, "&Ja" aborts it and then closes.
    void schliessenWaehrendTransfer_data() {
        QTest::addColumn<bool>("ja");
        QTest::newRow("offen lassen") << false;
        QTest::newRow("abbrechen und schließen") << true;
    }
    void schliessenWaehrendTransfer() {
        QFETCH(bool, ja);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QString lokal = Lokal(QStringLiteral("zu"));
        for (const char* d : {"a.txt", "b.txt", "c/d.txt"})
            Datei(lokal + QString::fromLatin1(d), d);
        ProjektAnlegen(server.port(), server, QStringLiteral("/"), lokal);
        TF_FTP w;
        w.show();
        w.FormActivate();
        w.btConnectClick();
        // One connection: the files after the first are still to go when it closes.
        tarvik::ProjektDaten().Verbindungen = 1;
        JaZurOrdnerFrage(w);
        MeldungsAttrappe meldungen(ja ? tarvik::Antwort::Ja : tarvik::Antwort::Nein);
        BeiZeile ende(w, QStringLiteral("Upload:"), [&] { w.BitBtnEnde->click(); });
        w.btVerzUpload->click();
        QVERIFY(ende.ausgeloest);
        QCOMPARE(meldungen.anfragen.size(), 1);
        QVERIFY(meldungen.anfragen.first().neinVorgabe);
        QCOMPARE(w.isVisible(), !ja);
        QCOMPARE(QFileInfo::exists(server.pfad(QStringLiteral("zu/c/d.txt"))), !ja);
    }
};

TARVIK_TEST_MAIN(TestFtpFensterWarten)
#include "tst_ftpfensterwarten.moc"
