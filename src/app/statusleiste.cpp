#include "app/statusleiste.h"

#include "config/sichtbar.h"

#include <QLabel>

namespace tarvik {

TStatusLeiste::TStatusLeiste(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    QFont f = font();
    f.setPointSize(10);
    setFont(f);
    for (int i = 0; i < 2; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("StatusBarPanel%1").arg(i));
        m_panels[i]->setAlignment(Qt::AlignCenter);
        m_panels[i]->setTextFormat(Qt::PlainText); // panels name server files and folders
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        addPermanentWidget(m_panels[i], i);
    }
}

QLabel* TStatusLeiste::Panel(int index) const {
    // Every index but 0 means panel 1, so none runs past the array.
    return m_panels[index == 0 ? 0 : 1];
}

QString TStatusLeiste::PanelText(int index) const {
    return Panel(index)->text();
}

void TStatusLeiste::setzePanelText(int index, const QString& text) {
    Panel(index)->setText(Sichtbar(text));
    repaint();
}

void TStatusLeiste::setzePanel0Breite(int breite) {
    m_panels[0]->setFixedWidth(qMax(0, breite));
}

} // namespace tarvik
