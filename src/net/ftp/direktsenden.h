#pragma once
// Writes a binary upload's pieces straight into a plain TCP socket. Qt's socket would first copy
// every byte into its own write buffer and then hand it to the kernel in a second step; writing
// directly saves that copy and the extra wake-ups, which is what lets one large upload keep up
// with the fastest command-line clients.
#include <QtGlobal>

namespace tarvik::direkt {

enum class Schritt {
    Gesendet,   // some bytes went out
    Voll,       // the socket takes nothing now: wait for it
    Geschlossen // the peer closed or reset the connection; its reply tells why
};

// Sends at most `anzahl` bytes of `daten` without blocking and adds what went out to `gesendet`.
// A broken connection never raises SIGPIPE.
Schritt senden(int socket, const char* daten, qint64 anzahl, qint64& gesendet);

// Waits up to `ms` for room in the socket; answers false when the peer closed or reset it.
bool warten(int socket, int ms);

} // namespace tarvik::direkt
