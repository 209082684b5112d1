/*
 * Hands bytes to the kernel without blocking and polls for room; a signal only repeats the
 * interrupted call.
 */
#include "net/ftp/direktsenden.h"

#include <cerrno>

#include <poll.h>
#include <sys/socket.h>

namespace tarvik::direkt {

Schritt senden(int socket, const char* daten, qint64 anzahl, qint64& gesendet) {
    for (;;) {
        const ssize_t n = ::send(socket, daten, size_t(anzahl), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            gesendet += n;
            // A partial write counts as Gesendet: 300 of 1000 bytes taken adds 300, the rest is
            // the caller's.
            return n > 0 || anzahl == 0 ? Schritt::Gesendet : Schritt::Voll;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return Schritt::Voll;
        return Schritt::Geschlossen; // EPIPE, ECONNRESET and the like
    }
}

bool warten(int socket, int ms) {
    pollfd p{socket, POLLOUT, 0};
    int n;
    do {
        n = ::poll(&p, 1, ms);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return true; // time is up; the caller's clock decides about a stall
    // poll reports these three bits unasked, even when POLLOUT is set too.
    return (p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
}

} // namespace tarvik::direkt
