// The auto-project run and the end of the program, in the main window against a real FTP
// server: list order, plain projects skipped, a failure stopping later projects, the exclusion
// list that applies only to the auto run, and the closing steps.
#include "support/testumgebung.h"

#include "app/lokaledateienmodell.h"
#include "app/statusleiste.h"
#include "app/statuslistbox.h"
#include "app/tarvikanwendung.h"
#include "app/tf_uploader.h"
#include "config/einstellungen.h"
#include "config/verzeichnisse.h"
#include "platform/uploadstatus.h"
#include "support/ftptestserver.h"
#include "tst_senden_lauf.h"

#include <QLabel>
#include <QPushButton>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// The log is decoded as Windows-1252, so that umlauts, as in "ordnungsgemäss", match the Unicode
// literals the tests compare with.
QString Logdatei() {
    QStringDecoder cp1252("windows-1252");
    return cp1252(DateiLesen(LogDateiPfad()));
}

} // namespace

// Each test first creates its projects with projekt(), which also writes their local files, then
// passes them to fenster(), which stores the configuration and builds the window. The tests call
// the window's methods directly and judge the result by the files under the server's root, the
// status lines, the log and the flags in UploadStatus::Standard().
class TestAuto : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_lokal;

    // Project `name` with one new file "<name>.htm" in a local folder of its own.
    TestProjekt projekt(const QString& name, quint16 port, bool autoProjekt) {
        // For "Eins" this gives the local folder ".../Eins/", the server folder "/eins" and the
        // file "Eins.htm", which arrives as "eins/Eins.htm". The local path keeps its trailing
        // slash, so tests can append a file name to it directly.
        TestProjekt p;
        p.name = name;
        p.port = port;
        p.autoProjekt = autoProjekt;
        p.lokal = m_lokal->path() + u'/' + name + u'/';
        p.serverVerzeichnis = u'/' + name.toLower();
        DateiSchreiben(p.lokal + name + QStringLiteral(".htm"), name.toUtf8());
        return p;
    }

    std::unique_ptr<TF_Uploader> fenster(const QList<TestProjekt>& projekte,
                                         const Schluessel& einstellungen = {}) {
        // The order matters: the folder must exist before the configuration is written into it,
        // and the configuration must be complete before the window is constructed. The old log is
        // removed because otherwise lines from an earlier test could satisfy the checks on its
        // content.
        QDir().mkpath(UserVerzeichnisErmitteln());
        QFile::remove(LogDateiPfad());
        DateiSchreiben(IniDateiPfad(), IniText(projekte, einstellungen));
        return std::make_unique<TF_Uploader>();
    }

private slots:
    // Qt Test calls this before each test function and each data row. Replacing the pointer
    // deletes the previous folder with its files, so no test finds files left by another.
    void init() {
        m_lokal = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                  QStringLiteral("/tarvik-auto-XXXXXX"));
    }

    void projekteInListenreihenfolge() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QList<TestProjekt> p{projekt("Eins", server.port(), true),
                                   projekt("Zwei", server.port(), false),
                                   projekt("Drei", server.port(), true)};
        auto f = fenster(p);
        f->AutoProjekte_Ausfuehren(f.get());

        // This list is in name order, "drei" before "eins", and so proves only which files
        // arrived. The order of sending is checked below through the status lines.
        QCOMPARE(DateienUnter(server.wurzel()), (QStringList{"drei/Drei.htm", "eins/Eins.htm"}));
        const QStringList t = StatusTexte(*f);
        const qsizetype eins = t.indexOf(p[0].lokal + "Eins.htm erfolgreich gesendet");
        const qsizetype trennen =
            t.indexOf("AUTOPROJEKT: Server-Verbindung ordnungsgemäss getrennt");
        const qsizetype drei = t.indexOf(p[2].lokal + "Drei.htm erfolgreich gesendet");
        // indexOf gives -1 for a missing line. With eins >= 0 and each later position strictly
        // greater, the condition proves that all three lines exist and that the first connection
        // was closed before the third project's file was sent.
        QVERIFY2(eins >= 0 && trennen > eins && drei > trennen, qPrintable(t.join('\n')));
        QVERIFY(UploadStatus::Standard().ArchivBitGesetzt(p[1].lokal + "Zwei.htm"));
        QVERIFY(f->Label5->text().isEmpty());
        QVERIFY(f->Aktion.isEmpty());
        QCOMPARE(f->BitBtn_Abbrechen->text(), QStringLiteral("Übertragung &abbrechen"));
        // isHidden() asks for the button's own state; isVisible() would also be false merely
        // because its window is not shown.
        QVERIFY(f->BitBtn_Abbrechen->isHidden());
        // Without "Automatisch beenden" the window stays; the connection stays open, and the
        // record keeps the name of the project whose fields it holds.
        QVERIFY(!f->ProgrammBeendet);
        QVERIFY(f->IstVerbunden());
        QCOMPARE(tarvik::ProjektDaten().Name, QStringLiteral("Drei"));
        QCOMPARE(tarvik::ProjektDaten().ServerVerzeichnis, QStringLiteral("/drei"));
    }

    void fehlschlagBeendetLaufUndProgramm() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        TestProjekt eins = projekt("Eins", server.port(), true);
        // The root exists already, so the run needs no new server folder and the failure comes
        // from the refused STOR.
        eins.serverVerzeichnis = QStringLiteral("/");
        eins.benutzer = QLatin1String(FtpTestServer::kLeser); // STOR refused
        eins.kennwort = QLatin1String(FtpTestServer::kLeserPasswort);
        const TestProjekt zwei = projekt("Zwei", server.port(), true);
        auto f = fenster({eins, zwei}, {{QStringLiteral("Automatisch beenden"), "1"}});
        f->AutoProjekte_Ausfuehren(f.get());

        QVERIFY(DateienUnter(server.wurzel()).isEmpty());
        // A failed upload must leave the flag set, or the next run would pass over the file.
        QVERIFY(UploadStatus::Standard().ArchivBitGesetzt(eins.lokal + "Eins.htm"));
        const QStringList t = StatusTexte(*f);
        QVERIFY(t.contains("Fehler beim Senden von: " + eins.lokal + "Eins.htm"));
        QVERIFY(!t.join('\n').contains("Zwei.htm")); // the second project was not processed
        // The program still ended through its closing steps and wrote the log.
        QVERIFY(f->ProgrammBeendet);
        QVERIFY(!f->IstVerbunden());
        const QString log = Logdatei();
        QVERIFY(log.contains("Fehler beim Senden von: " + eins.lokal + "Eins.htm"));
        QVERIFY(log.contains("CLOSE: Server-Verbindung ordnungsgemäss getrennt"));
        QVERIFY(log.endsWith("Log-Datei gespeichert\r\n"));
    }

    // A project whose local folder is gone (an unmounted disk, a renamed folder) fails with a
    // red line naming the folder; the next project still runs. An empty folder is no error.
    void fehlendesLokalesVerzeichnis_data() {
        QTest::addColumn<int>("art"); // 0 removed, 1 a file in its place, 2 empty
        QTest::addColumn<bool>("fehler");
        QTest::newRow("entfernt") << 0 << true;
        QTest::newRow("eine Datei") << 1 << true;
        QTest::newRow("leer") << 2 << false;
    }
    void fehlendesLokalesVerzeichnis() {
        QFETCH(int, art);
        QFETCH(bool, fehler);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        TestProjekt eins = projekt("Eins", server.port(), true);
        // projekt() has already created the folder with a file in it, so it is removed for all
        // three rows before the case is set up.
        QVERIFY(QDir(eins.lokal).removeRecursively());
        // For art 1, chopped(1) drops the trailing slash, so a plain file takes the exact name the
        // folder had.
        if (art == 1)
            DateiSchreiben(eins.lokal.chopped(1), "keine Ordner");
        else if (art == 2)
            QVERIFY(QDir().mkpath(eins.lokal));
        const TestProjekt zwei = projekt("Zwei", server.port(), true);
        auto f = fenster({eins, zwei});
        f->AutoProjekte_Ausfuehren(f.get());

        QCOMPARE(DateienUnter(server.wurzel()), QStringList{"zwei/Zwei.htm"});
        const QStringList t = StatusTexte(*f);
        const QString zeile = "Lokales Verzeichnis fehlt oder ist nicht lesbar: " + eins.lokal;
        // Compares both ways: the line must appear for the two faulty rows and must be absent for
        // the empty folder.
        QCOMPARE(t.contains(zeile), fehler);
        if (fehler)
            QCOMPARE(f->ListBox->Farbe(int(t.indexOf(zeile))), QColor(255, 0, 0));
        // One failed project is enough for status 1, although "Zwei" was sent.
        QCOMPARE(f->Beendigungsstatus(), fehler ? 1 : 0);
    }

    void nichtSendenNurImAutolauf() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        TestProjekt p = projekt("Eins", server.port(), true);
        p.nichtSenden = QStringLiteral("geheim");
        p.nichtSendenCheck = true;
        DateiSchreiben(p.lokal + "geheim.htm", "g");
        auto f = fenster({p});
        f->AutoProjekte_Ausfuehren(f.get());
        QCOMPARE(DateienUnter(server.wurzel()), QStringList{"eins/Eins.htm"});

        // Interactively the list does not apply.
        f->Zuordnen(nullptr);
        // The auto run cleared the flag of Eins.htm but left geheim.htm new. A count of 2 would
        // mean the first flag was not cleared, 0 that the exclusion list still applied.
        QCOMPARE(f->AnzahlMarkiert, 1);
        f->NeueSenden(f->BitBtn_Senden);
        QCOMPARE(DateienUnter(server.wurzel()), (QStringList{"eins/Eins.htm", "eins/geheim.htm"}));
    }

    void ohneAutoprojektEndetNachCountdown() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        auto f = fenster({projekt("Eins", server.port(), false)},
                         {{QStringLiteral("Automatisch beenden"), "1"}});
        f->AutoProjekte_Ausfuehren(f.get());
        QVERIFY(DateienUnter(server.wurzel()).isEmpty());
        // Having no auto project to run does not keep the window open: the closing steps still
        // happen and write the log.
        QVERIFY(f->ProgrammBeendet);
        QVERIFY(Logdatei().endsWith("Log-Datei gespeichert\r\n"));
    }

    void schliessenWaehrendUebertragungVerweigert() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        auto f = fenster({projekt("Eins", server.port(), false)});
        f->BtnCtrl(false); // as during a transfer
        QVERIFY(!f->FormClose());
        QVERIFY(!f->ProgrammBeendet);
        // This relies on fenster() having removed the log: a refused close must not have started
        // the closing steps that write it.
        QVERIFY(!QFile::exists(LogDateiPfad()));
        f->BtnCtrl(true);

        // A live connection and a running timer give the close something to undo; the checks after
        // it show that it ended both.
        QVERIFY(f->ConnectToServer(f.get()));
        f->Timer_Abbruch->start();
        QVERIFY(f->FormClose());
        QVERIFY(!f->Timer_Abbruch->isActive());
        QVERIFY(!f->IstVerbunden());
        QCOMPARE(f->StatusBar->PanelText(0), QStringLiteral("Programm wird beendet..."));
        const QString log = Logdatei();
        QVERIFY(log.contains("CLOSE: Server-Verbindung ordnungsgemäss getrennt"));
        QVERIFY(log.contains("Aktuelle Log-Einträge wurden hinzugefügt"));
    }
};

TARVIK_TEST_MAIN_MIT(tarvik::TarvikAnwendung, TestAuto)
#include "tst_auto.moc"
