#include "dialogs/tf_chmod_rechte.h"

namespace tarvik {

TRechte RechteLesen(const QString& modusText) {
    TRechte r;
    QString text = modusText;
    // A listing shows rights only after the type letter; a letter in front of them would shift
    // every position, so any type letter is dropped, whatever it is and in either case: a text
    // of ten or more characters always has one, a shorter one when it starts with a known one.
    if (text.size() >= 10 ||
        (!text.isEmpty() && QStringLiteral("-dlbcpsD").contains(text.at(0), Qt::CaseInsensitive)))
        text.remove(0, 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int faktor = i < 3 ? 100 : i < 6 ? 10 : 1;
        int& wert = i < 3 ? r.Besitzer : i < 6 ? r.Gruppe : r.Andere;
        const QChar c = text.at(i);
        if (c == QLatin1Char('r'))
            wert += 4 * faktor;
        else if (c == QLatin1Char('w'))
            wert += 2 * faktor;
        else if (c == QLatin1Char('x'))
            wert += 1 * faktor;
    }
    static constexpr char erwartet[] = "rwxrwxrwx";
    for (int p = 0; p < 9; ++p)
        r.Kaestchen[p] = p < text.size() && text.at(p) == QLatin1Char(erwartet[p]);
    return r;
}

int GruppenWert(bool lesen, bool schreiben, bool ausfuehren, int faktor) {
    return ((lesen ? 4 : 0) + (schreiben ? 2 : 0) + (ausfuehren ? 1 : 0)) * faktor;
}

QString RechteZiffern(int besitzer, int gruppe, int andere) {
    return QString::number(besitzer + gruppe + andere);
}

} // namespace tarvik
