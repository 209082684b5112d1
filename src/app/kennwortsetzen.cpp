/*
 * Takes a password for one project from standard input and stores it in the keyring or, after a
 * yes, in the ini file. KennwortSchalter finds the project name among the arguments;
 * KennwortSetzen then checks the project, reads the password, tries the keyring and only after
 * that turns to the file. Questions, errors and success messages all go to stderr, so a calling
 * script learns the outcome from the exit status.
 */
#include "app/kennwortsetzen.h"
#include "platform/schalter.h"

#include "config/inidatei.h"
#include "config/inischluessel.h"
#include "config/kennwort.h"
#include "config/projekte.h"
#include "config/schluesselbund.h"
#include "config/verzeichnisse.h"

#include <QStringView>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace tarvik {

namespace {

void fehlerZeile(const QString& text) {
    const QByteArray zeile = text.toLocal8Bit() + '\n';
    std::fwrite(zeile.constData(), 1, size_t(zeile.size()), stderr);
    std::fflush(stderr);
}

void frage(const QString& text) {
    const QByteArray zeile = text.toLocal8Bit();
    std::fwrite(zeile.constData(), 1, size_t(zeile.size()), stderr);
    std::fflush(stderr);
}

// One line of standard input without its line end; false at the end of the input.
bool zeileLesen(QByteArray& zeile) {
    zeile.clear();
    char c = 0;
    bool gelesen = false;
    // Reading single bytes without a buffer takes nothing beyond the line end: with "geheim\nj\n"
    // on a pipe, the first call returns "geheim" and leaves "j" for the later question. An empty
    // line still answers true, so callers check for empty themselves.
    while (::read(STDIN_FILENO, &c, 1) == 1) {
        gelesen = true;
        if (c == '\n')
            break;
        zeile.append(c);
    }
    c = 0;
    if (zeile.endsWith('\r'))
        zeile.chop(1);
    return gelesen;
}

// The password: on a terminal asked for with echo off (and the terminal restored, whatever
// happens), else the first line of the input.
bool kennwortLesen(const QString& projekt, QByteArray& kennwort) {
    if (!::isatty(STDIN_FILENO))
        return zeileLesen(kennwort);
    // Echo goes off before the question appears: nothing typed after it is ever shown.
    termios alt{};
    // When the settings cannot be read, echo is left alone and nothing is restored afterwards,
    // since "alt" then holds no usable state.
    const bool terminal = ::tcgetattr(STDIN_FILENO, &alt) == 0;
    if (terminal) {
        termios still = alt;
        // Only the echo bit changes; line editing stays as it was, so backspace still works while
        // typing.
        still.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &still);
    }
    frage(QStringLiteral("Kennwort für Projekt \"%1\": ").arg(projekt));
    const bool ok = zeileLesen(kennwort);
    if (terminal)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &alt);
    // With echo off the Enter was not shown either; without this the next message would continue
    // on the line of the question.
    frage(QStringLiteral("\n"));
    return ok;
}

// A project with a password command keeps using it: the stored password is only its fallback
// once the command is removed.
void befehlHinweis(const IniInhalt& ini, const QString& projekt) {
    const QString befehl = ini.readString(projekt, ini::KennwortBefehl, QString()).trimmed();
    if (!befehl.isEmpty())
        fehlerZeile(QStringLiteral("Tarvik: Hinweis: Das Projekt holt sein Kennwort mit dem "
                                   "KennwortBefehl \"%1\"; er geht dem gespeicherten vor.")
                        .arg(befehl));
}

bool jaAntwort(const QByteArray& antwort) {
    // " Ja " counts as yes. An empty answer, also the one left by the end of the input, is a no.
    const QByteArray a = antwort.trimmed().toLower();
    return a == "j" || a == "ja" || a == "y" || a == "yes";
}

} // namespace

bool KennwortSchalter(const QStringList& argumente, QString* projekt) {
    const qsizetype i = SchalterStelle(argumente, QLatin1StringView("kennwort"));
    if (i < 0)
        return false;
    // For "-kennwort" as the last argument the name becomes empty, which KennwortSetzen answers
    // with status 2. Without the switch *projekt stays untouched.
    if (projekt)
        *projekt = i + 1 < argumente.size() ? argumente.at(i + 1) : QString();
    return true;
}

int KennwortSetzen(const QString& projekt, bool ohneFenster) {
    QStringList projekte;
    ProjektListeLesen(projekte);
    // Checked before anything is read, so a mistyped name never costs the user a password entry.
    // Letter case counts: "Web" does not find "web".
    if (projekt.isEmpty() || !projekte.contains(projekt, Qt::CaseSensitive)) {
        fehlerZeile(projekt.isEmpty()
                        ? QStringLiteral("Tarvik: \"-kennwort\" braucht den Namen eines Projekts.")
                        : QStringLiteral("Tarvik: Das Projekt \"%1\" gibt es nicht in %2.")
                              .arg(projekt, IniDateiPfad()));
        return 2;
    }
    QByteArray bytes;
    if (!kennwortLesen(projekt, bytes) || bytes.isEmpty()) {
        fehlerZeile(QStringLiteral("Tarvik: Kein Kennwort gelesen; nichts gespeichert."));
        return 1;
    }
    QString kennwort = QString::fromLocal8Bit(bytes);
    // The byte copy is done with as soon as the text exists. From here on each return must be
    // preceded by GeheimVergessen(kennwort); a new way out needs it too.
    GeheimVergessen(bytes);

    IniDatei datei(IniDateiPfad());
    const IniInhalt ini = IniInhalt::laden(IniDateiPfad());
    const QString eintrag =
        SchluesselbundEintrag(projekt, ini.readString(projekt, ini::Benutzer, QString()),
                              ini.readString(projekt, ini::Server, QString()));
    QString grund;
    if (SchluesselbundPruefen({}, &grund) == SchluesselbundZustand::Bereit) {
        if (SchluesselbundSchreiben(eintrag, kennwort, grund)) {
            GeheimVergessen(kennwort);
            // The file is changed only after the keyring has taken the password, so a failed
            // keyring write leaves the project's keys as they were. Both keys go in one call: the
            // password in the file is emptied as the place switches to the keyring.
            if (!datei.writeStrings(projekt, {{ini::Kennwort, QString()},
                                              {ini::KennwortOrt, KennwortOrtSchluesselbund}})) {
                fehlerZeile(QStringLiteral("Tarvik: Die Datei \"%1\" konnte nicht geschrieben "
                                           "werden.")
                                .arg(IniDateiPfad()));
                return 1;
            }
            fehlerZeile(QStringLiteral("Tarvik: Kennwort des Projekts \"%1\" im Schlüsselbund "
                                       "gespeichert (\"%2\").")
                            .arg(projekt, eintrag));
            befehlHinweis(ini, projekt);
            return 0;
        }
    } else if (grund.isEmpty()) {
        // Only for a keyring that is not ready and gave no reason. After a failed write, "grund"
        // is the string handed to SchluesselbundSchreiben.
        grund = QStringLiteral("der Schlüsselbund ist gesperrt");
    }
    const QString keinSchluesselbund =
        QStringLiteral("Tarvik: Kein Schlüsselbund nimmt das Kennwort an (%1).").arg(grund);
    if (ohneFenster) {
        GeheimVergessen(kennwort);
        fehlerZeile(keinSchluesselbund +
                    QStringLiteral(" Mit \"-ohnefenster\" wird kein Kennwort in tarvik.ini "
                                   "gespeichert. Für Läufe ohne Schlüsselbund trägt der "
                                   "Projektschlüssel KennwortBefehl einen Befehl ein, der das "
                                   "Kennwort ausgibt (z. B. KennwortBefehl=pass show web/ftp)."));
        return 1;
    }
    frage(keinSchluesselbund +
          QStringLiteral(" Kennwort verschlüsselt in tarvik.ini speichern? [j/N] "));
    QByteArray antwort;
    zeileLesen(antwort);
    if (!jaAntwort(antwort)) {
        GeheimVergessen(kennwort);
        fehlerZeile(QStringLiteral("Tarvik: Nichts gespeichert."));
        return 1;
    }
    QString gespeichert = KennwortVerschluesseln(kennwort);
    GeheimVergessen(kennwort);
    // The reverse of the keyring case: the scrambled password goes in and KennwortOrt is removed
    // in the same edit, so the project no longer names the keyring as the place.
    const bool ok = datei.bearbeiten([&](IniInhalt& i) {
        i.writeString(projekt, ini::Kennwort, gespeichert);
        i.deleteKey(projekt, ini::KennwortOrt);
    });
    GeheimVergessen(gespeichert);
    if (!ok) {
        fehlerZeile(QStringLiteral("Tarvik: Die Datei \"%1\" konnte nicht geschrieben werden.")
                        .arg(IniDateiPfad()));
        return 1;
    }
    fehlerZeile(QStringLiteral("Tarvik: Kennwort des Projekts \"%1\" verschlüsselt in %2 "
                               "gespeichert.")
                    .arg(projekt, IniDateiPfad()));
    // The content loaded before the edit is still good enough here, as neither way of storing
    // touches KennwortBefehl.
    befehlHinweis(ini, projekt);
    return 0;
}

} // namespace tarvik
