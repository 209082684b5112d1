// libFuzzer harness: a server's LIST data as received, through the listing parser, in a zone
// with a summer time change (Europe/Berlin), where an hour of local times does not exist.
#include "net/ftp/ftpliste.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    return 0;
}

// The name's bytes: the raw ones where kept, else its UTF-8.
static QByteArray NamensBytes(const tarvik::FtpListenEintrag& e) {
    return e.nameRoh.isEmpty() ? e.name.toUtf8() : e.nameRoh;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t laenge) {
    const QByteArray roh(reinterpret_cast<const char*>(daten), qsizetype(laenge));
    // Spring: the six-month rule puts dates without a year into the change of the last March.
    static const QDateTime jetzt(QDate(2024, 4, 15), QTime(12, 0), Qt::LocalTime);
    const QList<tarvik::FtpListenEintrag> liste = tarvik::FtpListeLesen(roh, jetzt);
    for (const tarvik::FtpListenEintrag& e : liste) {
        // What every caller relies on: a name, a size that is no negative number, a valid time
        // (also in the hour the clock skips).
        if (e.name.isEmpty() || e.groesse < 0 || !e.zeit.isValid())
            std::abort();
        if (e.name.contains(u'\n'))
            std::abort();
        // The name is the server's, never made up: its bytes stand in the input, so a name
        // with '/' or NUL comes only from a line that holds one.
        const QByteArray bytes = NamensBytes(e);
        if (!roh.contains(bytes))
            std::abort();
        if ((e.name.contains(u'/') && !roh.contains('/')) ||
            (e.name.contains(QChar(0)) && !roh.contains('\0')))
            std::abort();
        // The kind and the mode bits say what the rights text says.
        if (e.ordner != (e.art == tarvik::FtpEintragArt::Ordner))
            std::abort();
        if (e.modus != (e.rechte.isEmpty() ? -1 : tarvik::FtpRechteModus(e.rechte)))
            std::abort();
    }
    // The single-line reader on the whole input, without the listing's length cap.
    if (laenge <= 64 * 1024)
        if (const auto e = tarvik::FtpListenZeileLesen(QString::fromLatin1(roh), jetzt))
            if (!e->zeit.isValid())
                std::abort();
    return 0;
}
