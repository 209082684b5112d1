#pragma once
// Loading projects from "tarvik.ini" into the shared records, and the project list.
#include <QString>
#include <QStringList>

namespace tarvik {

// Number of entries in "Projekte", whatever their keys.
int ProjekteZaehlen();
// Clears the list, then appends the non-empty names under the keys 1..ProjekteZaehlen().
void ProjektListeLesen(QStringList& liste);
// Sets AktuellesProjekt ("Aktuelles Projekt", default 0, no limit) and AktuellerProjektName.
void AktuellesProjektLesen();
// Writes the number as "Aktuelles Projekt" of "Einstellungen".
bool AktuellesProjektSchreiben(int nummer);
// Reads the project's section into ProjektDaten() with the FTP client window's defaults; leaves
// Name, Dateimaske, NichtSenden, NichtSendenNurAuto and AttributSetzen alone. An empty name does
// nothing.
void ProjektDatenLesen(const QString& name);
// Reads the project's exclusion list ("NichtSenden", "NichtSendenCheck") into ProjektDaten()
// with the main window's defaults; an empty name does nothing. The FTP client window reads it
// with every project it loads, so its folder uploads follow the project chosen there.
void ProjektAusschlussLesen(const QString& name);

// The file part of the main window's project load: sets Name from "Projekte" under the number;
// when that is empty answers 0 and leaves every other field unchanged; else reads the section
// with the main window's defaults and answers the number.
int ProjektLesenDatei(int nummer);

// A project as the project editor shows it; the defaults are the editor's for missing keys.
struct TProjektEditorWerte {
    QString InternetVerbindung;
    QString Server;
    QString ServerVerzeichnis = QStringLiteral("/wetter");
    QString LokalesVerzeichnis; // BeispielLokalesVerzeichnis() when the key is missing
    QString Dateimaske = QStringLiteral("*.*");
    bool Unterverzeichnisse = true;
    QString NichtSenden;
    bool NichtSendenCheck = false;
    QString Benutzer;
    QString Kennwort;                    // plain text
    QString Port = QStringLiteral("21"); // the port field's text
    bool LanVerbindung = false;
    bool Passiv = false;
    bool SoundAbspielen = true;
    bool AutoProjekt = false;
    bool AttributSetzen = true;
    int TLS = 1; // a new project starts encrypted; a stored project without the key reads 0
    QString ZertifikatSHA256;
    QString ZertifikatHost;      // "host:port" the fingerprint was accepted for
    bool SicherHochladen = true; // a new project starts with it; a missing key reads as off
    bool AllesAufEinmal = false;
    int Protokoll = 0; // 0 FTP, 1 SFTP
    QString Schluesseldatei;
    QString HostschluesselSHA256;
    int Verbindungen = 4;
    bool Loeschen = false;
    QString NieLoeschen;
    bool ZeitBehalten = true;
    int Bandbreite = 0;       // KB/s, 0: no limit
    QString Sicherungsordner; // SicherungenBehalten has no field: saving leaves it as it is
    // Where the password is kept. A password in the keyring is not read to show the project:
    // Kennwort is then empty and KennwortEintrag names the item (of KennwortProjekt as read).
    QString KennwortOrt; // "Schluesselbund" or empty (the scrambled key)
    QString KennwortBefehl;
    QString KennwortEintrag;
    QString KennwortProjekt;
    bool KennwortUnveraendert = false; // the field still shows what was read
};

// The value of the key "TLS": 1 or 2 as stored, anything else (missing key included) 0.
int TlsWert(int gelesen);
// The value of the key "Protokoll": 1 (SFTP) as stored, anything else 0 (FTP).
int ProtokollWert(int gelesen);
// The value of the key "Verbindungen": 1..8; missing or unreadable: 4.
int VerbindungenWert(int gelesen);
// The value of the key "Bandbreite" in KB/s: as stored, but 0 (no limit) for anything below.
int BandbreiteWert(int gelesen);
// The port a project uses when its key "Port" is missing: 22 for SFTP, else 21.
int StandardPort(int protokoll);

// The editor's values of a project (its defaults where a key is missing).
TProjektEditorWerte ProjektEditorLesen(const QString& name);
// Writes all keys of the project's section in the editor's order, the password in its
// stored form (empty when KennwortOrt names the keyring) and the port as the given number, in
// one atomic replacement. "KennwortOrt" and "KennwortBefehl" are written only when they are
// not empty (else removed).
bool ProjektSpeichern(const QString& name, const TProjektEditorWerte& werte, int port);
// Erases "Projekte" and writes the non-empty entries under their 1-based positions; an empty
// list leaves the section erased.
bool ProjektListeSchreiben(const QStringList& liste);

} // namespace tarvik
