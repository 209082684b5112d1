#pragma once
// The FTP client window's status list. Entries are only ever appended, and Qt's list view lays
// the whole list out again for every appended row: with tens of thousands of entries (a folder
// transfer writes several per folder) each new entry would cost the list's length. Here the
// rows appended meanwhile are laid out when the window scrolls to the newest entry (auslegen),
// at a pace that keeps the list's share of a transfer's time small. A new size or a cleared
// list is laid out at once as usual.
#include <QListWidget>
#include <QSize>

namespace tarvik {

class StatusListe : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;

    // Lays out every row now.
    void auslegen();
    void doItemsLayout() override;

protected:
    void rowsInserted(const QModelIndex& parent, int start, int end) override;

private:
    bool m_auftrag = false; // the layout was asked for by auslegen
    QSize m_groesse;        // the viewport's size at the last layout
    int m_zeilen = 0;       // rows at the last layout
};

} // namespace tarvik
