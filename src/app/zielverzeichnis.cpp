#include "app/zielverzeichnis.h"

namespace tarvik {

QString UebertragungsEndung(const QString& dateiname) {
    const qsizetype punkt = dateiname.lastIndexOf(QLatin1Char('.'));
    return punkt < 0 ? QString() : dateiname.mid(punkt + 1).toUpper();
}

bool IstTextDatei(const QString& dateiname, const QStringList& asciiEndungen) {
    return asciiEndungen.contains(UebertragungsEndung(dateiname), Qt::CaseSensitive);
}

bool LiegtAufWeg(const QString& ordner, const QString& ziel) {
    if (!ziel.startsWith(ordner))
        return false;
    // A leading part only counts when it ends at a folder boundary: /wetter is on the way to
    // /wetter/archiv, but not to /wetterstation.
    return ordner.endsWith(QLatin1Char('/')) || ziel.size() == ordner.size() ||
           ziel.at(ordner.size()) == QLatin1Char('/');
}

} // namespace tarvik
