// libFuzzer harness: a server's MLSD data as received, through the machine listing reader.
#include "net/ftp/ftpliste.h"
#include "net/ftp/ftpmlsd.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>

// MLSD times are UTC: in a zone with a summer time change they must stay valid.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t laenge) {
    const QByteArray roh(reinterpret_cast<const char*>(daten), qsizetype(laenge));
    const QList<tarvik::FtpListenEintrag> liste = tarvik::FtpListeLesen(
        roh, QDateTime::currentDateTime(), nullptr, tarvik::FtpListenArt::Mlsd);
    for (const tarvik::FtpListenEintrag& e : liste) {
        // What every caller relies on: a name (its bytes kept where they are no UTF-8), a size
        // that is no negative number, a time that is valid where given,
        // a folder flag that matches the kind, mode bits within 07777 and a rights text that
        // says the same.
        if (e.name.isEmpty() || e.groesse < 0 || e.name.contains(u'\n'))
            std::abort();
        if (!e.nameRoh.isEmpty() && e.nameRoh == e.name.toUtf8())
            std::abort();
        if (!e.zeit.isNull() && !e.zeit.isValid())
            std::abort();
        if (e.ordner != (e.art == tarvik::FtpEintragArt::Ordner))
            std::abort();
        if (e.modus < -1 || e.modus > 07777 || (e.modus >= 0) != !e.rechte.isEmpty())
            std::abort();
        if (e.modus >= 0 && tarvik::FtpRechteText(e.rechte[0], e.modus) != e.rechte)
            std::abort();
    }
    if (laenge <= 64 * 1024)
        (void)tarvik::FtpMlsdZeileLesen(QString::fromLatin1(roh));
    return 0;
}
