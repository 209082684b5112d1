// The local side of the FTP client window: the folder tree of the computer (hidden folders
// included) and, linked to it, the files of the selected folder, sortable by column and
// renamable in place; the count of local files in the status bar.
#include "ftpclient/tf_ftp.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QTableView>
#include <QTreeView>

namespace tarvik {

namespace {

// The local file list with German column captions.
class LokaleDateienModell : public QFileSystemModel {
public:
    LokaleDateienModell(const QByteArray& zugKennung, QObject* eltern)
        : QFileSystemModel(eltern), m_zugKennung(zugKennung) {}

    // Files dragged out keep their addresses for other programs and carry the window's mark,
    // by which the server list knows a drag of this window's local list.
    QStringList mimeTypes() const override {
        return QFileSystemModel::mimeTypes() << TF_FTP::LokalMimeTyp();
    }
    QMimeData* mimeData(const QModelIndexList& indexes) const override {
        QMimeData* daten = QFileSystemModel::mimeData(indexes);
        if (daten)
            daten->setData(TF_FTP::LokalMimeTyp(), m_zugKennung);
        return daten;
    }

    // Without a chosen folder the list is empty: the model's top holds the file system's root,
    // which is no entry of any folder.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? QFileSystemModel::rowCount(parent) : 0;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            static const char* const titel[] = {"Name", "Größe", "Typ", "Änderungsdatum"};
            if (section >= 0 && section < 4)
                return QString::fromUtf8(titel[section]);
        }
        return QFileSystemModel::headerData(section, orientation, role);
    }

    // Sizes and times as the server list beside it shows them, in German whatever the
    // desktop's language (Qt's own size text says "bytes" even in a German locale).
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.isValid() && isDir(index) && index.column() == 2)
            return QStringLiteral("Ordner");
        if (role == Qt::DisplayRole && index.isValid() && isDir(index) && index.column() == 3)
            return lastModified(index).toString(QStringLiteral("dd.MM.yyyy hh:mm"));
        if (role == Qt::DisplayRole && index.isValid() && !isDir(index)) {
            if (index.column() == 1) {
                const qint64 groesse = size(index);
                if (groesse < 1024)
                    return groesse == 1 ? QStringLiteral("1 Byte")
                                        : QStringLiteral("%1 Bytes").arg(groesse);
                return QLocale().formattedDataSize(groesse, 1, QLocale::DataSizeTraditionalFormat);
            }
            if (index.column() == 3)
                return lastModified(index).toString(QStringLiteral("dd.MM.yyyy hh:mm"));
        }
        return QFileSystemModel::data(index, role);
    }

private:
    QByteArray m_zugKennung;
};

} // namespace

void TF_FTP::LokaleSeiteErstellen() {
    LokalVerzModell = new QFileSystemModel(this);
    LokalVerzModell->setObjectName(QStringLiteral("LokalVerzModell"));
    // The tree follows changes on disk (folders made by a download appear at once);
    // "Verzeichnis refreshen" still reads a node again on request.
    LokalVerzModell->setFilter(QDir::AllDirs | QDir::Drives | QDir::Hidden | QDir::NoDotAndDotDot);
    LokalVerzModell->setRootPath(QString());

    ShellTreeViewLokalVerz = new QTreeView(Klientbereich);
    ShellTreeViewLokalVerz->setObjectName(QStringLiteral("ShellTreeViewLokalVerz"));
    ShellTreeViewLokalVerz->setModel(LokalVerzModell);
    ShellTreeViewLokalVerz->setHeaderHidden(true);
    for (int spalte = 1; spalte < LokalVerzModell->columnCount(); ++spalte)
        ShellTreeViewLokalVerz->hideColumn(spalte);
    ShellTreeViewLokalVerz->setSelectionMode(QAbstractItemView::SingleSelection);
    ShellTreeViewLokalVerz->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ShellTreeViewLokalVerz->setUniformRowHeights(true);
    ShellTreeViewLokalVerz->viewport()->installEventFilter(this);

    auto* dateien = new LokaleDateienModell(m_zugKennung, this);
    LokalDateienModell = dateien;
    LokalDateienModell->setObjectName(QStringLiteral("LokalDateienModell"));
    // Subfolders beside the files, as a file manager shows them; a double click enters one.
    LokalDateienModell->setFilter(QDir::AllDirs | QDir::Files | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
    LokalDateienModell->setReadOnly(false); // names can be edited in place

    ShellListViewLokalDateien = new QTableView(Klientbereich);
    ShellListViewLokalDateien->setObjectName(QStringLiteral("ShellListViewLokalDateien"));
    ShellListViewLokalDateien->setModel(LokalDateienModell);
    ShellListViewLokalDateien->setShowGrid(true);
    ShellListViewLokalDateien->setSelectionBehavior(QAbstractItemView::SelectRows);
    ShellListViewLokalDateien->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ShellListViewLokalDateien->setEditTriggers(QAbstractItemView::EditKeyPressed |
                                               QAbstractItemView::SelectedClicked);
    ShellListViewLokalDateien->setWordWrap(false);
    ShellListViewLokalDateien->verticalHeader()->hide();
    ShellListViewLokalDateien->verticalHeader()->setDefaultSectionSize(18);
    ShellListViewLokalDateien->horizontalHeader()->setSectionsClickable(true);
    ShellListViewLokalDateien->horizontalHeader()->setHighlightSections(false);
    ShellListViewLokalDateien->setColumnWidth(0, 200);
    // Captions and dates stay whole at the window's minimum size (the layout fits the
    // columns in; the name takes what the others leave).
    const QFontMetrics schrift(ShellListViewLokalDateien->font());
    ShellListViewLokalDateien->setColumnWidth(
        1, schrift.horizontalAdvance(QStringLiteral("1.023,9 KiB")) + 12);
    ShellListViewLokalDateien->setColumnWidth(2, 80);
    ShellListViewLokalDateien->setColumnWidth(
        3, schrift.horizontalAdvance(QStringLiteral("00.00.0000 00:00")) + 16);
    ShellListViewLokalDateien->setDragEnabled(true);
    ShellListViewLokalDateien->setAcceptDrops(true);
    ShellListViewLokalDateien->setDragDropMode(QAbstractItemView::DragDrop);
    ShellListViewLokalDateien->setDefaultDropAction(Qt::CopyAction);
    // Filled in name order, A to Z.
    LokalDateienModell->sort(0, Qt::AscendingOrder);

    // Folders are read in the background; the selected one is brought into view once its
    // parents are there.
    connect(LokalVerzModell, &QFileSystemModel::directoryLoaded, this,
            [this](const QString& geladen) {
                const QModelIndex k = ShellTreeViewLokalVerz->currentIndex();
                if (!k.isValid() || m_lokalGescrollt)
                    return;
                ShellTreeViewLokalVerz->scrollTo(k, QAbstractItemView::PositionAtCenter);
                // Once the folder's own parent is read, its place stays.
                if (QFileInfo(LokalVerzModell->filePath(k)).absolutePath() == geladen)
                    m_lokalGescrollt = true;
            });
    connect(ShellTreeViewLokalVerz->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { ShellTreeViewLokalVerzChange(); });
    connect(LokalDateienModell, &QFileSystemModel::directoryLoaded, this,
            [this] { LokaleDateienZaehlen(); });
    connect(ShellListViewLokalDateien, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& zeile) {
                if (zeile.isValid() && LokalDateienModell->isDir(zeile))
                    LokalesVerzeichnisSetzen(LokalDateienModell->filePath(zeile));
            });
    connect(edLokalVerz, &QLineEdit::returnPressed, this, [this] { LokalPfadEingegeben(); });
    connect(LokalDateienModell, &QFileSystemModel::rowsInserted, this,
            [this] { LokaleDateienZaehlen(); });
    connect(LokalDateienModell, &QFileSystemModel::rowsRemoved, this,
            [this] { LokaleDateienZaehlen(); });
    connect(ShellListViewLokalDateien->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TF_FTP::ShellListViewLokalDateienColumnClick);
}

QString TF_FTP::LokalesVerzeichnis() const {
    const QModelIndex k = ShellTreeViewLokalVerz->currentIndex();
    if (!k.isValid())
        return {};
    QString pfad = LokalVerzModell->filePath(k);
    if (pfad.isEmpty())
        return {};
    if (!pfad.endsWith(QLatin1Char('/')))
        pfad += QLatin1Char('/');
    return pfad;
}

void TF_FTP::LokalesVerzeichnisSetzen(const QString& pfad) {
    if (pfad.isEmpty())
        return;
    QString ordner = QDir::cleanPath(pfad);
    const QModelIndex k = LokalVerzModell->index(ordner);
    if (!k.isValid())
        return; // a folder that does not exist leaves the tree as it is
    ShellTreeViewLokalVerz->setCurrentIndex(k);
    m_lokalGescrollt = false;
    ShellTreeViewLokalVerz->scrollTo(k, QAbstractItemView::PositionAtCenter);
}

void TF_FTP::ShellTreeViewLokalVerzChange() {
    ShellTreeViewLokalVerz->viewport()->update();
    const QModelIndex k = ShellTreeViewLokalVerz->currentIndex();
    const QString ordner = k.isValid() ? LokalVerzModell->filePath(k) : QString();
    Label4->setText(ordner);
    edLokalVerz->setText(ordner);
    if (!ordner.isEmpty()) {
        ShellListViewLokalDateien->setRootIndex(LokalDateienModell->setRootPath(ordner));
        ShellListViewLokalDateien->clearSelection();
    }
    LokaleDateienZaehlen();
}

void TF_FTP::LokalPfadEingegeben() {
    QString pfad = edLokalVerz->text().trimmed();
    if (pfad.startsWith(QLatin1String("~/")) || pfad == QLatin1String("~"))
        pfad = QDir::homePath() + pfad.mid(1);
    const QFileInfo info(pfad);
    if (!info.isDir()) {
        StatusAusgabe(QStringLiteral("Lokales Verzeichnis ") + pfad +
                          QStringLiteral(" nicht gefunden"),
                      Rot());
        edLokalVerz->setText(Label4->text());
        return;
    }
    LokalesVerzeichnisSetzen(info.absoluteFilePath());
}

void TF_FTP::LokaleDateienZaehlen() {
    const QModelIndex wurzel = ShellListViewLokalDateien->rootIndex();
    int anzahl = 0;
    if (wurzel.isValid())
        for (int i = 0; i < LokalDateienModell->rowCount(wurzel); ++i)
            if (!LokalDateienModell->isDir(LokalDateienModell->index(i, 0, wurzel)))
                ++anzahl;
    setzePanelText(0, QString::number(anzahl) +
                          (anzahl == 1 ? QStringLiteral(" Datei") : QStringLiteral(" Dateien")));
}

void TF_FTP::ShellListViewLokalDateienColumnClick(int spalte) {
    LokalSortSpalte = spalte;
    // Every click turns the order round, whatever the column; the first one sorts in reverse.
    LokalSortUmgekehrt = !LokalSortUmgekehrt;
    const Qt::SortOrder folge = LokalSortUmgekehrt ? Qt::DescendingOrder : Qt::AscendingOrder;
    LokalDateienModell->sort(LokalSortSpalte, folge);
    ShellListViewLokalDateien->horizontalHeader()->setSortIndicator(LokalSortSpalte, folge);
    ShellListViewLokalDateien->viewport()->update();
}

void TF_FTP::btRefreshClick() {
    // Without a node under the last mouse press the selected folder is read again.
    if (!LokalKnoten.isValid())
        LokalKnoten = ShellTreeViewLokalVerz->currentIndex();
    if (!LokalKnoten.isValid())
        return;
    const QString pfad = LokalVerzModell->filePath(LokalKnoten);
    // Closing and opening the node makes the model look at the folder again.
    if (ShellTreeViewLokalVerz->isExpanded(LokalKnoten)) {
        ShellTreeViewLokalVerz->collapse(LokalKnoten);
        ShellTreeViewLokalVerz->expand(LokalKnoten);
    }
    if (LokalVerzModell->canFetchMore(LokalKnoten))
        LokalVerzModell->fetchMore(LokalKnoten);
    if (pfad == LokalDateienModell->rootPath())
        ShellListViewLokalDateien->setRootIndex(LokalDateienModell->index(pfad));
    LokaleDateienZaehlen();
}

} // namespace tarvik
