// The local selection of the main window: reading the project's folder into the local grid,
// the marking summary, mark all, unmark all, toggling a row, the right-button selection and
// deleting a local file. The marks are the on-screen copy of the upload-state store.
#include "app/tf_uploader.h"

#include "app/lokaledateienmodell.h"
#include "app/lokaledateiensuche.h"
#include "components/meldungen.h"
#include "config/einstellungen.h"
#include "platform/uploadstatus.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <unistd.h>

namespace tarvik {

namespace {

// Puts the model onto the local grid as soon as the window has created the grid, and passes
// mouse presses in the grid to StringGridLokalMouseDown.
class LokalAnschluss : public QObject {
public:
    LokalAnschluss(TF_Uploader* fenster, LokaleDateienModell* modell)
        : QObject(fenster), m_fenster(fenster), m_modell(modell) {
        fenster->installEventFilter(this);
    }

    bool eventFilter(QObject* objekt, QEvent* event) override {
        if (objekt == m_fenster && m_fenster->StringGridLokal && !m_verbunden) {
            m_verbunden = true;
            m_fenster->removeEventFilter(this);
            QTableView* gitter = m_fenster->StringGridLokal;
            if (!gitter->model())
                gitter->setModel(m_modell);
            gitter->viewport()->installEventFilter(this);
        } else if (event->type() == QEvent::MouseButtonPress && m_fenster->StringGridLokal &&
                   objekt == m_fenster->StringGridLokal->viewport()) {
            m_fenster->StringGridLokalMouseDown(static_cast<QMouseEvent*>(event));
        }
        return false;
    }

private:
    TF_Uploader* m_fenster;
    LokaleDateienModell* m_modell;
    bool m_verbunden = false;
};

} // namespace

LokaleDateienModell* TF_Uploader::LokaleAuswahlAnlegen(TF_Uploader* fenster) {
    auto* modell = new LokaleDateienModell(fenster);
    new LokalAnschluss(fenster, modell);
    // A damaged upload-state store is reported in the status list.
    QPointer<TF_Uploader> ziel(fenster);
    UploadStatus::setzeStandardMelder([ziel](const QString& text) {
        if (ziel && ziel->ListBox)
            ziel->DetailStatus(text);
    });
    return modell;
}

QString TF_Uploader::MarkierungZusammenfassen(qint64 anzahl, qint64 bytes) const {
    QString text = QString::number(anzahl) + QStringLiteral(" Datei");
    if (anzahl != 1)
        text += QStringLiteral("en");
    text += QStringLiteral(" zum Senden markiert");
    if (anzahl != 0)
        text += QStringLiteral(" (") + QLocale().toString(bytes) + QStringLiteral(" Bytes)");
    // The deletions the run will make on the server, beside what it sends.
    const qint64 loeschen = m_lokalesModell ? m_lokalesModell->DateiLoeschungenMarkiert() : 0;
    if (loeschen > 0)
        text += QStringLiteral(", %1 %2 auf dem Server zu löschen")
                    .arg(loeschen)
                    .arg(loeschen == 1 ? QStringLiteral("Datei") : QStringLiteral("Dateien"));
    return text;
}

void TF_Uploader::Zuordnen(QObject* Sender) {
    if (CBProjekte->currentText().isEmpty()) {
        StatusText(0, QStringLiteral("Kein Projekt ausgewählt"));
        return;
    }
    AnzahlDateien = AnzahlMarkiert = BytesGesamt = BytesMarkiert = BytesDatei = 0;
    ProgressBar->setValue(ProgressBar->minimum());
    ProgressBarRechts->setValue(ProgressBarRechts->minimum());

    if (StringGridLokal->model() != m_lokalesModell)
        StringGridLokal->setModel(m_lokalesModell);
    const TProjektDaten& p = ProjektDaten();
    // A missing folder (an unmounted disk, a renamed folder) is no empty one: it says so.
    LokalesVerzeichnisFehlt = !StartVerzeichnisLesbar(p.LokalesVerzeichnis);
    if (!LokalesVerzeichnisFehlt) {
        GemeldetesFehlverzeichnis.clear();
    } else if (GemeldetesFehlverzeichnis != p.LokalesVerzeichnis) {
        GemeldetesFehlverzeichnis = p.LokalesVerzeichnis;
        FehlerStatus(QStringLiteral("Lokales Verzeichnis fehlt oder ist nicht lesbar: ") +
                     p.LokalesVerzeichnis);
    }
    m_lokalesModell->Einlesen(p.LokalesVerzeichnis, p.Dateimaske, p.Unterverzeichnisse,
                              UploadStatus::Standard(), ProgrammEinstellungen().Inhaltsvergleich);
    AnzahlDateien = m_lokalesModell->AnzahlDateien();
    AnzahlMarkiert = m_lokalesModell->AnzahlMarkiert();
    BytesGesamt = m_lokalesModell->BytesGesamt();
    BytesMarkiert = m_lokalesModell->BytesMarkiert();

    Label2->setText(QString::number(AnzahlDateien) + QStringLiteral(" Dateien (") +
                    QLocale().toString(BytesGesamt) + QStringLiteral(" Byte)"));
    Label4->setText(MarkierungZusammenfassen(AnzahlMarkiert, BytesMarkiert));
    Label8->setText(p.LokalesVerzeichnis);
    LoeschungVorschauLesen();

    if (Sender && Sender == BitBtn_NeuLesen) {
        StringGridLokal->repaint();
        BitBtn_ServerLesenClick();
    }
}

void TF_Uploader::BitBtn_MarkierenClick() {
    // Failures of the store are not reported: the read below shows what the disk holds.
    m_lokalesModell->AlleMarkierungenSetzen(true);
    UploadStatus::Standard().AlleAlsNeuMarkieren(m_lokalesModell->AllePfade());
    AnzahlMarkiert = AnzahlDateien;
    Label4->setText(MarkierungZusammenfassen(AnzahlDateien, BytesGesamt));
    Zuordnen(BitBtn_Markieren);
}

void TF_Uploader::BitBtn_DemarkierenClick() {
    m_lokalesModell->AlleMarkierungenSetzen(false);
    UploadStatus::Standard().AlleAlsGesendetMarkieren(m_lokalesModell->AllePfade());
    AnzahlMarkiert = BytesMarkiert = BytesDatei = 0;
    Label4->setText(MarkierungZusammenfassen(0, 0));
}

void TF_Uploader::StringGridLokalDblClick() {
    const int zeile = StringGridLokal->currentIndex().row();
    if (zeile < 0 || zeile >= m_lokalesModell->rowCount())
        return;
    if (m_lokalesModell->IstLoeschung(zeile)) {
        // A planned deletion on the server: its mark only decides this run.
        m_lokalesModell->MarkierungSetzen(zeile, !m_lokalesModell->LoeschungMarkiert(zeile));
        Label4->setText(MarkierungZusammenfassen(AnzahlMarkiert, BytesMarkiert));
        return;
    }
    const QByteArray pfad = m_lokalesModell->VollerPfadLokal(zeile);
    const qint64 groesse = m_lokalesModell->Groesse(zeile);
    // A file that vanished or cannot be changed is not reported; the grid shows the new mark.
    if (!m_lokalesModell->Markiert(zeile)) {
        m_lokalesModell->MarkierungSetzen(zeile, true);
        ++AnzahlMarkiert;
        BytesMarkiert += groesse;
        UploadStatus::Standard().AlsNeuMarkieren(pfad);
    } else {
        m_lokalesModell->MarkierungSetzen(zeile, false);
        --AnzahlMarkiert;
        BytesMarkiert -= groesse;
        UploadStatus::Standard().AlsGesendetMarkieren(pfad);
    }
    Label4->setText(MarkierungZusammenfassen(AnzahlMarkiert, BytesMarkiert));
}

void TF_Uploader::StringGridLokalMouseDown(QMouseEvent* event) {
    if (!event || event->button() != Qt::RightButton)
        return;
    const QModelIndex index = StringGridLokal->indexAt(event->position().toPoint());
    if (!index.isValid())
        return; // a click outside all cells
    StringGridLokal->setCurrentIndex(index.siblingAtColumn(0));
    StringGridLokal->selectRow(index.row());
}

void TF_Uploader::Lokallschen1Click() {
    const int zeile = StringGridLokal->currentIndex().row();
    if (zeile < 0 || zeile >= m_lokalesModell->AnzahlDateien())
        return; // a planned deletion on the server has no local file
    if (!Frage(m_lokalesModell->Name(zeile) + QStringLiteral(" wirklich löschen?"), this))
        return;
    // The full path is used, so the process's current directory stays where it is (the
    // relative lookup of "ok.wav" depends on it).
    if (::unlink(m_lokalesModell->VollerPfadLokal(zeile).constData()) == 0) {
        StatusText(0, QStringLiteral("Datei wurde erfolgreich gelöscht"));
        Zuordnen(Lokallschen1);
    } else {
        StatusText(0, QStringLiteral("Datei konnte nicht gelöscht werden"));
    }
}

} // namespace tarvik
