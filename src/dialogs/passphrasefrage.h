#pragma once
// The question for the passphrase of an SSH key file at an interactive connect. The answer is
// handed to the connect; it is never logged or shown, and stored only in the keyring when the
// user chooses to keep it there.
#include <QString>

#include <optional>

class QWidget;

namespace tarvik {

struct TProjektDaten;

// The prompt: "Passphrase für den Schlüssel <datei>:".
QString PassphraseFrageText(const QString& schluesseldatei);

// Asks with a masked input box; nullopt when the user cancels. Tests answer it through the
// message seam (as an input box).
std::optional<QString> PassphraseFragen(const QString& schluesseldatei, QWidget* parent);

// The passphrase a project kept in the keyring, else asked as above; when a keyring answers,
// the user is then asked whether to keep it there ("PassphraseBehaltenText").
std::optional<QString> PassphraseFuerProjekt(const QString& projekt, const TProjektDaten& p,
                                             const QString& schluesseldatei, QWidget* parent);
QString PassphraseBehaltenText(const QString& schluesseldatei);

} // namespace tarvik
