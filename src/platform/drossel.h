#pragma once
// A speed limit (project key "Bandbreite"): one allowance that every connection working under
// it draws on, uploads and downloads alike, so the connections of a run together stay under
// the limit. A transfer loop asks how much it may move now, moves at most that and books what
// it moved; what was moved beyond the allowance is owed and makes the next asks wait. The
// allowance saves up no more than a few pieces, so a pause is never made up by a burst.
// Safe from any thread.
#include <QtGlobal>

#include <chrono>
#include <memory>
#include <mutex>

namespace tarvik {

class Drossel {
public:
    explicit Drossel(qint64 bytesProSekunde);

    // The allowance for `kbProSekunde` kilobytes (1024 bytes) a second that every session of
    // the program with that limit shares; none for 0 or less (no limit).
    static std::shared_ptr<Drossel> Gemeinsam(int kbProSekunde);

    qint64 bytesProSekunde() const { return m_rate; }
    // How many bytes may move now, at most `hoechstens`: 0 while bytes are owed, else one
    // piece.
    qint64 frei(qint64 hoechstens);
    // `n` bytes moved (may be more than frei allowed: they are owed).
    void buchen(qint64 n);
    // Milliseconds until bytes may move again (0: now), at most `hoechstens`.
    int wartezeit(int hoechstens);

    // About 50 ms of the limit, between 4 KiB and 1 MiB.
    qint64 stueck() const { return m_stueck; }

private:
    using Uhr = std::chrono::steady_clock;
    static constexpr int kVorrat = 4; // pieces saved up at most
    void auffuellen();                // with m_sperre held

    const qint64 m_rate;
    const qint64 m_stueck;
    std::mutex m_sperre;
    double m_guthaben = 0; // bytes; negative: owed
    Uhr::time_point m_stand;
};

} // namespace tarvik
