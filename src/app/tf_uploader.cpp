// Start-up of the main window (creation, first activation with the countdown), the wait
// routine Pause, the button states during transfers, help, the maker's mark, and closing.
#include "app/tf_uploader.h"

#include "app/beobachten.h"
#include "app/lokaledateienmodell.h"
#include "app/statusleiste.h"
#include "app/statuslistbox.h"
#include "components/fensterlage.h"
#include "components/meldungen.h"
#include "components/pause.h"
#include "config/einstellungen.h"
#include "config/projekte.h"
#include "config/verzeichnisse.h"
#include "net/internet.h"
#include "platform/datendateien.h"
#include "platform/shell.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace tarvik {

namespace {
const QString Fenstertitel = QStringLiteral("Tarvik V1.42  -   Nicht verbunden");
const QString Hilfedatei = QStringLiteral("Tarvik.html");

void GitterKopfSetzen(QTableView* gitter, std::initializer_list<int> breiten,
                      std::initializer_list<const char*> texte) {
    if (QAbstractItemModel* m = gitter->model()) {
        int spalte = 0;
        for (const char* t : texte)
            m->setHeaderData(spalte++, Qt::Horizontal, QString::fromUtf8(t), Qt::DisplayRole);
    }
    int spalte = 0;
    for (int b : breiten)
        gitter->setColumnWidth(spalte++, b);
}
} // namespace

TF_Uploader::TF_Uploader(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("F_Uploader"));
    setProperty("hilfeKontext", 1010);
    // The project has no home page of its own: without an address the maker's mark is a
    // plain caption, never a dead link.
    HomepageAdresse = qEnvironmentVariable("TARVIK_HOMEPAGE").trimmed();
    SteuerelementeErstellen();
    MenuesErstellen();
    SignaleVerbinden();
    m_beobachter = new Beobachter(*this);
    // Window managers that honour it never make the window smaller than its layout needs.
    setMinimumSize(800, 600);
    resize(800, 600);
    FormCreate();
}

TF_Uploader::~TF_Uploader() {
    if (m_handZeiger)
        QGuiApplication::restoreOverrideCursor();
}

void TF_Uploader::FormCreate() {
    // The help handler (F1) is installed with the controls.
    setWindowTitle(Fenstertitel);
    StatusText(0, QStringLiteral("Einstellungen werden gelesen ..."));
    // Program folder, per-user folder (entered or created), program folder as the current
    // directory, documents folder.
    VerzeichnisseEinrichten();
    IniLesen(0);
    if (!UserVerzeichnisVorhanden)
        DetailStatus(QStringLiteral("Das Benutzerverzeichnis ") + UserVerzeichnis +
                     QStringLiteral(" kann nicht angelegt werden"));
    // Starting minimised: the window stays all but invisible until it is activated.
    if (ProgrammEinstellungen().MinimiertStarten)
        setWindowOpacity(1.0 / 255.0);
}

void TF_Uploader::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_aktiviert)
        QTimer::singleShot(0, this, &TF_Uploader::FormActivate);
}

void TF_Uploader::FormActivate() {
    if (m_aktiviert)
        return;
    m_aktiviert = true;
    TProgrammEinstellungen& e = ProgrammEinstellungen();

    if (e.MinimiertStarten) {
        if (e.AbbruchZeit < 6)
            e.AbbruchZeit = 6;
        showMinimized();
        setWindowOpacity(1.0);
    }
    Label10->setText(ProjektDaten().Server);

    GitterKopfSetzen(
        StringGridLokal, {25, 128, 143, 65, 105, 150},
        {"Neu", " Datei-Name", " Lokales Verzeichnis", "Bytes     ", "    Datum / Zeit", "Server"});
    // The column "Server" appears with the first comparison with the server.
    StringGridLokal->setColumnHidden(LokaleDateienModell::SpalteServer, true);
    GitterKopfSetzen(StringGridServer, {180, 60, 65, 60},
                     {" Datei-Name", "Bytes    ", "Datum", "  Attribute"});
    // Size, place and column widths as the user left them.
    m_lageGeladen = true;
    FensterLageLaden(*this, FensterSektion(), {StringGridLokal, StringGridServer});

    for (QLabel* l : {Label2, Label4, Label5, Label7, Label8, Label9})
        l->clear();
    FormularAnpassung();

    // The dial-up entry found at activation is the one the automatic hang-up compares with.
    StartVerbindung = ProjektDaten().InternetVerbindung;

    BitBtn_Abbrechen->setText(QStringLiteral("Auto-Projekt &abbrechen"));
    BitBtn_Abbrechen->show();
    BitBtn_Abbrechen->repaint();
    BitBtn_Disconnect->setEnabled(false);
    StatusText(0, {});
    Abgebrochen = false;

    // A first start: the status list tells how to begin.
    if (CBProjekte->count() == 0)
        DetailStatus(QStringLiteral(
            "Noch kein Projekt vorhanden - bitte mit \"Projekte bearbeiten\" eines anlegen"));

    // The countdown is the only chance to skip the auto-project run.
    if (Countdown(e.AbbruchZeit)) {
        AutoProjekte_Ausfuehren(this);
    } else {
        Zuordnen(this);
        BitBtn_Abbrechen->hide();
        BitBtn_Abbrechen->setText(QStringLiteral("Übertragung &abbrechen"));
        StatusText(0, {});
        Abgebrochen = false;
    }
}

bool TF_Uploader::Pause(qint64 ms) {
    Abgebrochen = false;
    return EreignisseWarten(ms, [this] { return Abgebrochen; });
}

void TF_Uploader::BtnCtrl(bool on) {
    for (QPushButton* b : {BitBtn_Ende, BitBtn_NeuLesen, BitBtn_Abgleich, BitBtn_Senden,
                           BitBtn_Markieren, BitBtn_Demarkieren, BitBtn_Projekte, BitBtn_FTP,
                           BitBtn_Einstellungen, BitBtn_ServerLesen})
        b->setEnabled(on);
    BitBtn_Abbrechen->setVisible(!on);
    BitBtn_Abbrechen->repaint();
}

void TF_Uploader::BitBtn_AbbrechenClick() {
    Timer_Abbruch->stop();
    Abgebrochen = true;
    BitBtn_Abbrechen->hide();
    // During the countdown only the flag is set; during a transfer the session is told too.
    if (BitBtn_Abbrechen->text() == QStringLiteral("Übertragung &abbrechen"))
        UebertragungAbbrechen();
}

void TF_Uploader::StatusText(int panel, const QString& text) {
    StatusBar->setzePanelText(panel, text);
}

// --- Help and the maker's mark -----------------------------------------------------------------

void TF_Uploader::HilfeOeffnen(const QString& datei) {
    // A help request that does nothing leaves the user guessing: a missing handbook, or a
    // desktop without a browser for it, is said in a message.
    if (datei.isEmpty()) {
        Meldung(QStringLiteral("Die Hilfedatei ") + Hilfedatei +
                    QStringLiteral(" wurde nicht gefunden.\rGesucht in: ") +
                    DatenOrdner().join(QStringLiteral(", ")),
                this);
        return;
    }
    if (!ShellOeffnen(datei))
        Meldung(QStringLiteral("Die Hilfedatei ") + datei +
                    QStringLiteral(" konnte nicht im Browser geöffnet werden."),
                this);
}

void TF_Uploader::P1Click() {
    // The handbook lies beside the program (build folder) or in its data folders (installed).
    HilfeOeffnen(DatenDateiFinden(Hilfedatei));
}

void TF_Uploader::HelpHandler() {
    HilfeOeffnen(DatenDateiFinden(Hilfedatei));
}

void TF_Uploader::LabelCopyRightClick() {
    if (!HomepageAdresse.isEmpty())
        ShellOeffnen(HomepageAdresse);
}

bool TF_Uploader::eventFilter(QObject* objekt, QEvent* event) {
    if (objekt == LabelCopyright && !HomepageAdresse.isEmpty()) {
        auto faerben = [this](const QColor& farbe) {
            QPalette p = LabelCopyright->palette();
            p.setColor(QPalette::WindowText, farbe);
            LabelCopyright->setPalette(p);
        };
        switch (event->type()) {
        case QEvent::Enter:
            if (!m_handZeiger)
                QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
            m_handZeiger = true;
            break;
        case QEvent::Leave:
            if (m_handZeiger)
                QGuiApplication::restoreOverrideCursor();
            m_handZeiger = false;
            faerben(Qt::red);
            break;
        case QEvent::MouseMove:
            faerben(Qt::yellow);
            break;
        case QEvent::MouseButtonPress:
            faerben(Qt::white);
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                LabelCopyright->rect().contains(
                    static_cast<QMouseEvent*>(event)->position().toPoint()))
                LabelCopyRightClick();
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(objekt, event);
}

// --- Status list -------------------------------------------------------------------------------

void TF_Uploader::DetailStatus(const QString& meldung) {
    if (m_zeilenBlock)
        m_zeilenBlock->append({StatusZeile::Detail, meldung});
    else
        ListBox->DetailStatus(meldung);
}

void TF_Uploader::IdFTP1Status(const QString& text) {
    if (m_zeilenBlock)
        m_zeilenBlock->append({StatusZeile::Status, text});
    else
        ListBox->IdFTP1Status(text);
}

void TF_Uploader::StatusBlockSchreiben(const StatusBlock& block) {
    for (const StatusZeile& z : block) {
        if (z.art == StatusZeile::Status)
            ListBox->IdFTP1Status(z.text);
        else
            ListBox->DetailStatus(z.text);
    }
}

void TF_Uploader::FehlerStatus(const QString& meldung) {
    ListBox->FehlerStatus(meldung);
}

void TF_Uploader::LogdateiansehenClick() {
    ListBox->LogdateiansehenClick();
}

void TF_Uploader::LogdateiSichern() {
    ListBox->LogdateiSpeichern();
}

// --- Closing -----------------------------------------------------------------------------------

void TF_Uploader::closeEvent(QCloseEvent* event) {
    // While a transfer runs (the end button is disabled) the window stays open.
    if (!BitBtn_Ende->isEnabled() || !FormClose()) {
        event->ignore();
        return;
    }
    if (m_lageGeladen &&
        !FensterLageSpeichern(*this, FensterSektion(), {StringGridLokal, StringGridServer}))
        DetailStatus(QStringLiteral("Die Fensterlage konnte nicht in tarvik.ini gespeichert "
                                    "werden"));
    event->accept();
}

} // namespace tarvik
