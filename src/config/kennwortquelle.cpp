/*
 * Decides where a project's password comes from and fetches it late, when a connection asks.
 * KennwortQuelleLesen notes the source while the project is loaded; KennwortBeschaffen later tries
 * the command, then the keyring, and otherwise leaves the password already read from the INI file.
 * KennwortBeschafft in the project's data records a successful fetch, so later calls return at
 * once until the project is loaded again. The two passphrase functions do similar work for a key
 * file, with PassphraseOrt as the mark that a passphrase was kept.
 */
#include "config/kennwortquelle.h"

#include "config/einstellungen.h"
#include "config/inidatei.h"
#include "config/inischluessel.h"
#include "config/kennwortbefehl.h"
#include "config/schluesselbund.h"
#include "config/verzeichnisse.h"

namespace tarvik {

void KennwortQuelleLesen(const IniInhalt& ini, const QString& name, TProjektDaten& p) {
    // The mark is compared without regard to case but stored as the constant itself, because later
    // checks compare it exactly.
    const auto imSchluesselbund = [&](const QString& schluessel) {
        return ini.readString(name, schluessel, QString())
                   .compare(KennwortOrtSchluesselbund, Qt::CaseInsensitive) == 0;
    };
    p.KennwortOrt = imSchluesselbund(ini::KennwortOrt) ? KennwortOrtSchluesselbund : QString();
    p.KennwortBefehl = ini.readString(name, ini::KennwortBefehl, QString()).trimmed();
    // A fresh load must fetch again, since account, server or command may have changed.
    p.KennwortBeschafft = false;
    p.PassphraseOrt = imSchluesselbund(ini::PassphraseOrt) ? KennwortOrtSchluesselbund : QString();
    if (!p.KennwortOrt.isEmpty())
        GeheimVergessen(p.Kennwort); // whatever the key holds, the keyring's is the one
}

// Both texts go into one arg call, so a "%2" inside a project name is not mistaken for a
// placeholder.
QString KennwortAuswegeText(const QString& projekt, const QString& grund) {
    return QStringLiteral("Projekt \"%1\": kein Kennwort - %2. Auswege: den Schlüsselbund "
                          "entsperren, im Projekt einen KennwortBefehl eintragen (z. B. \"pass "
                          "show web/ftp\") oder das Kennwort gespeichert hinterlegen (tarvik "
                          "-kennwort \"%1\").")
        .arg(projekt, grund);
}

bool KennwortBeschaffen(const QString& projekt, TProjektDaten& p, QString& fehler,
                        bool entsperren) {
    if (p.KennwortBeschafft)
        return true;
    // A command wins even when KennwortOrt names the keyring, and its failure ends the attempt
    // without trying the keyring.
    if (!p.KennwortBefehl.isEmpty()) {
        QString kennwort;
        QString grund;
        if (!KennwortBefehlAusfuehren(p.KennwortBefehl, kennwort, grund)) {
            fehler = QStringLiteral("Projekt \"%1\": ").arg(projekt) + grund;
            return false;
        }
        p.Kennwort = kennwort;
        GeheimVergessen(kennwort);
        p.KennwortBeschafft = true;
        return true;
    }
    if (p.KennwortOrt != KennwortOrtSchluesselbund)
        return true; // the INI file's password, read with the project
    // KennwortAblegen builds the item's name from the same three values; with another account or
    // server here, a different item would be looked up.
    const QString eintrag = SchluesselbundEintrag(projekt, p.Benutzer, p.Server);
    QString grund;
    switch (SchluesselbundPruefen(eintrag, &grund)) {
    case SchluesselbundZustand::Bereit:
        break;
    case SchluesselbundZustand::Gesperrt:
        // A person at the desktop gets its unlock question; two minutes to type the password.
        if (!entsperren || !SchluesselbundEntsperren(eintrag, 120000, grund)) {
            fehler = KennwortAuswegeText(
                projekt, entsperren ? grund : QStringLiteral("der Schlüsselbund ist gesperrt"));
            return false;
        }
        break;
    case SchluesselbundZustand::Fehlt:
        fehler =
            KennwortAuswegeText(projekt, QStringLiteral("kein Schlüsselbund erreichbar, ") + grund);
        return false;
    }
    QString kennwort;
    if (!SchluesselbundLesen(eintrag, kennwort, grund)) {
        // The message puts its own full stop after the reason, so one at the end is dropped.
        fehler = KennwortAuswegeText(projekt, grund.endsWith(u'.') ? grund.chopped(1) : grund);
        return false;
    }
    p.Kennwort = kennwort;
    GeheimVergessen(kennwort);
    p.KennwortBeschafft = true;
    return true;
}

std::optional<QString> PassphraseGespeichert(const QString& projekt, const TProjektDaten& p,
                                             const QString& datei) {
    if (p.PassphraseOrt != KennwortOrtSchluesselbund || projekt.isEmpty())
        return std::nullopt;
    const QString eintrag = SchluesselbundPassphraseEintrag(projekt, datei);
    if (SchluesselbundPruefen(eintrag) != SchluesselbundZustand::Bereit)
        return std::nullopt;
    QString passphrase;
    QString fehler;
    if (!SchluesselbundLesen(eintrag, passphrase, fehler))
        return std::nullopt;
    return passphrase;
}

bool PassphraseBehalten(const QString& projekt, const QString& datei, const QString& passphrase,
                        QString& fehler) {
    if (!SchluesselbundSchreiben(SchluesselbundPassphraseEintrag(projekt, datei), passphrase,
                                 fehler))
        return false;
    // The mark is written only after the item is stored, so a failed keyring write leaves the
    // section as it was.
    if (!IniDatei(IniDateiPfad())
             .writeString(projekt, ini::PassphraseOrt, KennwortOrtSchluesselbund)) {
        fehler =
            QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(IniDateiPfad());
        return false;
    }
    return true;
}

} // namespace tarvik
