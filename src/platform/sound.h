#pragma once
// Asynchronous playing of a short sound file. Without an audio device, or when the file is
// missing or unreadable, nothing happens and nothing is reported.
#include <QString>
#include <QUrl>

namespace tarvik {

// Where a sound named `datei` is found: the file itself (relative names are looked up in the
// current directory), else a relative name in the program's data folders (DatenDateiFinden),
// else the program's built-in sound of that name; an empty URL when none exists.
QUrl KlangQuelle(const QString& datei);

// Starts playing and returns at once.
void KlangAbspielen(const QString& datei);

} // namespace tarvik
