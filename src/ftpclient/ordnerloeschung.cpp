#include "ftpclient/ordnerloeschung.h"

#include <QAbstractItemModel>
#include <QPersistentModelIndex>

namespace tarvik {

bool OrdnerLoeschen(const QAbstractItemModel& baum, const QModelIndex& start,
                    const TOrdnerLoeschSchritte& s) {
    const QPersistentModelIndex anfang(start);
    QPersistentModelIndex n(start);
    if (!n.isValid())
        return false;
    if (s.EintragEntfernen && s.EintragEntfernen(s.Pfad(n))) {
        s.KnotenEntfernen(n);
        return true;
    }
    if (!s.Wechseln(s.Pfad(n)))
        return false;
    for (;;) {
        if (!n.isValid() || s.Abgebrochen())
            return false;
        if (baum.rowCount(n) > 0) {
            const QModelIndex erstes = baum.index(0, 0, n);
            if (s.IstPlatzhalter(erstes)) {
                s.Aufklappen(n);
                // A listing that did not happen (the window was busy) would loop for ever.
                if (baum.rowCount(n) > 0 && s.IstPlatzhalter(baum.index(0, 0, n)))
                    return false;
                continue;
            }
            n = erstes;
            if (s.EintragEntfernen && s.EintragEntfernen(s.Pfad(n))) {
                const QPersistentModelIndex eltern(baum.parent(n));
                s.KnotenEntfernen(n);
                n = eltern;
                continue;
            }
            if (!s.Wechseln(s.Pfad(n)))
                return false;
            continue;
        }
        // The files go in the current folder: it must be this one, also after a listing that
        // failed to enter it, or another folder's files would be deleted.
        if (!s.Wechseln(s.Pfad(n)))
            return false;
        const QStringList unterordner = s.DateienLoeschen();
        if (s.Abgebrochen())
            return false;
        // The files' listing shows hidden entries, the tree's does not everywhere: subfolders
        // only it shows go first, or the folder could never be removed.
        if (!unterordner.isEmpty()) {
            s.UnterordnerEintragen(n, unterordner);
            if (baum.rowCount(n) > 0)
                continue;
        }
        if (!s.OrdnerEntfernen(s.Pfad(n)))
            return false;
        const bool warAnfang = n == anfang;
        const QModelIndex eltern = baum.parent(n);
        s.KnotenEntfernen(n);
        if (warAnfang)
            return true;
        n = s.ZumEltern(eltern);
    }
}

} // namespace tarvik
