// Loading the settings, the project list and the current project into the window: the file
// part comes from the configuration code, the window part (watchdog interval, progress bar
// colours, background picture, project box, server labels) is done here.
#include "app/tf_uploader.h"

#include "config/einstellungen.h"
#include "config/projekte.h"
#include "net/internet.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <limits>

namespace tarvik {

namespace {
// A colour value 0x00BBGGRR.
QColor FarbeAusWert(int wert) {
    return QColor(wert & 0xFF, (wert >> 8) & 0xFF, (wert >> 16) & 0xFF);
}

void Vorderfarbe(QProgressBar* balken, const QColor& farbe) {
    balken->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: palette(base); }"
                                         "QProgressBar::chunk { background-color: %1; }")
                              .arg(farbe.name()));
}
} // namespace

void TF_Uploader::IniLesen(int modus) {
    BitBtn_Abbrechen->hide();
    BitBtnHoeher->hide();
    EinstellungenGeladen(); // the hang-up policy counts dialling from this load on
    AnzahlGesendet = 0;
    BytesMarkiert = 0;
    if (modus == 0 && IstVerbunden())
        ServerTrennen(this, QStringLiteral("INI"));

    const TEinstellungenGelesen gelesen = EinstellungenLesen(modus);
    TProgrammEinstellungen& e = ProgrammEinstellungen();

    // Large values are capped where the timer's range ends; 0 or less switches the watchdog
    // off (WaechterStarten), so the interval never becomes 0.
    Timer_Abbruch->setInterval(int(qBound(qint64(1), qint64(e.ZwangsAusstieg) * 1000,
                                          qint64(std::numeric_limits<int>::max()))));
    Vorderfarbe(ProgressBar, FarbeAusWert(e.ProgressBarColor));
    Vorderfarbe(ProgressBarRechts, FarbeAusWert(e.ProgressBarColor));

    if (gelesen.HintergrundbildLaden) {
        const QImage bild(e.Hintergrundbild);
        if (bild.isNull())
            e.HintergrundbildAnzeigen = false; // for this run only; the file keeps its value
        else
            Image_Hintergrund->setPixmap(QPixmap::fromImage(bild));
    }
    Image_Hintergrund->setVisible(e.HintergrundbildAnzeigen);

    if (modus == 0) {
        CBProjekte->clear();
        CBProjekte->addItems(gelesen.ProjektNamen);
        if (!e.AktuellerProjektName.isEmpty()) {
            CBProjekte->setCurrentIndex(e.AktuellesProjekt - 1);
            // Setting the box's text selects the entry of that name, as a drop-down list does.
            if (CBProjekte->currentText() != e.AktuellerProjektName)
                CBProjekte->setCurrentIndex(
                    CBProjekte->findText(e.AktuellerProjektName, Qt::MatchExactly));
            ProjektLesen(e.AktuellesProjekt);
        } else {
            CBProjekte->setCurrentIndex(-1);
        }
    }
}

int TF_Uploader::ProjektLesen(int nummer) {
    const int ergebnis = ProjektLesenDatei(nummer);
    if (ergebnis != 0) {
        const TProjektDaten& p = ProjektDaten();
        Label10->setText(p.Server);
        Label10->repaint();
        Label7->setText(p.ServerVerzeichnis);
        HoeherAnordnen();
        Label7->repaint();
    }
    return ergebnis;
}

void TF_Uploader::CBProjekteClick(int index) {
    AktuellesProjektSchreiben(index + 1);
    IniLesen(0);
    Zuordnen(CBProjekte);
    CBProjekte->setCurrentIndex(ProgrammEinstellungen().AktuellesProjekt - 1);
    BitBtn_ServerLesen->setFocus();
}

void TF_Uploader::CBProjekteChange() {
    IniLesen(0);
    Label10->setText(ProjektDaten().Server);
    Label10->repaint();
    ServerTrennen(this, QStringLiteral("CHANGEPROJEKT"));
    Zuordnen(CBProjekte);
    BitBtn_ServerLesenClick();
}

} // namespace tarvik
