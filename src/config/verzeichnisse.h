#pragma once
// The program's folders: the per-user folder that holds "tarvik.ini", "tarvik.asc" and
// "tarvik.log", the documents folder and the program folder. Folder texts end in "/".
#include <QString>

namespace tarvik {

// $XDG_CONFIG_HOME (else ~/.config) + "/Tarvik/". Filled by VerzeichnisseEinrichten, or on first
// use of a file path below.
extern QString UserVerzeichnis;
// True when UserVerzeichnis could be entered or created at start.
extern bool UserVerzeichnisVorhanden;
// Documents folder (else the home folder).
extern QString DokumenteVerzeichnis;
// Folder of the executable.
extern QString ProgrammVerzeichnis;

// Computes the per-user folder from the environment (no folder is created).
QString UserVerzeichnisErmitteln();
// Start-up: computes the four values, enters or creates UserVerzeichnis (a failure only clears
// UserVerzeichnisVorhanden), then makes the program folder the current directory.
void VerzeichnisseEinrichten();

// Creates a folder (and its missing parents) and makes it private to the user (mode 700); an
// existing folder is tightened. False when the folder does not exist afterwards.
bool PrivatenOrdnerAnlegen(const QString& ordner);

// Full paths of the program's files in UserVerzeichnis.
QString IniDateiPfad();
QString AscDateiPfad();
QString LogDateiPfad();

// Default local folder of a project (the home folder with "/").
QString StandardLokalesVerzeichnis();
// Example local folder that the project editor offers (the home folder with "/").
QString BeispielLokalesVerzeichnis();

} // namespace tarvik
