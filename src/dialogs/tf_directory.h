#pragma once
// Folder chooser "Lokales Quell-Verzeichnis": a tree of the computer's folders (hidden ones
// included) from which the project editor takes the local folder of a project.
#include <QDialog>
#include <QString>

class QFileSystemModel;
class QPushButton;
class QTreeView;

namespace tarvik {

class TF_Directory : public QDialog {
    Q_OBJECT
public:
    explicit TF_Directory(QWidget* parent = nullptr);

    // Selects the folder named by pfad in the tree. False when the text names no existing
    // folder (empty, relative or missing); the tree is left as it was.
    bool PfadSetzen(const QString& pfad);
    // Path of the selected folder, ending in "/"; empty when nothing is selected.
    QString Pfad() const;

    // The error text shown when PfadSetzen fails for pfad.
    static QString PfadFehler(const QString& pfad);

    QTreeView* ShellTreeView = nullptr;
    QPushButton* BitBtnAbbrechen = nullptr;
    QPushButton* BitBtnOK = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QFileSystemModel* m_modell = nullptr;
    bool m_setztPfad = false;
    bool m_nutzerHatGewaehlt = false;
};

} // namespace tarvik
