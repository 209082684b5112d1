#include "dialogs/suchenersetzen.h"

#include <QHash>
#include <QLocale>

namespace tarvik {

bool IstWortzeichen(QChar zeichen) {
    const char16_t c = zeichen.unicode();
    if ((c >= u'0' && c <= u'9') || (c >= u'@' && c <= u'Z') || c == u'_' ||
        (c >= u'`' && c <= u'z'))
        return true;
    switch (c) {
    case u'\u00B4': // ´
    case u'\u00C4': // Ä
    case u'\u00D6': // Ö
    case u'\u00DC': // Ü
    case u'\u00DF': // ß
    case u'\u00E4': // ä
    case u'\u00F6': // ö
    case u'\u00FC': // ü
        return true;
    default:
        return false;
    }
}

QString Grossbuchstaben(const QString& text) {
    const QLocale locale;
    QString gross = locale.toUpper(text);
    if (gross.size() == text.size())
        return gross;
    // Some letters grow when upper-cased ("ß" to "SS"); those stay as they are, so that every
    // position in the upper-cased text is the same position in the text itself.
    QHash<char16_t, QChar> bekannt;
    gross = text;
    for (qsizetype i = 0; i < gross.size(); ++i) {
        const QChar c = text.at(i);
        auto it = bekannt.constFind(c.unicode());
        if (it == bekannt.cend()) {
            const QString eins = locale.toUpper(QString(c));
            it = bekannt.insert(c.unicode(), eins.size() == 1 ? eins.at(0) : c);
        }
        gross[i] = *it;
    }
    return gross;
}

int TSuchenErsetzen::Suchen(const QString& vergleichstext, const QString& suchtext, int restStart,
                            const QString& original, bool ganzesWort) {
    if (suchtext.isEmpty())
        return -1;
    for (qsizetype pos = vergleichstext.indexOf(suchtext, restStart); pos >= 0;
         pos = vergleichstext.indexOf(suchtext, pos + 1)) {
        if (!ganzesWort)
            return int(pos);
        const qsizetype ende = pos + suchtext.size();
        const bool linksFrei = pos == restStart || !IstWortzeichen(original.at(pos - 1));
        const bool rechtsFrei = ende >= original.size() || !IstWortzeichen(original.at(ende));
        if (linksFrei && rechtsFrei)
            return int(pos);
    }
    return -1;
}

TSuchSchritt TSuchenErsetzen::Anfrage(const QString& text, int selStart, int selLaenge,
                                      TSuchAnfrage art, const TSuchOptionen& optionen) {
    TSuchSchritt schritt;
    schritt.SelStart = selStart;
    schritt.SelLaenge = selLaenge;
    const bool gross = !optionen.GrossKleinBeachten;
    const QString suchtext = gross ? Grossbuchstaben(optionen.Suchtext) : optionen.Suchtext;
    const QString vergleich = gross ? Grossbuchstaben(text) : text;

    // The selection is replaced only while it is still the occurrence found before: a caret the
    // user has moved since then must not receive the replacement text.
    auto istFund = [&](int start, int laenge) {
        return laenge > 0 && laenge == suchtext.size() &&
               QStringView(vergleich).mid(start, laenge) == suchtext;
    };

    // Positions below are in the original text; versatz is how far the replacements so far
    // have moved them in the resulting text.
    int restStart = selStart + selLaenge;
    int versatz = 0;
    const bool ersetzen = art != TSuchAnfrage::Suchen;
    if (ersetzen && Fundstelle > 0 && istFund(selStart, selLaenge)) {
        schritt.Ersetzungen.append({selStart, selLaenge, optionen.Ersatztext});
        versatz = int(optionen.Ersatztext.size()) - selLaenge;
        schritt.SelStart = selStart + int(optionen.Ersatztext.size());
        schritt.SelLaenge = 0;
    }
    for (;;) {
        const int pos = Suchen(vergleich, suchtext, restStart, text, optionen.NurGanzesWort);
        if (pos < 0) {
            Fundstelle = 0;
            schritt.Gefunden = false;
            return schritt;
        }
        Fundstelle = pos - restStart + 1;
        schritt.Gefunden = true;
        schritt.SelStart = pos + versatz;
        schritt.SelLaenge = int(optionen.Suchtext.size());
        if (art != TSuchAnfrage::AlleErsetzen)
            return schritt;
        // Replace All: the occurrence just selected is replaced and the search goes on after it.
        schritt.Ersetzungen.append({pos, int(suchtext.size()), optionen.Ersatztext});
        versatz += int(optionen.Ersatztext.size()) - int(suchtext.size());
        restStart = pos + int(suchtext.size());
        schritt.SelStart = restStart + versatz;
        schritt.SelLaenge = 0;
    }
}

void ErsetzungenAnwenden(QString& text, const QList<TErsetzung>& ersetzungen) {
    for (auto it = ersetzungen.crbegin(); it != ersetzungen.crend(); ++it)
        text.replace(it->Start, it->Laenge, it->Text);
}

} // namespace tarvik
