#pragma once
// The desktop keyring (Secret Service: GNOME Keyring, KWallet) through QtKeychain. Every call
// is bounded in time and waits in a local event loop, so a window stays alive and an unattended
// run never hangs; none but SchluesselbundEntsperren asks the user anything.
#include <QString>

namespace tarvik {

inline const QString KennwortOrtSchluesselbund = QStringLiteral("Schluesselbund");

// The item's name as the keyring's window shows it: "Tarvik: <Projekt> (<Benutzer>@<Server>)".
QString SchluesselbundEintrag(const QString& projekt, const QString& benutzer,
                              const QString& server);
// The item of an SSH key file's passphrase: "Tarvik: <Projekt> (Passphrase <Datei>)".
QString SchluesselbundPassphraseEintrag(const QString& projekt, const QString& datei);

enum class SchluesselbundZustand {
    Bereit,   // a Secret Service answers and the item (or the default collection) is open
    Gesperrt, // it answers, but the item or the default collection is locked
    Fehlt,    // no session bus, or no Secret Service on it
};

// Looks without opening a prompt. With an item name, its own state counts when it exists;
// otherwise the state of the collection new items go to. *grund: why it is missing.
SchluesselbundZustand SchluesselbundPruefen(const QString& eintrag = {}, QString* grund = nullptr);

// Reading, writing and deleting one item. False with a German reason in fehler; deleting an
// item that does not exist succeeds.
bool SchluesselbundLesen(const QString& eintrag, QString& geheim, QString& fehler);
bool SchluesselbundSchreiben(const QString& eintrag, const QString& geheim, QString& fehler);
bool SchluesselbundLoeschen(const QString& eintrag, QString& fehler);

// Asks the desktop to unlock the item (or the default collection): its own password question,
// for interactive use only. False with the reason when it stays locked, also after fristMs.
bool SchluesselbundEntsperren(const QString& eintrag, int fristMs, QString& fehler);

// Upper bound of each keyring call in milliseconds (default 20000).
void SchluesselbundFristSetzen(int ms);

// Overwrites the text's characters before it is dropped: a secret does not linger in freed
// memory longer than it must.
void GeheimVergessen(QString& text);
void GeheimVergessen(QByteArray& bytes);

} // namespace tarvik
