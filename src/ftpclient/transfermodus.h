#pragma once
// The transfer mode of the FTP client window: whether a file goes in ASCII mode, by the mode
// buttons and the extension list "tarvik.asc".
#include <QString>
#include <QStringList>

namespace tarvik {

enum class TransferWahl { Ascii, Auto, Binaer };

// The text after the last "." of the name, upper-cased; empty when there is no "." or a folder
// separator follows it (a dot in a folder name is no extension).
QString DateiEndung(const QString& name);

// ASCII when forced, binary when forced, else ASCII exactly when the extension equals an entry
// of the list (entries as they stand, expected in capitals).
bool IstAsciiUebertragung(const QString& name, TransferWahl wahl, const QStringList& asciiListe);

} // namespace tarvik
