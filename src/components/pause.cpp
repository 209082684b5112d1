/*
 * Alternates between handling pending events and sleeping until the next one, with a single-shot
 * timer ensuring a last wake-up.
 */
#include "components/pause.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <limits>

namespace tarvik {

bool EreignisseWarten(qint64 ms, const std::function<bool()>& abbrechen) {
    QElapsedTimer uhr;
    uhr.start();
    QTimer wecker;
    wecker.setSingleShot(true);
    wecker.setTimerType(Qt::PreciseTimer);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Asked before the time check, so even a wait of 0 ms handles pending events and can
        // answer false.
        if (abbrechen && abbrechen())
            return false;
        const qint64 rest = ms - uhr.elapsed();
        if (rest <= 0)
            return true;
        if (!wecker.isActive())
            wecker.start(int(qMin(rest, qint64(std::numeric_limits<int>::max()))));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace tarvik
