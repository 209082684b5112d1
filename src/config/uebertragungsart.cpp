/*
 * Decides by a file name's extension whether the file travels as text.
 */
#include "config/uebertragungsart.h"

#include <algorithm>

namespace tarvik {

QString UebertragungsEndung(const QString& dateiname) {
    const qsizetype ordner =
        std::max(dateiname.lastIndexOf(QLatin1Char('/')), dateiname.lastIndexOf(QLatin1Char('\\')));
    const qsizetype punkt = dateiname.lastIndexOf(QLatin1Char('.'));
    // "a.b/c" has punkt 1 and ordner 3, so no extension; without either, both are -1.
    return punkt <= ordner ? QString() : dateiname.mid(punkt + 1).toUpper();
}

bool IstTextDatei(const QString& dateiname, const QStringList& asciiEndungen) {
    return asciiEndungen.contains(UebertragungsEndung(dateiname), Qt::CaseSensitive);
}

} // namespace tarvik
