// Transfers through the FTP client window's own routines, as a user does with its buttons, and
// prints the seconds they took:
//   ftp_ordner_bench ordner HOST PORT USER PASSWORD LOCAL_FOLDER SERVER_FOLDER
//     uploads the local folder with its subfolders into the server folder (UploadVerzeichnis)
//   ftp_ordner_bench datei HOST PORT USER PASSWORD LOCAL_FILE SERVER_FOLDER
//     uploads one file into the server folder (EineDateiUploaden with its progress display)
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "config/einstellungen.h"
#include "ftpclient/tf_ftp.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>

#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 8 || (a[1] != QLatin1String("ordner") && a[1] != QLatin1String("datei"))) {
        std::fprintf(stderr,
                     "usage: %s ordner|datei HOST PORT USER PASSWORD LOCAL_PATH SERVER_FOLDER\n",
                     argv[0]);
        return 2;
    }
    tarvik::TF_FTP w;
    // Shown, as a user sees it: its lists and progress paint while the files move. Showing
    // activates it; the connection fields are filled afterwards.
    w.show();
    // Plain FTP, as the benchmark's peers speak it; SICHER=1 uploads as a project with
    // SicherHochladen does (temporary name, then rename), otherwise straight onto the target.
    tarvik::ProjektDaten().TLS = 0;
    tarvik::ProjektDaten().SicherHochladen = qEnvironmentVariableIntValue("SICHER") == 1;
    w.edServer->setText(a[2]);
    w.edPort->setText(a[3]);
    w.edUser->setText(a[4]);
    w.edPasswort->setText(a[5]);
    w.cbPassive->setChecked(true);
    w.btConnectClick();
    if (!w.Verbunden || !w.VerzeichnisWechsel(a[7])) {
        std::fprintf(stderr, "connect or change to %s failed\n", qPrintable(a[7]));
        for (int i = 0; i < w.ListBoxStatus->count(); ++i)
            std::fprintf(stderr, "  %s\n", qPrintable(w.ListBoxStatus->item(i)->text()));
        return 1;
    }
    w.Abgebrochen = false;
    QElapsedTimer uhr;
    uhr.start();
    bool ok = true;
    if (a[1] == QLatin1String("ordner")) {
        w.LokalesVerzeichnisSetzen(a[6]);
        w.OrdnerFrageBeantworter = [](const tarvik::TF_FTP::OrdnerFrage&, QList<bool>& haken) {
            haken = {true};
            return true;
        };
        w.UploadVerzeichnis();
    } else {
        w.TransferStart = QDateTime::currentDateTime();
        w.TransferVortrag = 0;
        w.TransferGroesse = tarvik::TF_FTP::DateiGroesse(a[6]);
        ok = w.EineDateiUploaden(a[6], QFileInfo(a[6]).fileName());
    }
    const double sekunden = uhr.nsecsElapsed() / 1e9;
    int fehler = 0;
    for (int i = 0; i < w.ListBoxStatus->count(); ++i)
        if (w.ListBoxStatus->item(i)->text().endsWith(QLatin1String("Upload-Fehler")))
            ++fehler;
    w.btDisconnectClick();
    std::printf("%.3f s, %d status lines, %d upload errors\n", sekunden, w.ListBoxStatus->count(),
                fehler);
    return ok && fehler == 0 ? 0 : 1;
}
