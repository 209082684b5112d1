// libFuzzer harness: the INI reader and writer. The input is a file's bytes; its first bytes
// also choose a section, key and value that are written and must read back, while every other
// entry keeps its value.
#include "config/inidatei.h"
#include "config/textdatei.h"

#include <cstdint>
#include <cstdlib>

namespace {

// A name the program could write: printable, no "=", "[", "]", ";" or line break, not blank at
// its ends (the reader trims names).
QString Name(const QByteArray& roh) {
    QString n;
    for (char c : roh)
        if (c > ' ' && c < 127 && c != '=' && c != '[' && c != ']' && c != ';')
            n += QLatin1Char(c);
    return n.isEmpty() ? QStringLiteral("x") : n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t laenge) {
    const QByteArray roh(reinterpret_cast<const char*>(daten), qsizetype(laenge));
    tarvik::IniInhalt ini = tarvik::IniInhalt::ausText(tarvik::TextDekodieren(roh));

    // Everything the readers can be asked.
    const QStringList sektionen = ini.readSections();
    for (const QString& s : sektionen) {
        for (const QString& k : ini.readSection(s)) {
            (void)ini.readString(s, k, {});
            (void)ini.readInteger(s, k, 7);
            (void)ini.valueExists(s, k);
        }
    }

    // Written text survives the file's encoding.
    if (tarvik::TextDekodieren(tarvik::TextKodieren(ini.text())) != ini.text())
        std::abort();

    const QString sektion = Name(roh.left(4));
    const QString schluessel = Name(roh.mid(4, 4));
    QString wert = QString::fromUtf8(roh.mid(8, 16)).trimmed();
    wert.remove(u'\r');
    wert.remove(u'\n');
    const tarvik::IniInhalt vorher = ini;
    ini.writeString(sektion, schluessel, wert);
    if (ini.readString(sektion, schluessel, QStringLiteral("<fehlt>")) != wert)
        std::abort();
    ini.writeInteger(sektion, schluessel + QStringLiteral("z"), -42);
    if (ini.readInteger(sektion, schluessel + QStringLiteral("z"), 0) != -42)
        std::abort();
    // Reading the written text again gives the same.
    const tarvik::IniInhalt neu = tarvik::IniInhalt::ausText(ini.text());
    if (neu.readString(sektion, schluessel, QStringLiteral("<fehlt>")) != wert)
        std::abort();
    // Other entries of other sections keep their values.
    for (const QString& s : vorher.readSections()) {
        if (s.compare(sektion, Qt::CaseInsensitive) == 0)
            continue;
        for (const QString& k : vorher.readSection(s))
            if (neu.readString(s, k, {}) != vorher.readString(s, k, {}))
                std::abort();
    }
    ini.eraseSection(sektion);
    if (ini.sectionExists(sektion))
        std::abort();
    return 0;
}
