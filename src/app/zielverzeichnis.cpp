#include "app/zielverzeichnis.h"

namespace tarvik {

bool LiegtAufWeg(const QString& ordner, const QString& ziel) {
    if (!ziel.startsWith(ordner))
        return false;
    // A leading part only counts when it ends at a folder boundary: /wetter is on the way to
    // /wetter/archiv, but not to /wetterstation.
    return ordner.endsWith(QLatin1Char('/')) || ziel.size() == ordner.size() ||
           ziel.at(ordner.size()) == QLatin1Char('/');
}

} // namespace tarvik
