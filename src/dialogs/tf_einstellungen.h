#pragma once
// Settings dialog "Programm-Einstellungen": edits the section "Einstellungen" of "tarvik.ini" and
// the list of extensions sent in ASCII mode ("tarvik.asc"). It reads both when it opens and
// writes them only on "Speichern"; the main window reloads its settings afterwards.
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace tarvik {

class EditNum;

class TF_Einstellungen : public QDialog {
    Q_OBJECT
public:
    explicit TF_Einstellungen(QWidget* parent = nullptr);

    // The 35 extensions that "Standard" appends.
    static QStringList StandardEndungen();

    QCheckBox* AutoBeenden = nullptr;
    EditNum* MaskEditAbbruch = nullptr;
    EditNum* PauseNachConnect = nullptr;
    EditNum* ZwangsAusstieg = nullptr;
    EditNum* BeobachtenRuhe = nullptr; // quiet time of "Ordner beobachten", ms
    QCheckBox* cbTemp = nullptr;
    QCheckBox* cbInhaltsvergleich = nullptr;
    QCheckBox* MinimiertStarten = nullptr;
    QLabel* Label2 = nullptr; // "( nur in Taskleiste )"
    QLabel* Label3 = nullptr; // caption of the colour panel
    QFrame* paFortschritt = nullptr;
    QLabel* paFortschrittText = nullptr;
    QPushButton* btHGBild = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QLabel* lbBildPfad = nullptr;
    QLabel* lbBildName = nullptr;
    QCheckBox* CB_BildAnzeigen = nullptr;
    QRadioButton* RB_ImmerTrennen = nullptr;
    QRadioButton* RB_Trennen = nullptr;
    QRadioButton* RB_NieTrennen = nullptr;
    EditNum* LogGroesse = nullptr;
    EditNum* LogDateiGroesse = nullptr;
    QCheckBox* StatusMeldungen = nullptr;
    QCheckBox* DetailMeldungen = nullptr;
    QLabel* Label1 = nullptr;
    QListWidget* lbAscii = nullptr;
    QLineEdit* edAscii = nullptr;
    QPushButton* btInsert = nullptr;
    QPushButton* btDelete = nullptr;
    QPushButton* btStandard = nullptr;
    QPushButton* btErase = nullptr;
    QLabel* Label4 = nullptr; // "Programm-Einstellungen werden gespeichert unter:"
    QLabel* Label5 = nullptr;
    QPushButton* BtOK = nullptr;
    QPushButton* BtAbbruch = nullptr;

    // The progress colour as stored: 0x00BBGGRR.
    int FortschrittFarbe() const { return m_farbWert; }
    void setFortschrittFarbe(int wert);
    // The extension list's entries in order.
    QStringList Endungen() const;

public slots:
    void FormActivate();
    void BtOKClick();
    void paFortschrittClick();
    void btHGBildClick();
    void BitBtn1Click();
    void DateiName_Zerlegen();
    void btInsertClick();
    void lbAsciiClick();
    void btDeleteClick();
    void btStandardClick();
    void btEraseClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* objekt, QEvent* e) override;

private:
    void Aufbauen();
    bool m_aktiviert = false;
    int m_farbWert = 4;
};

// Removes later duplicates (exact, case-sensitive); first occurrences keep their order.
QStringList DoppelteEntfernen(const QStringList& liste);
// An entry as typed: blanks trimmed, every "." removed, a-z upper-cased.
QString EndungAusEingabe(const QString& eingabe);
// A folder text cut from its end to fit the width, with ".." appended.
QString OrdnerKuerzen(const QString& ordner, const QFontMetrics& fm, int breite);

} // namespace tarvik
