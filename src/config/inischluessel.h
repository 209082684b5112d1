/*
 * Gives the program one spelling for each name it looks up in its INI file, so that readers and
 * writers of a setting can't drift apart. The functions that load and save projects pass a section
 * name together with one of these keys; for a project's own keys the section is the project's
 * name. The strings are what stands in users' files: with a changed one, a stored value is no
 * longer found and the reader falls back to its default. Several constants differ from their
 * string in spaces, hyphens or umlauts, so the string is what counts when searching a file.
 */
#pragma once
// Section and key names of "tarvik.ini" and the file names in the per-user folder.
#include <QString>

namespace tarvik::ini {

inline const QString IniDateiName = QStringLiteral("tarvik.ini");
inline const QString AscDateiName = QStringLiteral("tarvik.asc");
inline const QString LogDateiName = QStringLiteral("tarvik.log");

// Section that maps a number, counted from 1, to a project's name; that name is in turn the
// section with the project's own keys.
inline const QString Projekte = QStringLiteral("Projekte");
inline const QString Einstellungen = QStringLiteral("Einstellungen");

// Keys of a project's section, in the order the project editor writes them.
inline const QString Server = QStringLiteral("Server");
inline const QString Benutzer = QStringLiteral("Benutzer");
// Holds the output of KennwortVerschluesseln, not the plain text, so it has to pass through
// KennwortEntschluesseln after reading.
inline const QString Kennwort = QStringLiteral("Kennwort");
inline const QString LokalesVerzeichnis = QStringLiteral("Lokales Verzeichnis");
inline const QString ServerVerzeichnis = QStringLiteral("Server-Verzeichnis");
inline const QString PassiveUebertragung = QStringLiteral("Passive Übertragung");
inline const QString ConnectViaLan = QStringLiteral("Connect via LAN");
inline const QString InternetVerbindung = QStringLiteral("Internet-Verbindung");
inline const QString SoundAbspielen = QStringLiteral("Sound abspielen");
inline const QString Autoprojekt = QStringLiteral("Autoprojekt");
inline const QString Dateimaske = QStringLiteral("Dateimaske");
inline const QString Unterverzeichnisse = QStringLiteral("Unterverzeichnisse");
inline const QString NichtSenden = QStringLiteral("NichtSenden");
inline const QString NichtSendenCheck = QStringLiteral("NichtSendenCheck");
inline const QString Attribut = QStringLiteral("Attribut");
// Without this key the port follows Protokoll: 22 when that is 1, otherwise 21.
inline const QString Port = QStringLiteral("Port");
inline const QString TLS = QStringLiteral("TLS");
inline const QString ZertifikatSHA256 = QStringLiteral("Zertifikat-SHA256");
inline const QString ZertifikatHost = QStringLiteral("Zertifikat-Host");
inline const QString SicherHochladen = QStringLiteral("SicherHochladen");
inline const QString AllesAufEinmal = QStringLiteral("AllesAufEinmal");
// Counts as on when the key is absent, unlike SicherHochladen and AllesAufEinmal, which are then
// off.
inline const QString ZeitBehalten = QStringLiteral("ZeitBehalten");
inline const QString Bandbreite = QStringLiteral("Bandbreite");
inline const QString Protokoll = QStringLiteral("Protokoll");
inline const QString Schluesseldatei = QStringLiteral("Schluesseldatei");
inline const QString HostschluesselSHA256 = QStringLiteral("Hostschluessel-SHA256");
// Accepted from 1 to 8; any other number is read as 4.
inline const QString Verbindungen = QStringLiteral("Verbindungen");
inline const QString Loeschen = QStringLiteral("Loeschen");
inline const QString NieLoeschen = QStringLiteral("NieLoeschen");
inline const QString Sicherungsordner = QStringLiteral("Sicherungsordner");
// A missing key reads as 10, and a number below 1 is raised to 1.
inline const QString SicherungenBehalten = QStringLiteral("SicherungenBehalten");
// Where the password is kept ("Schluesselbund": the desktop keyring, "Kennwort" then empty)
// and the command that prints it (an argument list, never a shell).
inline const QString KennwortOrt = QStringLiteral("KennwortOrt");
inline const QString KennwortBefehl = QStringLiteral("KennwortBefehl");
// "Schluesselbund": the user chose to keep the key file's passphrase in the keyring.
inline const QString PassphraseOrt = QStringLiteral("PassphraseOrt");

// Keys of "Einstellungen", in the order the settings dialog writes them.
inline const QString AbbruchZeit = QStringLiteral("Abbruch-Zeit");
inline const QString KopieInTemp = QStringLiteral("Kopie in Temp");
inline const QString VerbindungTrennen = QStringLiteral("Verbindung trennen");
inline const QString AutomatischBeenden = QStringLiteral("Automatisch beenden");
inline const QString MinimiertStarten = QStringLiteral("Minimiert starten");
inline const QString ConnectPause = QStringLiteral("ConnectPause");
inline const QString ZwangsAusstieg = QStringLiteral("ZwangsAusstieg");
inline const QString LogfensterZeilen = QStringLiteral("Logfenster Zeilen");
inline const QString LogdateiZeilen = QStringLiteral("Logdatei Zeilen");
inline const QString LogStatusmeldungen = QStringLiteral("Log Statusmeldungen");
inline const QString LogDetailmeldungen = QStringLiteral("Log Detailmeldungen");
inline const QString ProgressBarColor = QStringLiteral("ProgressBar Color");
inline const QString Hintergrundbild = QStringLiteral("Hintergrundbild");
inline const QString HintergrundbildAnzeigen = QStringLiteral("Hintergrundbild anzeigen");
// The number of an entry in the Projekte section, not a name; 0 stands in when the key is absent.
inline const QString AktuellesProjekt = QStringLiteral("Aktuelles Projekt");
inline const QString Inhaltsvergleich = QStringLiteral("Inhaltsvergleich");
inline const QString BeobachtenRuhe = QStringLiteral("BeobachtenRuhe");

} // namespace tarvik::ini
