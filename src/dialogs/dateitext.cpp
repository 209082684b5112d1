#include "dialogs/dateitext.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace tarvik {

namespace {

// 0x80 to 0x9F of code page 1252; 0 marks the five undefined bytes.
constexpr char16_t Cp1252Oben[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

const QByteArray Utf8Bom("\xEF\xBB\xBF");

std::optional<QString> Utf8Lesen(const QByteArray& bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    // Only a text that gives back the very same bytes counts (no overlong forms, no surrogates).
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    if (QByteArray(encoder.encode(text)) != bytes)
        return std::nullopt;
    return text;
}

} // namespace

QString Cp1252Lesen(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        char16_t c = b;
        if (b >= 0x80 && b <= 0x9F && Cp1252Oben[b - 0x80] != 0)
            c = Cp1252Oben[b - 0x80];
        text[i] = QChar(c);
    }
    return text;
}

std::optional<QByteArray> Cp1252Schreiben(const QString& text) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        int b = -1;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
            b = c;
        else if (c >= 0x80 && c <= 0x9F && Cp1252Oben[c - 0x80] == 0)
            b = c; // an undefined byte read as its control character
        else
            for (int k = 0; k < 32; ++k)
                if (Cp1252Oben[k] == c) {
                    b = 0x80 + k;
                    break;
                }
        if (b < 0)
            return std::nullopt;
        bytes[i] = char(b);
    }
    return bytes;
}

TDateiText TDateiText::Lesen(const QByteArray& bytes) {
    TDateiText datei;
    const bool bom = bytes.startsWith(Utf8Bom);
    if (auto utf8 = Utf8Lesen(bom ? bytes.mid(Utf8Bom.size()) : bytes)) {
        datei.Zeichensatz = TZeichensatz::Utf8;
        datei.Bom = bom;
        datei.Text = *utf8;
    } else {
        datei.Zeichensatz = TZeichensatz::Cp1252;
        datei.Text = Cp1252Lesen(bytes);
    }

    qsizetype crlf = 0, lf = 0, cr = 0;
    const QString& t = datei.Text;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t.at(i) == u'\r') {
            if (i + 1 < t.size() && t.at(i + 1) == u'\n') {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
        } else if (t.at(i) == u'\n') {
            ++lf;
        }
    }
    if (crlf > 0 && crlf >= lf && crlf >= cr)
        datei.Zeilenende = "\r\n";
    else if (cr > lf)
        datei.Zeilenende = "\r";
    else
        datei.Zeilenende = "\n";
    datei.ZeilenendenGemischt = (crlf > 0) + (lf > 0) + (cr > 0) > 1;
    datei.Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    datei.Text.replace(u'\r', u'\n');
    return datei;
}

std::optional<QByteArray> TDateiText::Schreiben(const QString& text) const {
    QString zeilen = text;
    if (Zeilenende != "\n")
        zeilen.replace(u'\n', QString::fromLatin1(Zeilenende));
    if (Zeichensatz == TZeichensatz::Cp1252)
        return Cp1252Schreiben(zeilen);
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QByteArray bytes = encoder.encode(zeilen);
    if (encoder.hasError())
        return std::nullopt; // a lone surrogate
    return Bom ? Utf8Bom + bytes : bytes;
}

} // namespace tarvik
