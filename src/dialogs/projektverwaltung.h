#pragma once
// The project editor's work on "tarvik.ini" without any widget: which names can become a
// project, reading the list as the editor shows it, saving and deleting.
#include "config/projekte.h"

#include <QString>
#include <QStringList>

namespace tarvik {

// Why a project name can't be the name of its section, in German; empty when it can. The
// file's own sections ("Projekte", "Einstellungen", any letter case), a name of blanks only and
// a name holding "[", "]", CR or LF are refused: they would merge with or break the file's
// structure. An empty name is not checked here (saving then writes no section).
QString ProjektNameFehler(const QString& name);

// A server folder that is empty once leading blanks and control characters are removed is
// stored and shown as empty; any other text stays as it stands.
QString ServerVerzeichnisBereinigt(const QString& text);

// The port field's text as a whole number; false when it is none.
bool PortAusText(const QString& text, int* port);

// The list as the editor shows it: the values of the keys 1..n of "Projekte" where n is the
// number of entries of the section; a missing key gives an empty entry. *aktuell receives
// "Aktuelles Projekt" (default 0), limited to n.
QStringList ProjekteListeLesen(int* aktuell);

enum class SpeicherErgebnis {
    Gespeichert,    // section (if named), list and current project written
    NameUngueltig,  // refused name: nothing written
    PortUngueltig,  // port text is no whole number: nothing written
    SchreibFehler,  // the file could not be written
    KennwortFehler, // the keyring item could not follow the project: nothing written
};

// Saves as the editor does: with a name, the section of that name (the name is appended to
// liste when no entry equals it exactly); then "Projekte" in list order and "Aktuelles
// Projekt" := aktuellesProjekt. *sektionGeschrieben tells whether a section was written. The
// password goes where KennwortAblegen puts it; *hinweis receives its line for the status list
// (or, with KennwortFehler, the reason).
SpeicherErgebnis ProjektEditorSpeichern(QStringList& liste, const QString& name,
                                        const TProjektEditorWerte& werte, int aktuellesProjekt,
                                        bool* sektionGeschrieben = nullptr,
                                        QString* hinweis = nullptr);

enum class LoeschErgebnis {
    Geloescht,
    SektionFehler, // the section could not be erased; nothing else was done
    AktuellFehler, // "Aktuelles Projekt" or the empty list could not be written
};

// Deletes the entry at zeile (0-based): erases its section, removes it from liste, rewrites
// "Projekte" and makes the first remaining project the current one; when none remains, removes
// "Aktuelles Projekt" and "Projekte". The project's keyring item goes too; *hinweis says when
// it could not.
LoeschErgebnis ProjektLoeschen(QStringList& liste, int zeile, QString* hinweis = nullptr);

} // namespace tarvik
