#pragma once
// The main window's status bar with two centred panels: panel 0 for status texts, panel 1 for
// the transfer speed. The window sets panel 0's width when it lays itself out.
#include <QStatusBar>

class QLabel;

namespace tarvik {

class TStatusLeiste : public QStatusBar {
    Q_OBJECT
public:
    explicit TStatusLeiste(QWidget* parent = nullptr);

    QLabel* Panel(int index) const;
    QString PanelText(int index) const;
    // Sets the panel's text and repaints the bar at once.
    void setzePanelText(int index, const QString& text);
    void setzePanel0Breite(int breite);

private:
    QLabel* m_panels[2];
};

} // namespace tarvik
