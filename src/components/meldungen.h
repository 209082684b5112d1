#pragma once
// Every message box and input box of the program is asked through these functions, so that
// tests can answer them instead of a user (setzeBeantworter) and no test waits for a click.
#include <QString>
#include <functional>

class QWidget;

namespace tarvik {

enum class MeldungsArt {
    Information,
    Warnung,
    Fehler,
    Frage,
    FrageMitAbbruch,
    FrageAlleKeine,
    Eingabe,
    Zertifikat
};
enum class Antwort { Ok, Ja, Nein, Abbrechen, Alle, Keine };

struct Anfrage {
    MeldungsArt art = MeldungsArt::Information;
    QString titel;
    QString text;
    QString vorgabe;          // preset text of an input box
    bool neinVorgabe = false; // a question whose default button is "&Nein"
    QString dauerhaft = {};   // a trust question's "for good" button; empty: the certificate's
};

// Answers an Anfrage; for an input box the answer text goes to *eingabe.
using Beantworter = std::function<Antwort(const Anfrage&, QString* eingabe)>;

// Replaces the real boxes (nullptr/empty restores them). Returns the previous answerer.
Beantworter setzeBeantworter(Beantworter beantworter);

// Information box with "OK".
void Meldung(const QString& text, QWidget* parent = nullptr, const QString& titel = {});
// Error box with "OK".
void Fehlermeldung(const QString& text, QWidget* parent = nullptr, const QString& titel = {});
// Question with "&Ja" / "&Nein"; true only when answered "&Ja". With neinVorgabe, Enter answers
// "&Nein".
bool Frage(const QString& text, QWidget* parent = nullptr, const QString& titel = {},
           bool neinVorgabe = false);
// Question with "&Ja" / "&Nein" / "Abbrechen".
Antwort FrageMitAbbruch(const QString& text, QWidget* parent = nullptr, const QString& titel = {});
// Question with "&Ja" / "&Nein" / "&Alle" / "&Keine" (for this and every further case); Enter
// and Escape answer "&Nein".
Antwort FrageAlleKeine(const QString& text, QWidget* parent = nullptr, const QString& titel = {});
// A server certificate that failed the check, described in text: "Zertifikat dauerhaft
// vertrauen" (or the button text `dauerhaft`, e.g. for an SFTP host key) answers Ja, "Nur dieses
// Mal" answers Ok, "Abbrechen" (and closing) Abbrechen.
Antwort ZertifikatFrage(const QString& text, QWidget* parent = nullptr, const QString& titel = {},
                        const QString& dauerhaft = {});
// Input box; true when confirmed with OK, then wert holds the text.
bool Eingabe(const QString& titel, const QString& prompt, QString& wert, QWidget* parent = nullptr);

} // namespace tarvik
