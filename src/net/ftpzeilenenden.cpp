/*
 * Rewrites line ends byte by byte in both directions. Each converter keeps one flag between calls,
 * so a CR LF pair split over two chunks is still seen as one.
 */
#include "net/ftpzeilenenden.h"

namespace tarvik {

void FtpNachCrLf::wandeln(const char* daten, qint64 laenge, QByteArray& aus) {
    aus.clear();
    aus.reserve(laenge + laenge / 8 + 2);
    for (qint64 i = 0; i < laenge; ++i) {
        const char c = daten[i];
        if (c == '\n' && !m_letztesCr)
            aus.append('\r');
        aus.append(c);
        m_letztesCr = c == '\r';
    }
}

void FtpNachLf::wandeln(const char* daten, qint64 laenge, QByteArray& aus) {
    aus.clear();
    aus.reserve(laenge + 1);
    for (qint64 i = 0; i < laenge; ++i) {
        const char c = daten[i];
        // A held CR vanishes before LF and is written out before anything else: CR CR LF becomes
        // CR LF.
        if (m_offenesCr) {
            m_offenesCr = false;
            if (c != '\n')
                aus.append('\r');
        }
        if (c == '\r')
            m_offenesCr = true;
        else
            aus.append(c);
    }
}

void FtpNachLf::ende(QByteArray& aus) {
    aus.clear();
    if (m_offenesCr)
        aus.append('\r');
    m_offenesCr = false;
}

} // namespace tarvik
