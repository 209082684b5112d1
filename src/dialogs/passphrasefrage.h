#pragma once
// The question for the passphrase of an SSH key file at an interactive connect. The answer is
// handed to the connect only: it is never stored, logged or shown.
#include <QString>

#include <optional>

class QWidget;

namespace tarvik {

// The prompt: "Passphrase für den Schlüssel <datei>:".
QString PassphraseFrageText(const QString& schluesseldatei);

// Asks with a masked input box; nullopt when the user cancels. Tests answer it through the
// message seam (as an input box).
std::optional<QString> PassphraseFragen(const QString& schluesseldatei, QWidget* parent);

} // namespace tarvik
