#pragma once
// Where unexpected errors go. The application object shows an error that escaped an event
// handler as a message box unless a window has installed a target here (the FTP client window
// routes such errors to its status list while it exists).
#include <QString>

#include <functional>

namespace tarvik {

using FehlerZiel = std::function<void(const QString& text)>;

// Installs the target (an empty one restores the message box); returns the previous target.
FehlerZiel setzeFehlerZiel(FehlerZiel ziel);
// Hands the text to the installed target; false when there is none.
bool FehlerAnZielMelden(const QString& text);

} // namespace tarvik
