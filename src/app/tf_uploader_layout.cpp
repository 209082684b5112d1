// Layout of the main window: five columns of buttons on top, the two grids side by side, and
// the band of status list, progress bars and status bar at the bottom. All positions are pixels
// of the client area and follow its size.
#include "app/statusleiste.h"
#include "app/statuslistbox.h"
#include "app/tf_uploader.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableView>

namespace tarvik {

namespace {
constexpr int MindestBreite = 800;
constexpr int MindestHoehe = 600;
constexpr int Knopfhoehe = 28;
constexpr int Zeile1 = 34; // top of the first button row
constexpr int Beschriftungshoehe = 16;
constexpr int Statushoehe = 20;
constexpr int Fortschrittshoehe = 10;
constexpr int Statuslistenhoehe = 96;

int textBreite(const QLabel* l) {
    return l->text().isEmpty() ? 0 : l->fontMetrics().horizontalAdvance(l->text()) + 2;
}
} // namespace

void TF_Uploader::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormularAnpassung();
}

void TF_Uploader::FormularAnpassung() {
    // The resize lays the window out again when it happens; a window manager may refuse it,
    // so the window is laid out at the size it has now as well.
    if (width() < MindestBreite || height() < MindestHoehe)
        resize(qMax(width(), MindestBreite), qMax(height(), MindestHoehe));
    const int kb = Klientbereich->width();
    const int kh = Klientbereich->height();
    const int w = Spaltenbreite(kb);

    Image_Hintergrund->setGeometry(0, 0, kb, kh);

    // Top strip: project box, disconnect button, auto-project label, abort button.
    CBProjekte->setGeometry(6, 4, 2 * w - 5, 24);
    BitBtn_Disconnect->setGeometry(2 * w + 5, 4, 24, 24);
    Label5->setGeometry(2 * w + 35, 4, w - 34, 24);
    BitBtn_Abbrechen->setGeometry(3 * w + 5, 3, 2 * w - 4, 26);

    // Five columns of width w, two rows each; the logo panel stands over both rows.
    BitBtn_FTP->setFixedHeight(Knopfhoehe);
    const int h = BitBtn_FTP->height();
    const int zeile2 = Zeile1 + h + 4;
    BitBtn_NeuLesen->setGeometry(6, Zeile1, w - 5, h);
    BitBtn_Senden->setGeometry(6, zeile2, w - 5, h);
    BitBtn_Markieren->setGeometry(w + 5, Zeile1, w - 4, h);
    BitBtn_Demarkieren->setGeometry(w + 5, zeile2, w - 4, h);
    paLogo->setGeometry(2 * w + 5, Zeile1, w - 4, zeile2 + h - Zeile1);
    BitBtn_Projekte->setGeometry(3 * w + 5, Zeile1, w - 4, h);
    BitBtn_FTP->setGeometry(3 * w + 5, zeile2, w - 4, h);
    BitBtn_Einstellungen->setGeometry(4 * w + 5, Zeile1, w - 4, h);
    BitBtn_Ende->setGeometry(4 * w + 5, zeile2, w - 4, h);

    const int pb = paLogo->width();
    const int ph = paLogo->height();
    Image1->setGeometry(0, 0, pb, ph);
    Label6->setGeometry(0, 3, pb, 20);
    LabelCopyright->setGeometry(0, ph - 22, pb, 20);

    // Bottom band, from the bottom up.
    StatusBar->setGeometry(6, kh - 2 - Statushoehe, kb - 12, Statushoehe);
    StatusBar->setzePanel0Breite(kb - 150);
    const int fortschrittOben = StatusBar->y() - Fortschrittshoehe;
    ProgressBar->setGeometry(6, fortschrittOben, kb - 150, Fortschrittshoehe);
    const int rechtsLinks = ProgressBar->x() + ProgressBar->width();
    ProgressBarRechts->setGeometry(rechtsLinks, fortschrittOben, kb - 6 - rechtsLinks,
                                   Fortschrittshoehe);
    ListBox->setGeometry(6, fortschrittOben - Statuslistenhoehe, kb - 12, Statuslistenhoehe);

    // The two grids share the width; below them one button height up to the status list.
    const int beschriftung1 = zeile2 + h + 6;
    const int beschriftung2 = beschriftung1 + Beschriftungshoehe + 2;
    const int gitterOben = beschriftung2 + Beschriftungshoehe + 4;
    const int gitterUnten = ListBox->y() - h;
    const int gb = kb / 2 - 8;
    StringGridLokal->setGeometry(6, gitterOben, gb, gitterUnten - gitterOben);
    const int serverLinks = 6 + gb + 4;
    StringGridServer->setGeometry(serverLinks, gitterOben, gb, gitterUnten - gitterOben);

    BitBtn_ServerLesen->setGeometry(serverLinks, gitterUnten, 180, h - 2);
    // "Mit Server abgleichen" under the local grid, as "Server-Verzeichnis lesen" under the
    // server's.
    const int abgleichBreite = BitBtn_Abgleich->sizeHint().width();
    BitBtn_Abgleich->setGeometry(6 + gb - abgleichBreite, gitterUnten, abgleichBreite, h - 2);
    Label4->setGeometry(6, gitterUnten + 2, gb - abgleichBreite - 4, Beschriftungshoehe);
    Label9->setGeometry(serverLinks + gb - 160, gitterUnten + 2, 160, Beschriftungshoehe);

    // Labels above the grids: two captions one above the other, both values 6 to the right of
    // the upper caption.
    auto seite = [=](QLabel* titel1, QLabel* wert1, QLabel* titel2, QLabel* wert2, int links) {
        titel1->setGeometry(links, beschriftung1, textBreite(titel1), Beschriftungshoehe);
        titel2->setGeometry(links, beschriftung2, textBreite(titel2), Beschriftungshoehe);
        const int wertLinks = links + titel1->width() + 6;
        const int wertBreite = qMax(0, links + gb - wertLinks);
        wert1->setGeometry(wertLinks, beschriftung1, wertBreite, Beschriftungshoehe);
        wert2->setGeometry(wertLinks, beschriftung2, wertBreite, Beschriftungshoehe);
    };
    seite(Label1, Label2, Label11, Label8, 6);
    seite(Label3, Label10, Label12, Label7, serverLinks);
    HoeherAnordnen();
}

void TF_Uploader::HoeherAnordnen() {
    // Label7 is as wide as its text; the button stands 15 to the right of its end.
    Label7->resize(textBreite(Label7), Label7->height());
    BitBtnHoeher->setGeometry(Label7->x() + Label7->width() + 15, Label12->y() - 1, 20, 18);
}

} // namespace tarvik
