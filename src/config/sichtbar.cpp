/*
 * Turns control characters into visible escapes. The public functions share one pass,
 * sichtbarMachen, and differ in whether LF survives and in what they do to the text before or
 * after it.
 */
#include "config/sichtbar.h"

#include <algorithm>

namespace tarvik {

namespace {

bool steuerzeichen(QChar c, bool zeilenBehalten) {
    const char16_t u = c.unicode();
    if (u == u'\t' || (zeilenBehalten && u == u'\n'))
        return false;
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

QString sichtbarMachen(const QString& text, bool zeilenBehalten) {
    const auto unsichtbar = [zeilenBehalten](QChar c) { return steuerzeichen(c, zeilenBehalten); };
    if (std::none_of(text.cbegin(), text.cend(), unsichtbar))
        return text;
    static constexpr char ziffern[] = "0123456789abcdef";
    QString ergebnis;
    ergebnis.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (!unsichtbar(c)) {
            ergebnis.append(c);
            continue;
        }
        const char16_t u = c.unicode();
        ergebnis.append(u'\\');
        ergebnis.append(u'x');
        // Two hex digits are enough, as escaped codes end at 0x9F: ESC, 0x1B, gives digits 1 and
        // 11, so "\x1b".
        ergebnis.append(QLatin1Char(ziffern[(u >> 4) & 0xF]));
        ergebnis.append(QLatin1Char(ziffern[u & 0xF]));
    }
    return ergebnis;
}

} // namespace

QString Sichtbar(const QString& text) {
    return sichtbarMachen(text, false);
}

QString SichtbarZeilen(const QString& text) {
    if (!text.contains(u'\r'))
        return sichtbarMachen(text, true);
    QString zeilen = text;
    // CR LF must go first; otherwise "a\r\nb" would get two line breaks.
    zeilen.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return sichtbarMachen(zeilen, true);
}

QString SichtbarAlsTipp(const QString& text) {
    if (text.isEmpty())
        return text; // no tip at all
    // Escapes after Sichtbar, so only the outer paragraph acts as markup.
    return QStringLiteral("<p style='white-space:pre'>") + Sichtbar(text).toHtmlEscaped() +
           QStringLiteral("</p>");
}

} // namespace tarvik
