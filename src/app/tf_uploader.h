#pragma once
// The main window: project choice, local selection beside the server folder, status list, and
// the buttons and menus that read, mark and send files. The class is split over several
// tf_uploader_*.cpp files, one per concern; this header declares all of them.
#include "components/ueberschreibfrage.h"
#include "net/statusblock.h"

#include <QDateTime>
#include <QMainWindow>
#include <QString>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QMouseEvent;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;
class QWidget;

namespace tarvik {

class FtpSitzung;
class StatusListBox;
class TStatusLeiste;
class ServerListeModell;
class LokaleDateienModell;
class SendeVerteiler;
class Beobachter;
class ServerSicherung;

class TF_Uploader : public QMainWindow {
    Q_OBJECT
public:
    explicit TF_Uploader(QWidget* parent = nullptr);
    ~TF_Uploader() override;

    // --- Controls (member name = objectName) -------------------------------------------------
    QWidget* Klientbereich = nullptr;    // client area; all controls below sit on it
    QLabel* Image_Hintergrund = nullptr; // background picture, stretched over the client area
    QComboBox* CBProjekte = nullptr;
    QPushButton* BitBtn_Disconnect = nullptr;
    QLabel* Label5 = nullptr; // "Autoprojekt: " + name during the auto run
    QPushButton* BitBtn_NeuLesen = nullptr;
    QPushButton* BitBtn_Abgleich = nullptr; // "Mit Server abgleichen"
    QPushButton* BitBtn_Senden = nullptr;
    QPushButton* BitBtn_Markieren = nullptr;
    QPushButton* BitBtn_Demarkieren = nullptr;
    QWidget* paLogo = nullptr;
    QLabel* Image1 = nullptr;         // program logo inside paLogo
    QLabel* Label6 = nullptr;         // heading above the maker's mark
    QLabel* LabelCopyright = nullptr; // maker's mark, opens the home page
    QPushButton* BitBtn_Projekte = nullptr;
    QPushButton* BitBtn_FTP = nullptr;
    QPushButton* BitBtn_Einstellungen = nullptr;
    QPushButton* BitBtn_Ende = nullptr;
    QPushButton* BitBtn_Abbrechen = nullptr;
    QLabel* Label1 = nullptr;  // "Lokal: "
    QLabel* Label2 = nullptr;  // count of local files
    QLabel* Label11 = nullptr; // "Verz.:"
    QLabel* Label8 = nullptr;  // local folder
    QTableView* StringGridLokal = nullptr;
    QLabel* Label4 = nullptr;  // marking summary below the local grid
    QLabel* Label3 = nullptr;  // "Server:"
    QLabel* Label10 = nullptr; // host
    QLabel* Label12 = nullptr; // "Verz.:"
    QLabel* Label7 = nullptr;  // server folder
    QPushButton* BitBtnHoeher = nullptr;
    QTableView* StringGridServer = nullptr;
    QPushButton* BitBtn_ServerLesen = nullptr;
    QLabel* Label9 = nullptr; // count of server entries, right-aligned
    StatusListBox* ListBox = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QProgressBar* ProgressBarRechts = nullptr;
    TStatusLeiste* StatusBar = nullptr; // panel 0: status text, panel 1: transfer speed
    QTimer* Timer_Abbruch = nullptr;    // transfer watchdog, disabled, 90000 ms at first

    // Main menu "Hauptmenu" (the window's menu bar).
    QMenu* Datei = nullptr;
    QAction* NeueDateienlesen = nullptr;
    QAction* NeueDateiensenden = nullptr;
    QAction* Logdateiansehen = nullptr;
    QAction* Beenden = nullptr;
    QMenu* Verzeichnis = nullptr;
    QAction* Neulesen1 = nullptr;
    QAction* Allemarkieren1 = nullptr;
    QAction* Alledemarkieren1 = nullptr;
    QAction* Einstellungen = nullptr;
    QAction* Projekte = nullptr;
    QAction* FTPClient = nullptr;
    QMenu* Info = nullptr;
    QAction* P1 = nullptr;
    QAction* Ueber = nullptr;

    // Pop-up menus of the grids (the status list brings its own).
    QMenu* PopupMenuLokal = nullptr;
    QAction* Dateisenden = nullptr;
    QAction* Lokallschen1 = nullptr;
    QMenu* PopupMenuServer = nullptr;
    QAction* Dateiherunterladen = nullptr;
    QAction* DateiVerzeichnisLoeschen = nullptr;
    QAction* DateiVerzeichnisUmbenennen = nullptr;
    QAction* VerzeichnisNeu = nullptr;
    QAction* Rechtebearbeiten = nullptr;

    // --- Run-time state ----------------------------------------------------------------------
    // The folders (ProgrammVerzeichnis, UserVerzeichnis, DokumenteVerzeichnis) are the
    // program-wide values of config/verzeichnisse.h.
    bool Abgebrochen = false; // abort requested; cleared by Pause and at run starts
    QString Aktion;           // "AutoProjekt" while the auto run is under way
    QString HomepageAdresse;  // opened by the maker's mark
    // Counters of the local selection and the upload run; the selection's counters and sizes
    // are 64-bit, so files of 2 GiB and more count correctly.
    qint64 AnzahlDateien = 0;
    qint64 AnzahlMarkiert = 0;
    qint64 BytesGesamt = 0;
    qint64 BytesMarkiert = 0;
    qint64 BytesDatei = 0;
    qint32 BytesErledigt = 0;
    qint32 DateiNummer = 0;
    qint32 AnzahlGesendet = 0;
    // For the run's closing line: bytes of the files sent, files that failed, files the
    // deletion after the uploads removed on the server.
    qint64 BytesGesendet = 0;
    qint32 AnzahlFehlgeschlagen = 0;
    qint32 GeloeschtAufServer = 0;
    QDateTime StartZeit;
    bool SendenErlaubt = false;
    QString ServerZiel;
    QString LokaleBasis;
    QString AktuellesServerVerzeichnis;

    // --- Start-up and window (tf_uploader.cpp, tf_uploader_layout.cpp) -----------------------
    void FormCreate();
    // Runs once, when the window is first shown: layout, countdown, then auto run or selection.
    void FormActivate();
    // Waits ms milliseconds while processing events; false when an abort came in meanwhile.
    bool Pause(qint64 ms);
    // The start-up countdown: like Pause, showing the seconds left in status panel 0 and on
    // the left gauge.
    bool Countdown(int sekunden);
    // Enables the main buttons; shows the abort button exactly while they are disabled.
    void BtnCtrl(bool on);
    void FormularAnpassung();
    // Column width of the button rows for the current client width.
    static int Spaltenbreite(int klientBreite) { return (klientBreite - 12) / 5; }
    void HelpHandler();
    void P1Click();
    void LabelCopyRightClick();
    // Status bar panel text (panel 0 status, panel 1 speed), repainted at once.
    void StatusText(int panel, const QString& text);

    // --- Settings and projects (tf_uploader_ini.cpp) -----------------------------------------
    void IniLesen(int modus);     // 0: settings, project list and project; 1: settings only
    int ProjektLesen(int nummer); // answers nummer when it names a project, else 0
    void CBProjekteClick(int index);
    void CBProjekteChange();

    // --- Dialogs and other windows (tf_uploader_dialoge.cpp, _projekte.cpp, _ftpclient.cpp) ---
    void ProjektVerwaltung();
    void EinstellungClick();
    void BitBtnFTPClick();
    void UeberClick();

    // --- Local selection ---------------------------------------------------------------------
    void Zuordnen(QObject* Sender = nullptr);
    void BitBtn_MarkierenClick();
    void BitBtn_DemarkierenClick();
    void StringGridLokalDblClick();
    void StringGridLokalMouseDown(QMouseEvent* event);
    void Lokallschen1Click();
    QString MarkierungZusammenfassen(qint64 anzahl, qint64 bytes) const;
    // Creates the local grid's model; it goes onto StringGridLokal as soon as the grid exists,
    // together with the grid's right-button handling.
    static LokaleDateienModell* LokaleAuswahlAnlegen(TF_Uploader* fenster);
    LokaleDateienModell* m_lokalesModell = LokaleAuswahlAnlegen(this);
    // The last read found the project's local folder missing or unreadable.
    bool LokalesVerzeichnisFehlt = false;
    // The missing folder already named in the status list (the menu reads the selection each
    // time it opens; one line is enough until the folder is back).
    QString GemeldetesFehlverzeichnis;

    // --- Deleting on the server what was sent and is gone locally (tf_uploader_loeschen.cpp) ---
    // Puts the project's planned deletions into the local grid; the paths in nichtMarkiert
    // stay unmarked.
    void LoeschungVorschauLesen(const QStringList& nichtMarkiert = {});
    // The grid holds marked deletions, so a run has work even without a file to send.
    bool LoeschungAnstehend() const;
    // After the uploads of a project: deletes the marked deletions, or stops at the safety
    // brake (asking in an interactive run, failing an unattended one).
    void ServerLoeschungAusfuehren(QObject* Sender);
    // The switch "vorschau": writes the project's plan to standard output and changes
    // nothing; false when the plan would fail the project.
    bool VorschauAusgeben();

    // --- Comparing with the server (tf_uploader_abgleich.cpp) --------------------------------
    // Lists the project's server tree and compares it with the selection and the record; the
    // grid then shows the reasons in its column "Server". False when it could not be done.
    bool ServerAbgleichen(QObject* Sender = nullptr);
    // A comparison of this program run found the server differing (exit status 3 of the
    // switches "abgleich" with "vorschau").
    bool AbgleichAbweichung = false;

    // --- Server connection -------------------------------------------------------------------
    // The window's FTP session (passive by default, no proxy), a child of the window.
    FtpSitzung* IdFTP1 = SitzungErstellen();
    bool IstVerbunden();
    bool ConnectToServer(QObject* Sender = nullptr);
    void IOHandlerZuweisen();
    void ServerTrennen(QObject* Sender, const QString& aktion);
    void BitBtn_ServerLesenClick();
    void BitBtn_DisconnectClick();
    // The Internet step of a single action (server listing, single send): nothing for a LAN
    // project, else make sure of a connection; false, with its texts, when there is none.
    bool InternetFuerEinzelaktion();

    // --- Upload run ----------------------------------------------------------------------------
    void NeueSenden(QObject* Sender = nullptr);
    void EineDateiSenden(QObject* Sender, int zeile);
    void DateisendenClick();
    void BitBtn_AbbrechenClick();
    // Tells the FTP session to abort the running transfer and reports it.
    void UebertragungAbbrechen();
    void IdFTP1WorkBegin(qint64 maximum);
    void IdFTP1Work(qint64 anzahl);
    void IdFTP1WorkEnd();
    // Arms the transfer watchdog, unless its time is 0 or less (then there is none).
    void WaechterStarten();
    // The model behind StringGridLokal (rows from 0).
    LokaleDateienModell* LokalModell() const;
    // Blocks the menus, pop-ups, project box and server actions while a run is under way;
    // nested calls lock once.
    void LaufSperren(bool an);
    // 64-bit positions behind the two gauges (a gauge's own range is int).
    qint64 FortschrittMaximum = 0;  // left gauge: the run's marked total
    qint64 FortschrittPosition = 0; // left gauge: bytes moved in this run
    qint64 FortschrittErledigt = 0; // bytes of the files finished in this run
    qint64 DateiMaximum = 0;        // right gauge: the file being moved
    // The program is ending (closing steps done, or the watchdog fired): no new work starts.
    bool ProgrammBeendet = false;
    // The temporary copy being sent; the watchdog removes it before the program ends.
    QString TempKopiePfad;
    // The run over several connections under way (sendeverteiler.h), else empty.
    SendeVerteiler* m_verteiler = nullptr;
    // Whether a file changed on the server since Tarvik sent it is overwritten; one per run
    // (its "Alle" and "Keine" hold for that run), made by UeberschreibFrageNeu.
    std::unique_ptr<UeberschreibFrage> m_ueberschreibFrage;
    UeberschreibFrage& UeberschreibFrageNeu();
    // The run's backups on the server (project key "Sicherungsordner"), else empty; made by
    // SicherungBeginnen, old run folders removed by SicherungBeenden.
    std::shared_ptr<ServerSicherung> m_sicherung;
    void SicherungBeginnen();
    void SicherungBeenden();
    // While set, DetailStatus and IdFTP1Status collect their lines here instead of showing
    // them: one file's lines are shown together once it is done.
    StatusBlock* m_zeilenBlock = nullptr;
    // Shows a block of lines in the status list, in order, at once.
    void StatusBlockSchreiben(const StatusBlock& block);
    // The gauges and speed of a run over several connections: the run's bytes moved and the
    // largest file in flight; `dateiText` names the file started last of those in flight.
    void ParallelFortschrittZeigen(qint64 position, qint64 datei, qint64 dateiMaximum,
                                   const QString& dateiText);
    // What is left to send, below the local grid.
    void RestZeigen(qint64 rest, qint64 restBytes);
    // Counts a file handed out and names it in panel 0; returns that text.
    QString DateiNummerZeigen(int zeile);
    // Panel 0's text for the file in row `zeile` with its number in the run.
    QString DateiText(int zeile, int nummer) const;

    // Watching the local folder (beobachten.h): the check box, or every auto project with the
    // switch "beobachten".
    Beobachter* m_beobachter = nullptr;

    // --- Status list and log file ------------------------------------------------------------
    void DetailStatus(const QString& meldung);
    void IdFTP1Status(const QString& text);
    void FehlerStatus(const QString& meldung);
    void LogdateiansehenClick();
    void LogdateiSichern();

    // --- Server view ---------------------------------------------------------------------------
    void ServerVerzeichnisLesen(QObject* Sender, const QString& ordner);
    void StringGridServerDblClick();
    void StringGridServerMouseDown(QMouseEvent* event);
    void BitBtnHoeherClick();
    void BitBtnLoeschenClick();
    void DateiumbenennenClick();
    void VerzeichnisNeuClick();
    void DateiherunterladenClick();
    void Rechte();

    // --- Auto run and program end ------------------------------------------------------------
    // A connection, a server folder or a file of the last upload run failed, or it was aborted.
    bool LaufFehler = false;
    // "N Dateien (X MB) in T s gesendet, M auf dem Server gelöscht, K fehlgeschlagen"
    QString LaufBilanz(qint64 millisekunden) const;
    // Some auto project of the unattended run failed, or the run was aborted.
    bool AutoLaufFehlgeschlagen = false;
    // The program's exit status once the window has closed: 2 when the user folder could not
    // be created, 1 when the unattended run failed, 3 when the site check ("abgleich" with
    // "vorschau") found the server differing, else 0.
    int Beendigungsstatus() const;
    void AutoProjekte_Ausfuehren(QObject* Sender = nullptr);
    void BeendenClick();
    // Closing steps; answers false when the window must stay open.
    bool FormClose();
    void Timer_AbbruchTimer();

    // --- Server folder change and transfer mode ----------------------------------------------
    bool AufZielVerzeichnisWechseln(QObject* Sender, const QString& ziel);
    // The same for the upload run: a line that breaks on the way is connected anew and the
    // folder sought again, with the waits and tries of a transfer.
    bool ZielVerzeichnisErreichen(QObject* Sender, const QString& ziel);
    void TransferModus(QObject* Sender, const QString& dateiname);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* objekt, QEvent* event) override;

private:
    // The section of "tarvik.ini" that keeps the window's size, place and column widths.
    static QString FensterSektion() { return QStringLiteral("Hauptfenster"); }
    bool m_lageGeladen = false;      // the stored place was applied (and is stored at the end)
    int m_laufSperre = 0;            // depth of LaufSperren
    bool m_disconnectVorher = false; // states LaufSperren restores; connecting and closing
                                     // during a run change the first
    bool m_hoeherVorher = true;
    FtpSitzung* SitzungErstellen(); // runs before the constructor's body
    // The state of BitBtn_Disconnect: connected means enabled. While a run holds the button
    // locked, the state is kept for the end of the lock.
    void DisconnectFreigeben(bool an);
    void SteuerelementeErstellen(); // controls, captions, hints
    void MenuesErstellen();         // main menu and pop-up menus
    void SignaleVerbinden();
    void HilfeOeffnen(const QString& datei);

    ServerListeModell* m_serverModell = nullptr;
    bool m_aktiviert = false;  // FormActivate has run
    bool m_handZeiger = false; // the maker's mark set the hand pointer
    void HoeherAnordnen();     // BitBtnHoeher follows the end of Label7
};

} // namespace tarvik
