#pragma once
// The check after sending: which one a server allows, the hash of the bytes sent in the
// server's algorithm, and reading the server's answers. Window-free, so it is tested alone.
#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tarvik {

// How a server reports a file's hash.
enum class FtpHashBefehl {
    Keiner,
    Hash,      // HASH (algorithm chosen with OPTS HASH)
    XSha256,   // XSHA256
    XSha1,     // XSHA1
    XMd5,      // XMD5
    XCrc,      // XCRC (CRC-32)
    CheckFile, // SFTP: the extension "check-file-name"
};

enum class FtpHashArt { Sha256, Sha1, Md5, Crc32 };

struct FtpPruefung {
    bool groesse = false; // SIZE
    FtpHashBefehl befehl = FtpHashBefehl::Keiner;
    FtpHashArt art = FtpHashArt::Sha256;
    bool hashAuswaehlen = false; // HASH: the algorithm must be chosen with OPTS HASH first

    bool hash() const { return befehl != FtpHashBefehl::Keiner; }
    // What the status list says about it, e.g. "Größe (SIZE) und SHA-256 (HASH)".
    QString beschreibung() const;
};

// The hash a server offers for its files (FTP: HASH or an X command, SFTP: check-file).
struct ServerHashArt {
    FtpHashBefehl befehl = FtpHashBefehl::Keiner;
    FtpHashArt art = FtpHashArt::Sha256;
    bool auswaehlen = false; // HASH: chosen with OPTS HASH before the first use
};

// What the FEAT reply offers: SIZE, HASH with its algorithms (the best of SHA-256, SHA-1, MD5,
// CRC32), or the X commands (the best of them).
FtpPruefung PruefungAusFeatures(const QStringList& features);

// The X commands to probe, best first, when FEAT names no hash command.
QList<FtpHashBefehl> ProbeBefehle();
QString BefehlsName(FtpHashBefehl befehl);
FtpHashArt ArtVon(FtpHashBefehl befehl);
QString ArtName(FtpHashArt art); // "SHA-256", "SHA-1", "MD5", "CRC32"

// Whether a reply to a probe means the server knows the command (anything but "not
// understood" / "not implemented").
bool BefehlBekannt(int code);

// The size from a SIZE reply ("213 1234"); nothing for any other reply.
std::optional<qint64> GroesseAusAntwort(int code, const QString& text);
// The hash (lower-case hex) from a hash reply; nothing when it holds none of the right length.
std::optional<QByteArray> HashAusAntwort(int code, const QString& text, FtpHashArt art);

// Hashes a stream of bytes in one of the server's algorithms.
class FtpHashRechner {
public:
    explicit FtpHashRechner(FtpHashArt art);
    ~FtpHashRechner();
    void dazu(const char* daten, qint64 laenge);
    QByteArray ergebnis() const; // lower-case hex

private:
    std::unique_ptr<QCryptographicHash> m_krypto;
    quint32 m_crc = 0xFFFFFFFFu;
};

} // namespace tarvik
