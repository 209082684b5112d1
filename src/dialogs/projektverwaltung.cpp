/*
 * Checks, saves, lists and deletes projects in the ini file, where each named project has its own
 * section and a numbered list holds the names. Saving runs from the checks through the password
 * store to the section, and only then to the list and the current project. The caller's list is
 * changed along with the file, so it must be the one last read or saved.
 */
#include "dialogs/projektverwaltung.h"

#include "config/inidatei.h"
#include "config/inischluessel.h"
#include "config/kennwortablage.h"
#include "config/verzeichnisse.h"

namespace tarvik {

QString ProjektNameFehler(const QString& name) {
    if (name.isEmpty())
        return {};
    if (name.compare(ini::Projekte, Qt::CaseInsensitive) == 0 ||
        name.compare(ini::Einstellungen, Qt::CaseInsensitive) == 0)
        return QStringLiteral("Der Projektname \"%1\" ist für die Einstellungen des Programms "
                              "reserviert.\nBitte wählen Sie einen anderen Namen.")
            .arg(name);
    if (name.trimmed().isEmpty())
        return QStringLiteral("Der Projektname darf nicht nur aus Leerzeichen bestehen.");
    for (const QChar c : name)
        if (c == u'[' || c == u']' || c == u'\r' || c == u'\n')
            return QStringLiteral("Der Projektname darf die Zeichen \"[\" und \"]\" sowie "
                                  "Zeilenumbrüche nicht enthalten.");
    return {};
}

QString ServerVerzeichnisBereinigt(const QString& text) {
    // One character above the blank keeps the whole text, leading blanks included: "  /www" stays
    // as it is, while a blank and a tab become empty.
    for (const QChar c : text)
        if (c.unicode() > u' ')
            return text;
    return {};
}

bool PortAusText(const QString& text, int* port) {
    bool ok = false;
    // Blanks around the number are accepted, so " 21 " gives 21; "21a" and an empty text fail and
    // leave *port alone.
    const int wert = text.trimmed().toInt(&ok);
    if (ok && port)
        *port = wert;
    return ok;
}

QStringList ProjekteListeLesen(int* aktuell) {
    const IniInhalt ini = IniInhalt::laden(IniDateiPfad());
    // The count sets the range, not the highest key: with keys 1, 2 and 4 it is 3, so the list is
    // the values of 1 and 2 and an empty entry.
    const int anzahl = int(ini.readSection(ini::Projekte).size());
    QStringList liste;
    for (int i = 1; i <= anzahl; ++i)
        liste << ini.readString(ini::Projekte, QString::number(i), QString());
    if (aktuell)
        *aktuell = qMin(ini.readInteger(ini::Einstellungen, ini::AktuellesProjekt, 0), anzahl);
    return liste;
}

SpeicherErgebnis ProjektEditorSpeichern(QStringList& liste, const QString& name,
                                        const TProjektEditorWerte& werte, int aktuellesProjekt,
                                        bool* sektionGeschrieben, QString* hinweis) {
    if (sektionGeschrieben)
        *sektionGeschrieben = false;
    if (!name.isEmpty()) {
        // Name and port are checked before the keyring or the file is touched, so a refusal leaves
        // both as they were.
        if (!ProjektNameFehler(name).isEmpty())
            return SpeicherErgebnis::NameUngueltig;
        int port = 0;
        if (!PortAusText(werte.Port, &port))
            return SpeicherErgebnis::PortUngueltig;
        TProjektEditorWerte geschrieben = werte;
        geschrieben.ServerVerzeichnis = ServerVerzeichnisBereinigt(werte.ServerVerzeichnis);
        QString kennwortFehler;
        if (!KennwortAblegen(name, geschrieben, hinweis, kennwortFehler)) {
            if (hinweis)
                *hinweis = kennwortFehler;
            return SpeicherErgebnis::KennwortFehler;
        }
        if (!ProjektSpeichern(name, geschrieben, port))
            return SpeicherErgebnis::SchreibFehler;
        // Added only once the section is stored, so a failed save leaves no entry without one.
        // Letter case counts: "Demo" and "demo" are two entries.
        if (!liste.contains(name, Qt::CaseSensitive))
            liste << name;
        if (sektionGeschrieben)
            *sektionGeschrieben = true;
    }
    // Also reached with an empty name, which saves just the list and the current project.
    if (!ProjektListeSchreiben(liste) || !AktuellesProjektSchreiben(aktuellesProjekt))
        return SpeicherErgebnis::SchreibFehler;
    return SpeicherErgebnis::Gespeichert;
}

LoeschErgebnis ProjektLoeschen(QStringList& liste, int zeile, QString* hinweis) {
    if (zeile < 0 || zeile >= liste.size())
        return LoeschErgebnis::Geloescht;
    QString kennwortFehler;
    // A keyring failure only fills *hinweis; the deletion goes on.
    if (!KennwortEintragLoeschen(liste.at(zeile), kennwortFehler) && hinweis)
        *hinweis = QStringLiteral("Das Kennwort des Projekts \"%1\" blieb im Schlüsselbund: %2")
                       .arg(liste.at(zeile), kennwortFehler);
    IniDatei datei(IniDateiPfad());
    if (!datei.eraseSection(liste.at(zeile)))
        return LoeschErgebnis::SektionFehler;
    // From here zeile points to the next project, so everything that needs the name comes before.
    liste.removeAt(zeile);
    ProjektListeSchreiben(liste); // a failure here shows in the list read back afterwards
    if (liste.isEmpty()) {
        const bool ok = datei.bearbeiten([](IniInhalt& ini) {
            ini.deleteKey(ini::Einstellungen, ini::AktuellesProjekt);
            ini.eraseSection(ini::Projekte);
        });
        return ok ? LoeschErgebnis::Geloescht : LoeschErgebnis::AktuellFehler;
    }
    // The list's keys start at 1, so this is the first remaining project.
    return AktuellesProjektSchreiben(1) ? LoeschErgebnis::Geloescht : LoeschErgebnis::AktuellFehler;
}

} // namespace tarvik
