#include "config/textdatei.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace tarvik {

namespace {

const QByteArray Bom("\xEF\xBB\xBF", 3);

// Code page 1252 between 0x80 and 0x9F; the five unassigned bytes map to the C1 controls of
// the same value, as Windows does, so every byte reads back unchanged.
constexpr char16_t Cp1252Hoch[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Own conversion for Qt builds without the ICU codec.
QString eigeneDekodierung(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* ziel = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        ziel[i] = (b >= 0x80 && b < 0xA0) ? QChar(Cp1252Hoch[b - 0x80]) : QChar(b);
    }
    return text;
}

int eigenesByte(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (Cp1252Hoch[i] == c)
            return 0x80 + i;
    return -1;
}

// Encodes to code page 1252; *fehler tells whether a character had no byte.
QByteArray kodiereCp1252(const QString& text, bool* fehler) {
    QStringEncoder kodierer("windows-1252");
    if (kodierer.isValid()) {
        QByteArray bytes = kodierer.encode(text);
        *fehler = kodierer.hasError();
        return bytes;
    }
    QByteArray bytes;
    bytes.reserve(text.size());
    *fehler = false;
    for (QChar c : text) {
        const int b = eigenesByte(c.unicode());
        if (b < 0)
            *fehler = true;
        bytes.append(static_cast<char>(b < 0 ? '?' : b));
    }
    return bytes;
}

} // namespace

QString VonCp1252(const QByteArray& bytes) {
    QStringDecoder dekodierer("windows-1252");
    if (dekodierer.isValid())
        return dekodierer.decode(bytes);
    return eigeneDekodierung(bytes);
}

QByteArray NachCp1252(const QString& text) {
    bool fehler = false;
    QByteArray bytes = kodiereCp1252(text, &fehler);
    if (fehler) // replace the codec's substitution byte by a visible "?"
        bytes.replace('\x1A', '?');
    return bytes;
}

bool InCp1252Darstellbar(const QString& text) {
    bool fehler = false;
    kodiereCp1252(text, &fehler);
    return !fehler;
}

QString TextDekodieren(const QByteArray& bytes) {
    if (bytes.startsWith(Bom)) {
        // Only our own mark goes: a U+FEFF that belongs to the text stays.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return utf8.decode(QByteArrayView(bytes).sliced(Bom.size()));
    }
    return VonCp1252(bytes);
}

QByteArray TextKodieren(const QString& text) {
    bool fehler = false;
    QByteArray bytes = kodiereCp1252(text, &fehler);
    if (!fehler)
        return bytes;
    return Bom + text.toUtf8();
}

bool TextDateiLesen(const QString& pfad, QString* text) {
    text->clear();
    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadOnly))
        return false;
    // A device or pipe has no size; read at most the limit plus one byte to tell.
    const QByteArray bytes = datei.read(TextDateiHoechstGroesse + 1);
    if (bytes.size() > TextDateiHoechstGroesse || datei.error() != QFileDevice::NoError)
        return false;
    *text = TextDekodieren(bytes);
    return true;
}

bool TextDateiSchreiben(const QString& pfad, const QString& text, Dateirechte rechte) {
    QSaveFile datei(pfad);
    if (!datei.open(QIODevice::WriteOnly))
        return false;
    if (rechte == Dateirechte::Privat &&
        !datei.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        datei.cancelWriting();
        return false;
    }
    const QByteArray bytes = TextKodieren(text);
    if (datei.write(bytes) != bytes.size()) {
        datei.cancelWriting();
        return false;
    }
    return datei.commit();
}

QStringList ZeilenTeilen(const QString& text) {
    QStringList zeilen;
    qsizetype anfang = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        zeilen.append(text.mid(anfang, i - anfang));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        anfang = i + 1;
    }
    if (anfang < n)
        zeilen.append(text.mid(anfang));
    return zeilen;
}

bool ZeilenLesen(const QString& pfad, QStringList* zeilen) {
    QString text;
    const bool ok = TextDateiLesen(pfad, &text);
    *zeilen = ZeilenTeilen(text);
    return ok;
}

bool ZeilenSchreiben(const QString& pfad, const QStringList& zeilen, Dateirechte rechte) {
    QString text;
    for (const QString& zeile : zeilen)
        text += zeile + QStringLiteral("\r\n");
    return TextDateiSchreiben(pfad, text, rechte);
}

} // namespace tarvik
