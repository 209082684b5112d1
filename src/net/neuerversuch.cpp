/*
 * Repeats work on an FTP or SFTP session after its connection broke. MitNeuenVersuchen runs a step
 * and, when LeitungsFehler blames the line, has NeuVerbinden wait and connect until one try
 * succeeds or the tries are used up. The waits run the calling thread's event loop, so other code
 * may run meanwhile and even destroy the session; a QPointer tells whether it is still there.
 */
#include "net/neuerversuch.h"

#include "net/ftpsitzung.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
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
    wecker.start(50);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (abgebrochen && abgebrochen())
            return false;
        if (uhr.elapsed() >= ms)
            return true;
        // Sleeps until some event comes. The 50 ms timer supplies one, so the abort and the clock
        // are looked at even when nothing else happens.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

bool LeitungsFehler(FtpSitzung& sitzung, const FtpFehler& fehler) {
    if (fehler.leitung())
        return true;
    // A failure nobody named, with the connection gone since.
    return fehler.art() == FehlerArt::Sonstiges && fehler.code() == 0 && !sitzung.Verbunden();
}

bool VerbindungWachhalten(FtpSitzung& sitzung) {
    try {
        sitzung.Befehl(sitzung.Protokoll() == SitzungsProtokoll::Sftp ? QStringLiteral("SIZE .")
                                                                      : QStringLiteral("NOOP"));
        return true;
    } catch (const FtpFehler& f) {
        return !LeitungsFehler(sitzung, f);
    } catch (const std::exception&) {
        return false;
    }
}

bool NeuVerbinden(FtpSitzung& sitzung, int versuch,
                  const std::function<void(const QString&)>& melder,
                  const std::function<bool()>& abgebrochen) {
    const QPointer<FtpSitzung> da(&sitzung); // the session may go while it waits
    if (melder)
        melder(NeuerVersuchText(versuch));
    if (!NeuerVersuchWarten(WarteSekunden(versuch) * 1000, abgebrochen) || !da)
        return false;
    // Something handled during the wait may have connected the session already.
    if (sitzung.Verbunden())
        return true;
    try {
        sitzung.Verbinden();
        return true;
    } catch (const FtpFehler& e) {
        // A refused login, certificate or host key is the server's word, not the line's.
        if (!da || !e.leitung() || sitzung.Verbunden())
            throw;
        if (melder)
            melder(QStringLiteral("Neue Verbindung fehlgeschlagen: ") +
                   QString(e.text()).replace(u'\n', u' '));
        return false;
    }
}

void MitNeuenVersuchen(FtpSitzung& sitzung, const std::function<void()>& schritt,
                       const std::function<void(const QString&)>& melder,
                       const std::function<bool()>& abgebrochen) {
    const QPointer<FtpSitzung> da(&sitzung);
    // Counts over the whole call, not per break: if a first break took two tries, the next one
    // starts with try 3 and its wait of 8 s.
    int versuch = 0;
    for (;;) {
        try {
            schritt();
            return;
        } catch (const FtpFehler& e) {
            if (!da || (abgebrochen && abgebrochen()) || !LeitungsFehler(sitzung, e))
                throw;
            // The step runs again only over a connection that is there.
            for (;;) {
                // Once the tries are used up, the caller gets the failure of the step, not that of
                // the last connect.
                if (++versuch > kNeueVersuche)
                    throw;
                if (NeuVerbinden(sitzung, versuch, melder, abgebrochen))
                    break;
                // A false from NeuVerbinden earns another try only if neither an abort nor a
                // vanished session caused it.
                if (!da || (abgebrochen && abgebrochen()))
                    throw;
            }
        }
    }
}

} // namespace tarvik
