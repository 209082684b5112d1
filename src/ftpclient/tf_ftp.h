#pragma once
// The FTP client window: the local computer on the left (folder tree above file list), the
// server on the right (folder tree VST above the file list), a top panel with the project
// choice, connection fields and the status list. It owns its own FTP session IdFTP2. The class
// is split over tf_ftp_*.cpp files, one per concern; this header declares all of them.
#include "config/einstellungen.h"
#include "dialogs/dateitext.h"
#include "ftpclient/ordnertransfer.h"
#include "ftpclient/serverbaummodell.h"
#include "ftpclient/transfermodus.h"
#include "net/ftptypen.h"

#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>

class QAbstractItemView;
class QAction;
class QCheckBox;
class QColor;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableView;
class QToolButton;
class QTimer;
class QTreeView;

namespace tarvik {

class FtpSitzung;
class IgnorierPruefer;
class ServerDateienModell;
class TransferVerteiler;
class UeberschreibFrage;

class TF_FTP : public QDialog {
    Q_OBJECT
public:
    explicit TF_FTP(QWidget* parent = nullptr);
    ~TF_FTP() override;
    // Every way of closing ends here (button, menu, Esc, the title bar): FormClose, then close.
    void done(int ergebnis) override;

    // --- Controls (member name = objectName) -------------------------------------------------
    QMenuBar* Hauptmenu = nullptr;
    QWidget* Klientbereich = nullptr; // client area below the menu; all controls sit on it
    QWidget* PanelOben = nullptr;
    QWidget* StatusBarOben = nullptr; // panel behind the project chooser
    QComboBox* CBProjekte = nullptr;
    QRadioButton* rbASCII = nullptr;
    QRadioButton* rbAUTO = nullptr;
    QRadioButton* rbBINAER = nullptr;
    QLineEdit* edServer = nullptr;
    QLineEdit* edUser = nullptr;
    QLineEdit* edPasswort = nullptr;
    QLineEdit* edPort = nullptr;
    QCheckBox* cbPassive = nullptr;
    QPushButton* btConnect = nullptr;
    QPushButton* btDisconnect = nullptr;
    QPushButton* BitBtnServerInfo = nullptr;
    QPushButton* BitBtnEnde = nullptr;
    QListWidget* ListBoxStatus = nullptr;
    QWidget* CoolBar2 = nullptr;      // path bar
    QLabel* Label1 = nullptr;         // "Lokal-Verz:"
    QLabel* Label4 = nullptr;         // local folder (kept for the text; the field shows it)
    QLineEdit* edLokalVerz = nullptr; // the local folder, also to be typed in
    QLabel* Label2 = nullptr;         // "Server-Verz:"
    QLabel* Label3 = nullptr;         // current server folder
    QTreeView* ShellTreeViewLokalVerz = nullptr;
    QTableView* ShellListViewLokalDateien = nullptr;
    QTreeView* VST = nullptr;
    QTableView* ListViewServerDateien = nullptr;
    QWidget* ToolBar1 = nullptr;
    QToolButton* BitBtnSenden = nullptr;
    QToolButton* btVerzUpload = nullptr;
    QToolButton* btRefresh = nullptr;
    QPushButton* btAbbruch = nullptr;
    QWidget* ToolBar2 = nullptr;
    QToolButton* BitBtnDownload = nullptr;
    QToolButton* BitBtnFileDelete = nullptr;
    QToolButton* BitBtnRenameFile = nullptr;
    QToolButton* BitBtnDateiRechte = nullptr;
    QToolButton* BitBtnDateiBearbeiten = nullptr;
    QToolButton* BitBtnDownloadVerzeichnis = nullptr;
    QToolButton* BitBtnDeleteDir = nullptr;
    QToolButton* BitBtnMakeDir = nullptr;
    QToolButton* BitBtnVerzUmbenennen = nullptr;
    QToolButton* BitBtnVerzRechteSetzen = nullptr;
    QWidget* ToolBar3 = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* Panel1 = nullptr;
    QWidget* StatusBar = nullptr; // three centred panels, see PanelText
    QLabel* StatusBarPanels[3] = {};

    // Main menu: "Ende", "Lokal", "Server".
    QAction* Ende = nullptr;
    QMenu* Lokal = nullptr;
    QAction* LokalVerzeichnisUploaden = nullptr; // "Selektiertes Verzeichnis uploaden"
    QAction* LokalDateienUploaden = nullptr;     // "Selektierte Dateien uploaden"
    QMenu* Server = nullptr;
    QAction* ServerNeuesVerzeichnis = nullptr;      // "Neues Verzeichnis erstellen"
    QAction* ServerVerzeichnisDownloaden = nullptr; // "Selektiertes Verzeichnis downloaden"
    QAction* ServerVerzeichnisLoeschen = nullptr;   // "Selektiertes Verzeichnis löschen"
    QAction* ServerVerzeichnisUmbenennen = nullptr; // "Selektiertes Verzeichnis umbenennen"
    QAction* ServerVerzeichnisRechte = nullptr;     // "Verzeichnis - Rechte/Attribute setzen"
    QAction* ServerDateienDownloaden = nullptr;     // "Selektierte Dateien downloaden"
    QAction* ServerDateienLoeschen = nullptr;       // "Selektierte Dateien löschen"
    QAction* ServerDateiUmbenennenMenue = nullptr;  // "Selektierte Datei umbenennen"
    QAction* ServerDateiBearbeiten = nullptr;       // "Datei-Inhalt bearbeiten"
    QAction* ServerDateiRechte = nullptr;           // "Datei - Rechte/Attribute setzen"
    QAction* ServerInformation = nullptr;           // "Server-Information"
    // Pop-up of the server tree.
    QMenu* PopupMenuVST = nullptr;
    QAction* VSTVerzeichnisLoeschen = nullptr;
    QAction* VSTNeuesVerzeichnis = nullptr;
    QAction* VSTVerzeichnisUmbenennen = nullptr;
    QAction* VSTVerzeichnisDownloaden = nullptr;
    QAction* VSTRechte = nullptr;
    // Pop-up of the server file list.
    QMenu* PopupMenuServerDateien = nullptr;
    QAction* PopupDateienLoeschen = nullptr;
    QAction* PopupDateiUmbenennen = nullptr;
    QAction* PopupDateienHerunterladen = nullptr;
    QAction* PopupDateiRechte = nullptr;
    QAction* PopupDateiBearbeiten = nullptr;
    QAction* Aktualisieren = nullptr; // F5 and both server pop-ups: the server side read anew
    // Pop-up of the status list.
    QMenu* PopupMenuStatus = nullptr;
    QAction* StatusEintraegeloeschen = nullptr;

    // --- Window state ------------------------------------------------------------------------
    // The window's FTP session (passive, auto login, no proxy), a child of the window.
    FtpSitzung* IdFTP2 = nullptr;
    bool Verbunden = false;
    QString VerbundenMit = QStringLiteral("nicht verbunden");
    bool Beschaeftigt = false;
    QString Zielverzeichnis;
    QStringList AsciiListe;
    qint64 TransferGroesse = 0;
    bool Abgebrochen = false; // abort request of this window's controls
    // Values that outlive one opening of the window.
    inline static QString AktVerzeichnis;
    inline static int SortSpalte = 0;
    inline static bool SortUmgekehrt = false;
    inline static int LokalSortSpalte = 0;
    inline static bool LokalSortUmgekehrt = false;
    QPersistentModelIndex AktKnoten; // the server folder node the window works on
    // The server folder whose files the file list shows; empty while it shows none. File
    // actions address their rows by this folder's full path.
    QString ListenOrdner;
    QPersistentModelIndex LokalKnoten; // local tree node under the last mouse press
    ServerBaumModell* VSTModell = nullptr;
    ServerDateienModell* ServerDateien = nullptr;
    QFileSystemModel* LokalVerzModell = nullptr;
    QFileSystemModel* LokalDateienModell = nullptr;

    // Status bar panel (0 local files, 1 activity, 2 server files); repainted at once.
    QString PanelText(int panel) const;
    void setzePanelText(int panel, const QString& text);

    // --- Frame and session (tf_ftp_sitzung.cpp) ----------------------------------------------
    void FormCreate();
    void FormActivate();
    void CBProjekteChange();
    // Loads the project of the box's entry `index` as the window's project.
    void ProjektWechseln(int index);
    // The project as the open session was set up (fields included): the further connections
    // of a transfer take every setting from here, never from a project chosen since.
    TProjektDaten SitzungsProjekt;
    void btConnectClick();
    bool ConnectToServer();
    void IOHandlerZuweisen();
    void btDisconnectClick();
    void IdFTP2Disconnected();
    // Marks a transfer that may reconnect by itself while it lives; at its end a connection
    // that broke and was not made anew is handled as disconnected.
    class Uebertragung {
    public:
        explicit Uebertragung(TF_FTP& fenster);
        ~Uebertragung();
        Uebertragung(const Uebertragung&) = delete;
        Uebertragung& operator=(const Uebertragung&) = delete;

    private:
        TF_FTP& m_fenster;
    };
    void IdFTP2Status(const QString& text);
    void ServerInformationClick();
    void FormClose();
    void Beenden();
    void Abbruch();
    void Pause(qint64 ms);

    // --- One server operation at a time (tf_ftp_sperre.cpp) ---------------------------------
    // Runs an entry point that talks to the server, or refuses it with a status-bar text while
    // another one runs. Afterwards a disconnect or close asked for meanwhile is carried out.
    void ServerAktion(const std::function<void()>& handler);
    // A server operation of the window or a call of the session is running.
    bool ServerBeschaeftigt() const;
    // Whether a walk that started when Abbrueche was `stand` has to end: the connection is
    // gone, an abort, a disconnect or the window's close was asked for meanwhile.
    bool Unterbrochen(int stand) const;
    int Abbrueche = 0; // counts abort requests
    // Asked when the window is closed during a server operation; answers whether it may close
    // now (otherwise it closes once the aborted operation has ended, or stays open).
    bool SchliessenErlaubt();

    // --- Status list (tf_ftp_status.cpp) -----------------------------------------------------
    void StatusAusgabe(const QString& text, const QColor& farbe);
    void StatusEintraegeloeschenClick();
    void AppException(const QString& meldung);
    static const QColor& Schwarz();
    static const QColor& Gruen();
    static const QColor& Rot();
    static const QColor& Blau();
    // Mime type that marks files dragged out of the local list.
    static QString LokalMimeTyp() { return QStringLiteral("application/x-tarvik-lokaledateien"); }

    // --- Layout (tf_ftp_layout.cpp) ----------------------------------------------------------
    void FormResize();
    // The section of "tarvik.ini" that keeps the window's size, place and column widths.
    static QString FensterSektion() { return QStringLiteral("FTP-Client"); }
    // The list's columns: none narrower than its caption, the first one takes the rest.
    void SpaltenEinpassen(QTableView* liste);

    // --- Server tree and file list (tf_ftp_serverbaum.cpp) -----------------------------------
    bool AktDir();
    bool VerzeichnisWechsel(const QString& pfad);
    // The path a change of folder goes to: "/", "." and ".." stand for the home folder.
    static QString HeimAufloesen(const QString& pfad);
    QModelIndex AddVSTStructure(const QModelIndex& eltern, const tTreeData& daten);
    void ListDirVST(const QString& pfad);
    void ListDateien();
    QModelIndex KnotenSuchen(const QString& pfad);
    void VSTNeuLesen(const QString& pfad);
    // Builds the tree after connecting and opens the folder ziel.
    void BaumOeffnen(const QString& ziel);
    // Opens the folders on the way to `ziel` level by level and makes it the current folder
    // with its files listed.
    void PfadOeffnen(const QString& ziel);
    // "Aktualisieren" (F5): reads the file list's folder and its open subfolders again.
    void ServerAktualisieren();
    void VSTExpanding(const QModelIndex& knoten);
    void VSTCollapsing(const QModelIndex& knoten);
    void VSTClick();
    void ListViewServerDateienColumnClick(int spalte);
    void IdFTP2CreateFTPList();
    void IdFTP2RetrievedDir();
    // The server tree node's data, nullptr for none.
    const tTreeData* KnotenDaten(const QModelIndex& knoten) const;

    // --- Local side (tf_ftp_lokal.cpp) -------------------------------------------------------
    void ShellTreeViewLokalVerzChange();
    void ShellListViewLokalDateienColumnClick(int spalte);
    void btRefreshClick();
    // Selects the local folder in the tree and lists its files.
    void LokalesVerzeichnisSetzen(const QString& pfad);
    // The folder selected in the local tree, ending in "/"; empty when none.
    QString LokalesVerzeichnis() const;
    // A folder typed into the path field becomes the local folder (Enter).
    void LokalPfadEingegeben();
    // Writes the number of local files into panel 0.
    void LokaleDateienZaehlen();

    // --- Server file management (tf_ftp_dateiverwaltung.cpp) -------------------------------
    void MarkierteDateienLoeschenClick();
    // Deletes every file of the server's current folder; answers whether all went.
    // Deletes the current folder's files; `unterordner` receives the subfolders listed.
    bool DateienLoeschen(QStringList* unterordner = nullptr);
    // Whether the session's listings may call a link to a folder a folder (FTP with MLSD).
    bool ListeFolgtLinks() const;
    void VerzeichnisLoeschenClick();
    void NeuesVerzeichnisAnlegenClick();
    void ServerDateiUmbenennen();
    void VerzeichnisUmbenennenClick();
    // Rights of the current file row, or with verzeichnis of the focused folder node.
    void RechtesetzenClick(bool verzeichnis);
    void DateiBearbeiten();

    // --- File transfers (tf_ftp_transfer.cpp) -----------------------------------------------
    QDateTime TransferStart;
    double TransferRate = 0;     // kB per second
    qint64 TransferVortrag = 0;  // bytes of the current file from its earlier work units
    qint64 TransferPosition = 0; // bytes of the current file moved so far
    TransferWahl Modus() const;  // the checked mode button
    // Sets ASCII or binary for the file; a line only when the type changes.
    void TransferModus(const QString& name);
    bool EineDateiUploaden(const QString& lokal, const QString& name);
    bool EineDateiDownloaden(const QString& server, const QString& lokal, bool ueberschreiben);
    void DateienSendenClick();
    void DateiHerunterladen();
    void IdFTP2WorkBegin(qint64 maximum);
    void IdFTP2Work(qint64 anzahl);
    void IdFTP2WorkEnd();
    // Size of a local file, -1 when it can't be opened for reading.
    static qint64 DateiGroesse(const QString& pfad);
    // A transfer of several files goes over the project's number of connections: the further
    // ones for `dateien` files (-1: not known yet, a folder transfer); none when one is enough.
    std::unique_ptr<TransferVerteiler> VerteilerOeffnen(qint64 dateien);
    TransferVerteiler* Verteiler = nullptr; // the running transfer over several connections
    // The question about files changed on the server, for the uploads of one user action over
    // the window's own connection ("Alle", "Keine" hold for them); empty: asked per file.
    std::shared_ptr<UeberschreibFrage> UeberschreibFrageTransfer;
    // Bar and text for `position` of `gesamt` bytes since TransferStart.
    void GesamtFortschrittZeigen(qint64 gesamt, qint64 position);

    // --- Folder transfers (tf_ftp_verzeichnistransfer.cpp) ---------------------------------
    bool MitUnterverzeichnissen = true;
    bool Ueberschreiben = true;
    OrdnerWarteschlange Warteschlange;
    QStringList Ausschlussliste;
    void UploadVerzeichnis();
    bool ULDateien(const QString& lokal, const QStringList& ausschluss, bool unterordner,
                   const QString& server);
    void DownloadVerzeichnis();
    bool DLDateien(const QString& lokal, bool ueberschreiben, bool unterordner,
                   const QString& server);
    bool AufServerZielVerzWechseln(const QString& ordner, bool erstellen);
    bool VerzeichnisErstellen(const QString& pfad);
    // A folder a download could not take: a red line with the reason, remembered for the
    // message at its end. An empty reason (abort, lost connection) leaves the line out.
    void OrdnerAuslassen(const QString& ordner, const QString& grund);
    QStringList m_ausgelassen; // server folders the running download left out
    // A print of a listing's names, kinds, sizes and times: equal prints, equal folders.
    static QString ListenAbdruck(const QList<FtpListenEintrag>& liste);
    // After a folder transfer: a lost connection ends it with its cause in red; answers it.
    bool VerbindungVerloren();
    // The two folder questions: a text, Yes and No, and check boxes (all checked at first).
    // Tests answer them here instead of a user; the answer sets the boxes and says Yes.
    struct OrdnerFrage {
        QString titel;
        QString text;
        QStringList haken;
        int hoehe = 0;
    };
    std::function<bool(const OrdnerFrage&, QList<bool>& haken)> OrdnerFrageBeantworter;
    // Server files larger than this are not opened in the editor (nor fetched beyond it).
    qint64 BearbeitenGrenze = BearbeitenHoechstGroesse;

protected:
    // The window paints at most about 20 times a second: a burst of changes (several status
    // lines, panel texts and progress per file of a transfer) shows with the next picture.
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* objekt, QEvent* event) override;

private:
    void SteuerelementeErstellen(); // controls, captions, hints
    void MenuesErstellen();
    void ServerSeiteErstellen();
    void LokaleSeiteErstellen();
    void SignaleVerbinden();
    // Starts handler on a button's click or a menu entry's trigger.
    // Runs `handler` on a click of each button and a trigger of each menu entry in `quellen`.
    void verbinden(std::initializer_list<QObject*> quellen, const std::function<void()>& handler);
    void StatusListeEinrichten();
    void FelderFuellen(); // connection fields from the project
    // Loads the current project (AktuellerProjektName) with its exclusion list and selects it
    // in the project box.
    void ProjektDesFenstersLesen();
    void ServerSeiteLeeren();
    // Clears the tree and adds the root (the home folder) with its placeholder; a folder
    // `ziel` outside the home folder gets a top-level node of its own.
    void BaumAnlegen(const QString& ziel);
    void DateiverwaltungVerbinden();          // buttons, menus and pop-ups of the file management
    QList<int> MarkierteServerZeilen() const; // selected rows of the server list, in order
    // The selected rows of a list (their first column), top to bottom.
    static QModelIndexList MarkierteZeilen(const QAbstractItemView* liste);
    void ServerDateienNeuLesen(); // lists AktKnoten's folder again
    // Makes the node the current one and lists it when it still has its placeholder; a node
    // without any children is listed only when ohneKinderListen (the window's own searches).
    void KnotenAufklappen(const QModelIndex& knoten, bool ohneKinderListen);
    // The current node of the server tree (tf_ftp_knotenwahl.cpp).
    void KnotenwahlVerbinden();
    bool KnotenTaste(QEvent* event); // a key on the tree; true: refused
    // Puts the highlight back on the folder the file list shows (after the running operation).
    void MarkierungZurueck();
    QTimer* m_tastaturWahl = nullptr; // lists a folder reached by keys
    bool m_tastenWahl = false;        // a key on the tree is being handled
    bool m_markierungZurueck = false;

    bool m_aktiviert = false;
    bool m_serverAktion = false; // an entry point that talks to the server runs
    int m_uebertragungen = 0;    // Uebertragung objects alive
    bool m_getrenntWaehrendUebertragung = false;
    bool m_trennenNachAktion = false;    // "&Trennen" during it: abort, then disconnect
    bool m_schliessenNachAktion = false; // closing during it: abort, then close
    int m_projektNachAktion = -1;        // a project chosen during it: loaded after it
    QString m_trennGrund;                // why the session lost its connection, if it said
    bool OrdnerFrageStellen(const OrdnerFrage& frage, QList<bool>& haken);
    void FortschrittZeigen(); // bar and text from TransferPosition
    void AblegenErlauben(QWidget* liste);
    // The running folder transfer's loop guard for the folder being handled.
    QStringList m_vorfahren;
    bool m_schlangeAktiv = false; // the outermost folder call works off the queue
    // Marks the drags of this window's two lists (a drop accepts only the other list's).
    const QByteArray m_zugKennung = QUuid::createUuid().toRfc4122();
    QString m_ulWurzel; // the chosen folder of a folder upload (canonical), "/" at its end
    QString m_ulBasis;  // the same as the walk names it, "/" at its end
    // The ignore files that hold for the running folder upload: from the project's local
    // folder on when the chosen one lies in it, else from the chosen one.
    std::shared_ptr<IgnorierPruefer> m_ulIgnorieren;
    qint64 m_balkenTeiler = 1;            // 64-bit sizes shown on the int range of the bar
    QElapsedTimer m_letzteAnzeige;        // progress painted at most about 20 times a second
    QElapsedTimer m_letztesBild;          // the window's last picture
    QTimer* m_bildNachholen = nullptr;    // paints what a refused picture left, when it is due
    QElapsedTimer m_letzteStatusZeile;    // the status list last scrolled to its newest entry
    QTimer* m_statusNachziehen = nullptr; // scrolls to the newest entry when it is due
    qint64 m_statusAbstandMs = 50;        // between two scrolls; grows with the list's length
    void StatusZeigen();                  // scrolls the newest status entry into view
    bool m_lokalGescrollt = false; // the user moved in the local tree; it is left where it is
    bool m_intern = false; // the window itself expands a node; the view's signal is not a click
    std::function<void(const QString&)> m_vorherigesFehlerZiel;
};

} // namespace tarvik
