// The server half of the main window: listing a server folder into the grid, moving between
// folders, and the file operations of the grid's pop-up menu (delete, rename, new folder,
// download, rights).
#include "app/tf_uploader_server.h"

#include "app/serveransicht.h"
#include "app/serverlistemodell.h"
#include "app/statusleiste.h"
#include "app/tf_uploader.h"
#include "components/meldungen.h"
#include "config/einstellungen.h"
#include "dialogs/tf_chmod.h"
#include "net/ftpherunterladen.h"
#include "net/ftpsitzung.h"

#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

namespace tarvik {

namespace {

// Waits for the window to create its server grid, then passes the grid's mouse presses on.
class ServerAnschluss : public QObject {
public:
    // The window is the QObject parent, so the filter is deleted together with it. It starts on
    // the window itself because the grid, and with it the viewport to be watched, may not exist
    // yet at this point.
    explicit ServerAnschluss(TF_Uploader* fenster) : QObject(fenster), m_fenster(fenster) {
        fenster->installEventFilter(this);
    }

    // Works in two stages. The first window event that finds StringGridServer set moves the filter
    // from the window to the grid's viewport. From then on button presses there go to
    // StringGridServerMouseDown(). The result is false throughout, so the window and the grid
    // still handle every event themselves.
    bool eventFilter(QObject* objekt, QEvent* event) override {
        QTableView* gitter = m_fenster->StringGridServer;
        if (objekt == m_fenster && gitter && !m_verbunden) {
            // Set before the filter moves, so the move happens once and the viewport never gets a
            // second registration.
            m_verbunden = true;
            m_fenster->removeEventFilter(this);
            gitter->viewport()->installEventFilter(this);
        } else if (gitter && objekt == gitter->viewport() &&
                   event->type() == QEvent::MouseButtonPress) {
            m_fenster->StringGridServerMouseDown(static_cast<QMouseEvent*>(event));
        }
        return false;
    }

private:
    TF_Uploader* m_fenster;
    bool m_verbunden = false;
};

// Selected rows in order; without a selection the current row, else the first.
QList<int> Zeilen(const QTableView* gitter) {
    // selectedIndexes() returns one index per cell, so a marked row turns up once for each of its
    // columns. With rows 4 and 2 marked in a three-column grid, six indexes shrink to 4, 2 and are
    // sorted to 2, 4.
    QList<int> zeilen;
    if (const QItemSelectionModel* auswahl = gitter->selectionModel())
        for (const QModelIndex& i : auswahl->selectedIndexes())
            if (!zeilen.contains(i.row()))
                zeilen.append(i.row());
    std::sort(zeilen.begin(), zeilen.end());
    // The result is never empty, which ErsteZeile() relies on when it calls first(). Row 0 is also
    // given when nothing is current, so callers still have to check that the row has a name.
    if (zeilen.isEmpty())
        zeilen.append(gitter->currentIndex().isValid() ? gitter->currentIndex().row() : 0);
    return zeilen;
}

int ErsteZeile(const QTableView* gitter) {
    return Zeilen(gitter).first();
}

// An FtpFehler brings its message as a QString. Any other exception has only the bytes of what(),
// which are read in the local 8-bit encoding.
QString FehlerText(const std::exception& e) {
    if (const auto* f = dynamic_cast<const FtpFehler*>(&e))
        return f->text();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

void ServerGitterAnschliessen(TF_Uploader* fenster) {
    new ServerAnschluss(fenster);
}

// Shared last step of the handlers below: empties the grid, changes to the folder, lists it, then
// asks the server for the path it really stands in. A refused List() leaves as an exception, so
// callers must either catch it or let it pass on.
void TF_Uploader::ServerVerzeichnisLesen(QObject* Sender, const QString& ordner) {
    StatusText(0, QStringLiteral("Server-Verzeichnis lesen ..."));
    m_serverModell->leeren();

    // The progress events of a listing show no speed; the marked bytes come back afterwards,
    // however the listing ends.
    struct Zurueckstellen {
        // The target is a reference and the value a copy, taken before BytesMarkiert is set to 0.
        // With 5000 bytes marked, the listing runs with 0 and the destructor writes 5000 back on a
        // normal end, an early return or an exception.
        decltype(BytesMarkiert)& ziel;
        decltype(BytesMarkiert) wert;
        ~Zurueckstellen() { ziel = wert; }
    } zurueck{BytesMarkiert, BytesMarkiert};
    BytesMarkiert = 0;
    BytesDatei = 0;

    // On false the path label, the entry count and AktuellesServerVerzeichnis are not updated
    // here, although the model has already been emptied.
    if (!AufZielVerzeichnisWechseln(Sender, ordner))
        return;
    // Hidden files (.htaccess) belong to the site: "-a" where the server takes it (MLSD shows
    // them anyway, a server that refuses the option is listed plainly). A refused listing goes
    // to the caller.
    IdFTP1->List(QStringLiteral("-a"));
    const QList<FtpListenEintrag>& liste = IdFTP1->Liste();
    Label9->setText(QString::number(liste.size()) + QStringLiteral(" Dateien/Verz."));
    m_serverModell->setzeEintraege(liste);

    // The entries are in the grid by now, so a failing Pwd() costs only the path. Label and
    // AktuellesServerVerzeichnis are set after Pwd() has answered and then keep their former
    // values together.
    try {
        const QString aktuell = IdFTP1->Pwd();
        Label7->setText(aktuell);
        AktuellesServerVerzeichnis = aktuell;
        StatusText(0,
                   QStringLiteral("Server-Verz.: ") + aktuell + QStringLiteral(" wurde gelesen."));
        DetailStatus(QStringLiteral("Server-Verzeichnis ") + ordner +
                     QStringLiteral(" wurde gelesen"));
    } catch (...) {
        StatusText(0, QStringLiteral("Server-Verzeichnis konnte nicht gelesen werden !"));
        DetailStatus(QStringLiteral("Fehler beim Lesen des Server-Verzeichnisses ") + ordner);
    }
    Label7->repaint();
    StatusText(1, {});
    HoeherAnordnen();
    // The root "/" has length 1 and hides the button, while "/web" with length 4 shows it. After a
    // failed Pwd() the label's earlier text decides.
    BitBtnHoeher->setVisible(Label7->text().size() > 1);
}

void TF_Uploader::StringGridServerDblClick() {
    if (!IstVerbunden())
        return;
    // Without a current cell the index is invalid and its row is -1, which the next check sorts
    // out along with plain files.
    const int zeile = StringGridServer->currentIndex().row();
    if (zeile < 0 || !m_serverModell->istOrdner(zeile))
        return;
    const QString name = m_serverModell->zelle(zeile, ServerListeModell::Name);
    // A refused change goes to the default error display; the view stays as it was.
    if (name == QStringLiteral("."))
        IdFTP1->Cwd(QStringLiteral("/"));
    else if (name == QStringLiteral(".."))
        IdFTP1->Cdup();
    else
        IdFTP1->Cwd(name);
    // The entry's own name stands in if the server doesn't tell its path after the change.
    // Normally Pwd() replaces it with the full path.
    QString ordner = name;
    try {
        ordner = IdFTP1->Pwd();
    } catch (...) {
    }
    if (!Abgebrochen)
        ServerVerzeichnisLesen(this, ordner);
}

// Called by the viewport's event filter, so it runs before the grid handles the press, and the
// position is already in the viewport coordinates indexAt() expects. Other buttons are left to the
// grid. A right-click on one of three marked rows leaves just that row marked, while one outside
// the rows changes nothing.
void TF_Uploader::StringGridServerMouseDown(QMouseEvent* event) {
    if (event->button() != Qt::RightButton)
        return;
    const QModelIndex zelle = StringGridServer->indexAt(event->position().toPoint());
    if (!zelle.isValid())
        return;
    // The cell under the pointer becomes the whole selection, so the pop-up menu acts on it.
    StringGridServer->selectionModel()->setCurrentIndex(zelle, QItemSelectionModel::ClearAndSelect |
                                                                   QItemSelectionModel::Rows);
}

void TF_Uploader::BitBtnHoeherClick() {
    if (!IstVerbunden())
        return;
    // A refused Cdup() is only logged. The folder the server then reports is listed anyway, and if
    // Pwd() fails too, the last known folder is used.
    try {
        IdFTP1->Cdup();
    } catch (...) {
        DetailStatus(QStringLiteral("Verzeichnis kann nicht um eine Ebene höher gelesen werden"));
    }
    try {
        AktuellesServerVerzeichnis = IdFTP1->Pwd();
    } catch (...) {
    }
    if (!Abgebrochen)
        ServerVerzeichnisLesen(this, AktuellesServerVerzeichnis);
}

void TF_Uploader::BitBtnLoeschenClick() {
    if (!IstVerbunden())
        return;
    const QList<int> zeilen = Zeilen(StringGridServer);
    if (!Frage(QStringLiteral("Sollen alle markierten Einträge gelöscht werden"), this))
        return;
    // The model is not refilled inside the loop, so the row numbers collected before the question
    // keep matching: deleting row 2 doesn't shift row 4. Each entry catches its own errors, so one
    // refusal doesn't stop the rest.
    for (int zeile : zeilen) {
        const QString name = m_serverModell->zelle(zeile, ServerListeModell::Name);
        if (name.isEmpty()) // the empty row of an empty folder
            continue;
        if (m_serverModell->istOrdnerZumLoeschen(zeile)) {
            try {
                IdFTP1->Rmd(name);
                DetailStatus(QStringLiteral("Verzeichnis ") + name +
                             QStringLiteral(" wurde entfernt"));
            } catch (const std::exception& e) {
                DetailStatus(QStringLiteral("Fehler beim Entfernen von Verzeichnis ") +
                             OrdnerFehlerText(FehlerText(e)));
            }
        } else {
            try {
                IdFTP1->Dele(name);
                DetailStatus(QStringLiteral("Datei ") + name + QStringLiteral(" wurde entfernt"));
            } catch (...) {
                DetailStatus(QStringLiteral("Datei ") + name +
                             QStringLiteral(" konnte nicht entfernt werden"));
            }
        }
    }

    // Without the server's word on its folder, the folder last listed is shown again.
    QString ordner = AktuellesServerVerzeichnis.isEmpty() ? ProjektDaten().ServerVerzeichnis
                                                          : AktuellesServerVerzeichnis;
    try {
        ordner = IdFTP1->Pwd();
        DetailStatus(QStringLiteral("Aktuelles Verzeichnis: ") + ordner);
    } catch (...) {
        DetailStatus(QStringLiteral("Verzeichnis konnte nicht eingelesen werden"));
    }
    if (!Abgebrochen)
        ServerVerzeichnisLesen(this, ordner);
}

void TF_Uploader::DateiumbenennenClick() {
    if (!IstVerbunden())
        return;
    // With several rows marked, the topmost one is renamed.
    const int zeile = ErsteZeile(StringGridServer);
    const QString name = m_serverModell->zelle(zeile, ServerListeModell::Name);
    if (name.isEmpty())
        return;
    const QString titel = m_serverModell->istOrdner(zeile)
                              ? QStringLiteral("Verzeichnis umbenennen")
                              : QStringLiteral("Datei umbenennen");
    // The old name is preset in the input. A cancelled dialog puts it back, so cancelling and
    // confirming an unchanged name both end at the same comparison and send nothing.
    QString neu = name;
    if (!Eingabe(titel, name + QStringLiteral(" ändern auf:"), neu, this))
        neu = name;
    if (neu == name)
        return;
    try {
        IdFTP1->Umbenennen(name, neu);
        BitBtn_ServerLesenClick();
    } catch (const std::exception& e) {
        DetailStatus(QString::fromUtf8(e.what())); // the reason, e.g. the new name is taken
        Meldung(QStringLiteral("Fehler beim Umbenennen"), this);
    }
}

void TF_Uploader::VerzeichnisNeuClick() {
    if (!IstVerbunden())
        return;
    QString name;
    if (!Eingabe(QStringLiteral("Neues Verzeichnis"), QStringLiteral("Verzeichnisname: "), name,
                 this))
        return;
    // The connection is checked a second time because it can drop while the input dialog is open.
    if (name.isEmpty() || !IstVerbunden())
        return;
    try {
        IdFTP1->Mkd(name);
        DetailStatus(QStringLiteral("Verzeichnis ") + name + QStringLiteral(" wurde neu erzeugt"));
    } catch (...) {
        DetailStatus(QStringLiteral("Fehler beim Erstellen von Verzeichnis ") + name);
    }
    Label7->setText(IdFTP1->Pwd()); // a failure here goes to the default error display
    if (!Abgebrochen)
        ServerVerzeichnisLesen(this, Label7->text());
}

void TF_Uploader::DateiherunterladenClick() {
    const QString lokal = ProjektDaten().LokalesVerzeichnis;
    if (lokal.isEmpty())
        return;
    const int zeile = ErsteZeile(StringGridServer);
    const QString name = m_serverModell->zelle(zeile, ServerListeModell::Name);
    if (m_serverModell->istOrdner(zeile)) {
        Meldung(QStringLiteral("Es können nur einzelne Dateien heruntergeladen werden!"), this);
        return;
    }
    if (name.isEmpty())
        return;
    // Built once because three exits report it: a refused name and both catch blocks.
    const QString fehlgeschlagen =
        QStringLiteral("Datei ") + name + QStringLiteral(" konnte nicht heruntergeladen werden");
    // A server name never leaves the local folder.
    if (!NameLokalErlaubt(name)) {
        DetailStatus(fehlgeschlagen);
        return;
    }
    // The slash is added only where it is missing: "/home/web" and "/home/web/" both give
    // "/home/web/a.txt".
    const QString pfad =
        (lokal.endsWith(QLatin1Char('/')) ? lokal : lokal + QLatin1Char('/')) + name;
    // Three outcomes for an existing file: cancel leaves the method, yes passes true to Retr(),
    // and any other answer carries on with false. A new file also goes with false.
    bool ueberschreiben = false;
    if (QFileInfo::exists(pfad)) {
        const Antwort antwort =
            FrageMitAbbruch(QStringLiteral("Bestehende Datei überschreiben"), this);
        if (antwort == Antwort::Abbrechen)
            return;
        ueberschreiben = antwort == Antwort::Ja;
    }
    // The size is parsed from the grid's text, so it is as old as the last listing. The check
    // stands before the buttons are locked and the counters touched.
    const qint64 groesse = GroesseAusText(m_serverModell->zelle(zeile, ServerListeModell::Groesse));
    if (groesse <= 0)
        return; // empty files can't be downloaded here

    // Just one file is loaded, so the total and the current file have the same size.
    BytesMarkiert = groesse;
    BytesDatei = groesse;
    BtnCtrl(false);
    // The buttons come back also when the closing listing is refused.
    struct Freigeben {
        // The destructor runs when the method ends, so the buttons stay locked through the
        // transfer and the closing listing.
        TF_Uploader* fenster;
        ~Freigeben() { fenster->BtnCtrl(true); }
    } freigeben{this};
    TransferModus(this, name);
    // Taken after the overwrite question, so the time spent in that dialog doesn't count.
    StartZeit = QDateTime::currentDateTime();
    BytesErledigt = 0;
    // The gauges and the speed count this download alone.
    FortschrittErledigt = 0;
    FortschrittPosition = 0;
    StatusText(0, QStringLiteral("Download von  \"") + name + QStringLiteral("\"  nach ") + lokal);
    try {
        IdFTP1->Retr(name, pfad, ueberschreiben);
        // Needs the finished local file, so it follows Retr() and is skipped when that throws.
        ServerZeitUebernehmen(*IdFTP1, name, pfad, [this](const QString& t) { DetailStatus(t); });
        DetailStatus(QStringLiteral("Datei ") + name + QStringLiteral(" wurde heruntergeladen"));
    } catch (const FtpFehler& fehler) {
        DetailStatus(fehler.text()); // why, before the failure itself
        DetailStatus(fehlgeschlagen);
    } catch (...) {
        DetailStatus(fehlgeschlagen);
    }
    // Reached after success and failure alike, since both catch blocks swallow the error.
    ProgressBar->setValue(0);
    ProgressBarRechts->setValue(0);
    BytesErledigt = 0;
    Zuordnen(this);
    BitBtn_ServerLesenClick();
}

void TF_Uploader::Rechte() {
    if (!IstVerbunden())
        return;
    const int zeile = ErsteZeile(StringGridServer);
    const QString name = m_serverModell->zelle(zeile, ServerListeModell::Name);
    if (name.isEmpty())
        return;
    // No value means there is nothing to send, and the method ends without a command.
    const std::optional<QString> ziffern = TF_ChMod::RechteErfragen(
        m_serverModell->zelle(zeile, ServerListeModell::Attribute), name, this);
    if (!ziffern)
        return;
    const QString befehl = ChmodParameter(*ziffern, name);
    DetailStatus(befehl + QStringLiteral(" wird gesendet"));
    try {
        // SITE commands are server-specific, so a refusal is to be expected on some servers and is
        // reported with its reason.
        IdFTP1->Site(befehl);
        DetailStatus(befehl + QStringLiteral(" wurde erfolgreich ausgeführt"));
    } catch (const std::exception& e) {
        DetailStatus(QStringLiteral("CHMOD fehlgeschlagen - Grund: ") + FehlerText(e));
    }
    if (!Abgebrochen) {
        // The outcome of the command has already been logged, so a failing refresh is dropped
        // silently here. The other handlers that call ServerVerzeichnisLesen() directly let its
        // exceptions through.
        try {
            ServerVerzeichnisLesen(this, IdFTP1->Pwd());
        } catch (...) {
        }
    }
}

} // namespace tarvik
