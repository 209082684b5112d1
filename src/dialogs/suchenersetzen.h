#pragma once
// Search and replace of the text editor, without widgets: one request of the find or replace
// dialog applied to a text and its selection. The editor carries out the changes it answers.
#include <QList>
#include <QString>

namespace tarvik {

enum class TSuchAnfrage { Suchen, Ersetzen, AlleErsetzen };

struct TSuchOptionen {
    QString Suchtext;
    QString Ersatztext;
    bool GrossKleinBeachten = false; // "Groß-/Kleinschreibung beachten"
    bool NurGanzesWort = false;      // "Nur ganzes Wort"
};

// One replacement: Laenge characters from Start (in the text before any replacement of the same
// request) become Text.
struct TErsetzung {
    int Start = 0;
    int Laenge = 0;
    QString Text;
};

// What one request does: the replacements in ascending order, then the new selection (in the
// text after the replacements). Gefunden false: nothing found, the dialog closes.
struct TSuchSchritt {
    QList<TErsetzung> Ersetzungen;
    bool Gefunden = false;
    int SelStart = 0;
    int SelLaenge = 0;
};

// Whether the character counts as part of a word in the whole-word search: digits, "@", A-Z,
// "_", "`", a-z, "´" and the German umlauts with "ß".
bool IstWortzeichen(QChar zeichen);

// Upper-cases by the rules of the user's locale, character by character, so positions stay.
QString Grossbuchstaben(const QString& text);

class TSuchenErsetzen {
public:
    // Position of the last match within the text searched (1-based), 0 when nothing has been
    // found since a dialog was opened. A replacement is made only while it is greater than 0.
    int Fundstelle = 0;

    // Applies one request to text with the selection [selStart, selStart + selLaenge). Searches
    // down from the end of the selection only, never wraps around. Replace first replaces the
    // selection, but only when it is the occurrence found before; Replace All repeats until
    // nothing is left after the caret.
    TSuchSchritt Anfrage(const QString& text, int selStart, int selLaenge, TSuchAnfrage art,
                         const TSuchOptionen& optionen);

private:
    // The first occurrence at or after von that counts (whole-word rule with restStart as the
    // start of the text searched); -1 when none.
    static int Suchen(const QString& vergleichstext, const QString& suchtext, int restStart,
                      const QString& original, bool ganzesWort);
};

// Carries out the replacements of a step on a text (for callers that hold the text as a string).
void ErsetzungenAnwenden(QString& text, const QList<TErsetzung>& ersetzungen);

} // namespace tarvik
