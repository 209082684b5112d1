#pragma once
// TAboutBox: the about form that TAbout::Execute builds, fills and shows.
#include <QDialog>

class QLabel;
class QFrame;
class QPushButton;

namespace tarvik {

class TAbout;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

    // Takes texts, font, alignments and picture from the component; reads the memory figure.
    void Fuellen(const TAbout& about);

    QLabel* Image1 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* ProgrammTitel = nullptr;
    QLabel* LabelVersion = nullptr;
    QFrame* Trennstrich = nullptr;
    QLabel* LabelHinweis = nullptr;
    QLabel* LabelURLText = nullptr;
    QLabel* LabelURLAdresse = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* LabelKommentar = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lbSpeicher = nullptr;
    QLabel* LabelCopyright = nullptr;
    QPushButton* btOK = nullptr;

public slots:
    void btOKClick();
    void LabelURLTextClick();
    void LabelURLTextMouseDown();
    void LabelURLTextMouseEnter();
    void LabelURLTextMouseLeave();
    void LabelURLTextMouseMove();

protected:
    bool eventFilter(QObject* objekt, QEvent* e) override;

private:
    void URLFarbe(const QColor& farbe);
    bool m_handZeiger = false; // our hand pointer is on the application's cursor stack
    bool m_gedrueckt = false;
};

} // namespace tarvik
