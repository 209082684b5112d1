/*
 * Keeps the rows of a server listing in sorted order and serves them to a table view as text.
 * ServerDateienVergleichen is the one ordering behind both ways to sort: setzen sorts new rows
 * before the view sees them, sortieren rearranges the present ones and carries Qt's persistent
 * indexes along. The model does not store column or direction, so the caller passes them with each
 * call. Rows dragged out carry a mark that has to be set beforehand with setzeZugKennung.
 */
#include "ftpclient/serverdateienmodell.h"

#include <QMimeData>

#include <algorithm>

namespace tarvik {

namespace {

// Letters compare without regard to case, every other character by its code.
int NamenVergleichen(const QString& a, const QString& b) {
    // Folds a to z onto the capitals and nothing else: "b" equals "B", while "ä" compares by its
    // code and comes after "Z". "_" also comes after the letters, as its code lies above "Z".
    const auto gross = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') ? char16_t(u - (u'a' - u'A')) : u;
    };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = gross(a.at(i));
        const char16_t y = gross(b.at(i));
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When the common part is equal, the shorter text comes first: "a" before "a.txt".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Compares instead of subtracting, since a difference of two 64-bit values could overflow or not
// fit the int result.
template <typename T> int Zahlen(T a, T b) {
    return a == b ? 0 : (a < b ? -1 : 1);
}

// The point in time the "Datum" text denotes, to the minute.
qint64 Minute(const QDateTime& zeit) {
    return zeit.isValid() ? zeit.toSecsSinceEpoch() / 60 : 0;
}

} // namespace

// The minus signs turn ascending into largest first: for sizes 10 and 20 Zahlen gives -1, r
// becomes 1, and 20 goes ahead. Any column without a case of its own sorts by name.
int ServerDateienVergleichen(const ServerDatei& a, const ServerDatei& b, int spalte,
                             bool umgekehrt) {
    int r = 0;
    switch (spalte) {
    case 1:
        r = -Zahlen(a.groesse, b.groesse);
        break;
    case 2:
        // Compared to the minute, as the column shows it, so files of the same minute count as
        // equal and the stable sorts keep their order.
        r = -Zahlen(Minute(a.zeit), Minute(b.zeit));
        break;
    case 3:
        r = NamenVergleichen(a.rechte, b.rechte);
        break;
    case 4:
        r = -Zahlen(a.index, b.index);
        break;
    default:
        r = NamenVergleichen(a.name, b.name);
        break;
    }
    return umgekehrt ? -r : r;
}

QString ServerDateiDatum(const QDateTime& zeit) {
    return zeit.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}

ServerDateienModell::ServerDateienModell(QObject* parent) : QAbstractTableModel(parent) {}

// A valid parent is a cell, and cells have no children in a flat table.
int ServerDateienModell::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_dateien.size());
}

int ServerDateienModell::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 5;
}

QVariant ServerDateienModell::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_dateien.size()))
        return {};
    const ServerDatei& d = m_dateien[size_t(index.row())];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0:
            return d.name;
        case 1:
            return QString::number(d.groesse);
        case 2:
            return ServerDateiDatum(d.zeit);
        case 3:
            return d.rechte;
        case 4:
            return QString::number(d.index);
        default:
            return {};
        }
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(
            (index.column() == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter));
    return {};
}

QVariant ServerDateienModell::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    static const char* const titel[] = {"Dateiname", "Größe", "Datum", "Attribute", "Index"};
    if (role == Qt::DisplayRole && section >= 0 && section < 5)
        return QString::fromUtf8(titel[section]);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            Qt::Alignment((section == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter));
    return {};
}

// The invalid index stands for the free area around the rows; without the flag there an empty list
// could take no drop.
Qt::ItemFlags ServerDateienModell::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList ServerDateienModell::mimeTypes() const {
    return {MimeTyp()};
}

QMimeData* ServerDateienModell::mimeData(const QModelIndexList&) const {
    // The drop transfers what is selected in this list; the data only marks the origin.
    auto* daten = new QMimeData;
    daten->setData(MimeTyp(), m_zugKennung);
    return daten;
}

void ServerDateienModell::leeren() {
    beginResetModel();
    m_dateien.clear();
    endResetModel();
}

void ServerDateienModell::setzen(std::vector<ServerDatei> dateien, int spalte, bool umgekehrt) {
    std::stable_sort(dateien.begin(), dateien.end(),
                     [&](const ServerDatei& a, const ServerDatei& b) {
                         return ServerDateienVergleichen(a, b, spalte, umgekehrt) < 0;
                     });
    beginResetModel();
    m_dateien = std::move(dateien);
    endResetModel();
}

void ServerDateienModell::sortieren(int spalte, bool umgekehrt) {
    // Must come before any row moves: views use this signal to save their selection as persistent
    // indexes, which are remapped below.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> folge(m_dateien.size());
    for (size_t i = 0; i < folge.size(); ++i)
        folge[i] = int(i);
    // Sorts row numbers, not rows: folge[i] is the old row that belongs at place i.
    std::stable_sort(folge.begin(), folge.end(), [&](int a, int b) {
        return ServerDateienVergleichen(m_dateien[size_t(a)], m_dateien[size_t(b)], spalte,
                                        umgekehrt) < 0;
    });
    std::vector<ServerDatei> neu;
    neu.reserve(m_dateien.size());
    std::vector<int> neueZeile(m_dateien.size());
    // neueZeile is the reverse of folge: sizes 5, 9, 7 sorted largest first give folge 1, 2, 0 and
    // neueZeile 2, 0, 1. The comparisons must be over by now, since the rows are moved out of
    // m_dateien here.
    for (size_t i = 0; i < folge.size(); ++i) {
        neu.push_back(std::move(m_dateien[size_t(folge[i])]));
        neueZeile[size_t(folge[i])] = int(i);
    }
    m_dateien = std::move(neu);
    // Selections and the current row follow their files.
    const QModelIndexList alt = persistentIndexList();
    QModelIndexList ersatz;
    for (const QModelIndex& i : alt)
        ersatz << index(neueZeile[size_t(i.row())], i.column());
    changePersistentIndexList(alt, ersatz);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace tarvik
