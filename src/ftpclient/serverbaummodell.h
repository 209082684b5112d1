#pragma once
// The server folder tree of the FTP client window as an item model. Every node carries a
// tTreeData; a folder from a listing gets the placeholder child {"Dummy", "Dummy", "Dummy"} until
// it is first expanded, so the view offers to expand it without asking the server.
#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace tarvik {

struct tTreeData {
    QString Ordnername; // shown text: folder name, the server field for the root, "Dummy"
    QString Pfad;       // full server path of the folder
    QString Rechte;     // permission text from the listing, empty when not listed
};

class ServerBaumModell : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ServerBaumModell(QObject* parent = nullptr);
    ~ServerBaumModell() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Adds the node as last child of eltern (top level when invalid) and answers it.
    QModelIndex hinzufuegen(const QModelIndex& eltern, const tTreeData& daten);
    // Adds the folders as last children of eltern in one step, each with the placeholder.
    void ordnerHinzufuegen(const QModelIndex& eltern, const QList<tTreeData>& ordner);
    void entfernen(const QModelIndex& knoten);
    // Replaces the node's data and repaints it.
    void setzeDaten(const QModelIndex& knoten, const tTreeData& daten);
    void leeren();

    // The node's data; nullptr for an invalid index.
    const tTreeData* daten(const QModelIndex& knoten) const;
    // The first top-level node, invalid when the tree is empty.
    QModelIndex ersterKnoten() const;
    // The node after k in pre-order (a node, its children, then its next sibling).
    QModelIndex naechsterKnoten(const QModelIndex& k) const;
    // The node whose Pfad is exactly pfad (a trailing "/" does not count), invalid when none;
    // the first node added for a path wins. Costs the same whatever the tree's size.
    QModelIndex suchen(const QString& pfad) const;

    // Folder images: closed and open (expanded or selected).
    void setzeBilder(const QIcon& zu, const QIcon& offen);
    void setzeOffen(const QModelIndex& knoten, bool offen);

    static tTreeData Platzhalter();
    bool istPlatzhalter(const QModelIndex& knoten) const;

private:
    struct Knoten;
    Knoten* knoten(const QModelIndex& index) const;
    QModelIndex indexVon(Knoten* k) const;
    void merken(Knoten* k);    // enters the node and its subtree into m_nachPfad
    void vergessen(Knoten* k); // takes them out again
    static QString schluessel(const QString& pfad);

    std::unique_ptr<Knoten> m_wurzel;   // invisible; its children are the top-level nodes
    QHash<QString, Knoten*> m_nachPfad; // path -> node, placeholders left out
    QIcon m_zu;
    QIcon m_offen;
};

// Whether the folder `ordner` lies on the way to `ziel`, comparing whole path components: "/web"
// is on the way to "/web" and "/web/x" but not to "/website"; "/" is on the way to every
// absolute path. A trailing "/" of either path does not count.
bool PfadAufDemWeg(const QString& ordner, const QString& ziel);

} // namespace tarvik
