// The FTP client window acts on what the user points at, over every protocol: walks that
// delete or fetch a folder never follow a link, the server folder the tree and the list name is
// the one acted on, and a folder left out of a download is named.
#include "support/testumgebung.h"

#include "config/einstellungen.h"
#include "config/inidatei.h"
#include "config/projekte.h"
#include "config/verzeichnisse.h"
#include "ftpclient/ftpclienttest.h"
#include "ftpclient/serverdateienmodell.h"
#include "ftpclient/tf_ftp.h"
#include "net/ftpsitzung.h"
#include "support/ftprelais.h"
#include "support/ftptestserver.h"
#include "support/nmcliattrappe.h"
#include "support/sshdtestserver.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <memory>

#include <pwd.h>
#include <unistd.h>

using namespace tarvik;
using namespace tarvik::test;

class TestFtpZeigen : public QObject {
    Q_OBJECT

    std::unique_ptr<NmcliAttrappe> m_nmcli;
    std::unique_ptr<QTemporaryDir> m_lokal;

    // A window connected to the server with the project folder "/".
    std::unique_ptr<TF_FTP> Verbinden(const FtpTestServer& server) {
        ProjekteSchreiben(
            {{QStringLiteral("Wetter"),
              TestProjekt(server, QStringLiteral("/"), m_lokal->path() + QLatin1Char('/'))}},
            server.port());
        auto w = std::make_unique<TF_FTP>();
        w->FormActivate();
        w->btConnectClick();
        w->LokalesVerzeichnisSetzen(m_lokal->path());
        return w;
    }

    static void Verknuepfen(const QString& ziel, const QString& link) {
        QVERIFY2(QFile::link(ziel, link), qPrintable(link));
    }

private slots:
    void init() {
        m_nmcli = std::make_unique<NmcliAttrappe>();
        QDir().mkpath(QFileInfo(IniDateiPfad()).absolutePath());
        ProjektDaten() = TProjektDaten{};
        ProgrammEinstellungen() = TProgrammEinstellungen{};
        m_lokal = std::make_unique<QTemporaryDir>();
    }
    void cleanup() {
        m_lokal.reset();
        m_nmcli.reset();
    }

    void ordnerLoeschenFolgtKeinemLink_data() {
        QTest::addColumn<bool>("mlsd");
        QTest::newRow("MLSD nennt den Link einen Ordner") << true;
        QTest::newRow("LIST zeigt den Link") << false;
    }
    // Deleting "del" that holds a link to the folder "keep" removes the link, never what it
    // points at.
    void ordnerLoeschenFolgtKeinemLink() {
        QFETCH(bool, mlsd);
        FtpTestServer::Optionen o;
        o.mlst = mlsd;
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Datei(server.pfad(QStringLiteral("keep/wichtig.txt")), "bleibt");
        Datei(server.pfad(QStringLiteral("del/datei.txt")), "weg");
        Datei(server.pfad(QStringLiteral("del/unter/x.txt")), "weg");
        Verknuepfen(QStringLiteral("../keep"), server.pfad(QStringLiteral("del/lnk")));
        auto w = Verbinden(server);
        QVERIFY(w->Verbunden);
        const QModelIndex del = Kind(*w, w->VSTModell->ersterKnoten(), QStringLiteral("del"));
        QVERIFY(del.isValid());
        w->VST->setCurrentIndex(del);
        MeldungsAttrappe meldungen(Antwort::Ja);
        w->VerzeichnisLoeschenClick();
        QCOMPARE(Inhalt(server.pfad(QStringLiteral("keep/wichtig.txt"))), QByteArray("bleibt"));
        QVERIFY2(!QFileInfo::exists(server.pfad(QStringLiteral("del"))),
                 qPrintable(Eintraege(*w).join(u'\n')));
        QVERIFY(Eintraege(*w).contains(QStringLiteral("Verzeichnis /del wurde gelöscht")));
    }

    // A link back up the tree that the listing calls a folder ends no download in a loop: the
    // folder is left out, in red, and named at the end.
    void downloadFolgtKeinerSchleife() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Datei(server.pfad(QStringLiteral("dl/a.txt")), "a");
        Datei(server.pfad(QStringLiteral("dl/unter/b.txt")), "b");
        Verknuepfen(QStringLiteral(".."), server.pfad(QStringLiteral("dl/unter/hoch")));
        auto w = Verbinden(server);
        QVERIFY(w->Verbunden);
        w->KnotenSuchen(QStringLiteral("/dl"));
        w->OrdnerFrageBeantworter = [](const TF_FTP::OrdnerFrage&, QList<bool>&) { return true; };
        MeldungsAttrappe meldungen(Antwort::Ok);
        w->DownloadVerzeichnis();
        const QString lokal = m_lokal->path() + QStringLiteral("/dl/");
        QCOMPARE(Inhalt(lokal + QStringLiteral("a.txt")), QByteArray("a"));
        QCOMPARE(Inhalt(lokal + QStringLiteral("unter/b.txt")), QByteArray("b"));
        QVERIFY(!QFileInfo::exists(lokal + QStringLiteral("unter/hoch/unter")));
        const QString ende =
            QStringLiteral("1 Verzeichnis wurde nicht heruntergeladen: /dl/unter/hoch");
        QVERIFY2(Eintraege(*w).contains(ende), qPrintable(Eintraege(*w).join(u'\n')));
        QCOMPARE(meldungen.texte(), QStringList{ende});
    }

    // A subfolder the server does not let the download enter is said in red, counted and
    // named in the message at the end; the rest arrives.
    void downloadNenntAusgelassene() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QTemporaryDir draussen;
        Datei(draussen.path() + QStringLiteral("/geheim.txt"), "g");
        Datei(server.pfad(QStringLiteral("dl/a.txt")), "a");
        Datei(server.pfad(QStringLiteral("dl/gut/b.txt")), "b");
        // A link out of the server's root: listed as a folder, never entered.
        Verknuepfen(draussen.path(), server.pfad(QStringLiteral("dl/raus")));
        auto w = Verbinden(server);
        QVERIFY(w->Verbunden);
        w->KnotenSuchen(QStringLiteral("/dl"));
        w->OrdnerFrageBeantworter = [](const TF_FTP::OrdnerFrage&, QList<bool>&) { return true; };
        MeldungsAttrappe meldungen(Antwort::Ok);
        w->DownloadVerzeichnis();
        const QString lokal = m_lokal->path() + QStringLiteral("/dl/");
        QCOMPARE(Inhalt(lokal + QStringLiteral("gut/b.txt")), QByteArray("b"));
        const QStringList eintraege = Eintraege(*w);
        QVERIFY2(eintraege.contains(QStringLiteral(
                     "Verzeichnis /dl/raus wird ausgelassen: kann nicht betreten werden")),
                 qPrintable(eintraege.join(u'\n')));
        const QString ende = QStringLiteral("1 Verzeichnis wurde nicht heruntergeladen: /dl/raus");
        QVERIFY(eintraege.contains(ende));
        QCOMPARE(meldungen.texte(), QStringList{ende});
        QCOMPARE(w->PanelText(1), QStringLiteral("Datenübertragung unvollständig"));
    }

    void projektWechselWaehrendUebertragung_data() {
        QTest::addColumn<bool>("ja");
        QTest::newRow("abbrechen und wechseln") << true;
        QTest::newRow("weiter") << false;
    }
    // Another project chosen during a transfer asks first: Yes aborts, disconnects and then
    // loads it; No keeps the session and puts the box back.
    void projektWechselWaehrendUebertragung() {
        QFETCH(bool, ja);
        FtpTestServer::Optionen o;
        o.drossel = 400 * 1024;
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Datei(server.pfad(QStringLiteral("gross.bin")), QByteArray(1600 * 1024, 'g'));
        TProjektEditorWerte eins =
            TestProjekt(server, QStringLiteral("/"), m_lokal->path() + QLatin1Char('/'));
        eins.Verbindungen = 1;
        TProjektEditorWerte zwei = eins;
        zwei.Server = QStringLiteral("localhost");
        ProjekteSchreiben({{QStringLiteral("Eins"), eins}, {QStringLiteral("Zwei"), zwei}},
                          server.port());
        TF_FTP w;
        w.FormActivate();
        w.btConnectClick();
        QVERIFY(w.Verbunden);
        w.ListViewServerDateien->selectRow(0);
        MeldungsAttrappe meldungen(Antwort::Ja);
        meldungen.antworte(Antwort::Ja); // overwrite
        meldungen.antworte(ja ? Antwort::Ja : Antwort::Nein);
        bool gewechselt = false;
        QTimer::singleShot(500, &w, [&] {
            w.CBProjekte->setCurrentIndex(1);
            w.CBProjekteChange();
            gewechselt = true;
        });
        w.ServerAktion([&] { w.DateiHerunterladen(); });
        QVERIFY(gewechselt);
        QCOMPARE(meldungen.anfragen.size(), 2);
        QVERIFY2(meldungen.anfragen.last().text.startsWith(
                     QStringLiteral("Eine Server-Aktion läuft noch.")),
                 qPrintable(meldungen.anfragen.last().text));
        QCOMPARE(w.Verbunden, !ja);
        QCOMPARE(w.CBProjekte->currentIndex(), ja ? 1 : 0);
        QCOMPARE(ProgrammEinstellungen().AktuellerProjektName,
                 ja ? QStringLiteral("Zwei") : QStringLiteral("Eins"));
        QCOMPARE(w.edServer->text(), ja ? QStringLiteral("localhost") : server.host());
        if (!ja)
            QCOMPARE(Inhalt(m_lokal->path() + QStringLiteral("/gross.bin")).size(), 1600 * 1024);
    }

    // Project folder "/" on a server whose login folder is another: "/" leads to the login
    // folder, which is the tree's root; no second node names the login folder's subfolders as
    // if they lay in the server's root, and a click lists the folder the node names.
    void projektOrdnerWurzelBeiAnderemLoginOrdner() {
        qunsetenv("SSH_AUTH_SOCK");
        SshdTestServer sshd;
        if (!sshd.laeuft())
            QSKIP(qPrintable(sshd.fehler()));
        const passwd* konto = getpwuid(getuid());
        QVERIFY(konto);
        QTemporaryDir imHeim(QString::fromLocal8Bit(konto->pw_dir) +
                             QStringLiteral("/tarvik-zeigen-XXXXXX"));
        QVERIFY(imHeim.isValid());
        Datei(imHeim.filePath(QStringLiteral("drin.txt")), "d");
        const QString name = QFileInfo(imHeim.path()).fileName();
        TProjektEditorWerte p;
        p.Server = QStringLiteral("127.0.0.1");
        p.Benutzer = sshd.benutzer();
        p.ServerVerzeichnis = QStringLiteral("/");
        p.LokalesVerzeichnis = m_lokal->path() + QLatin1Char('/');
        p.LanVerbindung = true;
        p.Protokoll = 1;
        p.Schluesseldatei = sshd.schluesseldatei();
        ProjekteSchreiben({{QStringLiteral("Sftp"), p}}, sshd.port());
        MeldungsAttrappe meldungen(Antwort::Ok);
        TF_FTP w;
        w.FormActivate();
        w.btConnectClick();
        QVERIFY(w.Verbunden);
        const QString heim = ProjektDaten().ServerVerzeichnis;
        QVERIFY2(heim != QStringLiteral("/"), qPrintable(heim));
        QCOMPARE(w.VSTModell->rowCount(), 1);
        const QModelIndex wurzel = w.VSTModell->ersterKnoten();
        QCOMPARE(w.VSTModell->daten(wurzel)->Pfad, heim);
        QCOMPARE(w.ListenOrdner, heim);
        for (int i = 0; i < w.VSTModell->rowCount(wurzel); ++i) {
            const tTreeData* d = w.VSTModell->daten(w.VSTModell->index(i, 0, wurzel));
            QCOMPARE(d->Pfad, heim + QLatin1Char('/') + d->Ordnername);
        }
        const QModelIndex k = Kind(w, wurzel, name);
        QVERIFY(k.isValid());
        w.VST->setCurrentIndex(k);
        w.VSTClick();
        QCOMPARE(w.ListenOrdner, heim + QLatin1Char('/') + name);
        QCOMPARE(TF_FTP::AktVerzeichnis, w.ListenOrdner);
        QCOMPARE(w.ServerDateien->rowCount(), 1);
        QCOMPARE(w.ServerDateien->datei(0).name, QStringLiteral("drin.txt"));
    }

    // The keyboard moves the current folder as the mouse does: the folder reached by the
    // arrow key is listed, and the folder download takes it.
    void tastaturWaehltOrdner() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Datei(server.pfad(QStringLiteral("eins/e.txt")), "e");
        Datei(server.pfad(QStringLiteral("zwei/z.txt")), "z");
        ProjekteSchreiben(
            {{QStringLiteral("Wetter"),
              TestProjekt(server, QStringLiteral("/"), m_lokal->path() + QLatin1Char('/'))}},
            server.port());
        auto w = std::make_unique<TF_FTP>();
        w->show();
        w->FormActivate();
        w->btConnectClick();
        QVERIFY(w->Verbunden);
        w->LokalesVerzeichnisSetzen(m_lokal->path());
        const QModelIndex wurzel = w->VSTModell->ersterKnoten();
        const QPersistentModelIndex eins = Kind(*w, wurzel, QStringLiteral("eins"));
        const QPersistentModelIndex zwei = Kind(*w, wurzel, QStringLiteral("zwei"));
        QTest::mouseClick(w->VST->viewport(), Qt::LeftButton, {},
                          w->VST->visualRect(eins).center());
        QCOMPARE(w->ListenOrdner, QStringLiteral("/eins"));
        // The tree keeps the server's order: the key that leads from one to the other.
        QTest::keyClick(w->VST, zwei.row() > eins.row() ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(QModelIndex(w->VST->currentIndex()), QModelIndex(zwei));
        QCOMPARE(QModelIndex(w->AktKnoten), QModelIndex(zwei));
        QTRY_COMPARE(w->ListenOrdner, QStringLiteral("/zwei"));
        QCOMPARE(w->ServerDateien->datei(0).name, QStringLiteral("z.txt"));
        w->OrdnerFrageBeantworter = [](const TF_FTP::OrdnerFrage&, QList<bool>&) { return true; };
        w->BitBtnDownloadVerzeichnis->click();
        QCOMPARE(Inhalt(m_lokal->path() + QStringLiteral("/zwei/z.txt")), QByteArray("z"));
        QVERIFY(!QFileInfo::exists(m_lokal->path() + QStringLiteral("/eins")));
    }

    // Clicks on other folders while one is listed are refused, and the highlight goes back to
    // the folder whose files the list shows; keys on the tree are refused meanwhile.
    void klicksWaehrendListings() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        for (int i = 1; i <= 4; ++i)
            Datei(server.pfad(QStringLiteral("d%1/in-%1.txt").arg(i, 2, 10, QLatin1Char('0'))),
                  "x");
        FtpRelais relais(server.port(), 40);
        ProjekteSchreiben(
            {{QStringLiteral("Wetter"),
              TestProjekt(server, QStringLiteral("/"), m_lokal->path() + QLatin1Char('/'))}},
            relais.port());
        TF_FTP w;
        w.show();
        w.FormActivate();
        w.btConnectClick();
        QVERIFY(w.Verbunden);
        const QModelIndex wurzel = w.VSTModell->ersterKnoten();
        QList<QPersistentModelIndex> d;
        for (int i = 1; i <= 4; ++i)
            d << QPersistentModelIndex(
                Kind(w, wurzel, QStringLiteral("d%1").arg(i, 2, 10, QLatin1Char('0'))));
        int geklickt = 1;
        QObject kontext;
        QObject::connect(w.ListBoxStatus->model(), &QAbstractItemModel::rowsInserted, &kontext,
                         [&](const QModelIndex&, int zeile) {
                             const QString t = w.ListBoxStatus->item(zeile)->text();
                             if (!t.contains(QStringLiteral("Dateien auflisten")) || geklickt >= 4)
                                 return;
                             const QModelIndex ziel = d[geklickt++];
                             QTimer::singleShot(0, &kontext, [&w, ziel] {
                                 QTest::mouseClick(w.VST->viewport(), Qt::LeftButton, {},
                                                   w.VST->visualRect(ziel).center());
                                 QTest::keyClick(w.VST, Qt::Key_Down);
                             });
                         });
        QTest::mouseClick(w.VST->viewport(), Qt::LeftButton, {}, w.VST->visualRect(d[0]).center());
        QTRY_VERIFY(!w.ServerBeschaeftigt());
        QTest::qWait(400); // a refused key lists nothing later either
        QVERIFY(geklickt >= 2);
        QCOMPARE(w.ListenOrdner, QStringLiteral("/d01"));
        QCOMPARE(w.ServerDateien->datei(0).name, QStringLiteral("in-01.txt"));
        QCOMPARE(QModelIndex(w.VST->currentIndex()), QModelIndex(d[0]));
        QCOMPARE(QModelIndex(w.AktKnoten), QModelIndex(d[0]));
    }

    // Renaming the folder the list shows reads the list anew under the new name: deleting a
    // shown file and sending a file afterwards reach that folder.
    void umbenannterListenOrdner() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Datei(server.pfad(QStringLiteral("alt/weg.txt")), "w");
        Datei(server.pfad(QStringLiteral("alt/unter/u.txt")), "u");
        Datei(m_lokal->filePath(QStringLiteral("hoch.txt")), "h");
        auto w = Verbinden(server);
        QVERIFY(w->Verbunden);
        const QModelIndex alt = Kind(*w, w->VSTModell->ersterKnoten(), QStringLiteral("alt"));
        w->VST->setCurrentIndex(alt);
        w->VSTClick();
        QCOMPARE(w->ListenOrdner, QStringLiteral("/alt"));
        MeldungsAttrappe meldungen(Antwort::Ja);
        meldungen.antworte(Antwort::Ok, QStringLiteral("neu"));
        w->VerzeichnisUmbenennenClick();
        QVERIFY(QFileInfo::exists(server.pfad(QStringLiteral("neu/weg.txt"))));
        QCOMPARE(w->ListenOrdner, QStringLiteral("/neu"));
        QCOMPARE(w->ServerDateien->rowCount(), 1);
        w->ListViewServerDateien->selectRow(0);
        w->MarkierteDateienLoeschenClick();
        QVERIFY2(!QFileInfo::exists(server.pfad(QStringLiteral("neu/weg.txt"))),
                 qPrintable(Eintraege(*w).join(u'\n')));
        QVERIFY(Eintraege(*w).contains(QStringLiteral("Datei wurde erfolgreich gelöscht")));
        QCOMPARE(w->ServerDateien->rowCount(), 0);
        // A file sent now goes into the renamed folder.
        w->ShellListViewLokalDateien->selectAll();
        w->DateienSendenClick();
        QCOMPARE(Inhalt(server.pfad(QStringLiteral("neu/hoch.txt"))), QByteArray("h"));
    }

    // The local list shows subfolders beside the files, and a double click enters one; the
    // local folder can be typed into the path field; "Dateien" sends files only.
    void lokaleOrdnerUndPfadfeld() {
        const QString ordner = m_lokal->path() + QStringLiteral("/oben");
        Datei(ordner + QStringLiteral("/datei.txt"), "d");
        Datei(ordner + QStringLiteral("/unter/tief.txt"), "t");
        TF_FTP w;
        w.show();
        // Before a folder is chosen the list is empty (no row for the file system's root).
        QCOMPARE(w.LokalDateienModell->rowCount(w.ShellListViewLokalDateien->rootIndex()), 0);
        w.LokalesVerzeichnisSetzen(ordner);
        const QModelIndex unter = w.LokalDateienModell->index(ordner + QStringLiteral("/unter"));
        QVERIFY(unter.isValid());
        QTRY_COMPARE(w.PanelText(0), QStringLiteral("1 Datei"));
        QCOMPARE(unter.siblingAtColumn(2).data().toString(), QStringLiteral("Ordner"));
        QCOMPARE(w.edLokalVerz->text(), ordner);
        emit w.ShellListViewLokalDateien->doubleClicked(unter);
        QCOMPARE(w.LokalesVerzeichnis(), ordner + QStringLiteral("/unter/"));
        QCOMPARE(w.edLokalVerz->text(), ordner + QStringLiteral("/unter"));

        w.edLokalVerz->setText(ordner);
        QTest::keyClick(w.edLokalVerz, Qt::Key_Return);
        QCOMPARE(w.LokalesVerzeichnis(), ordner + QLatin1Char('/'));
        w.edLokalVerz->setText(ordner + QStringLiteral("/gibtsnicht"));
        QTest::keyClick(w.edLokalVerz, Qt::Key_Return);
        QCOMPARE(w.LokalesVerzeichnis(), ordner + QLatin1Char('/'));
        QCOMPARE(w.edLokalVerz->text(), ordner);
        QVERIFY(Eintraege(w).contains(QStringLiteral("Lokales Verzeichnis ") + ordner +
                                      QStringLiteral("/gibtsnicht nicht gefunden")));
    }

    // At the window's minimum size every column caption of both lists is whole and in view.
    void spaltenBeiMindestgroesse() {
        TF_FTP w;
        w.show();
        w.resize(100, 100); // the layout keeps its minimum
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_COMPARE(w.size(), QSize(990, 730));
        for (QTableView* liste : {w.ShellListViewLokalDateien, w.ListViewServerDateien}) {
            const QHeaderView* kopf = liste->horizontalHeader();
            for (int i = 0; i < kopf->count(); ++i) {
                const QString titel = liste->model()->headerData(i, Qt::Horizontal).toString();
                QVERIFY2(kopf->sectionSize(i) >= kopf->sectionSizeHint(i), qPrintable(titel));
                QVERIFY2(kopf->sectionViewportPosition(i) + kopf->sectionSize(i) <=
                             kopf->viewport()->width(),
                         qPrintable(titel));
            }
        }
    }

    // The window opens again with the size, place and column widths it was closed with,
    // kept in "tarvik.ini" in its own section.
    void fensterlageBleibt() {
        QPoint ort;
        {
            TF_FTP w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.resize(1111, 777);
            w.move(40, 30);
            QTRY_COMPARE(w.size(), QSize(1111, 777));
            ort = w.pos();
            w.ListViewServerDateien->horizontalHeader()->resizeSection(2, 155);
            w.ShellListViewLokalDateien->horizontalHeader()->resizeSection(1, 99);
            w.done(0);
        }
        const IniDatei ini(IniDateiPfad());
        QCOMPARE(ini.readInteger(QStringLiteral("FTP-Client"), QStringLiteral("Breite"), 0), 1111);
        QCOMPARE(ini.readInteger(QStringLiteral("FTP-Client"), QStringLiteral("Hoehe"), 0), 777);
        TF_FTP w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.size(), QSize(1111, 777));
        QCOMPARE(w.pos(), ort);
        QCOMPARE(w.ListViewServerDateien->horizontalHeader()->sectionSize(2), 155);
        QCOMPARE(w.ShellListViewLokalDateien->horizontalHeader()->sectionSize(1), 99);
    }

    void datumEinFormat_data() {
        QTest::addColumn<QString>("liste");
        QTest::addColumn<bool>("mlsd");
        QTest::newRow("MLSD") << QString() << true;
        QTest::newRow("LIST Unix") << QStringLiteral("unix") << false;
        QTest::newRow("LIST MS-DOS") << QStringLiteral("dos") << false;
    }
    // The server list's "Datum" has one form for every row, whatever form the listing had
    // (a file of this year, one of an earlier year).
    void datumEinFormat() {
        QFETCH(QString, liste);
        QFETCH(bool, mlsd);
        FtpTestServer::Optionen o;
        o.liste = liste;
        o.mlst = mlsd;
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Datei(server.pfad(QStringLiteral("neu.txt")), "n");
        Datei(server.pfad(QStringLiteral("alt.txt")), "a");
        {
            QFile f(server.pfad(QStringLiteral("alt.txt")));
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime(QDate(2019, 3, 4), QTime(5, 6)),
                                  QFileDevice::FileModificationTime));
        }
        auto w = Verbinden(server);
        QVERIFY(w->Verbunden);
        QCOMPARE(w->ServerDateien->rowCount(), 2);
        const QRegularExpression form(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$"));
        for (int i = 0; i < 2; ++i) {
            const QString text = w->ServerDateien->index(i, 2).data().toString();
            QVERIFY2(form.match(text).hasMatch(), qPrintable(text));
        }
    }

    // Over SFTP a folder with subfolders goes completely: the walk returns to each parent by
    // its full path, never by stepping up from the folder just removed; a link in it goes as
    // an entry.
    void sftpOrdnerLoeschen() {
        qunsetenv("SSH_AUTH_SOCK");
        SshdTestServer sshd;
        if (!sshd.laeuft())
            QSKIP(qPrintable(sshd.fehler()));
        const QString web = sshd.wurzel() + QStringLiteral("/web");
        Datei(web + QStringLiteral("/weg/a.txt"), "a");
        Datei(web + QStringLiteral("/weg/unter/b.txt"), "b");
        Datei(web + QStringLiteral("/weg/unter/tief/c.txt"), "c");
        Datei(web + QStringLiteral("/weg/zweite/d.txt"), "d");
        Datei(web + QStringLiteral("/bleibt/e.txt"), "e");
        // A link to a folder outside: removed as an entry, its target stays.
        Verknuepfen(web + QStringLiteral("/bleibt"), web + QStringLiteral("/weg/unter/lnk"));
        TProjektEditorWerte p;
        p.Server = QStringLiteral("127.0.0.1");
        p.Benutzer = sshd.benutzer();
        p.ServerVerzeichnis = web;
        p.LokalesVerzeichnis = m_lokal->path() + QLatin1Char('/');
        p.LanVerbindung = true;
        p.Protokoll = 1;
        p.Schluesseldatei = sshd.schluesseldatei();
        ProjekteSchreiben({{QStringLiteral("Sftp"), p}}, sshd.port());
        MeldungsAttrappe meldungen(Antwort::Ja);
        TF_FTP w;
        w.FormActivate();
        w.btConnectClick();
        QVERIFY(w.Verbunden);
        const QModelIndex weg = w.KnotenSuchen(web + QStringLiteral("/weg"));
        QVERIFY(weg.isValid());
        const QPersistentModelIndex webKnoten = w.VSTModell->parent(weg);
        w.VST->setCurrentIndex(weg);
        w.VerzeichnisLoeschenClick();
        QVERIFY2(!QFileInfo::exists(web + QStringLiteral("/weg")),
                 qPrintable(Eintraege(w).join(u'\n')));
        QVERIFY(QFileInfo::exists(web + QStringLiteral("/bleibt/e.txt")));
        for (const QString& t : Eintraege(w))
            QVERIFY2(!t.startsWith(QStringLiteral("Fehler")), qPrintable(t));
        QCOMPARE(TF_FTP::AktVerzeichnis, web);
        QCOMPARE(QPersistentModelIndex(w.VST->currentIndex()), webKnoten);
        QCOMPARE(w.ListenOrdner, web);
    }
};

TARVIK_TEST_MAIN(TestFtpZeigen)
#include "tst_ftpzeigen.moc"
