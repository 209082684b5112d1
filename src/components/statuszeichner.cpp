#include "components/statuszeichner.h"

#include <QPainter>

namespace tarvik {

StatusZeichner::StatusZeichner(int zeilenHoehe, QObject* parent)
    : QStyledItemDelegate(parent), m_zeilenHoehe(zeilenHoehe) {}

void StatusZeichner::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    const bool gewaehlt = option.state & QStyle::State_Selected;
    painter->fillRect(option.rect, gewaehlt ? option.palette.highlight() : option.palette.base());
    painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
    painter->setFont(option.font);
    painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                      index.data(Qt::DisplayRole).toString());
}

QSize StatusZeichner::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The list asks for the first entry's size at every layout, that is with every new line, and
    // at the cap the first entry changes each time. Shaping the whole text would cost more than
    // the line itself, so the width is summed from each character's advance, kept per font (the
    // lines are plain text: no kerning or ligatures to speak of).
    if (option.font != m_schrift) {
        m_schrift = option.font;
        m_zeichenBreiten.clear();
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    int breite = 4;
    for (const QChar zeichen : text) {
        auto it = m_zeichenBreiten.constFind(zeichen.unicode());
        if (it == m_zeichenBreiten.constEnd())
            it = m_zeichenBreiten.insert(zeichen.unicode(),
                                         option.fontMetrics.horizontalAdvance(zeichen));
        breite += *it;
    }
    return {breite, m_zeilenHoehe};
}

} // namespace tarvik
