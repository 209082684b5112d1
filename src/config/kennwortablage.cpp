#include "config/kennwortablage.h"

#include "config/inidatei.h"
#include "config/inischluessel.h"
#include "config/projekte.h"
#include "config/schluesselbund.h"
#include "config/verzeichnisse.h"

namespace tarvik {

namespace {

void setzen(QString* ziel, const QString& text) {
    if (ziel)
        *ziel = text;
}

// Copies an item to its new name; the old one is deleted when `verschieben`.
bool eintragUebertragen(const QString& alt, const QString& neu, bool verschieben, QString& fehler) {
    QString geheim;
    const bool ok = SchluesselbundLesen(alt, geheim, fehler) &&
                    SchluesselbundSchreiben(neu, geheim, fehler) &&
                    (!verschieben || SchluesselbundLoeschen(alt, fehler));
    GeheimVergessen(geheim);
    return ok;
}

} // namespace

bool KennwortAblegen(const QString& name, TProjektEditorWerte& w, QString* hinweis,
                     QString& fehler) {
    setzen(hinweis, {});
    const QString neu = SchluesselbundEintrag(name, w.Benutzer, w.Server);
    const bool gleichesProjekt = !w.KennwortEintrag.isEmpty() && w.KennwortProjekt == name;
    if (w.KennwortUnveraendert && !w.KennwortEintrag.isEmpty()) {
        // The shown password sits in the keyring, untouched: it follows the project's name,
        // account and server (a project saved under a new name gets a copy).
        if (neu != w.KennwortEintrag &&
            !eintragUebertragen(w.KennwortEintrag, neu, gleichesProjekt, fehler)) {
            fehler = QStringLiteral("Das Kennwort im Schlüsselbund konnte nicht nach \"%1\" "
                                    "übertragen werden: %2")
                         .arg(neu, fehler);
            return false;
        }
        w.KennwortOrt = KennwortOrtSchluesselbund;
        return true;
    }
    // The field holds the password to keep (perhaps none). An item under the old name goes.
    if (gleichesProjekt && (w.Kennwort.isEmpty() || neu != w.KennwortEintrag)) {
        QString grund;
        if (!SchluesselbundLoeschen(w.KennwortEintrag, grund))
            setzen(hinweis, QStringLiteral("Der Eintrag \"%1\" blieb im Schlüsselbund: %2")
                                .arg(w.KennwortEintrag, grund));
    }
    w.KennwortOrt.clear();
    if (w.Kennwort.isEmpty())
        return true;
    const bool warInIni =
        !IniInhalt::laden(IniDateiPfad()).readString(name, ini::Kennwort, QString()).isEmpty();
    QString grund;
    const SchluesselbundZustand zustand = SchluesselbundPruefen({}, &grund);
    if (zustand == SchluesselbundZustand::Fehlt)
        return true; // no keyring on this machine: the scrambled key, as always
    // The editor has somebody at the desktop: a locked keyring gets its unlock question.
    const bool offen =
        zustand == SchluesselbundZustand::Bereit || SchluesselbundEntsperren({}, 120000, grund);
    if (!offen || !SchluesselbundSchreiben(neu, w.Kennwort, grund)) {
        setzen(hinweis, QStringLiteral("Projekt \"%1\": Kennwort verschlüsselt in tarvik.ini "
                                       "gespeichert, der Schlüsselbund nahm es nicht an: %2")
                            .arg(name, grund));
        return true;
    }
    w.KennwortOrt = KennwortOrtSchluesselbund;
    if (warInIni)
        setzen(hinweis, QStringLiteral("Projekt \"%1\": Kennwort aus tarvik.ini in den "
                                       "Schlüsselbund übertragen (\"%2\"); tarvik.ini enthält "
                                       "es nicht mehr.")
                            .arg(name, neu));
    return true;
}

bool KennwortEintragLoeschen(const QString& name, QString& fehler) {
    const IniInhalt ini = IniInhalt::laden(IniDateiPfad());
    const auto imSchluesselbund = [&](const QString& schluessel) {
        return ini.readString(name, schluessel, QString())
                   .compare(KennwortOrtSchluesselbund, Qt::CaseInsensitive) == 0;
    };
    bool ok = true;
    if (imSchluesselbund(ini::KennwortOrt))
        ok = SchluesselbundLoeschen(SchluesselbundEintrag(name,
                                                          ini.readString(name, ini::Benutzer, {}),
                                                          ini.readString(name, ini::Server, {})),
                                    fehler);
    if (imSchluesselbund(ini::PassphraseOrt))
        ok = SchluesselbundLoeschen(SchluesselbundPassphraseEintrag(
                                        name, ini.readString(name, ini::Schluesseldatei, {})),
                                    fehler) &&
             ok;
    return ok;
}

} // namespace tarvik
