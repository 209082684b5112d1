// libFuzzer harness: a server's LIST data as received, through the listing parser.
#include "net/ftpliste.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t laenge) {
    const QByteArray roh(reinterpret_cast<const char*>(daten), qsizetype(laenge));
    static const QDateTime jetzt(QDate(2024, 3, 15), QTime(12, 0), Qt::LocalTime);
    const QList<tarvik::FtpListenEintrag> liste = tarvik::FtpListeLesen(roh, jetzt);
    for (const tarvik::FtpListenEintrag& e : liste) {
        // What every caller relies on: a name, its bytes, a size that is no negative number.
        if (e.name.isEmpty() || e.nameRoh.isEmpty() || e.groesse < 0 || !e.zeit.isValid())
            std::abort();
        if (e.name.contains(u'\n'))
            std::abort();
        // The kind and the mode bits say what the rights text says.
        if (e.ordner != (e.art == tarvik::FtpEintragArt::Ordner))
            std::abort();
        if (e.modus != (e.rechte.isEmpty() ? -1 : tarvik::FtpRechteModus(e.rechte)))
            std::abort();
    }
    // The single-line reader on the whole input, without the listing's length cap.
    if (laenge <= 64 * 1024)
        (void)tarvik::FtpListenZeileLesen(QString::fromLatin1(roh), jetzt);
    return 0;
}
