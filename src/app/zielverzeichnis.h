#pragma once
// Pieces of the server folder change and the transfer mode that need no connection.
#include <QString>
#include <QStringList>

namespace tarvik {

// The part of the file name after its last ".", in upper case; empty without a ".".
QString UebertragungsEndung(const QString& dateiname);

// Whether the file travels as text: its extension equals one of the list's entries exactly
// (letter case included, as the entries stand).
bool IstTextDatei(const QString& dateiname, const QStringList& asciiEndungen);

// Whether the server folder `ordner` is `ziel` itself or a folder on the way down to it, so
// that the rest of the target can be entered or created from there.
bool LiegtAufWeg(const QString& ordner, const QString& ziel);

} // namespace tarvik
