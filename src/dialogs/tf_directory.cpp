/*
 * Lets the user pick one local folder from a tree that fills itself in the background. A caller
 * preselects a folder with PfadSetzen and reads the choice back with Pfad. Two flags keep a
 * selection made by the code apart from one made by the user, and as long as the user has not
 * moved, each batch of loaded rows scrolls the preselected folder back to the middle.
 */
#include "dialogs/tf_directory.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace tarvik {

TF_Directory::TF_Directory(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_Directory"));
    setWindowTitle(QStringLiteral("Lokales Quell-Verzeichnis"));
    setProperty("hilfeKontext", 1060);
    resize(420, 480);

    m_modell = new QFileSystemModel(this);
    // The tree is a snapshot of the moment the chooser opened; it does not follow changes.
    m_modell->setOption(QFileSystemModel::DontWatchForChanges, true);
    // AllDirs without Files keeps plain files out of the tree.
    m_modell->setFilter(QDir::AllDirs | QDir::Drives | QDir::Hidden | QDir::NoDotAndDotDot);
    // The empty root path starts the model at the top of the file system, so every drive can be
    // reached.
    m_modell->setRootPath(QString());

    ShellTreeView = new QTreeView(this);
    ShellTreeView->setObjectName(QStringLiteral("ShellTreeView"));
    ShellTreeView->setModel(m_modell);
    ShellTreeView->setRootIsDecorated(false);
    ShellTreeView->setHeaderHidden(true);
    ShellTreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int spalte = 1; spalte < m_modell->columnCount(); ++spalte)
        ShellTreeView->hideColumn(spalte);
    // The column grows with its longest row and is not stretched, so deep folders scroll sideways
    // instead of being cut off.
    ShellTreeView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ShellTreeView->header()->setStretchLastSection(false);

    // Folders are read in the background and their rows arrive in batches; rows above the
    // preset folder push it down, so it is brought back into view until the user moves.
    auto* nachfuehren = new QTimer(this);
    // With a single shot at interval 0, a burst of model signals restarts the same timer and ends
    // in one scroll.
    nachfuehren->setSingleShot(true);
    nachfuehren->setInterval(0);
    connect(nachfuehren, &QTimer::timeout, this, [this] {
        ShellTreeView->scrollTo(ShellTreeView->currentIndex(), QAbstractItemView::PositionAtCenter);
    });
    const auto anstossen = [this, nachfuehren] {
        if (!m_nutzerHatGewaehlt)
            nachfuehren->start();
    };
    connect(m_modell, &QFileSystemModel::rowsInserted, this, anstossen);
    connect(m_modell, &QFileSystemModel::layoutChanged, this, anstossen);
    connect(m_modell, &QFileSystemModel::directoryLoaded, this, anstossen);

    BitBtnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    BitBtnAbbrechen->setObjectName(QStringLiteral("BitBtnAbbrechen"));
    BitBtnAbbrechen->setAutoDefault(false);
    BitBtnOK = new QPushButton(QStringLiteral("OK"), this);
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    BitBtnOK->setDefault(true);
    connect(BitBtnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtnOK, &QPushButton::clicked, this, &QDialog::accept);

    // PfadSetzen sets the current index too, and m_setztPfad marks that change so that it does not
    // count as the user's.
    connect(ShellTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!m_setztPfad)
            m_nutzerHatGewaehlt = true;
    });

    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch();
    knoepfe->addWidget(BitBtnAbbrechen);
    knoepfe->addWidget(BitBtnOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ShellTreeView);
    layout->addLayout(knoepfe);
}

bool TF_Directory::PfadSetzen(const QString& pfad) {
    const QFileInfo info(pfad);
    if (pfad.trimmed().isEmpty() || info.isRelative() || !info.isDir())
        return false;
    // cleanPath resolves ".." and drops a closing slash: "/home/a/../b/" becomes "/home/b".
    const QModelIndex index = m_modell->index(QDir::cleanPath(info.absoluteFilePath()));
    if (!index.isValid())
        return false;
    // Only the folders above the target are opened; the target itself is not expanded.
    for (QModelIndex oben = index.parent(); oben.isValid(); oben = oben.parent())
        ShellTreeView->expand(oben);
    // currentChanged arrives during setCurrentIndex, so the flag must enclose exactly this call.
    m_setztPfad = true;
    ShellTreeView->setCurrentIndex(index);
    m_setztPfad = false;
    // A new preset is followed again, even if the user had moved before.
    m_nutzerHatGewaehlt = false;
    ShellTreeView->scrollTo(index);
    return true;
}

QString TF_Directory::Pfad() const {
    const QModelIndex index = ShellTreeView->currentIndex();
    if (!index.isValid())
        return {};
    QString pfad = m_modell->filePath(index);
    // A root such as "/" already ends in a slash and must not get a second one.
    if (!pfad.endsWith(QLatin1Char('/')))
        pfad += QLatin1Char('/');
    return pfad;
}

QString TF_Directory::PfadFehler(const QString& pfad) {
    return QStringLiteral("Fehler beim Festlegen des Pfades: \"%1\"").arg(pfad);
}

void TF_Directory::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ShellTreeView->setFocus();
    // Before the first show the tree has no final size, so the position is set again here.
    ShellTreeView->scrollTo(ShellTreeView->currentIndex(), QAbstractItemView::PositionAtCenter);
}

} // namespace tarvik
