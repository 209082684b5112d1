/*
 * Holds the text cells of a server listing for a Qt table view and answers the view's questions
 * about text, tooltip, colour and alignment. Listing entries are turned into text rows plus a
 * folder mark for each row, and replacing the rows goes through one model reset. Cell reads pass
 * through a bounds-checked accessor, and the folder tests combine the marks with the mode text.
 */
#include "app/serverlistemodell.h"

#include "config/sichtbar.h"
#include "net/ftptypen.h"

#include <QColor>

namespace tarvik {

// The four titles start empty and are filled through setHeaderData; the single blank row keeps the
// model from ever having no rows.
ServerListeModell::ServerListeModell(QObject* parent)
    : QAbstractTableModel(parent), m_kopf(4), m_zeilen{QStringList(4)} {}

// A valid parent is a cell, and cells of a table have no children, hence 0.
int ServerListeModell::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_zeilen.size());
}

int ServerListeModell::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_kopf.size());
}

QVariant ServerListeModell::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return zelle(index.row(), index.column());
    case Qt::ToolTipRole:
        return SichtbarAlsTipp(zelle(index.row(), index.column()));
    case Qt::BackgroundRole:
        if (istOrdner(index.row()))
            return QColor(192, 192, 192);
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == Groesse)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (index.column() == Datum)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant ServerListeModell::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section >= 0 && section < m_kopf.size()) {
        if (role == Qt::DisplayRole)
            return m_kopf.at(section);
        if (role == Qt::TextAlignmentRole) {
            if (section == Groesse)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            if (section == Datum)
                return int(Qt::AlignCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    // Vertical headers and other roles get Qt's defaults, such as row numbers counted from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ServerListeModell::setHeaderData(int section, Qt::Orientation orientation,
                                      const QVariant& value, int role) {
    // Display and edit role store the same title, because the default role here is EditRole while
    // headerData answers DisplayRole.
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) ||
        section < 0 || section >= m_kopf.size())
        return false;
    m_kopf[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

void ServerListeModell::leeren() {
    setzeZeilen({});
}

void ServerListeModell::setzeZeilen(QList<QStringList> zeilen) {
    beginResetModel();
    m_zeilen = std::move(zeilen);
    m_ordner.clear();
    // The blank row is added inside the reset, so views never see zero rows.
    if (m_zeilen.isEmpty())
        m_zeilen.append(QStringList(4));
    endResetModel();
}

void ServerListeModell::setzeEintraege(const QList<FtpListenEintrag>& eintraege,
                                       const QLocale& gebiet) {
    QList<QStringList> zeilen;
    QList<bool> ordner;
    zeilen.reserve(eintraege.size());
    ordner.reserve(eintraege.size());
    for (const FtpListenEintrag& e : eintraege) {
        // An entry without a valid time gets an empty date cell.
        const QString datum =
            e.zeit.isValid() ? gebiet.toString(e.zeit.date(), QLocale::ShortFormat) : QString();
        zeilen.append({e.name, QString::number(e.groesse), datum, e.rechte});
        ordner.append(e.ordner);
    }
    setzeZeilen(std::move(zeilen));
    // Must follow setzeZeilen, which clears the marks.
    m_ordner = std::move(ordner);
}

QString ServerListeModell::zelle(int zeile, int spalte) const {
    if (zeile < 0 || zeile >= m_zeilen.size())
        return {};
    const QStringList& z = m_zeilen.at(zeile);
    // Rows set as text may have fewer than four cells; a missing one reads as empty.
    return spalte >= 0 && spalte < z.size() ? z.at(spalte) : QString();
}

bool ServerListeModell::istOrdner(int zeile) const {
    // value() gives false past the end of the list, so rows without marks are judged by their mode
    // text alone.
    return m_ordner.value(zeile) || zelle(zeile, Attribute).contains(QLatin1Char('d'));
}

bool ServerListeModell::istOrdnerZumLoeschen(int zeile) const {
    return m_ordner.value(zeile) || zelle(zeile, Attribute).startsWith(QLatin1Char('d'));
}

} // namespace tarvik
