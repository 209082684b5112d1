// The main window's server connection against a real FTP server: logging in, the status texts,
// detail lines, caption and disconnect button, the folder taken from the server, closing the
// connection, and the event wiring.
#include "support/testumgebung.h"

#include "detailzeilen.h"

#include "app/serverlistemodell.h"
#include "app/statusleiste.h"
#include "app/statuslistbox.h"
#include "app/tarvikanwendung.h"
#include "app/tf_uploader.h"
#include "config/einstellungen.h"
#include "net/ftpsitzung.h"
#include "net/internet.h"
#include "support/ftptestserver.h"
#include "support/nmcliattrappe.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

using tarvik::test::FtpTestServer;

namespace {

// Both captions are compared in full, so a new version number has to be entered here as well.
const QString Nicht = QStringLiteral("Tarvik V1.42  -   Nicht verbunden");
const QString Mit = QStringLiteral("Tarvik V1.42  -   Verbunden mit 127.0.0.1");

// Points the global project data at the test server. Assigning a fresh TProjektDaten first drops
// whatever an earlier test left there. The server must already be running, since its port is read
// here.
void ProjektAufServer(const FtpTestServer& server, const QString& kennwort = {}) {
    tarvik::TProjektDaten& p = tarvik::ProjektDaten();
    p = tarvik::TProjektDaten{};
    p.Server = server.host();
    p.Port = server.port();
    p.Benutzer = QString::fromLatin1(FtpTestServer::kBenutzer);
    // Only a null string selects the valid password; an empty but non-null one is used as it
    // stands.
    p.Kennwort = kennwort.isNull() ? QString::fromLatin1(FtpTestServer::kPasswort) : kennwort;
    p.ServerVerzeichnis = QStringLiteral("/");
    // Keeps the tests from dialling an Internet connection; internetVorDemLesen overrides it for
    // its own rows.
    p.LanVerbindung = true;
}

using tarvik::test::Details;

// Picks the entries starting with "->> " and drops everything up to the first run of three spaces:
// "->> A   B   C" becomes "B   C". An entry without such a run yields an empty text.
QStringList FtpZeilen(const tarvik::TF_Uploader& w) {
    QStringList texte;
    for (const QString& e : w.ListBox->Eintraege())
        if (e.startsWith(QStringLiteral("->> ")))
            texte << e.section(QStringLiteral("   "), 1);
    return texte;
}

QString Panel0(const tarvik::TF_Uploader& w) {
    return w.StatusBar->PanelText(0);
}

} // namespace

// Each test builds its own window, but project data and settings are global. Where a server is
// used it is declared before the window, so the window is destroyed first, while the server still
// exists.
class TestVerbindung : public QObject {
    Q_OBJECT
private slots:
    // The settings outlive a single test, so both kinds of log lines are switched on again before
    // each row; the checks on the status list depend on them.
    void init() {
        tarvik::ProgrammEinstellungen().LogDetailmeldungen = true;
        tarvik::ProgrammEinstellungen().LogStatusmeldungen = true;
    }

    void anmelden_data() {
        QTest::addColumn<QString>("kennwort");
        QTest::addColumn<bool>("verbunden");
        QTest::newRow("richtiges Kennwort")
            << QString::fromLatin1(FtpTestServer::kPasswort) << true;
        QTest::newRow("falsches Kennwort") << QStringLiteral("falsch") << false;
    }
    // The return value, IstVerbunden() and the disconnect button have to agree in both rows.
    void anmelden() {
        QFETCH(QString, kennwort);
        QFETCH(bool, verbunden);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        tarvik::TF_Uploader w;
        ProjektAufServer(server, kennwort);
        // A leftover folder from an earlier connection, planted to show that a successful login
        // clears it.
        w.AktuellesServerVerzeichnis = QStringLiteral("/alt");

        QCOMPARE(w.ConnectToServer(&w), verbunden);
        QCOMPARE(w.IstVerbunden(), verbunden);
        QCOMPARE(w.BitBtn_Disconnect->isEnabled(), verbunden);
        const QString fehlerZeile = QStringLiteral("Verbindung mit Server 127.0.0.1 nicht möglich");
        if (verbunden) {
            QCOMPARE(Panel0(w), QStringLiteral("Mit Server 127.0.0.1 verbunden!"));
            QCOMPARE(w.windowTitle(), Mit);
            QVERIFY(!Details(w).contains(fehlerZeile));
            QVERIFY(w.AktuellesServerVerzeichnis.isEmpty()); // never inherited
        } else {
            QCOMPARE(Panel0(w),
                     QStringLiteral("Konnte keine Verbindung zum Server 127.0.0.1 herstellen!"));
            QCOMPARE(w.windowTitle(), Nicht);
            // The reason (the server's refusal) comes before the failure.
            QCOMPARE(Details(w).size(), 2);
            QCOMPARE(Details(w).last(), fehlerZeile);
            // 530 is the FTP reply for a refused login.
            QVERIFY2(Details(w).first().contains(QStringLiteral("530")),
                     qPrintable(Details(w).first()));
            // The session's own lines of the failed attempt reach the list, the server's
            // refusal of the password among them.
            QVERIFY2(!FtpZeilen(w).filter(QStringLiteral("Verbinde mit")).isEmpty(),
                     qPrintable(FtpZeilen(w).join(u'|')));
            QVERIFY2(!FtpZeilen(w).filter(QStringLiteral("530")).isEmpty(),
                     qPrintable(FtpZeilen(w).join(u'|')));
        }
    }

    void ohneServer() {
        tarvik::TF_Uploader w;
        tarvik::ProjektDaten() = tarvik::TProjektDaten{};
        // Makes the server name empty whatever default TProjektDaten has.
        tarvik::ProjektDaten().Server.clear();
        QSignalSpy status(w.IdFTP1, &tarvik::FtpSitzung::Status);
        // Counted after construction, because only entries added by the connect attempt matter.
        // The message belongs in the status bar alone.
        const int vorher = w.ListBox->count();

        QVERIFY(!w.ConnectToServer(&w));
        QCOMPARE(
            Panel0(w),
            QStringLiteral("Kein Server spezifiziert - Bitte legen Sie mindestens 1 Projekt an."));
        QCOMPARE(w.ListBox->count(), vorher);
        QCOMPARE(status.count(), 0); // no connection attempt at all
        QVERIFY(!w.BitBtn_Disconnect->isEnabled());
    }

    void leererProjektordnerVomServer() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        tarvik::TF_Uploader w;
        ProjektAufServer(server);
        // Undoes the "/" set by ProjektAufServer. Connecting then has to fill in the folder the
        // server reports, here its root.
        tarvik::ProjektDaten().ServerVerzeichnis.clear();
        QVERIFY(w.ConnectToServer(&w));
        QCOMPARE(tarvik::ProjektDaten().ServerVerzeichnis, QStringLiteral("/"));
    }

    void zweimalVerbindenMeldetSichEinmalAn() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        tarvik::TF_Uploader w;
        ProjektAufServer(server);
        QSignalSpy status(w.IdFTP1, &tarvik::FtpSitzung::Status);
        QVERIFY(w.ConnectToServer(&w));
        // Emptied so that the text checked below can only come from the second call.
        w.StatusBar->setzePanelText(0, {});
        // Succeeds on the open session without a new login, yet still writes the status text
        // again.
        QVERIFY(w.ConnectToServer(&w));
        QCOMPARE(Panel0(w), QStringLiteral("Mit Server 127.0.0.1 verbunden!"));
        int anmeldungen = 0;
        // Each spy entry holds the arguments of one signal, the status first. The comparison adds
        // 1 for Angemeldet and 0 for anything else.
        for (const QList<QVariant>& s : status)
            anmeldungen += s.at(0).value<tarvik::FtpStatus>() == tarvik::FtpStatus::Angemeldet;
        QCOMPARE(anmeldungen, 1);

        // Wired twice, yet every event of the session reaches the status list once.
        w.ServerTrennen(&w, QStringLiteral("DISCONNECT"));
        // A handler connected twice would put this line into the list two times.
        QCOMPARE(FtpZeilen(w).filter(QStringLiteral("Trenne Verbindung")).size(), 1);
    }

    // The action names only the cause and becomes the start of the detail line. The rows without a
    // connection show that closing reports and resets the same things when nothing was open.
    void trennen_data() {
        QTest::addColumn<bool>("verbinden");
        QTest::addColumn<QString>("aktion");
        QTest::newRow("DISCONNECT ohne Verbindung") << false << QStringLiteral("DISCONNECT");
        QTest::newRow("DISCONNECT verbunden") << true << QStringLiteral("DISCONNECT");
        QTest::newRow("CHANGEPROJEKT ohne Verbindung") << false << QStringLiteral("CHANGEPROJEKT");
        QTest::newRow("CLOSE verbunden") << true << QStringLiteral("CLOSE");
    }
    void trennen() {
        QFETCH(bool, verbinden);
        QFETCH(QString, aktion);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        tarvik::TF_Uploader w;
        ProjektAufServer(server);
        if (verbinden)
            QVERIFY(w.ConnectToServer(&w));
        // Folder and file rows are planted by hand, so that there is something to clear even in
        // the rows that never connect.
        w.AktuellesServerVerzeichnis = QStringLiteral("/wetter");
        auto* modell = qobject_cast<tarvik::ServerListeModell*>(w.StringGridServer->model());
        QVERIFY(modell);
        modell->setzeZeilen({{"a.txt", "3", "", "-rw-r--r--"}, {"b", "0", "", "drwxr-xr-x"}});

        // A simulated click on a disabled button has no effect, so without a connection the
        // handler is called directly.
        if (aktion == QStringLiteral("DISCONNECT") && verbinden)
            QTest::mouseClick(w.BitBtn_Disconnect, Qt::LeftButton); // enabled while connected
        else if (aktion == QStringLiteral("DISCONNECT"))
            w.BitBtn_DisconnectClick();
        else
            w.ServerTrennen(&w, aktion);

        QVERIFY(!w.IstVerbunden());
        QCOMPARE(Details(w).last(),
                 aktion + QStringLiteral(": Server-Verbindung ordnungsgemäss getrennt"));
        // The last line alone would not reveal a second message further up; this allows just one
        // per disconnect.
        QCOMPARE(Details(w).filter(QStringLiteral("getrennt")).size(), 1);
        QCOMPARE(Panel0(w), QStringLiteral("Server-Verbindung wurde geschlossen"));
        QCOMPARE(w.windowTitle(), Nicht);
        QVERIFY(!w.BitBtn_Disconnect->isEnabled());
        QVERIFY(w.AktuellesServerVerzeichnis.isEmpty());
        // The cleared grid keeps one blank row: the two planted rows shrink to 1, not 0, and its
        // four cells are empty.
        QCOMPARE(modell->rowCount(), 1);
        for (int s = 0; s < 4; ++s)
            QVERIFY(modell->zelle(0, s).isEmpty());
    }

    void iniTrenntNurVerbunden() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        tarvik::TF_Uploader w;
        // Nothing is open yet, so reading the settings must not report a disconnect.
        w.IniLesen(0);
        QVERIFY(Details(w).filter(QStringLiteral("INI:")).isEmpty());
        ProjektAufServer(server);
        QVERIFY(w.ConnectToServer(&w));
        // The same call with an open session closes it and writes exactly one line starting with
        // "INI:".
        w.IniLesen(0);
        QCOMPARE(Details(w).filter(QStringLiteral("INI:")),
                 QStringList{QStringLiteral("INI: Server-Verbindung ordnungsgemäss getrennt")});
        QVERIFY(!w.IstVerbunden());
    }

    void internetVorDemLesen_data() {
        QTest::addColumn<bool>("lan");
        QTest::newRow("Einwahl scheitert") << false;
        QTest::newRow("LAN waehlt nie") << true;
    }
    void internetVorDemLesen() {
        QFETCH(bool, lan);
        // Takes proxy settings of the machine running the test out of play. Environment names are
        // case-sensitive here, hence both spellings.
        for (const char* v :
             {"ftp_proxy", "http_proxy", "all_proxy", "FTP_PROXY", "HTTP_PROXY", "ALL_PROXY"})
            qunsetenv(v);
        tarvik::test::NmcliAttrappe nmcli;
        nmcli.profil(QStringLiteral("Modem"), QStringLiteral("gsm"));
        // Dialling is set to fail for both rows. The LAN row still connects, which shows that it
        // does not depend on dialling.
        nmcli.waehlenGelingt(false);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        tarvik::TF_Uploader w;
        ProjektAufServer(server);
        // Replaces the true set by ProjektAufServer, so this has to come after that call.
        tarvik::ProjektDaten().LanVerbindung = lan;
        tarvik::ProjektDaten().InternetVerbindung = QStringLiteral("Modem");

        // Nothing has connected before this click; reading the server folder has to bring up the
        // connection itself.
        w.BitBtn_ServerLesenClick();
        if (lan) {
            QVERIFY(nmcli.aufrufe().isEmpty());
            QVERIFY(w.IstVerbunden());
        } else {
            // The FTP server is running in this row too, so the missing connection comes from the
            // failed dialling. The recorded calls prove that dialling was tried.
            QVERIFY(!nmcli.aufrufe().isEmpty());
            // The two texts differ on purpose of the check: one exclamation mark in the status
            // bar, three in the list.
            QCOMPARE(Panel0(w), QStringLiteral("Internet-Connect nicht möglich !"));
            QCOMPARE(Details(w).last(), QStringLiteral("Internet-Connect nicht möglich !!!"));
            QVERIFY(!w.IstVerbunden());
        }
    }
};

TARVIK_TEST_MAIN_MIT(tarvik::TarvikAnwendung, TestVerbindung)
#include "tst_verbindung.moc"
