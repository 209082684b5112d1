/*
 * Paints the label's text elided to the current width, and decides afresh at each paint whether a
 * tool tip is needed.
 */
#include "components/kurzlabel.h"

#include <QPainter>

namespace tarvik {

void KurzLabel::paintEvent(QPaintEvent* ereignis) {
    const QRect r = contentsRect();
    const QString ganz = text();
    const QString gezeigt = fontMetrics().elidedText(ganz, Qt::ElideRight, r.width());
    if (gezeigt == ganz) {
        // Clears the tip left over from a paint when the label was narrower.
        setToolTip(QString());
        QLabel::paintEvent(ereignis);
        return;
    }
    setToolTip(ganz);
    QPainter maler(this);
    maler.setPen(palette().color(foregroundRole()));
    maler.drawText(r, int(alignment()) | Qt::TextSingleLine, gezeigt);
}

} // namespace tarvik
