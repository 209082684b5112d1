/*
 * Supports new tries after a broken line: the status text, a wait that keeps the window alive, and
 * the choice of failures worth another try.
 */
#include "net/neuerversuch.h"

#include "net/ftpsitzung.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace tarvik {

QString NeuerVersuchText(int versuch) {
    return QStringLiteral("Verbindung unterbrochen – neuer Versuch %1 von %2 in %3 s")
        .arg(versuch)
        .arg(kNeueVersuche)
        .arg(WarteSekunden(versuch));
}

bool NeuerVersuchWarten(qint64 ms, const std::function<bool()>& abgebrochen) {
    QElapsedTimer uhr;
    uhr.start();
    QTimer wecker;
    wecker.setTimerType(Qt::PreciseTimer);
    // Its ticks wake WaitForMoreEvents below, which would otherwise sleep past the deadline when
    // no event comes.
    wecker.start(50);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (abgebrochen && abgebrochen())
            return false;
        if (uhr.elapsed() >= ms)
            return true;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

bool LeitungsFehler(FtpSitzung& sitzung, const FtpFehler& fehler) {
    const int code = fehler.code();
    if (code == 421 || code == 425 || code == 426)
        return true;
    // Other codes from 400 on, such as 550, are refusals; lower ones count only if the connection
    // is gone.
    if (code >= 400)
        return false;
    return !sitzung.Verbunden();
}

} // namespace tarvik
