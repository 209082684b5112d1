// The server tree's current node: one node is current, whatever moved the highlight (a click,
// the keyboard, the window itself), and the actions on folders act on it. While a server
// operation runs the highlight does not wander off: keys are refused, and a refused click puts
// the highlight back on the folder the file list shows.
#include "ftpclient/tf_ftp.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTimer>
#include <QTreeView>

namespace tarvik {

namespace {
constexpr int TastaturWahlMs = 250; // a folder reached by keys is listed once the keys rest
} // namespace

void TF_FTP::KnotenwahlVerbinden() {
    VST->installEventFilter(this);
    m_tastaturWahl = new QTimer(this);
    m_tastaturWahl->setSingleShot(true);
    m_tastaturWahl->setInterval(TastaturWahlMs);
    connect(m_tastaturWahl, &QTimer::timeout, this, [this] {
        if (!Verbunden)
            return;
        if (ServerBeschaeftigt()) {
            m_tastaturWahl->start();
            return;
        }
        ServerAktion([this] { VSTClick(); });
    });
    connect(VST->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& neu) {
                // The window's own moves during an operation set the node they work on.
                if (m_intern || ServerBeschaeftigt() || !neu.isValid() ||
                    VSTModell->istPlatzhalter(neu))
                    return;
                AktKnoten = neu;
                if (m_tastenWahl)
                    m_tastaturWahl->start();
            });
    connect(VST, &QTreeView::clicked, this, [this] {
        if (ServerBeschaeftigt())
            MarkierungZurueck();
        ServerAktion([this] { VSTClick(); });
    });
}

bool TF_FTP::KnotenTaste(QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const int taste = static_cast<QKeyEvent*>(event)->key();
    if (taste == Qt::Key_Escape || taste == Qt::Key_Tab || taste == Qt::Key_Backtab)
        return false;
    if (ServerBeschaeftigt()) {
        setzePanelText(1, QStringLiteral("Bitte warten: Der Server ist noch beschäftigt"));
        return true;
    }
    // The current node that this key moves is the user's choice, to be listed.
    m_tastenWahl = true;
    QTimer::singleShot(0, this, [this] { m_tastenWahl = false; });
    return false;
}

void TF_FTP::MarkierungZurueck() {
    if (m_serverAktion) {
        m_markierungZurueck = true; // once the running operation has ended
        return;
    }
    m_markierungZurueck = false;
    QModelIndex k = ListenOrdner.isEmpty() ? QModelIndex() : VSTModell->suchen(ListenOrdner);
    if (!k.isValid())
        k = AktKnoten;
    if (!k.isValid())
        return;
    m_intern = true;
    VST->setCurrentIndex(k);
    m_intern = false;
    AktKnoten = k;
}

} // namespace tarvik
