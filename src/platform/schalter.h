#pragma once
// Switches on the command line: "-name" or "/name", letter case ignored (as on Windows).
#include <QLatin1StringView>
#include <QStringList>

namespace tarvik {

// Where the switch `name` stands among the arguments; -1 when it is not given.
qsizetype SchalterStelle(const QStringList& argumente, QLatin1StringView name);
inline bool SchalterGegeben(const QStringList& argumente, QLatin1StringView name) {
    return SchalterStelle(argumente, name) >= 0;
}

} // namespace tarvik
