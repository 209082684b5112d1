#include "dialogs/dateitext.h"

#include "dialogs/zeilenzuordnung.h"

#include <QHashFunctions>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringTokenizer>

namespace tarvik {

namespace {

// 0x80 to 0x9F of code page 1252; 0 marks the five undefined bytes.
constexpr char16_t Cp1252Oben[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

const QByteArray Utf8Bom("\xEF\xBB\xBF");

// Strict, because the result decides the character set: a single byte 0xE4, "ä" in code page 1252,
// is refused. The flag keeps a leading U+FEFF, which the comparison needs.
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

// Gives nothing at the first character without a byte, so no substitute is written. U+0080 is one,
// as byte 0x80 reads as the euro sign; U+0081 goes back to 0x81.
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

QString NichtBearbeitbar(qint64 groesse, qint64 grenze) {
    if (groesse <= grenze)
        return {};
    constexpr qint64 KiB = 1024;
    const QString text = grenze % (KiB * KiB) == 0
                             ? QStringLiteral("%1 MiB").arg(grenze / KiB / KiB)
                         : grenze % KiB == 0 ? QStringLiteral("%1 KiB").arg(grenze / KiB)
                                             : QStringLiteral("%1 Bytes").arg(grenze);
    return QStringLiteral("sie ist größer als ") + text;
}

QString NichtBearbeitbar(const QByteArray& bytes, qint64 grenze) {
    if (const QString grund = NichtBearbeitbar(bytes.size(), grenze); !grund.isEmpty())
        return grund;
    // UTF-32 first: its little-endian mark begins with the one of UTF-16.
    if (bytes.startsWith(QByteArray("\xFF\xFE\0\0", 4)) ||
        bytes.startsWith(QByteArray("\0\0\xFE\xFF", 4)))
        return QStringLiteral("sie ist in UTF-32 kodiert");
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringLiteral("sie ist in UTF-16 kodiert");
    if (bytes.contains('\0'))
        return QStringLiteral("sie ist keine Textdatei (sie enthält Null-Bytes)");
    return {};
}

TDateiText TDateiText::Lesen(const QByteArray& bytes) {
    TDateiText datei;
    const bool bom = bytes.startsWith(Utf8Bom);
    QString roh;
    // Plain ASCII passes as UTF-8, so an "ä" added later takes two bytes. If the bytes after a
    // mark are invalid, everything, mark included, is read as code page 1252.
    if (auto utf8 = Utf8Lesen(bom ? bytes.mid(Utf8Bom.size()) : bytes)) {
        datei.Zeichensatz = TZeichensatz::Utf8;
        datei.Bom = bom;
        roh = *utf8;
    } else {
        datei.Zeichensatz = TZeichensatz::Cp1252;
        roh = Cp1252Lesen(bytes);
    }

    // Every line end becomes "\n" in the text; each line's own end is kept beside it.
    qsizetype anzahl[4] = {0, 0, 0, 0};
    datei.Text.reserve(roh.size());
    for (qsizetype i = 0; i < roh.size(); ++i) {
        const QChar c = roh.at(i);
        quint8 ende = 0;
        if (c == u'\r') {
            // The codes 1 (LF), 2 (CR LF) and 3 (lone CR) also index anzahl: "a\r\nb\rc" becomes
            // "a\nb\nc" with Enden {2, 3, 0}.
            ende = (i + 1 < roh.size() && roh.at(i + 1) == u'\n') ? 2 : 3;
            if (ende == 2)
                ++i;
        } else if (c == u'\n') {
            ende = 1;
        }
        if (ende == 0) {
            datei.Text.append(c);
            continue;
        }
        datei.Text.append(u'\n');
        datei.Enden.push_back(ende);
        ++anzahl[ende];
    }
    datei.Enden.push_back(0); // the last line ends with the file
    const qsizetype crlf = anzahl[2], lf = anzahl[1], cr = anzahl[3];
    // CR LF wins a tie, CR must outnumber LF, and a file without line ends gets "\n".
    if (crlf > 0 && crlf >= lf && crlf >= cr)
        datei.Zeilenende = "\r\n";
    else if (cr > lf)
        datei.Zeilenende = "\r";
    else
        datei.Zeilenende = "\n";
    return datei;
}

namespace {

std::vector<size_t> ZeilenHashes(const QString& text) {
    std::vector<size_t> hashes;
    for (const QStringView zeile : QStringTokenizer(text, u'\n'))
        hashes.push_back(qHash(zeile));
    return hashes;
}

} // namespace

std::optional<QByteArray> TDateiText::Schreiben(const QString& text) const {
    const std::vector<qsizetype> herkunft = ZeilenZuordnen(ZeilenHashes(Text), ZeilenHashes(text));
    const QString haeufigstes = QString::fromLatin1(Zeilenende);
    QString zeilen;
    zeilen.reserve(text.size() + qsizetype(herkunft.size()));
    qsizetype zeile = 0;
    bool nachCr = false; // what is written so far ends with a lone CR
    for (const QStringView stueck : QStringTokenizer(text, u'\n')) {
        zeilen.append(stueck);
        if (!stueck.isEmpty())
            nachCr = false;
        if (size_t(zeile) + 1 < herkunft.size()) { // every line but the last has an end
            const qsizetype alt = herkunft[size_t(zeile)];
            const quint8 ende = alt >= 0 && size_t(alt) < Enden.size() ? Enden[size_t(alt)] : 0;
            QStringView zeilenende = haeufigstes; // an added line, or the old last one
            if (ende == 1)
                zeilenende = u"\n";
            else if (ende == 2)
                zeilenende = u"\r\n";
            else if (ende == 3)
                zeilenende = u"\r";
            // An empty line's LF right after a lone CR would read as one CR LF, and the line
            // would be lost: it ends with a CR like the line before it.
            if (nachCr && zeilenende == u"\n")
                zeilenende = u"\r";
            zeilen.append(zeilenende);
            nachCr = zeilenende == u"\r";
        }
        ++zeile;
    }
    if (Zeichensatz == TZeichensatz::Cp1252)
        return Cp1252Schreiben(zeilen);
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QByteArray bytes = encoder.encode(zeilen);
    if (encoder.hasError())
        return std::nullopt; // a lone surrogate
    return Bom ? Utf8Bom + bytes : bytes;
}

} // namespace tarvik
