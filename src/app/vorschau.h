#pragma once
// The switch "vorschau": the unattended run only says what it would do (each file to send and
// each path to delete on the server) on standard output, and changes nothing on the server or
// in the record.
#include <QString>
#include <QStringList>

namespace tarvik {

// True when an argument is "vorschau" introduced by "-" or "/", letter case ignored.
bool VorschauSchalter(const QStringList& argumente);
// Whether this program run only previews (set once at start).
bool Vorschau();
void VorschauSetzen(bool an);
// One line of the plan on standard output, written out at once.
void VorschauZeile(const QString& zeile);

} // namespace tarvik
