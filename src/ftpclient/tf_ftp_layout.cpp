// Layout of the FTP client window by its pixel rules: a top panel and path bar over the whole
// width, the local side in the left half and the server side in the right half, each a folder
// tree over a third of the remaining height, a tool bar and a file list, then the progress line
// and the status bar at the bottom. Never smaller than 990 × 730.
#include "ftpclient/tf_ftp.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

namespace tarvik {

namespace {
constexpr int MindestBreite = 990;
constexpr int MindestHoehe = 730;
constexpr int WerkzeugleistenHoehe = 30;
constexpr int FortschrittsleistenHoehe = 24;
constexpr int StatusleistenHoehe = 22;
} // namespace

void TF_FTP::FormResize() {
    if (!Klientbereich)
        return;
    // 1. Never smaller than the minimum.
    if (width() < MindestBreite || height() < MindestHoehe) {
        resize(qMax(width(), MindestBreite), qMax(height(), MindestHoehe));
        return; // the resize lays out again
    }
    const int menue = Hauptmenu->sizeHint().height();
    Hauptmenu->setGeometry(0, 0, width(), menue);
    Klientbereich->setGeometry(0, menue, width(), height() - menue);
    const int W = Klientbereich->width();
    const int H = Klientbereich->height();

    // 2. Top panel, status list and path bar over the whole width.
    PanelOben->setGeometry(0, 0, W, PanelOben->height());
    StatusBarOben->setGeometry(0, 0, W, StatusBarOben->height());
    ListBoxStatus->setGeometry(ListBoxStatus->x(), ListBoxStatus->y(), W, ListBoxStatus->height());
    CoolBar2->setGeometry(0, PanelOben->height(), W, CoolBar2->height());

    // 3./4. The two folder trees, a third of the height below the path bar each.
    const int oben = CoolBar2->geometry().bottom() + 1;
    const int baumHoehe = (H - PanelOben->height() - CoolBar2->height()) / 3;
    ShellTreeViewLokalVerz->setGeometry(0, oben, W / 2, baumHoehe);
    VST->setGeometry(ShellTreeViewLokalVerz->geometry().right() + 1, oben, W / 2, baumHoehe);

    // 5. The tool bars under the trees.
    ToolBar1->setGeometry(0, oben + baumHoehe, W / 2, WerkzeugleistenHoehe);
    ToolBar2->setGeometry(VST->x(), oben + baumHoehe, VST->width(), WerkzeugleistenHoehe);

    // 6. Status bar: panel 0 a quarter, panel 1 half the width, panel 2 at least 50 and, as the
    // last panel of a status bar, up to the right edge.
    StatusBar->setGeometry(0, H - StatusleistenHoehe, W, StatusleistenHoehe);
    const int breiten[3] = {W / 4, W / 2, qMax(50, W - W / 4 - W / 2 - 4)};
    int x = 0;
    for (int i = 0; i < 3; ++i) {
        StatusBarPanels[i]->setGeometry(x, 0, breiten[i], StatusleistenHoehe);
        x += breiten[i] + 2;
    }

    // 7. Progress line above the status bar.
    ToolBar3->setGeometry(0, H - StatusleistenHoehe - FortschrittsleistenHoehe, W,
                          FortschrittsleistenHoehe);
    ProgressBar->setGeometry(0, 2, W - 300, FortschrittsleistenHoehe - 4);
    Panel1->setGeometry(W - 300, 1, 300, FortschrittsleistenHoehe - 2);

    // 8./9. The file lists fill the space between the tool bars and the progress line.
    const int listenOben = ToolBar1->geometry().bottom() + 1;
    const int listenHoehe = qMax(0, ToolBar3->y() - listenOben);
    ShellListViewLokalDateien->setGeometry(0, listenOben, ShellTreeViewLokalVerz->width(),
                                           listenHoehe);
    ListViewServerDateien->setGeometry(VST->x(), listenOben, VST->width(), listenHoehe);

    // 10. Path labels.
    Label2->move(VST->x() + 5, Label2->y());
    Label1->move(5, 4);
    Label2->move(Label2->x(), 4);
    Label3->setGeometry(Label2->geometry().right() + 10, 4,
                        qMax(0, W - Label2->geometry().right() - 15), Label2->height());
    Label4->setGeometry(Label1->geometry().right() + 10, 4,
                        qMax(0, VST->x() - Label1->geometry().right() - 15), Label1->height());
    edLokalVerz->setGeometry(Label1->geometry().right() + 6, 1,
                             qMax(0, VST->x() - Label1->geometry().right() - 11),
                             CoolBar2->height() - 2);

    // 11. The abort button on the row of the refresh button.
    btAbbruch->move(btAbbruch->x(), btRefresh->y());

    // 12. Every column of the two lists in view with its whole caption.
    SpaltenEinpassen(ShellListViewLokalDateien);
    SpaltenEinpassen(ListViewServerDateien);
}

void TF_FTP::SpaltenEinpassen(QTableView* liste) {
    QHeaderView* kopf = liste->horizontalHeader();
    const int spalten = kopf->count();
    if (spalten == 0)
        return;
    // The room a list has also with its vertical scroll bar shown.
    const int platz = liste->width() - 2 * liste->frameWidth() -
                      liste->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, liste);
    int andere = 0;
    for (int i = 1; i < spalten; ++i) {
        if (kopf->isSectionHidden(i))
            continue;
        // A column is never narrower than its caption (with the sort mark).
        if (kopf->sectionSize(i) < kopf->sectionSizeHint(i))
            kopf->resizeSection(i, kopf->sectionSizeHint(i));
        andere += kopf->sectionSize(i);
    }
    // The name takes the rest, as much as its caption needs at least.
    kopf->resizeSection(0, qMax(kopf->sectionSizeHint(0), platz - andere));
}

} // namespace tarvik
