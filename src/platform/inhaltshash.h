#pragma once
// A fast hash of a file's content (XXH3, 128 bits). The upload-state store keeps it for the
// bytes that were sent, so a file whose time stamps changed but whose bytes did not (a checkout,
// a build that writes identical output, a copy from a backup) need not be sent again.
#include <QByteArray>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace tarvik {

struct InhaltsHash {
    quint64 tief = 0;
    quint64 hoch = 0;
    bool gueltig = false; // false: no hash known
    bool operator==(const InhaltsHash&) const = default;

    // The 16 bytes as stored (high half first); empty when not valid.
    QByteArray roh() const;
    // From stored bytes; anything but 16 bytes gives an invalid hash.
    static InhaltsHash ausRoh(const char* daten, qsizetype laenge);
};

// Hashes a stream of bytes piece by piece (the bytes of a file as they are sent).
class InhaltsRechner {
public:
    InhaltsRechner();
    ~InhaltsRechner();
    InhaltsRechner(const InhaltsRechner&) = delete;
    InhaltsRechner& operator=(const InhaltsRechner&) = delete;

    void dazu(const char* daten, qint64 laenge);
    InhaltsHash ergebnis() const;
    void neu();

private:
    struct Zustand;
    std::unique_ptr<Zustand> m_z;
};

// Hashes the file at an open descriptor from its start; nothing when reading fails.
std::optional<InhaltsHash> InhaltsHashLesen(int fd);

} // namespace tarvik
