#pragma once
// The files the program brings along (the sound "ok.wav", the handbook "Tarvik.html"): found
// beside the executable (the build folder, or a folder holding the program and its files), in
// share/tarvik beside its bin folder (an installation under any prefix), or in share/tarvik
// of the XDG data folders (XDG_DATA_HOME, XDG_DATA_DIRS: /usr/local/share, /usr/share).
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

namespace tarvik {

// Reports each lookup (QT_LOGGING_RULES="tarvik.daten.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcDaten)

// The folders searched, in order, each ending in "/".
QStringList DatenOrdner();
// The full path of the first file of that name in those folders; empty when there is none.
QString DatenDateiFinden(const QString& name);

} // namespace tarvik
