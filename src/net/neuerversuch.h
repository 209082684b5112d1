#pragma once
// What the tries over a broken line share (uploads and downloads).
#include "net/ftptypen.h"

#include <QtGlobal>

#include <functional>

namespace tarvik {

class FtpSitzung;

// Seconds before the n-th new try (1-based): 2, 4, 8.
constexpr int kNeueVersuche = 3;
inline int WarteSekunden(int versuch) {
    return 1 << versuch;
}
// The status line before a new try.
QString NeuerVersuchText(int versuch);
// Waits `ms` handling the window's messages; false as soon as `abgebrochen` answers true (it is
// asked after every message and at least every 50 ms, as the callers' abort is a plain flag).
bool NeuerVersuchWarten(qint64 ms, const std::function<bool()>& abgebrochen);
// Whether a failure is the line's (reset, closed, timeout, 421/425/426) and a new connection
// may mend it; a full disk or any other refusal is not.
bool LeitungsFehler(FtpSitzung& sitzung, const FtpFehler& fehler);

} // namespace tarvik
