/*
 * Loads the settings from the INI file into a record shared by the whole program and reports what
 * the window needs to follow up. EinstellungenLesen reads the file once and takes each key from
 * that content, so the values belong to one state of the file, and a missing key gets the default
 * named beside it. The project count comes first, because the current project's number and the
 * list of names both depend on it. The ASCII endings live in a text file of their own, read and
 * written as a whole.
 */
#include "config/einstellungen.h"

#include "config/inidatei.h"
#include "config/inischluessel.h"
#include "config/textdatei.h"
#include "config/verzeichnisse.h"

#include <QFileInfo>

#include <algorithm>

namespace tarvik {

TProgrammEinstellungen& ProgrammEinstellungen() {
    static TProgrammEinstellungen einstellungen;
    return einstellungen;
}

TProjektDaten& ProjektDaten() {
    static TProjektDaten projekt;
    return projekt;
}

TEinstellungenGelesen EinstellungenLesen(int modus) {
    TEinstellungenGelesen ergebnis;
    TProgrammEinstellungen& e = ProgrammEinstellungen();
    const IniInhalt ini = IniInhalt::laden(IniDateiPfad());
    const QString& abschnitt = ini::Einstellungen;

    // In other modes ProjektAnzahl stays 0 and ProjektNamen empty in the result, and the current
    // project in the shared record is left alone.
    if (modus == 0) {
        ergebnis.ProjektAnzahl = int(ini.readSection(ini::Projekte).size());
        ProjektDaten().InternetVerbindung.clear();
    }

    e.AbbruchZeit = ini.readInteger(abschnitt, ini::AbbruchZeit, 6);
    e.VerbindungTrennen = ini.readInteger(abschnitt, ini::VerbindungTrennen, 1);
    e.AutomatischBeenden = ini.readBool(abschnitt, ini::AutomatischBeenden, false);
    e.MinimiertStarten = ini.readBool(abschnitt, ini::MinimiertStarten, false);

    if (modus == 0) {
        // A number past the end means the last project; smaller or negative values stay.
        e.AktuellesProjekt = ini.readInteger(abschnitt, ini::AktuellesProjekt, 0);
        // With 3 projects a stored 7 becomes 3, and the name is then read from key "3".
        if (e.AktuellesProjekt > ergebnis.ProjektAnzahl)
            e.AktuellesProjekt = ergebnis.ProjektAnzahl;
        e.AktuellerProjektName =
            ini.readString(ini::Projekte, QString::number(e.AktuellesProjekt), QString());
    }

    e.ConnectPause = ini.readInteger(abschnitt, ini::ConnectPause, 0);
    e.ZwangsAusstieg = ini.readInteger(abschnitt, ini::ZwangsAusstieg, 90);
    e.KopieInTemp = ini.readBool(abschnitt, ini::KopieInTemp, true);
    e.Inhaltsvergleich = ini.readBool(abschnitt, ini::Inhaltsvergleich, true);
    // A negative time becomes 0, so -200 in the file means no quiet time.
    e.BeobachtenRuhe = std::max(0, ini.readInteger(abschnitt, ini::BeobachtenRuhe, 1500));
    e.LogfensterZeilen = ini.readInteger(abschnitt, ini::LogfensterZeilen, 300);
    e.LogdateiZeilen = ini.readInteger(abschnitt, ini::LogdateiZeilen, 500);
    e.LogStatusmeldungen = ini.readBool(abschnitt, ini::LogStatusmeldungen, true);
    e.LogDetailmeldungen = ini.readBool(abschnitt, ini::LogDetailmeldungen, true);
    e.ProgressBarColor = ini.readInteger(abschnitt, ini::ProgressBarColor, 4);
    e.Hintergrundbild = ini.readString(abschnitt, ini::Hintergrundbild, QString());
    e.HintergrundbildAnzeigen = ini.readBool(abschnitt, ini::HintergrundbildAnzeigen, false);
    ergebnis.HintergrundbildLaden = e.HintergrundbildAnzeigen && !e.Hintergrundbild.isEmpty() &&
                                    QFileInfo(e.Hintergrundbild).isFile();

    if (modus == 0)
        for (int k = 1; k <= ergebnis.ProjektAnzahl; ++k) {
            // Keys are expected to run from 1 to the count without gaps. An empty name is skipped
            // and moves later ones up, so a position in ProjektNamen matches key - 1 only while no
            // name before it is empty.
            const QString name = ini.readString(ini::Projekte, QString::number(k), QString());
            if (!name.isEmpty())
                ergebnis.ProjektNamen.append(name);
        }

    e.AsciiEndungen = AsciiEndungenLesen();
    return ergebnis;
}

QStringList AsciiEndungenLesen() {
    QStringList zeilen;
    ZeilenLesen(AscDateiPfad(), &zeilen);
    return zeilen;
}

bool AsciiEndungenSchreiben(const QStringList& endungen) {
    return ZeilenSchreiben(AscDateiPfad(), endungen, Dateirechte::Privat);
}

} // namespace tarvik
