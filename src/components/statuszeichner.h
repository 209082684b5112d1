#pragma once
// Draws a status-list entry: the entry's rectangle in the list's background (the selection
// colour when selected), the text in the entry's own colour 2 pixels from the left edge, at the
// top. Used by the main window's and the FTP client window's status lists.
#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>

namespace tarvik {

class StatusZeichner : public QStyledItemDelegate {
public:
    StatusZeichner(int zeilenHoehe, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_zeilenHoehe;
    mutable QFont m_schrift;
    mutable QHash<char16_t, int> m_zeichenBreiten; // advance per character in m_schrift
};

} // namespace tarvik
