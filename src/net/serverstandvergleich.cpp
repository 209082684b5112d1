/*
 * Decides from a listing entry whether a file still matches its recorded state. WieHinterlassen
 * wants a regular file, then the same size, and leaves the time to ZeitPasst, which compares as
 * finely as the listing allows.
 */
#include "net/serverstandvergleich.h"

#include <QTimeZone>

#include <cstdlib>

namespace tarvik {

namespace {

bool ZeitPasst(const FtpListenEintrag& e, qint64 mzeit) {
    if (mzeit < 0 || !e.zeit.isValid())
        return true;
    switch (e.zeitGenau) {
    case ZeitGenauigkeit::Keine:
        return true;
    case ZeitGenauigkeit::Sekunde:
        return e.zeit.toSecsSinceEpoch() == mzeit;
    case ZeitGenauigkeit::Minute: {
        // The clock time the listing showed, read as if it were UTC.
        const qint64 gezeigt =
            QDateTime(e.zeit.date(), e.zeit.time(), QTimeZone::utc()).toSecsSinceEpoch();
        // The seconds of mzeit are cut off, as the listing has none. Sent at 10:20:45 UTC and
        // shown as 12:20, d is 7200, eight quarter hours, and passes; shown as 12:21, 7260 fails.
        const qint64 d = gezeigt - (mzeit - mzeit % 60);
        return std::llabs(d) <= 14 * 3600 && d % 900 == 0;
    }
    case ZeitGenauigkeit::Tag: {
        const QDate gesendet = QDateTime::fromSecsSinceEpoch(mzeit, QTimeZone::utc()).date();
        return std::llabs(gesendet.daysTo(e.zeit.date())) <= 1;
    }
    }
    return true;
}

} // namespace

bool WieHinterlassen(const FtpListenEintrag& e, const ServerStand& stand) {
    const bool datei = !e.ordner && e.art == FtpEintragArt::Datei &&
                       (e.rechte.isEmpty() || e.rechte.startsWith(QLatin1Char('-')));
    if (!datei)
        return false;
    if (stand.groesse >= 0 && e.groesse != stand.groesse)
        return false;
    return ZeitPasst(e, stand.mzeit);
}

} // namespace tarvik
