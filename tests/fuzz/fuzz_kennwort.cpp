// libFuzzer harness: the stored form of the password. Any stored text must read without harm;
// any password must come back exactly, and a code page 1252 password in the Windows form.
#include "config/kennwort.h"
#include "config/textdatei.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t laenge) {
    const QByteArray roh(reinterpret_cast<const char*>(daten), qsizetype(laenge));
    // Whatever stands in the file is read without harm.
    (void)tarvik::KennwortEntschluesseln(QString::fromLatin1(roh));
    (void)tarvik::KennwortEntschluesseln(QString::fromUtf8(roh));

    // The input as a password: UTF-8 (lone surrogates cannot be typed) and as code page 1252.
    for (const QString& kennwort : {QString::fromUtf8(roh), tarvik::VonCp1252(roh)}) {
        if (kennwort.contains(QChar::ReplacementCharacter))
            continue;
        const QString gespeichert = tarvik::KennwortVerschluesseln(kennwort);
        if (tarvik::KennwortEntschluesseln(gespeichert) != kennwort)
            std::abort();
        if (tarvik::InCp1252Darstellbar(kennwort) &&
            gespeichert != tarvik::TextNachHex(tarvik::TextChiffrieren(
                               tarvik::NachCp1252(kennwort), tarvik::KennwortSchluessel(), 1)))
            std::abort();
    }
    // Hex text and back.
    if (tarvik::HexNachText(tarvik::TextNachHex(roh)) != roh)
        std::abort();
    return 0;
}
