/*
 * Keeps a window's place, size and table column widths in one section of the ini file. Saving
 * writes four numbers for the window and one comma-separated list per table; loading reads the
 * same keys back and applies only values that pass its checks. The tables need their model before
 * either call, since a header without columns has no widths to set or store.
 */
#include "components/fensterlage.h"

#include "config/inidatei.h"
#include "config/verzeichnisse.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QRect>
#include <QScreen>
#include <QTableView>
#include <QWidget>

namespace tarvik {

namespace {

// The key hangs on the object name: a renamed table no longer finds its widths, and two tables of
// one name in a section share an entry.
QString SpaltenSchluessel(const QTableView* liste) {
    return QStringLiteral("Spalten-") + liste->objectName();
}

} // namespace

void FensterLageLaden(QWidget& fenster, const QString& sektion, const QList<QTableView*>& listen) {
    const IniDatei ini(IniDateiPfad());
    if (!ini.sectionExists(sektion))
        return;
    const int breite = ini.readInteger(sektion, QStringLiteral("Breite"), 0);
    const int hoehe = ini.readInteger(sektion, QStringLiteral("Hoehe"), 0);
    // A missing size reads as 0 and leaves the window as it is; the column widths are still
    // loaded.
    if (breite > 0 && hoehe > 0) {
        const QRect lage(ini.readInteger(sektion, QStringLiteral("Links"), 0),
                         ini.readInteger(sektion, QStringLiteral("Oben"), 0), breite, hoehe);
        // A place on a screen that is gone is not taken: the window would be out of sight.
        bool sichtbar = false;
        for (const QScreen* s : QGuiApplication::screens())
            sichtbar = sichtbar || s->availableGeometry().intersects(lage);
        fenster.resize(lage.size());
        if (sichtbar)
            fenster.move(lage.topLeft());
    }
    for (QTableView* liste : listen) {
        const QStringList breiten =
            ini.readString(sektion, SpaltenSchluessel(liste), {}).split(u',', Qt::SkipEmptyParts);
        QHeaderView* kopf = liste->horizontalHeader();
        // Stops at the shorter of list and header: with three stored widths and five columns, the
        // last two keep theirs.
        for (int i = 0; i < breiten.size() && i < kopf->count(); ++i) {
            bool zahl = false;
            const int b = breiten[i].trimmed().toInt(&zahl);
            // A hidden column is stored as 0 and skipped here. A stored 20 under a size hint of 45
            // becomes 45, so the heading stays readable.
            if (zahl && b > 0 && b < 5000)
                kopf->resizeSection(i, qMax(b, kopf->sectionSizeHint(i)));
        }
    }
}

bool FensterLageSpeichern(const QWidget& fenster, const QString& sektion,
                          const QList<QTableView*>& listen) {
    // The place of the window as it stands when not maximised; the position is the frame's,
    // as move() takes it.
    const QRect lage = fenster.isMaximized() || fenster.isMinimized()
                           ? fenster.normalGeometry()
                           : QRect(fenster.pos(), fenster.size());
    QList<std::pair<QString, QString>> werte{
        {QStringLiteral("Links"), QString::number(lage.x())},
        {QStringLiteral("Oben"), QString::number(lage.y())},
        {QStringLiteral("Breite"), QString::number(lage.width())},
        {QStringLiteral("Hoehe"), QString::number(lage.height())}};
    for (const QTableView* liste : listen) {
        QStringList breiten;
        for (int i = 0; i < liste->horizontalHeader()->count(); ++i)
            breiten << QString::number(liste->horizontalHeader()->sectionSize(i));
        werte.push_back({SpaltenSchluessel(liste), breiten.join(u',')});
    }
    return IniDatei(IniDateiPfad()).writeStrings(sektion, werte);
}

} // namespace tarvik
