#pragma once
// The editor's modeless find and replace dialogs: search text, replacement (replace only), the
// options "Groß-/Kleinschreibung beachten" and "Nur ganzes Wort"; they search down only. Each
// button press is one request to the editor.
#include "dialogs/suchenersetzen.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tarvik {

class TSuchDialog : public QDialog {
    Q_OBJECT
public:
    // mitErsetzen: the replace dialog, else the find dialog.
    TSuchDialog(bool mitErsetzen, QWidget* parent);

    TSuchOptionen Optionen() const;

    QLineEdit* edSuchen = nullptr;
    QLineEdit* edErsetzen = nullptr; // replace dialog only
    QCheckBox* cbGrossKlein = nullptr;
    QCheckBox* cbGanzesWort = nullptr;
    QPushButton* btWeitersuchen = nullptr;
    QPushButton* btErsetzen = nullptr;     // replace dialog only
    QPushButton* btAlleErsetzen = nullptr; // replace dialog only
    QPushButton* btAbbrechen = nullptr;

signals:
    void Anfrage(tarvik::TSuchAnfrage art);

private:
    void KnoepfeSchalten();
};

} // namespace tarvik
