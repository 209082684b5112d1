// The main window opens the FTP client window modally: its own connection is closed before
// ("FTPWECHSEL") and restored after, its project choice is written back whatever the other
// window chose, and unexpected errors go to the FTP window's list only while that exists.
#include "support/testumgebung.h"

#include "app/statuslistbox.h"
#include "app/tarvikanwendung.h"
#include "app/tf_uploader.h"
#include "components/fehlerziel.h"
#include "config/einstellungen.h"
#include "config/projekte.h"
#include "config/verzeichnisse.h"
#include "ftpclient/ftpclienttest.h"
#include "ftpclient/tf_ftp.h"
#include "net/ftpsitzung.h"
#include "support/ftptestserver.h"
#include "support/nmcliattrappe.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QTimer>

using tarvik::test::FtpTestServer;

namespace {

void ProjekteAnlegen(const FtpTestServer& server) {
    const tarvik::TProjektEditorWerte p = tarvik::test::TestProjekt(server);
    tarvik::test::ProjekteSchreiben({{QStringLiteral("Eins"), p}, {QStringLiteral("Zwei"), p}},
                                    server.port());
}

tarvik::TF_FTP* OffenesFenster() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<tarvik::TF_FTP*>(w); f && f->isVisible())
            return f;
    return nullptr;
}

} // namespace

class TestFtpClientAufruf : public QObject {
    Q_OBJECT
private slots:
    void oeffnetDasFenster() {
        tarvik::test::NmcliAttrappe nmcli;
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        ProjekteAnlegen(server);
        tarvik::TF_Uploader w;
        w.IniLesen(0);
        QCOMPARE(w.CBProjekte->currentIndex(), 0);
        w.BitBtn_ServerLesenClick();
        QVERIFY(w.IstVerbunden());

        bool gesehen = false;
        bool warVerbunden = true;
        QString titel;
        QPointer<tarvik::TF_FTP> fenster;
        // Polls: the connection is closed (and events flow) before the window opens.
        QTimer suche;
        suche.setInterval(50);
        QObject::connect(&suche, &QTimer::timeout, &w, [&] {
            fenster = OffenesFenster();
            if (!fenster || gesehen)
                return;
            gesehen = true;
            titel = fenster->windowTitle();
            warVerbunden = w.IstVerbunden();
            // The user picks the other project there; the main window keeps its own.
            fenster->CBProjekte->setCurrentIndex(1);
            fenster->CBProjekteChange();
            // Errors that nobody caught show in the window's list.
            tarvik::FehlerAnZielMelden(QStringLiteral("Unerwartet"));
            QCOMPARE(fenster->ListBoxStatus->item(fenster->ListBoxStatus->count() - 1)
                         ->text()
                         .section(QStringLiteral("   "), 1),
                     QStringLiteral("Unerwartet"));
            fenster->Beenden();
        });
        suche.start();
        w.FTPClient->trigger();
        suche.stop();

        QVERIFY(gesehen);
        QVERIFY(fenster.isNull()); // destroyed after closing
        QCOMPARE(titel, QStringLiteral("FTP-Client   -   nicht verbunden"));
        QVERIFY(!warVerbunden); // closed before the window opened
        QVERIFY(w.ListBox->Eintraege().join('\n').contains(
            QStringLiteral("FTPWECHSEL: Server-Verbindung ordnungsgemäss getrennt")));
        QCOMPARE(w.CBProjekte->currentIndex(), 0);
        QCOMPARE(tarvik::ProgrammEinstellungen().AktuellesProjekt, 1);
        QCOMPARE(tarvik::ProjektDaten().Name, QStringLiteral("Eins"));
        QVERIFY(w.IstVerbunden()); // connected again
        QVERIFY(!tarvik::FehlerAnZielMelden(QStringLiteral("danach")));
    }
};

TARVIK_TEST_MAIN_MIT(tarvik::TarvikAnwendung, TestFtpClientAufruf)
#include "tst_ftpclientaufruf.moc"
