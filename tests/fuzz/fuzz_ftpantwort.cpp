// libFuzzer harness: the control connection's reply reader. The input is what a server sends:
// lines are cut at LF (a CR before it dropped), overlong lines end the connection as in the
// engine, and one reply follows the other until the input ends.
#include "net/ftpantwort.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t laenge) {
    const QByteArray roh(reinterpret_cast<const char*>(daten), qsizetype(laenge));
    constexpr qsizetype kMaxZeile = 16 * 1024;
    tarvik::FtpAntwortLeser leser;
    qsizetype anfang = 0;
    while (anfang < roh.size()) {
        qsizetype ende = roh.indexOf('\n', anfang);
        if (ende < 0)
            break; // an unfinished line is still awaited
        QByteArray zeile = roh.mid(anfang, ende - anfang);
        anfang = ende + 1;
        if (zeile.size() > kMaxZeile)
            return 0;
        while (zeile.endsWith('\r'))
            zeile.chop(1);
        switch (leser.zeile(zeile)) {
        case tarvik::FtpAntwortLeser::Stand::Weiter:
            break;
        case tarvik::FtpAntwortLeser::Stand::Ungueltig:
        case tarvik::FtpAntwortLeser::Stand::ZuLang:
            return 0; // the engine gives the connection up
        case tarvik::FtpAntwortLeser::Stand::Fertig: {
            const tarvik::FtpAntwort a = leser.antwort();
            if (a.code < 100 || a.code > 599)
                std::abort();
            if (!a.text.startsWith(tarvik::FtpTextDekodieren(leser.ersteZeile())) && !a.achtBit)
                std::abort();
            leser = tarvik::FtpAntwortLeser();
            break;
        }
        }
    }
    return 0;
}
