#pragma once
// Where the project editor and "tarvik -kennwort" put a project's password: into the keyring
// when one answers (the INI file's key stays empty), else scrambled into the INI file. The
// keyring's item follows the project: a new account or server moves it, a deletion deletes it.
#include <QString>

namespace tarvik {

struct TProjektEditorWerte;

// Before the project's section is written: stores, moves or deletes the keyring item as the
// values ask and sets werte.KennwortOrt to where the password now is. *hinweis receives a line
// for the status list (a password moved out of the INI file, a keyring that could not take it);
// false with fehler when an item to move could not be read or written (nothing changed then).
bool KennwortAblegen(const QString& name, TProjektEditorWerte& werte, QString* hinweis,
                     QString& fehler);

// Deletes the keyring items of the project as it stands in the INI file (its password, a kept
// passphrase), if it has any.
bool KennwortEintragLoeschen(const QString& name, QString& fehler);

} // namespace tarvik
