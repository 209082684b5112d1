#pragma once
// Pieces of the server view that need no window: what a server entry's name may become
// locally, how a refused folder removal reads, and the rights command.
#include <QString>

namespace tarvik {

// Whether a name from a server listing may become a local file name: not empty, no "/" and no
// NUL, and neither "." nor "..". Anything else could leave the local folder.
bool NameLokalErlaubt(const QString& name);

// The server's refusal of a folder removal as the status list shows it: line breaks at its end
// removed, upper case, "FILE EXISTS" (the server's way of saying "not empty") in German.
QString OrdnerFehlerText(const QString& serverText);

// The size column as a number; 0 when it holds none.
qint64 GroesseAusText(const QString& text);

// The parameter of the rights command: "CHMOD 0" + digits + " " + name.
QString ChmodParameter(const QString& ziffern, const QString& name);

} // namespace tarvik
