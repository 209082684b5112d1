/*
 * Moves projects between the INI file and memory. A project has a numbered entry in one section
 * and its own section under its name; the list functions deal with the former, the others mainly
 * with the latter. Two readers and the exclusion reader fill the shared ProjektDaten record, while
 * the editor works on a separate TProjektEditorWerte that ProjektSpeichern writes back. Readers
 * and writer pass several numbers through the same small range functions, so an odd value in the
 * file turns into a usable one. KennwortAblegen is to run before ProjektSpeichern, because it sets
 * the KennwortOrt that decides whether the password goes into the file.
 */
#include "config/projekte.h"

#include "config/einstellungen.h"
#include "config/inidatei.h"
#include "config/inischluessel.h"
#include "config/kennwort.h"
#include "config/kennwortquelle.h"
#include "config/schluesselbund.h"
#include "config/verzeichnisse.h"

#include <algorithm>

namespace tarvik {

namespace {

QString projektName(const IniInhalt& ini, int nummer) {
    return ini.readString(ini::Projekte, QString::number(nummer), QString());
}

QString bool01(bool wert) {
    return wert ? QStringLiteral("1") : QStringLiteral("0");
}

// The keys added for encryption and safe uploading, read alike by both project readers.
void SicherheitLesen(const IniInhalt& ini, const QString& name, TProjektDaten& p) {
    p.TLS = TlsWert(ini.readInteger(name, ini::TLS, 0));
    p.ZertifikatSHA256 = ini.readString(name, ini::ZertifikatSHA256, QString());
    p.ZertifikatHost = ini.readString(name, ini::ZertifikatHost, QString());
    p.SicherHochladen = ini.readBool(name, ini::SicherHochladen, false);
    p.AllesAufEinmal = ini.readBool(name, ini::AllesAufEinmal, false);
    // Has to be read before Port, whose fallback depends on it: Protokoll 1 without a Port key
    // gives 22.
    p.Protokoll = ProtokollWert(ini.readInteger(name, ini::Protokoll, 0));
    p.Schluesseldatei = ini.readString(name, ini::Schluesseldatei, QString());
    p.HostschluesselSHA256 = ini.readString(name, ini::HostschluesselSHA256, QString());
    p.Verbindungen = VerbindungenWert(ini.readInteger(name, ini::Verbindungen, 4));
    p.Loeschen = ini.readBool(name, ini::Loeschen, false);
    p.NieLoeschen = ini.readString(name, ini::NieLoeschen, QString());
    p.ZeitBehalten = ini.readBool(name, ini::ZeitBehalten, true);
    p.Bandbreite = BandbreiteWert(ini.readInteger(name, ini::Bandbreite, 0));
    p.Sicherungsordner = ini.readString(name, ini::Sicherungsordner, QString()).trimmed();
    // The lower limit applies to stored values too: 0 or -3 becomes 1, while a missing key gives
    // 10.
    p.SicherungenBehalten = std::max(1, ini.readInteger(name, ini::SicherungenBehalten, 10));
    p.Port = ini.readInteger(name, ini::Port, StandardPort(p.Protokoll));
    // Must come after the caller has set p.Kennwort: with the keyring as source it clears that
    // field, and a later assignment would bring the file's value back.
    KennwortQuelleLesen(ini, name, p);
}

} // namespace

int ProjekteZaehlen() {
    return int(IniInhalt::laden(IniDateiPfad()).readSection(ini::Projekte).size());
}

void ProjektListeLesen(QStringList& liste) {
    liste.clear();
    const int anzahl = ProjekteZaehlen();
    if (anzahl <= 0)
        return;
    const IniInhalt ini = IniInhalt::laden(IniDateiPfad());
    for (int k = 1; k <= anzahl; ++k) {
        const QString name = projektName(ini, k);
        if (!name.isEmpty())
            liste.append(name);
    }
}

void AktuellesProjektLesen() {
    const IniInhalt ini = IniInhalt::laden(IniDateiPfad());
    TProgrammEinstellungen& e = ProgrammEinstellungen();
    e.AktuellesProjekt = ini.readInteger(ini::Einstellungen, ini::AktuellesProjekt, 0);
    // With no stored choice the number is 0, and ProjektListeSchreiben starts at 1, so no entry
    // written by it matches and the name is empty.
    e.AktuellerProjektName = projektName(ini, e.AktuellesProjekt);
}

// Changes the file only; ProgrammEinstellungen keeps its old number until AktuellesProjektLesen
// runs.
bool AktuellesProjektSchreiben(int nummer) {
    return IniDatei(IniDateiPfad()).writeInteger(ini::Einstellungen, ini::AktuellesProjekt, nummer);
}

// Refreshes the shared record by project name. Name, Dateimaske, the exclusion fields and
// AttributSetzen keep their earlier values, and an empty name changes nothing. Two fallbacks
// differ from those of ProjektLesenDatei: a missing server directory stays empty and passive mode
// is off, where that reader takes "/" and on.
void ProjektDatenLesen(const QString& name) {
    if (name.isEmpty())
        return;
    const IniInhalt ini = IniInhalt::laden(IniDateiPfad());
    TProjektDaten& p = ProjektDaten();
    p.Server = ini.readString(name, ini::Server, QString());
    p.Benutzer = ini.readString(name, ini::Benutzer, QString());
    p.Kennwort = KennwortEntschluesseln(ini.readString(name, ini::Kennwort, QString()));
    p.LokalesVerzeichnis =
        ini.readString(name, ini::LokalesVerzeichnis, StandardLokalesVerzeichnis());
    p.ServerVerzeichnis = ini.readString(name, ini::ServerVerzeichnis, QString());
    p.Passiv = ini.readBool(name, ini::PassiveUebertragung, false);
    p.LanVerbindung = ini.readBool(name, ini::ConnectViaLan, false);
    p.InternetVerbindung = ini.readString(name, ini::InternetVerbindung, QString());
    p.SoundAbspielen = ini.readBool(name, ini::SoundAbspielen, true);
    p.AutoProjekt = ini.readBool(name, ini::Autoprojekt, false);
    p.Unterverzeichnisse = ini.readBool(name, ini::Unterverzeichnisse, true);
    SicherheitLesen(ini, name, p);
}

// Loads just the two exclusion fields, which ProjektDatenLesen leaves alone, so a project chosen
// by name needs both calls to have them current.
void ProjektAusschlussLesen(const QString& name) {
    if (name.isEmpty())
        return;
    const IniInhalt ini = IniInhalt::laden(IniDateiPfad());
    TProjektDaten& p = ProjektDaten();
    p.NichtSenden = ini.readString(name, ini::NichtSenden, QString());
    p.NichtSendenNurAuto = ini.readBool(name, ini::NichtSendenCheck, false);
}

// Loads a project by its number and returns that number, or 0 when it has no entry. In that case
// p.Name is already empty while the other fields are unchanged, so callers must go by the result.
int ProjektLesenDatei(int nummer) {
    const IniInhalt ini = IniInhalt::laden(IniDateiPfad());
    TProjektDaten& p = ProjektDaten();
    p.Name = projektName(ini, nummer);
    if (p.Name.isEmpty())
        return 0;
    // A reference into the shared record, so p.Name must not change while the keys below are read.
    const QString& name = p.Name;
    p.Server = ini.readString(name, ini::Server, QString());
    p.Benutzer = ini.readString(name, ini::Benutzer, QString());
    p.Kennwort = KennwortEntschluesseln(ini.readString(name, ini::Kennwort, QString()));
    p.LokalesVerzeichnis =
        ini.readString(name, ini::LokalesVerzeichnis, StandardLokalesVerzeichnis());
    p.ServerVerzeichnis = ini.readString(name, ini::ServerVerzeichnis, QStringLiteral("/"));
    p.Passiv = ini.readBool(name, ini::PassiveUebertragung, true);
    p.LanVerbindung = ini.readBool(name, ini::ConnectViaLan, false);
    p.InternetVerbindung = ini.readString(name, ini::InternetVerbindung, QString());
    p.SoundAbspielen = ini.readBool(name, ini::SoundAbspielen, true);
    p.AutoProjekt = ini.readBool(name, ini::Autoprojekt, false);
    p.Dateimaske = ini.readString(name, ini::Dateimaske, QStringLiteral("*.*"));
    p.NichtSenden = ini.readString(name, ini::NichtSenden, QString());
    p.NichtSendenNurAuto = ini.readBool(name, ini::NichtSendenCheck, false);
    p.Unterverzeichnisse = ini.readBool(name, ini::Unterverzeichnisse, true);
    p.AttributSetzen = ini.readBool(name, ini::Attribut, true);
    SicherheitLesen(ini, name, p);
    return nummer;
}

int ProtokollWert(int gelesen) {
    return gelesen == 1 ? 1 : 0;
}

// A number out of range is replaced, not clamped: 0 and 9 both give 4, while 8 stays 8.
int VerbindungenWert(int gelesen) {
    return gelesen >= 1 && gelesen <= 8 ? gelesen : 4;
}

int BandbreiteWert(int gelesen) {
    return std::max(gelesen, 0);
}

// The usual ports of SSH for protocol 1 and of FTP for the rest.
int StandardPort(int protokoll) {
    return protokoll == 1 ? 22 : 21;
}

// 1 and 2 pass unchanged; 3 or -1 becomes 0, as if the key were missing.
int TlsWert(int gelesen) {
    return gelesen == 1 || gelesen == 2 ? gelesen : 0;
}

// Starts from the defaults of TProjektEditorWerte; where a read passes the field itself as
// fallback, a missing key keeps that default. An empty name returns these defaults with the
// example directory, without the password notes set further down.
TProjektEditorWerte ProjektEditorLesen(const QString& name) {
    TProjektEditorWerte w;
    w.LokalesVerzeichnis = BeispielLokalesVerzeichnis();
    if (name.isEmpty())
        return w;
    const IniInhalt ini = IniInhalt::laden(IniDateiPfad());
    w.InternetVerbindung = ini.readString(name, ini::InternetVerbindung, w.InternetVerbindung);
    w.Server = ini.readString(name, ini::Server, w.Server);
    w.ServerVerzeichnis = ini.readString(name, ini::ServerVerzeichnis, w.ServerVerzeichnis);
    w.LokalesVerzeichnis = ini.readString(name, ini::LokalesVerzeichnis, w.LokalesVerzeichnis);
    w.Dateimaske = ini.readString(name, ini::Dateimaske, w.Dateimaske);
    w.Unterverzeichnisse = ini.readBool(name, ini::Unterverzeichnisse, w.Unterverzeichnisse);
    w.NichtSenden = ini.readString(name, ini::NichtSenden, w.NichtSenden);
    w.NichtSendenCheck = ini.readBool(name, ini::NichtSendenCheck, w.NichtSendenCheck);
    w.Benutzer = ini.readString(name, ini::Benutzer, w.Benutzer);
    w.Kennwort = KennwortEntschluesseln(ini.readString(name, ini::Kennwort, QString()));
    w.Port = ini.readString(name, ini::Port, w.Port);
    w.LanVerbindung = ini.readBool(name, ini::ConnectViaLan, w.LanVerbindung);
    w.Passiv = ini.readBool(name, ini::PassiveUebertragung, w.Passiv);
    w.SoundAbspielen = ini.readBool(name, ini::SoundAbspielen, w.SoundAbspielen);
    w.AutoProjekt = ini.readBool(name, ini::Autoprojekt, w.AutoProjekt);
    w.AttributSetzen = ini.readBool(name, ini::Attribut, w.AttributSetzen);
    w.TLS = TlsWert(ini.readInteger(name, ini::TLS, 0));
    w.ZertifikatSHA256 = ini.readString(name, ini::ZertifikatSHA256, QString());
    w.ZertifikatHost = ini.readString(name, ini::ZertifikatHost, QString());
    // Projects from before the key (and from Windows) upload as they always did.
    w.SicherHochladen = ini.readBool(name, ini::SicherHochladen, false);
    w.AllesAufEinmal = ini.readBool(name, ini::AllesAufEinmal, false);
    w.Protokoll = ProtokollWert(ini.readInteger(name, ini::Protokoll, 0));
    // The default in w.Port doesn't know the protocol, so a missing key is replaced here, once
    // Protokoll is read: 22 for 1, else 21.
    if (!ini.valueExists(name, ini::Port))
        w.Port = QString::number(StandardPort(w.Protokoll));
    w.Schluesseldatei = ini.readString(name, ini::Schluesseldatei, QString());
    w.HostschluesselSHA256 = ini.readString(name, ini::HostschluesselSHA256, QString());
    // Projects from before the key read 4 like new ones: more connections only make it faster.
    w.Verbindungen = VerbindungenWert(ini.readInteger(name, ini::Verbindungen, 4));
    w.Loeschen = ini.readBool(name, ini::Loeschen, false);
    w.NieLoeschen = ini.readString(name, ini::NieLoeschen, QString());
    w.KennwortBefehl = ini.readString(name, ini::KennwortBefehl, QString());
    if (ini.readString(name, ini::KennwortOrt, QString())
            .compare(KennwortOrtSchluesselbund, Qt::CaseInsensitive) == 0) {
        w.KennwortOrt = KennwortOrtSchluesselbund;
        // Built from the account and server as stored now. On saving, KennwortAblegen compares it
        // with the name the edited values give and transfers the item if they differ.
        w.KennwortEintrag = SchluesselbundEintrag(name, w.Benutzer, w.Server);
        // While KennwortUnveraendert stays true, KennwortAblegen keeps the keyring's item instead
        // of taking the empty field for a removed password.
        w.Kennwort.clear();
    }
    w.KennwortProjekt = name;
    w.KennwortUnveraendert = true;
    w.ZeitBehalten = ini.readBool(name, ini::ZeitBehalten, w.ZeitBehalten);
    w.Bandbreite = BandbreiteWert(ini.readInteger(name, ini::Bandbreite, 0));
    w.Sicherungsordner = ini.readString(name, ini::Sicherungsordner, QString());
    return w;
}

bool ProjektSpeichern(const QString& name, const TProjektEditorWerte& w, int port) {
    const bool imSchluesselbund = w.KennwortOrt == KennwortOrtSchluesselbund;
    // Limited values go through the functions the readers use, so 12 connections are stored as 4,
    // just as they would be read.
    const QList<std::pair<QString, QString>> werte = {
        {ini::Server, w.Server},
        {ini::Benutzer, w.Benutzer},
        {ini::Kennwort, imSchluesselbund ? QString() : KennwortVerschluesseln(w.Kennwort)},
        {ini::LokalesVerzeichnis, w.LokalesVerzeichnis},
        {ini::ServerVerzeichnis, w.ServerVerzeichnis},
        {ini::PassiveUebertragung, bool01(w.Passiv)},
        {ini::ConnectViaLan, bool01(w.LanVerbindung)},
        {ini::InternetVerbindung, w.InternetVerbindung},
        {ini::SoundAbspielen, bool01(w.SoundAbspielen)},
        {ini::Autoprojekt, bool01(w.AutoProjekt)},
        {ini::Dateimaske, w.Dateimaske},
        {ini::Unterverzeichnisse, bool01(w.Unterverzeichnisse)},
        {ini::NichtSenden, w.NichtSenden},
        {ini::NichtSendenCheck, bool01(w.NichtSendenCheck)},
        {ini::Attribut, bool01(w.AttributSetzen)},
        {ini::Port, QString::number(port)},
        {ini::TLS, QString::number(TlsWert(w.TLS))},
        {ini::ZertifikatSHA256, w.ZertifikatSHA256},
        {ini::ZertifikatHost, w.ZertifikatHost},
        {ini::SicherHochladen, bool01(w.SicherHochladen)},
        {ini::AllesAufEinmal, bool01(w.AllesAufEinmal)},
        {ini::Protokoll, QString::number(ProtokollWert(w.Protokoll))},
        {ini::Schluesseldatei, w.Schluesseldatei},
        {ini::HostschluesselSHA256, w.HostschluesselSHA256},
        {ini::Verbindungen, QString::number(VerbindungenWert(w.Verbindungen))},
        {ini::Loeschen, bool01(w.Loeschen)},
        {ini::NieLoeschen, w.NieLoeschen},
        {ini::ZeitBehalten, bool01(w.ZeitBehalten)},
        {ini::Bandbreite, QString::number(BandbreiteWert(w.Bandbreite))},
        {ini::Sicherungsordner, w.Sicherungsordner.trimmed()},
    };
    // The keys of the password's source only where they say something: a project without
    // them is written as older programs (and Windows) write it.
    const QString befehl = w.KennwortBefehl.trimmed();
    return IniDatei(IniDateiPfad()).bearbeiten([&](IniInhalt& ini) {
        for (const auto& [schluessel, wert] : werte)
            ini.writeString(name, schluessel, wert);
        // The else branch matters when a password leaves the keyring: a mark left behind would
        // make the next load discard the password just written to Kennwort.
        if (imSchluesselbund)
            ini.writeString(name, ini::KennwortOrt, KennwortOrtSchluesselbund);
        else
            ini.deleteKey(name, ini::KennwortOrt);
        // Clearing the command in the editor has to remove the key, or KennwortBeschaffen would go
        // on running the old command ahead of the other sources.
        if (!befehl.isEmpty())
            ini.writeString(name, ini::KennwortBefehl, befehl);
        else
            ini.deleteKey(name, ini::KennwortBefehl);
    });
}

bool ProjektListeSchreiben(const QStringList& liste) {
    return IniDatei(IniDateiPfad()).bearbeiten([&](IniInhalt& ini) {
        // Without this a list shortened from five names to three would keep the old entries 4 and
        // 5, and ProjekteZaehlen would count them.
        ini.eraseSection(ini::Projekte);
        for (qsizetype i = 0; i < liste.size(); ++i)
            if (!liste[i].isEmpty())
                ini.writeString(ini::Projekte, QString::number(i + 1), liste[i]);
    });
}

} // namespace tarvik
