/*
 * Holds the server folders as a tree of owned nodes and offers it to Qt views through model
 * indexes whose internal pointer is the node itself. Beside the tree, a hash from path to node
 * answers path searches without a walk. Every change to the tree therefore has to keep three
 * things in step: the child vectors, each node's stored row and the hash. Rows change only between
 * Qt's begin and end calls, so that views and persistent indexes follow.
 */
#include "ftpclient/serverbaummodell.h"

#include "config/sichtbar.h"
#include "ftpclient/dateiverwaltung.h"

namespace tarvik {

// A parent owns its children, and the pointer back up owns nothing. Nodes are allocated singly, so
// their addresses, which the model indexes carry, stay the same when a child vector grows or
// shifts.
struct ServerBaumModell::Knoten {
    tTreeData daten;
    Knoten* eltern = nullptr;
    std::vector<std::unique_ptr<Knoten>> kinder;
    int position = 0;   // row among its siblings, kept up to date: no search among them
    bool offen = false; // shown with the open folder image

    int zeile() const { return position; }
};

namespace {
// All three fields must match, so a real folder named "Dummy" with a path such as "/Dummy" is not
// taken for the marker.
bool istPlatzhalterDaten(const tTreeData& d) {
    return d.Ordnername == QLatin1String("Dummy") && d.Pfad == QLatin1String("Dummy") &&
           d.Rechte == QLatin1String("Dummy");
}
} // namespace

ServerBaumModell::ServerBaumModell(QObject* parent)
    : QAbstractItemModel(parent), m_wurzel(std::make_unique<Knoten>()) {}

// Defined here because destroying the root needs the complete node type, which the header only
// declares.
ServerBaumModell::~ServerBaumModell() = default;

ServerBaumModell::Knoten* ServerBaumModell::knoten(const QModelIndex& index) const {
    // An invalid index stands for the invisible root, which lets top-level nodes be added like any
    // others; methods that must not touch the root check the index first.
    return index.isValid() ? static_cast<Knoten*>(index.internalPointer()) : m_wurzel.get();
}

QModelIndex ServerBaumModell::indexVon(Knoten* k) const {
    if (!k || k == m_wurzel.get())
        return {};
    return createIndex(k->zeile(), 0, k);
}

QModelIndex ServerBaumModell::index(int row, int column, const QModelIndex& parent) const {
    const Knoten* e = knoten(parent);
    if (column != 0 || row < 0 || row >= int(e->kinder.size()))
        return {};
    return createIndex(row, 0, e->kinder[size_t(row)].get());
}

QModelIndex ServerBaumModell::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    return indexVon(knoten(child)->eltern);
}

int ServerBaumModell::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0)
        return 0;
    return int(knoten(parent)->kinder.size());
}

int ServerBaumModell::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant ServerBaumModell::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return knoten(index)->daten.Ordnername;
    if (role == Qt::ToolTipRole)
        return SichtbarAlsTipp(knoten(index)->daten.Pfad);
    if (role == Qt::DecorationRole && !istPlatzhalterDaten(knoten(index)->daten))
        return knoten(index)->offen ? m_offen : m_zu;
    return {};
}

QString ServerBaumModell::schluessel(const QString& pfad) {
    return OhneSchraegstrichAmEnde(pfad);
}

void ServerBaumModell::merken(Knoten* k) {
    if (!istPlatzhalterDaten(k->daten) && !k->daten.Pfad.isEmpty()) {
        const QString s = schluessel(k->daten.Pfad);
        // An existing entry is kept, so a second node with the same path cannot displace the
        // first.
        if (!m_nachPfad.contains(s))
            m_nachPfad.insert(s, k);
    }
    for (const auto& kind : k->kinder)
        merken(kind.get());
}

void ServerBaumModell::vergessen(Knoten* k) {
    for (const auto& kind : k->kinder)
        vergessen(kind.get());
    const QString s = schluessel(k->daten.Pfad);
    const auto it = m_nachPfad.constFind(s);
    // The entry goes only if it points to this very node: removing a duplicate must not make the
    // first node for that path unfindable.
    if (it != m_nachPfad.constEnd() && it.value() == k)
        m_nachPfad.remove(s);
}

QModelIndex ServerBaumModell::suchen(const QString& pfad) const {
    return indexVon(m_nachPfad.value(schluessel(pfad), nullptr));
}

void ServerBaumModell::setzeBilder(const QIcon& zu, const QIcon& offen) {
    m_zu = zu;
    m_offen = offen;
}

void ServerBaumModell::setzeOffen(const QModelIndex& index, bool offen) {
    if (!index.isValid() || knoten(index)->offen == offen)
        return;
    knoten(index)->offen = offen;
    emit dataChanged(index, index, {Qt::DecorationRole});
}

QModelIndex ServerBaumModell::hinzufuegen(const QModelIndex& eltern, const tTreeData& daten) {
    Knoten* e = knoten(eltern);
    const int zeile = int(e->kinder.size());
    beginInsertRows(eltern, zeile, zeile);
    auto neu = std::make_unique<Knoten>();
    neu->daten = daten;
    neu->eltern = e;
    neu->position = zeile;
    Knoten* roh = neu.get();
    e->kinder.push_back(std::move(neu));
    merken(roh);
    endInsertRows();
    return createIndex(zeile, 0, roh);
}

void ServerBaumModell::ordnerHinzufuegen(const QModelIndex& eltern,
                                         const QList<tTreeData>& ordner) {
    if (ordner.isEmpty())
        return;
    Knoten* e = knoten(eltern);
    const int erste = int(e->kinder.size());
    // The row range is inclusive: three folders added to two existing children take rows 2 to 4.
    // An empty list has returned above, as its range would end before it begins.
    beginInsertRows(eltern, erste, erste + int(ordner.size()) - 1);
    for (const tTreeData& daten : ordner) {
        auto neu = std::make_unique<Knoten>();
        neu->daten = daten;
        neu->eltern = e;
        neu->position = int(e->kinder.size());
        auto platzhalter = std::make_unique<Knoten>();
        platzhalter->daten = Platzhalter();
        platzhalter->eltern = neu.get();
        // The marker is attached before its folder joins the tree, so it needs no row announcement
        // of its own.
        neu->kinder.push_back(std::move(platzhalter));
        merken(neu.get());
        e->kinder.push_back(std::move(neu));
    }
    endInsertRows();
}

void ServerBaumModell::entfernen(const QModelIndex& index) {
    if (!index.isValid())
        return;
    Knoten* k = knoten(index);
    Knoten* e = k->eltern;
    const int zeile = k->zeile();
    beginRemoveRows(index.parent(), zeile, zeile);
    // This must come before the erase, which frees the whole subtree: the walk still reads the
    // nodes, and the hash would otherwise keep pointers to freed ones.
    vergessen(k);
    e->kinder.erase(e->kinder.begin() + zeile);
    // Later siblings move up by one; without the new numbers their indexes would name the wrong
    // row.
    for (size_t i = size_t(zeile); i < e->kinder.size(); ++i)
        e->kinder[i]->position = int(i);
    endRemoveRows();
}

void ServerBaumModell::setzeDaten(const QModelIndex& index, const tTreeData& daten) {
    if (!index.isValid())
        return;
    Knoten* k = knoten(index);
    // The old key is released while the node still holds its old path. Only this node's entry
    // changes; nodes below it keep their own paths and keys.
    const auto it = m_nachPfad.constFind(schluessel(k->daten.Pfad));
    if (it != m_nachPfad.constEnd() && it.value() == k)
        m_nachPfad.remove(it.key());
    k->daten = daten;
    if (!istPlatzhalterDaten(daten) && !daten.Pfad.isEmpty() &&
        !m_nachPfad.contains(schluessel(daten.Pfad)))
        m_nachPfad.insert(schluessel(daten.Pfad), k);
    emit dataChanged(index, index);
}

void ServerBaumModell::leeren() {
    beginResetModel();
    m_wurzel->kinder.clear();
    m_nachPfad.clear();
    endResetModel();
}

const tTreeData* ServerBaumModell::daten(const QModelIndex& index) const {
    // The pointer leads into the node itself, so it must not be used after the node is removed or
    // the tree emptied.
    return index.isValid() ? &knoten(index)->daten : nullptr;
}

QModelIndex ServerBaumModell::ersterKnoten() const {
    return index(0, 0);
}

QModelIndex ServerBaumModell::naechsterKnoten(const QModelIndex& index) const {
    if (!index.isValid())
        return {};
    Knoten* k = knoten(index);
    if (!k->kinder.empty())
        return indexVon(k->kinder.front().get());
    // Without children, the walk climbs until some ancestor has a next sibling. With A holding A1
    // and A2, followed by B, A2 is the last in A, so the climb to A finds B; reaching the root
    // ends the walk.
    while (k && k != m_wurzel.get()) {
        Knoten* e = k->eltern;
        const size_t zeile = size_t(k->zeile());
        if (zeile + 1 < e->kinder.size())
            return indexVon(e->kinder[zeile + 1].get());
        k = e;
    }
    return {};
}

tTreeData ServerBaumModell::Platzhalter() {
    const QString dummy = QStringLiteral("Dummy");
    return {dummy, dummy, dummy};
}

bool ServerBaumModell::istPlatzhalter(const QModelIndex& index) const {
    const tTreeData* d = daten(index);
    return d && istPlatzhalterDaten(*d);
}

bool PfadAufDemWeg(const QString& ordner, const QString& ziel) {
    const QString o = OhneSchraegstrichAmEnde(ordner);
    const QString z = OhneSchraegstrichAmEnde(ziel);
    if (o.isEmpty())
        return false;
    if (o == z)
        return true;
    if (!z.startsWith(o))
        return false;
    // Here the target starts with the folder's path and differs from it, so it is longer and the
    // character read exists. For "/web" and "/website" that character is "s", hence no match; "/"
    // already ends in the separator.
    return o.endsWith(QLatin1Char('/')) || z.at(o.size()) == QLatin1Char('/');
}

} // namespace tarvik
