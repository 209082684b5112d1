#pragma once
// The transfer mode of the FTP client window: whether a file goes in ASCII mode, by the mode
// buttons and the extension list "tarvik.asc".
#include <QString>
#include <QStringList>

namespace tarvik {

enum class TransferWahl { Ascii, Auto, Binaer };

// ASCII when forced, binary when forced, else by the extension list as in the upload run
// (IstTextDatei: an entry equal to the extension, an empty line for files without one).
bool IstAsciiUebertragung(const QString& name, TransferWahl wahl, const QStringList& asciiListe);

} // namespace tarvik
