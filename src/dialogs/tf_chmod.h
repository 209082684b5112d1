#pragma once
// Rights dialog "Datei-Attribute setzen": the Unix access rights of one server entry as nine
// check boxes and a digits text. Callers use RechteErfragen; the fields and controls are public
// like those of the other forms.
#include <QCheckBox>
#include <QDialog>
#include <QString>

#include <optional>

class QGroupBox;
class QLabel;
class QPushButton;

namespace tarvik {

// A check box that reports the release of any mouse button over it, after it has toggled.
class TMausCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;
signals:
    void MouseUp();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TF_ChMod : public QDialog {
    Q_OBJECT
public:
    explicit TF_ChMod(QWidget* parent = nullptr);

    // Shows the dialog modally for the entry's mode text (as listed by the server). Answers the
    // rights digits, trimmed (for example "644"), after "&Speichern"; nothing after
    // "&Abbrechen", and then the caller sends nothing.
    static std::optional<QString> RechteErfragen(const QString& rechteText,
                                                 const QString& anzeigeName,
                                                 QWidget* parent = nullptr);

    QString RechteText;  // in: the mode text; out after "&Speichern": the digits
    QString AnzeigeName; // the entry's name

    int RechteBesitzer = 0;
    int RechteGruppe = 0;
    int RechteAndere = 0;

    QLabel* lbDatei = nullptr;
    QLabel* lbDateiname = nullptr;
    QGroupBox* gbBesitzer = nullptr;
    TMausCheckBox* cbBLesen = nullptr;
    TMausCheckBox* cbBSchreiben = nullptr;
    TMausCheckBox* cbBAusfuehren = nullptr;
    QGroupBox* gbGruppe = nullptr;
    TMausCheckBox* cbGLesen = nullptr;
    TMausCheckBox* cbGSchreiben = nullptr;
    TMausCheckBox* cbGAusfuehren = nullptr;
    QGroupBox* gbAndere = nullptr;
    TMausCheckBox* cbALesen = nullptr;
    TMausCheckBox* cbASchreiben = nullptr;
    TMausCheckBox* cbAAusfuehren = nullptr;
    QLabel* lbDateiAttribut = nullptr;
    QLabel* lbAttribut = nullptr;
    QPushButton* btAbbrechen = nullptr;
    QPushButton* btSpeichern = nullptr;

public slots:
    // Fills the boxes and the digits from RechteText (runs when the dialog is first shown).
    void FormActivate();
    void cbBLesenMouseUp();
    void cbGLesenMouseUp();
    void cbALesenMouseUp();
    void btSpeichernClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void AttributZeigen();
    bool m_aktiviert = false;
};

} // namespace tarvik
