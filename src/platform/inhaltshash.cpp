/*
 * Computes 128-bit XXH3 hashes and converts them to and from their 16 stored bytes. InhaltsRechner
 * holds the streaming state behind a pointer, which keeps xxhash.h out of the header, and
 * InhaltsHashLesen feeds a whole file through one such object.
 */
#include "platform/inhaltshash.h"

#include <xxhash.h>

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace tarvik {

QByteArray InhaltsHash::roh() const {
    if (!gueltig)
        return {};
    QByteArray b(16, Qt::Uninitialized);
    // Each half is written highest byte first, whatever the machine's byte order: i = 0 shifts by
    // 56, i = 7 by 0. ausRoh reads the same order back.
    for (int i = 0; i < 8; ++i) {
        b[i] = char((hoch >> (56 - 8 * i)) & 0xFF);
        b[8 + i] = char((tief >> (56 - 8 * i)) & 0xFF);
    }
    return b;
}

InhaltsHash InhaltsHash::ausRoh(const char* daten, qsizetype laenge) {
    InhaltsHash h;
    if (!daten || laenge != 16)
        return h;
    for (int i = 0; i < 8; ++i) {
        h.hoch = (h.hoch << 8) | static_cast<unsigned char>(daten[i]);
        h.tief = (h.tief << 8) | static_cast<unsigned char>(daten[8 + i]);
    }
    h.gueltig = true;
    return h;
}

struct InhaltsRechner::Zustand {
    XXH3_state_t* s = XXH3_createState();
    ~Zustand() { XXH3_freeState(s); }
};

InhaltsRechner::InhaltsRechner() : m_z(std::make_unique<Zustand>()) {
    XXH3_128bits_reset(m_z->s);
}

InhaltsRechner::~InhaltsRechner() = default;

void InhaltsRechner::neu() {
    XXH3_128bits_reset(m_z->s);
}

void InhaltsRechner::dazu(const char* daten, qint64 laenge) {
    if (laenge > 0)
        XXH3_128bits_update(m_z->s, daten, static_cast<size_t>(laenge));
}

// Taking the digest leaves the state untouched, so more bytes can follow.
InhaltsHash InhaltsRechner::ergebnis() const {
    const XXH128_hash_t h = XXH3_128bits_digest(m_z->s);
    return InhaltsHash{h.low64, h.high64, true};
}

std::optional<InhaltsHash> InhaltsHashLesen(int fd) {
    // One buffer per thread: the selection hashes many small files in a row.
    thread_local std::vector<char> puffer(256 * 1024);
    // Reused for the thread's next file, hence the reset before each run.
    thread_local InhaltsRechner rechner;
    rechner.neu();
    // Moves the descriptor's position, which ends up at the end of the file; a descriptor that
    // can't seek, such as a pipe, gives nothing.
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return std::nullopt;
    for (;;) {
        const ssize_t n = ::read(fd, puffer.data(), puffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        rechner.dazu(puffer.data(), n);
    }
    return rechner.ergebnis();
}

} // namespace tarvik
