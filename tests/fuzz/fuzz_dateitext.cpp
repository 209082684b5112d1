// libFuzzer harness: the text editor's round trip of a file. The input holds a few edits and
// then the file's bytes. Checked: an unedited file is written back byte for byte; an edited one
// reads back as the edited text (no line lost or added); and where the edits add only lines of
// their own, every line left untouched keeps its line end (but the empty line right after a lone
// CR, whose LF would read as one CR LF with it).
#include "dialogs/dateitext.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void pruefen(bool bedingung) {
    if (!bedingung)
        std::abort();
}

// The line ends of bytes in order, as the editor reads them: 1 LF, 2 CR LF, 3 CR.
std::vector<int> Zeilenenden(const QByteArray& bytes) {
    std::vector<int> enden;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            enden.push_back(1);
        } else if (bytes[i] == '\r') {
            const bool crlf = i + 1 < bytes.size() && bytes[i + 1] == '\n';
            enden.push_back(crlf ? 2 : 3);
            i += crlf ? 1 : 0;
        }
    }
    return enden;
}

struct Zeile {
    QString text;
    qsizetype herkunft; // the original line it is, untouched; -1 for an edited or added one
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t laenge) {
    if (laenge < 2)
        return 0;
    const bool eigeneZeilen = daten[0] & 1; // edits write only lines of their own
    const size_t anzahl = std::min<size_t>(daten[1] % 8, (laenge - 2) / 3);
    const size_t anfang = 2 + 3 * anzahl;
    const QByteArray bytes(reinterpret_cast<const char*>(daten) + anfang,
                           qsizetype(laenge - anfang));

    const tarvik::TDateiText datei = tarvik::TDateiText::Lesen(bytes);
    pruefen(datei.Schreiben(datei.Text) == bytes);

    const QStringList alt = datei.Text.split(u'\n');
    pruefen(size_t(alt.size()) == datei.Enden.size());
    QHash<QString, int> vorkommen;
    for (const QString& z : alt)
        ++vorkommen[z];
    std::vector<Zeile> zeilen;
    for (qsizetype i = 0; i < alt.size(); ++i)
        zeilen.push_back({alt[i], i});

    int neu = 0;
    auto neueZeile = [&](uint8_t wert) {
        if (!eigeneZeilen && wert % 3 == 0)
            return QString();
        QString text;
        do
            text = QStringLiteral("neu%1-%2").arg(++neu).arg(wert);
        while (vorkommen.contains(text));
        return text;
    };
    for (size_t e = 0; e < anzahl; ++e) {
        const uint8_t art = daten[2 + 3 * e] % 4;
        const size_t stelle = daten[3 + 3 * e] % (zeilen.size() + 1);
        const uint8_t wert = daten[4 + 3 * e];
        if (art == 0 && stelle < zeilen.size()) // edited in place
            zeilen[stelle] = {neueZeile(wert), -1};
        else if (art == 1) // added
            zeilen.insert(zeilen.begin() + qsizetype(stelle), {neueZeile(wert), -1});
        else if (art == 2 && stelle < zeilen.size() && zeilen.size() > 1) // deleted
            zeilen.erase(zeilen.begin() + qsizetype(stelle));
        else if (art == 3 && stelle < zeilen.size() && !eigeneZeilen) // emptied
            zeilen[stelle] = {QString(), -1};
    }
    QStringList bearbeitet;
    for (const Zeile& z : zeilen)
        bearbeitet << z.text;
    const QString text = bearbeitet.join(u'\n');

    const std::optional<QByteArray> geschrieben = datei.Schreiben(text);
    pruefen(geschrieben.has_value()); // the edits add nothing a code page lacks
    const tarvik::TDateiText wieder = tarvik::TDateiText::Lesen(*geschrieben);
    // Lines are lines whatever the encoding: CR and LF are single bytes in both.
    pruefen(wieder.Enden.size() == zeilen.size());
    if (wieder.Zeichensatz == datei.Zeichensatz && wieder.Bom == datei.Bom)
        pruefen(wieder.Text == text);

    if (!eigeneZeilen)
        return 0;
    const std::vector<int> enden = Zeilenenden(*geschrieben);
    pruefen(enden.size() + 1 == zeilen.size());
    for (size_t j = 0; j + 1 < zeilen.size(); ++j) {
        const qsizetype o = zeilen[j].herkunft;
        // Only a line that can't be taken for another one, and that had an end.
        if (o < 0 || vorkommen.value(alt[o]) != 1 || datei.Enden[size_t(o)] == 0)
            continue;
        const bool leerNachCr = zeilen[j].text.isEmpty() && j > 0 && enden[j - 1] == 3;
        if (leerNachCr && datei.Enden[size_t(o)] == 1)
            pruefen(enden[j] == 3);
        else
            pruefen(enden[j] == datei.Enden[size_t(o)]);
    }
    return 0;
}
