// The unattended job and the end of the program: after the start-up countdown every project
// flagged as auto project is read and its new files are sent, in the order of the project
// list; then the window can close itself. Closing runs the closing steps (connection, hang-up,
// log file); the transfer watchdog ends a stalled program without them, keeping its record.
#include "app/tf_uploader.h"

#include "app/beobachten.h"
#include "app/ohnefenster.h"
#include "app/sendeverteiler.h"
#include "app/serverabgleich.h"
#include "app/statusleiste.h"
#include "app/vorschau.h"
#include "components/pause.h"
#include "config/einstellungen.h"
#include "config/verzeichnisse.h"
#include "net/ftpsitzung.h"
#include "net/internet.h"
#include "platform/uploadstatus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace tarvik {

bool TF_Uploader::Countdown(int sekunden) {
    Abgebrochen = false;
    sekunden = std::max(sekunden, 0);
    auto zeigen = [this, sekunden](int rest) {
        const QString text = QStringLiteral("Auto-Projekte starten in %1 s").arg(rest);
        StatusText(0, text);
        ProgressBar->setRange(0, std::max(sekunden, 1));
        ProgressBar->setValue(rest);
        ProgressBar->setFormat(QStringLiteral("%1 s").arg(rest));
        ProgressBar->setTextVisible(true);
    };
    // The gauge and panel 0 are left as they were before, whichever way the countdown ends.
    auto zurueck = qScopeGuard([this] {
        ProgressBar->setRange(0, 1);
        ProgressBar->setValue(0);
        ProgressBar->setFormat(QStringLiteral("%p%"));
        StatusText(0, {});
    });
    QElapsedTimer uhr;
    uhr.start();
    const qint64 ende = qint64(sekunden) * 1000;
    for (qint64 vergangen = 0; vergangen < ende; vergangen = uhr.elapsed()) {
        // Rounded up: "1 s" until the last moment, never "0 s" while it still waits.
        zeigen(int((ende - vergangen + 999) / 1000));
        const qint64 bisSekunde = (ende - vergangen) % 1000;
        if (!EreignisseWarten(bisSekunde > 0 ? bisSekunde : 1000, [this] { return Abgebrochen; }))
            return false;
    }
    return !Abgebrochen;
}

void TF_Uploader::AutoProjekte_Ausfuehren(QObject* Sender) {
    if (ProgrammBeendet)
        return;
    BitBtn_Abbrechen->hide();
    BitBtn_Abbrechen->setText(QStringLiteral("Übertragung &abbrechen"));
    StatusText(0, {});
    BytesErledigt = 0;
    AutoLaufFehlgeschlagen = false;

    LaufSperren(true);
    {
        auto entsperren = qScopeGuard([this] { LaufSperren(false); });
        // The walk ends on a number without a project, which empties the record's name but
        // leaves the last project's fields (and connection): the name goes back with them, so
        // a certificate or host key trusted for good later is stored under that project.
        QString letzter;
        auto nameZurueck = qScopeGuard([&] {
            if (ProjektDaten().Name.isEmpty())
                ProjektDaten().Name = letzter;
        });
        for (int i = 1;; ++i) {
            if (ProjektLesen(i) == 0)
                break; // the list is exhausted (or has a hole here)
            TProjektDaten& p = ProjektDaten();
            letzter = p.Name;
            if (p.AutoProjekt) {
                Aktion = QStringLiteral("AutoProjekt");
                Label5->setText(QStringLiteral("Autoprojekt: ") + p.Name);
                Label5->repaint();
                try {
                    // Hangs up the automatic dial-up connection when this project dials
                    // another entry, then fills an empty entry with the system's first one.
                    AutomatischeEinwahlTrennen(p);
                } catch (const std::exception& fehler) {
                    // An unattended run must not stop at a message box; the upload run's own
                    // connection check decides.
                    DetailStatus(QString::fromUtf8(fehler.what()));
                }
                GemeldetesFehlverzeichnis.clear(); // each project's run names its folder
                Zuordnen(Sender);
                if (LokalesVerzeichnisFehlt)
                    AutoLaufFehlgeschlagen = true;
                // The comparison marks what the server lacks before the run sends; a site check
                // ("vorschau") only reports it.
                if (Abgleich() && !LokalesVerzeichnisFehlt && !Abgebrochen && !ProgrammBeendet &&
                    !ServerAbgleichen(Sender))
                    AutoLaufFehlgeschlagen = true;
                if (Vorschau() && Abgleich()) {
                    // the differences are written; nothing is sent
                } else if (Vorschau()) {
                    if (!VorschauAusgeben())
                        AutoLaufFehlgeschlagen = true;
                } else if ((AnzahlDateien > 0 || LoeschungAnstehend()) && !Abgebrochen &&
                           !ProgrammBeendet) {
                    if (IstVerbunden())
                        ServerTrennen(Sender, QStringLiteral("AUTOPROJEKT"));
                    NeueSenden(Sender);
                    if (LaufFehler)
                        AutoLaufFehlgeschlagen = true;
                }
            }
            if (Abgebrochen || ProgrammBeendet) {
                AutoLaufFehlgeschlagen = true; // the later auto projects were not processed
                break;
            }
        }
    }

    Label5->clear();
    Label5->repaint();
    Aktion.clear();

    // With the switch "beobachten" the run goes on: the auto projects' folders are watched.
    if (BeobachtenModus() && !Vorschau() && !ProgrammBeendet) {
        m_beobachter->AutoProjekteBeobachten();
        return;
    }
    // Also after an abort: an unattended start must end and leave its log. Without a desktop
    // nobody could end the program, so it ends as well.
    if ((ProgrammEinstellungen().AutomatischBeenden || OhneFenster() || Vorschau()) &&
        !ProgrammBeendet)
        close();
}

int TF_Uploader::Beendigungsstatus() const {
    if (!UserVerzeichnisVorhanden)
        return 2; // no settings, no projects, no log: nothing could be done
    if (AutoLaufFehlgeschlagen)
        return 1;
    // The site check: the server differs from what it should hold.
    return Abgleich() && Vorschau() && AbgleichAbweichung ? 3 : 0;
}

void TF_Uploader::BeendenClick() {
    close();
}

bool TF_Uploader::FormClose() {
    Timer_Abbruch->stop();
    if (ProgrammBeendet)
        return true;
    // A transfer is running: the user must abort it first.
    if (!BitBtn_Ende->isEnabled())
        return false;

    // A server call still waits (connecting, listing, a folder change, deleting...): the end
    // button is usable then, and the program must end now, not when the server answers. The
    // call is ended first; it fails, its caller reports that, and the connection is gone.
    if (IdFTP1->Beschaeftigt())
        IdFTP1->Beenden();
    if (IstVerbunden())
        ServerTrennen(this, QStringLiteral("CLOSE"));
    try {
        VerbindungBeimEndeTrennen([this](const QString& text) { DetailStatus(text); });
    } catch (const std::exception& fehler) {
        DetailStatus(QString::fromUtf8(fehler.what())); // the program still ends
    }
    StatusText(0, QStringLiteral("Einstellungen werden gespeichert..."));
    if (ProgrammEinstellungen().LogdateiZeilen > 0)
        LogdateiSichern();
    StatusText(0, QStringLiteral("Programm wird beendet..."));

    // Nothing may start after this point, also not a countdown that is still running: it ends
    // at once, and the message loop ends with the window.
    ProgrammBeendet = true;
    Abgebrochen = true;
    if (ProgrammEinstellungen().MinimiertStarten)
        hide(); // the task-bar button goes last
    return true;
}

void TF_Uploader::Timer_AbbruchTimer() {
    if (ProgrammBeendet)
        return;
    ProgrammBeendet = true;
    DetailStatus(QStringLiteral("Seit ") + QString::number(ProgrammEinstellungen().ZwangsAusstieg) +
                 QStringLiteral(" Sekunden kein Übertragungsfortschritt - Programm wird beendet"));
    // The stalled run leaves its record; none of the other closing steps runs.
    if (ProgrammEinstellungen().LogdateiZeilen > 0)
        LogdateiSichern();
    if (!TempKopiePfad.isEmpty())
        QFile::remove(TempKopiePfad);
    if (m_verteiler)
        m_verteiler->TempKopienEntfernen();
    // The marks the run has gathered are written, so the files sent before the stall do not
    // go out again.
    UploadStatus::StandardFestschreiben();
    // The FTP call that stalled still waits inside a local event loop, which a regular quit
    // cannot end; the process ends here. The upload-state store is crash-safe, the
    // single-instance lock counts as stale once this process is gone.
    std::_Exit(EXIT_FAILURE);
}

} // namespace tarvik
