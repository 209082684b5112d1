/*
 * Ends socket waits that would otherwise hang, from a thread of its own. While an operation is
 * open between beginnen and enden, laufen compares the received byte count every 50 ms and shuts
 * the socket down after too long a silence or when an abort's grace has run out. The blocked call
 * then fails, and the engine asks ausgeloest for the reason. The members shared by both threads
 * are guarded by m_sperre.
 */
#include "net/sftp/sftpwache.h"

#include <atomic>

#include <sys/socket.h>
#include <unistd.h>

namespace tarvik {

namespace {
// How often the watch looks at the byte count; well below every bound it enforces.
constexpr std::chrono::milliseconds kTakt{50};
} // namespace

SftpWache::SftpWache() : m_faden([this] { laufen(); }) {}

SftpWache::~SftpWache() {
    {
        const std::lock_guard sperre(m_sperre);
        m_ende = true;
    }
    m_wecker.notify_all();
    m_faden.join();
    if (m_fd >= 0)
        ::close(m_fd);
}

void SftpWache::setSocket(int fd, std::uint64_t* empfangen) {
    const std::lock_guard sperre(m_sperre);
    if (m_fd >= 0)
        ::close(m_fd);
    // A duplicate of its own keeps the descriptor number from being reused under the watch when
    // the engine closes its socket.
    m_fd = fd >= 0 ? ::dup(fd) : -1;
    m_empfangen = m_fd >= 0 ? empfangen : nullptr;
    m_zuletztGezaehlt = 0;
    m_grund = Grund::Keiner;
}

void SftpWache::beginnen(std::chrono::milliseconds frist) {
    {
        const std::lock_guard sperre(m_sperre);
        // Operations may nest; only the outermost sets the time limit.
        if (m_tiefe++ > 0)
            return;
        m_frist = frist;
        m_letzteRegung = Uhr::now();
        m_abbruch = false;
    }
    m_wecker.notify_all();
}

void SftpWache::enden() {
    const std::lock_guard sperre(m_sperre);
    if (m_tiefe > 0)
        --m_tiefe;
    if (m_tiefe == 0)
        m_abbruch = false;
}

void SftpWache::abbrechen(std::chrono::milliseconds nachsicht) {
    {
        const std::lock_guard sperre(m_sperre);
        if (nachsicht.count() <= 0) {
            ausloesen(Grund::Abbruch);
            return;
        }
        // A repeated abort doesn't extend the grace of the first.
        if (m_tiefe == 0 || m_abbruch)
            return;
        m_abbruch = true;
        m_abbruchBis = Uhr::now() + nachsicht;
    }
    m_wecker.notify_all();
}

void SftpWache::abbruchZuruecksetzen() {
    const std::lock_guard sperre(m_sperre);
    m_abbruch = false;
}

SftpWache::Grund SftpWache::ausgeloest() const {
    const std::lock_guard sperre(m_sperre);
    return m_grund;
}

// Call with m_sperre held. The first reason stands until setSocket clears it.
void SftpWache::ausloesen(Grund g) {
    if (m_fd < 0 || m_grund != Grund::Keiner)
        return;
    // shutdown, not close: the descriptor stays valid, every wait on the socket ends at once.
    ::shutdown(m_fd, SHUT_RDWR);
    m_grund = g;
}

void SftpWache::laufen() {
    std::unique_lock sperre(m_sperre);
    while (!m_ende) {
        if (m_tiefe == 0 || m_fd < 0 || m_grund != Grund::Keiner) {
            m_wecker.wait(sperre);
            continue;
        }
        m_wecker.wait_for(sperre, kTakt);
        // wait_for gives up the lock, so the state may have changed meanwhile.
        if (m_tiefe == 0 || m_fd < 0 || m_grund != Grund::Keiner)
            continue;
        const Uhr::time_point jetzt = Uhr::now();
        // libssh counts on the engine's thread; a torn read is impossible for an aligned word.
        const std::uint64_t n =
            m_empfangen
                ? std::atomic_ref<std::uint64_t>(*m_empfangen).load(std::memory_order_relaxed)
                : 0;
        // Any received byte restarts the limit: with 60 s and the last byte at second 10, it fires
        // at about second 70.
        if (n != m_zuletztGezaehlt) {
            m_zuletztGezaehlt = n;
            m_letzteRegung = jetzt;
        }
        if (m_abbruch && jetzt >= m_abbruchBis)
            ausloesen(Grund::Abbruch);
        else if (jetzt - m_letzteRegung >= m_frist)
            ausloesen(Grund::Zeit);
    }
}

} // namespace tarvik
