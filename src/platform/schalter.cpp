/*
 * Finds a switch by comparing what follows the first character: "/GELOESCHT" matches "geloescht",
 * "--geloescht" does not, and the first match wins.
 */
#include "platform/schalter.h"

namespace tarvik {

qsizetype SchalterStelle(const QStringList& argumente, QLatin1StringView name) {
    for (qsizetype i = 0; i < argumente.size(); ++i) {
        const QString& arg = argumente.at(i);
        if (arg.size() > 1 &&
            (arg.front() == QLatin1Char('-') || arg.front() == QLatin1Char('/')) &&
            QStringView(arg).mid(1).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace tarvik
