#pragma once
// Where a window was: its size, position and the column widths of its lists, kept in
// "tarvik.ini" in a section of the window's own, so it opens again as the user left it.
#include <QList>
#include <QString>

class QTableView;
class QWidget;

namespace tarvik {

// Puts the window where it was and gives its lists their widths (never narrower than a
// caption); without a stored place it keeps its own, and a place off every screen keeps only
// the size.
void FensterLageLaden(QWidget& fenster, const QString& sektion, const QList<QTableView*>& listen);
// Stores size, position and the lists' column widths; false when the file could not be written.
bool FensterLageSpeichern(const QWidget& fenster, const QString& sektion,
                          const QList<QTableView*>& listen);

} // namespace tarvik
