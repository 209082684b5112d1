#pragma once
// Where a project's password comes from when a connection needs it: the project's command
// first, then the keyring, else the scrambled key of "tarvik.ini" read with the project.
#include <QString>

#include <optional>

namespace tarvik {

struct TProjektDaten;
class IniInhalt;

// Reads "KennwortOrt" and "KennwortBefehl" of the section into p. A password kept in the
// keyring or printed by a command is not looked up here: p.Kennwort is then empty until
// KennwortBeschaffen fills it.
void KennwortQuelleLesen(const IniInhalt& ini, const QString& name, TProjektDaten& p);

// True when p.Kennwort holds the password to log in with: at once for a password of the INI
// file; from the command or the keyring once per project load. A locked keyring is unlocked
// through the desktop's own question only when `entsperren` (somebody is there to answer);
// otherwise, and for a missing keyring, false with a line naming the project and the three ways
// out.
bool KennwortBeschaffen(const QString& projekt, TProjektDaten& p, QString& fehler,
                        bool entsperren = false);

// The passphrase of the project's key file when the user chose to keep it: from the keyring,
// without a prompt; nullopt when none is kept or the keyring can't give it now.
std::optional<QString> PassphraseGespeichert(const QString& projekt, const TProjektDaten& p,
                                             const QString& datei);
// Keeps it in the keyring and notes so in the project's section (key PassphraseOrt).
bool PassphraseBehalten(const QString& projekt, const QString& datei, const QString& passphrase,
                        QString& fehler);

// The line of a keyring that can't give the password: the reason, then the ways out (unlock
// it, a KennwortBefehl, a stored password).
QString KennwortAuswegeText(const QString& projekt, const QString& grund);

} // namespace tarvik
