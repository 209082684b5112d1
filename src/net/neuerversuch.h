#pragma once
// What the tries over a broken line share (uploads and downloads).
#include "net/ftptypen.h"

#include <QtGlobal>

#include <functional>

namespace tarvik {

class FtpSitzung;

// Seconds before the n-th new try (1-based): 2, 4, 8, 16, 30. About a minute in all, so a line
// that a provider cuts and dials anew (a forced nightly reconnect takes 20 to 60 s) is back
// before the run gives up.
constexpr int kNeueVersuche = 5;
inline int WarteSekunden(int versuch) {
    return versuch >= kNeueVersuche ? 30 : 1 << versuch;
}
// The status line before a new try.
QString NeuerVersuchText(int versuch);
// Waits `ms` handling the window's messages; false as soon as `abgebrochen` answers true (it is
// asked after every message and at least every 50 ms, as the callers' abort is a plain flag).
bool NeuerVersuchWarten(qint64 ms, const std::function<bool()>& abgebrochen);
// Whether a failure is the line's (lost or timed out: reset, closed, 421/425/426) and a new
// connection may mend it; a full disk, an abort or any other refusal is not.
bool LeitungsFehler(FtpSitzung& sitzung, const FtpFehler& fehler);
// Keeps an idle connection open: a NOOP over FTP, a stat of the current folder over SFTP (its
// engine answers NOOP itself, so only a request reaches the server). False when the line is
// gone; a refusal of the server is an answer and counts as a line that stands.
bool VerbindungWachhalten(FtpSitzung& sitzung);
// Connects anew after a broken line, once the n-th wait is over; false when the caller's abort
// ended the wait or the server is still away (a further try may reach it). A refused login
// throws: no new try mends it. A connection that failed writes its reason to `melder`.
bool NeuVerbinden(FtpSitzung& sitzung, int versuch,
                  const std::function<void(const QString&)>& melder,
                  const std::function<bool()>& abgebrochen);
// Runs `schritt` (a folder change, a new folder, a deletion ...) and, when the line breaks
// during it, connects anew and runs it again, with the waits and tries of a transfer. `schritt`
// must name what it acts on by its full server path: a new connection stands in the login
// folder. Other failures are thrown as they are.
void MitNeuenVersuchen(FtpSitzung& sitzung, const std::function<void()>& schritt,
                       const std::function<void(const QString&)>& melder,
                       const std::function<bool()>& abgebrochen);

} // namespace tarvik
