#pragma once
// Which files travel in ASCII mode by the extension list "tarvik.asc": one rule for the upload
// run and the FTP client window alike.
#include <QString>
#include <QStringList>

namespace tarvik {

// The part of the file name (after the last folder separator) behind its last ".", in upper
// case; empty without a ".".
QString UebertragungsEndung(const QString& dateiname);

// Whether the file travels as text: its extension equals one of the list's entries exactly
// (letter case included, as the entries stand). An empty line in the list stands for files
// without an extension.
bool IstTextDatei(const QString& dateiname, const QStringList& asciiEndungen);

} // namespace tarvik
