#pragma once
// Bounds every wait of the SFTP engine from outside: libssh waits without end for a reply or
// for room to send, so a thread of its own shuts the session's socket down when a call has
// heard nothing from the server for the time-out, or when an abort is not honoured within a
// short wait. The blocked libssh call then fails at once; the connection is lost.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace tarvik {

class SftpWache {
public:
    enum class Grund { Keiner, Zeit, Abbruch };
    using Uhr = std::chrono::steady_clock;

    SftpWache();
    ~SftpWache();
    SftpWache(const SftpWache&) = delete;
    SftpWache& operator=(const SftpWache&) = delete;

    // The connection's socket (a duplicate is kept, so it is never shut after libssh closed
    // and the number was reused) and the count of bytes libssh received on it; -1: none.
    void setSocket(int fd, std::uint64_t* empfangen);
    // A call begins (nested calls count once): watched until enden().
    void beginnen(std::chrono::milliseconds frist);
    void enden();
    // Within a call: the socket is shut when the call still runs after nachsicht.
    void abbrechen(std::chrono::milliseconds nachsicht);
    void abbruchZuruecksetzen();
    // Why the socket was shut, if it was; kept until the next connection.
    Grund ausgeloest() const;

private:
    void laufen();
    void ausloesen(Grund g); // with m_sperre held

    mutable std::mutex m_sperre;
    std::condition_variable m_wecker;
    int m_fd = -1;
    std::uint64_t* m_empfangen = nullptr;
    std::uint64_t m_zuletztGezaehlt = 0;
    int m_tiefe = 0;
    std::chrono::milliseconds m_frist{60000};
    Uhr::time_point m_letzteRegung;
    Uhr::time_point m_abbruchBis;
    bool m_abbruch = false;
    Grund m_grund = Grund::Keiner;
    bool m_ende = false;
    std::thread m_faden; // last: starts when everything above stands
};

} // namespace tarvik
