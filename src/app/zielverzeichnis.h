#pragma once
// Pieces of the server folder change and the transfer mode that need no connection; the mode
// rule itself is config/uebertragungsart.h, shared with the FTP client window.
#include "config/uebertragungsart.h"

#include <QString>

namespace tarvik {

// Whether the server folder `ordner` is `ziel` itself or a folder on the way down to it, so
// that the rest of the target can be entered or created from there.
bool LiegtAufWeg(const QString& ordner, const QString& ziel);

} // namespace tarvik
