#pragma once
// The program-wide settings and the current project in memory. Each exists once for the whole
// program and is shared by every window without copying; whoever loads last wins. The records
// are never written back to the file.
#include <QString>
#include <QStringList>

namespace tarvik {

struct TProgrammEinstellungen {
    int AbbruchZeit = 6;       // seconds of the countdown before the auto-project run
    int VerbindungTrennen = 1; // hang-up policy 0, 1 or 2
    bool AutomatischBeenden = false;
    bool MinimiertStarten = false;
    int AktuellesProjekt = 0; // key in "Projekte", 1-based; 0 or less: none
    QString AktuellerProjektName;
    int ConnectPause = 0;    // milliseconds
    int ZwangsAusstieg = 90; // seconds without transfer progress before the program ends
    bool KopieInTemp = true;
    bool Inhaltsvergleich = true; // files whose bytes were sent already are not sent again
    int BeobachtenRuhe = 1500;    // ms a watched folder must be quiet before its changes go out
    int LogfensterZeilen = 300;
    int LogdateiZeilen = 500;
    bool LogStatusmeldungen = true;
    bool LogDetailmeldungen = true;
    int ProgressBarColor = 4; // colour value 0x00BBGGRR
    QString Hintergrundbild;
    bool HintergrundbildAnzeigen = false;
    QStringList AsciiEndungen; // lines of "tarvik.asc" as they stand
};

struct TProjektDaten {
    QString Name;
    QString Server;
    QString Benutzer;
    QString Kennwort; // plain text, in memory only
    QString LokalesVerzeichnis;
    QString ServerVerzeichnis = QStringLiteral("/");
    bool Passiv = true;
    bool LanVerbindung = false;
    QString InternetVerbindung;
    bool SoundAbspielen = true;
    bool AutoProjekt = false;
    QString Dateimaske = QStringLiteral("*.*");
    bool Unterverzeichnisse = true;
    QString NichtSenden;
    bool NichtSendenNurAuto = false;
    bool AttributSetzen = true;
    int Port = 21;
    int TLS = 0;                  // 0 plain FTP, 1 explicit FTP over TLS, 2 implicit
    QString ZertifikatSHA256;     // trusted certificate fingerprint as stored; empty: none
    QString ZertifikatHost;       // "host:port" it was accepted for; empty: Server and Port
    bool SicherHochladen = false; // temporary name on the server, then rename over the target
    bool AllesAufEinmal = false;  // with SicherHochladen: every file staged, then all renamed
    int Protokoll = 0;            // 0 FTP (TLS as above), 1 SFTP
    QString Schluesseldatei;      // SFTP: OpenSSH private key tried after the agent
    QString HostschluesselSHA256; // SFTP: pinned host key, 64 hex digits; empty: none
    int Verbindungen = 4;         // sessions a run sends over at once, 1..8
    bool Loeschen = false;        // delete on the server what Tarvik sent and is gone locally
    QString NieLoeschen;          // masks (";"-separated) that are never deleted on the server
    bool ZeitBehalten = true;     // the server's copy gets the local file's modification time
    int Bandbreite = 0;           // KB/s that all connections together may move; 0: no limit
    // Where the password comes from when the INI file holds none: the keyring (KennwortOrt
    // "Schluesselbund") or a command; Kennwort is then filled when a connection needs it.
    QString KennwortOrt;
    QString KennwortBefehl;
    bool KennwortBeschafft = false; // Kennwort holds what the keyring or the command gave
    QString PassphraseOrt;          // "Schluesselbund": the key file's passphrase is kept there
    // Server folder that keeps what a run replaces or deletes; empty: no backups.
    QString Sicherungsordner;
    int SicherungenBehalten = 10; // run folders kept there, the newest
};

// The two shared instances.
TProgrammEinstellungen& ProgrammEinstellungen();
TProjektDaten& ProjektDaten();

// What the main window needs from a settings load to update its controls.
struct TEinstellungenGelesen {
    int ProjektAnzahl = 0;    // entries of "Projekte" (mode 0)
    QStringList ProjektNamen; // the project box's entries: non-empty names of keys 1..count
    bool HintergrundbildLaden = false; // show wanted, path not empty and the file exists
};

// The file part of the main window's settings load: mode 0 reads the settings, the project list
// and the current project's number and name and empties the project's dial-up entry; mode 1
// reads the settings only. Always reloads AsciiEndungen from "tarvik.asc". The window then sets
// its watchdog interval, progress bar colours, background picture and project box, and loads
// the current project when AktuellerProjektName is not empty.
TEinstellungenGelesen EinstellungenLesen(int modus);

// Lines of "tarvik.asc" as they stand (empty when the file is missing or unreadable).
QStringList AsciiEndungenLesen();
// Writes the list in order, one entry per line.
bool AsciiEndungenSchreiben(const QStringList& endungen);

} // namespace tarvik
