#include "config/kennwort.h"

#include "config/textdatei.h"

namespace tarvik {

QByteArray KennwortSchluessel() {
    const QByteArray ausUmgebung = qgetenv("TARVIK_KENNWORT_SCHLUESSEL");
    return ausUmgebung.isEmpty() ? QByteArray(KennwortSchluesselStandard) : ausUmgebung;
}

QByteArray TextChiffrieren(const QByteArray& text, const QByteArray& schluessel, int richtung) {
    if (text.isEmpty() || schluessel.isEmpty())
        return text;
    QByteArray ergebnis(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto t = static_cast<unsigned char>(text[i]);
        // Beyond the key's last letter the key starts over with its first.
        const auto k = static_cast<unsigned char>(schluessel[i % schluessel.size()]);
        const int r = richtung == 1 ? t + k : t - k + 256;
        ergebnis[i] = static_cast<char>(r % 256);
    }
    return ergebnis;
}

QString TextNachHex(const QByteArray& text) {
    return QString::fromLatin1(text.toHex().toUpper());
}

QByteArray HexNachText(const QString& hex) {
    const auto ziffer = [](QChar c) -> int {
        if (c >= u'0' && c <= u'9')
            return c.unicode() - u'0';
        if (c >= u'A' && c <= u'F')
            return c.unicode() - u'A' + 10;
        return 0;
    };
    QByteArray ergebnis;
    ergebnis.reserve(hex.size() / 2);
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
        ergebnis.append(static_cast<char>(ziffer(hex[i]) * 16 + ziffer(hex[i + 1])));
    return ergebnis;
}

namespace {
// Marks a password stored as UTF-8. A value in the Windows form holds only pairs of the digits
// 0-9 and A-F, so no reader can take one form for the other.
constexpr QLatin1StringView kUtf8Marke("UTF8:");
} // namespace

QString KennwortVerschluesseln(const QString& kennwort) {
    if (InCp1252Darstellbar(kennwort))
        return TextNachHex(TextChiffrieren(NachCp1252(kennwort), KennwortSchluessel(), 1));
    return kUtf8Marke + TextNachHex(TextChiffrieren(kennwort.toUtf8(), KennwortSchluessel(), 1));
}

QString KennwortEntschluesseln(const QString& gespeichert) {
    if (gespeichert.startsWith(kUtf8Marke))
        return QString::fromUtf8(TextChiffrieren(HexNachText(gespeichert.mid(kUtf8Marke.size())),
                                                 KennwortSchluessel(), 0));
    return VonCp1252(TextChiffrieren(HexNachText(gespeichert), KennwortSchluessel(), 0));
}

} // namespace tarvik
