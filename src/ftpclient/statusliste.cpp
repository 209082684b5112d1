#include "ftpclient/statusliste.h"

namespace tarvik {

void StatusListe::auslegen() {
    m_auftrag = true;
    doItemsLayout();
    m_auftrag = false;
}

void StatusListe::doItemsLayout() {
    const int zeilen = model() ? model()->rowCount() : 0;
    // Rows only appended since the last layout wait for auslegen.
    if (!m_auftrag && viewport()->size() == m_groesse && zeilen >= m_zeilen && m_zeilen > 0)
        return;
    m_groesse = viewport()->size();
    m_zeilen = zeilen;
    QListWidget::doItemsLayout();
}

void StatusListe::rowsInserted(const QModelIndex& parent, int start, int end) {
    // The item view's bookkeeping only; the layout follows with auslegen.
    QAbstractItemView::rowsInserted(parent, start, end);
}

} // namespace tarvik
