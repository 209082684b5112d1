#pragma once
// Opens a file or an address with the desktop's default application ("open").
#include <QString>

namespace tarvik {

// A text with a scheme ("https://...", "mailto:...") is opened as an address, anything else as
// a local file. Answers whether the desktop accepted the request.
bool ShellOeffnen(const QString& dateiOderAdresse);

} // namespace tarvik
