#pragma once
// Lines of the status list and the log file "tarvik.log", and the merge of the list into the
// file at program end. No widgets here: the list is reached through two functions.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace tarvik {

inline constexpr auto DetailMarkierung = "<<- ";
inline constexpr auto StatusMarkierung = "->> ";

// "dd.mm.yyyy hh:mm:ss" in local time; without a time, now.
QString LogZeitstempel(const QDateTime& zeit);
QString LogZeitstempel();
// Marker + time stamp + three blanks + text; without a time, now.
QString LogZeile(const QString& markierung, const QString& text, const QDateTime& zeit);
QString LogZeile(const QString& markierung, const QString& text);

// Merges the status list into the log file `pfad`, capped at `logdateiZeilen` lines, and
// replaces the file atomically. `detailStatus` writes a detail line to the list, `eintraege`
// answers the list's entries at that moment. Nothing happens when the cap is 0 or less; read and
// write failures are ignored (the answer tells whether the file was written).
bool LogdateiZusammenfuehren(const QString& pfad, int logdateiZeilen,
                             const std::function<void(const QString&)>& detailStatus,
                             const std::function<QStringList()>& eintraege);

} // namespace tarvik
