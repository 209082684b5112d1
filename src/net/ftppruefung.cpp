/*
 * Works out which check an FTP server offers for an uploaded file, and supplies both sides of the
 * comparison. PruefungAusFeatures turns the FEAT lines into one choice of command and algorithm,
 * matching them against the texts from BefehlsName and ArtName. The reply parsers return an empty
 * optional for whatever they can't read, so a missing value stays distinct from a size of 0.
 * FtpHashRechner hashes local bytes piece by piece and yields the same lower-case hex form that
 * HashAusAntwort extracts.
 */
#include "net/ftppruefung.h"

#include <QRegularExpression>

#include <array>

namespace tarvik {

namespace {

// Hex digits of a hash of each kind.
int HexLaenge(FtpHashArt art) {
    switch (art) {
    case FtpHashArt::Sha256:
        return 64;
    case FtpHashArt::Sha1:
        return 40;
    case FtpHashArt::Md5:
        return 32;
    case FtpHashArt::Crc32:
        return 8;
    }
    return 0;
}

// Table for the bit-reversed CRC-32 polynomial, one entry per byte value. Entry 128 shows the
// steps: seven shifts bring it down to 1, and the eighth finds the low bit set and leaves
// 0xEDB88320.
std::array<quint32, 256> CrcTabelle() {
    std::array<quint32, 256> t{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}

} // namespace

// These texts are also compared with upper-cased FEAT words, so the X names must stay in capitals
// to be recognised.
QString BefehlsName(FtpHashBefehl befehl) {
    switch (befehl) {
    case FtpHashBefehl::Hash:
        return QStringLiteral("HASH");
    case FtpHashBefehl::XSha256:
        return QStringLiteral("XSHA256");
    case FtpHashBefehl::XSha1:
        return QStringLiteral("XSHA1");
    case FtpHashBefehl::XMd5:
        return QStringLiteral("XMD5");
    case FtpHashBefehl::XCrc:
        return QStringLiteral("XCRC");
    case FtpHashBefehl::CheckFile:
        return QStringLiteral("check-file");
    case FtpHashBefehl::Keiner:
        break;
    }
    return {};
}

// HASH carries no algorithm of its own, so it lands in the default; its real algorithm comes from
// the FEAT line.
FtpHashArt ArtVon(FtpHashBefehl befehl) {
    switch (befehl) {
    case FtpHashBefehl::XSha1:
        return FtpHashArt::Sha1;
    case FtpHashBefehl::XMd5:
        return FtpHashArt::Md5;
    case FtpHashBefehl::XCrc:
        return FtpHashArt::Crc32;
    default:
        return FtpHashArt::Sha256;
    }
}

QString ArtName(FtpHashArt art) {
    switch (art) {
    case FtpHashArt::Sha256:
        return QStringLiteral("SHA-256");
    case FtpHashArt::Sha1:
        return QStringLiteral("SHA-1");
    case FtpHashArt::Md5:
        return QStringLiteral("MD5");
    case FtpHashArt::Crc32:
        return QStringLiteral("CRC32");
    }
    return {};
}

QString FtpPruefung::beschreibung() const {
    QStringList teile;
    if (groesse)
        teile << QStringLiteral("Größe (SIZE)");
    if (hash())
        teile << ArtName(art) + QStringLiteral(" (") + BefehlsName(befehl) + QLatin1Char(')');
    if (teile.isEmpty())
        return QStringLiteral("keine");
    return teile.join(QStringLiteral(" und "));
}

QList<FtpHashBefehl> ProbeBefehle() {
    return {FtpHashBefehl::XSha256, FtpHashBefehl::XSha1, FtpHashBefehl::XMd5, FtpHashBefehl::XCrc};
}

FtpPruefung PruefungAusFeatures(const QStringList& features) {
    FtpPruefung p;
    // Only collected here, because a HASH line may still follow and takes precedence.
    QList<FtpHashBefehl> xBefehle;
    for (const QString& f : features) {
        const QString zeile = f.trimmed();
        // Trimmed first: with a leading space, the first section would be empty and no feature
        // would match.
        const QString wort = zeile.section(u' ', 0, 0).toUpper();
        if (wort == QLatin1String("SIZE")) {
            p.groesse = true;
        } else if (wort == QLatin1String("HASH")) {
            // "HASH SHA-256*;SHA-1;MD5": the star marks the algorithm in use.
            const QStringList arten = zeile.section(u' ', 1).split(u';', Qt::SkipEmptyParts);
            static const FtpHashArt folge[] = {FtpHashArt::Sha256, FtpHashArt::Sha1,
                                               FtpHashArt::Md5, FtpHashArt::Crc32};
            // Our order of preference outranks the server's star. "HASH SHA-256;SHA-1*" gives
            // SHA-256 with hashAuswaehlen set, since the server would otherwise answer with SHA-1.
            for (FtpHashArt art : folge) {
                for (const QString& a : arten) {
                    QString name = a.trimmed().toUpper();
                    const bool gewaehlt = name.endsWith(u'*');
                    if (gewaehlt)
                        name.chop(1);
                    if (name == ArtName(art)) {
                        p.befehl = FtpHashBefehl::Hash;
                        p.art = art;
                        p.hashAuswaehlen = !gewaehlt;
                        break;
                    }
                }
                if (p.befehl == FtpHashBefehl::Hash)
                    break;
            }
        } else {
            for (FtpHashBefehl b : ProbeBefehle())
                if (wort == BefehlsName(b))
                    xBefehle << b;
        }
    }
    // Also reached when a HASH line listed only algorithms not in the table above.
    if (p.befehl == FtpHashBefehl::Keiner) {
        for (FtpHashBefehl b : ProbeBefehle()) // best first
            if (xBefehle.contains(b)) {
                p.befehl = b;
                p.art = ArtVon(b);
                break;
            }
    }
    return p;
}

bool BefehlBekannt(int code) {
    // A refusal for another reason, such as 550 for a missing file, still shows that the command
    // is known.
    return code != 500 && code != 502 && code != 504 && code / 100 != 1 && code != 0;
}

std::optional<qint64> GroesseAusAntwort(int code, const QString& text) {
    if (code != 213)
        return std::nullopt;
    bool ok = false;
    // Skips the three digits and their separator, then takes the first word: "213 1234" gives
    // 1234. An empty rest fails the conversion and so returns nothing.
    const qint64 n = text.section(u'\n', 0, 0).mid(4).trimmed().section(u' ', 0, 0).toLongLong(&ok);
    if (!ok || n < 0)
        return std::nullopt;
    return n;
}

std::optional<QByteArray> HashAusAntwort(int code, const QString& text, FtpHashArt art) {
    if (code / 100 != 2)
        return std::nullopt;
    const int laenge = HexLaenge(art);
    // The hash is a word of hex digits of the right length (CRC-32 may come without leading
    // zeros); the reply's code and any range or name around it are passed over.
    const QStringList woerter =
        text.section(u'\n', 0, 0)
            .mid(4)
            .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]+$"));
    // The first fitting word wins. For CRC-32, "1A2B" is padded to "00001a2b" so it can match the
    // eight digits of ergebnis().
    for (const QString& w : woerter) {
        if (!hex.match(w).hasMatch())
            continue;
        if (w.size() == laenge)
            return w.toLatin1().toLower();
        if (art == FtpHashArt::Crc32 && w.size() < laenge)
            return QByteArray(laenge - w.size(), '0') + w.toLatin1().toLower();
    }
    return std::nullopt;
}

FtpHashRechner::FtpHashRechner(FtpHashArt art) {
    switch (art) {
    case FtpHashArt::Sha256:
        m_krypto = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
        break;
    case FtpHashArt::Sha1:
        m_krypto = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha1);
        break;
    case FtpHashArt::Md5:
        m_krypto = std::make_unique<QCryptographicHash>(QCryptographicHash::Md5);
        break;
    // QCryptographicHash has no CRC-32, so m_krypto stays null; dazu and ergebnis take that as the
    // sign to use m_crc.
    case FtpHashArt::Crc32:
        break;
    }
}

FtpHashRechner::~FtpHashRechner() = default;

void FtpHashRechner::dazu(const char* daten, qint64 laenge) {
    if (laenge <= 0)
        return;
    if (m_krypto) {
        m_krypto->addData(QByteArrayView(daten, laenge));
        return;
    }
    // Built once on first use and shared by all instances.
    static const std::array<quint32, 256> tabelle = CrcTabelle();
    quint32 c = m_crc;
    const auto* p = reinterpret_cast<const unsigned char*>(daten);
    for (qint64 i = 0; i < laenge; ++i)
        c = tabelle[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    m_crc = c;
}

QByteArray FtpHashRechner::ergebnis() const {
    if (m_krypto)
        return m_krypto->result().toHex();
    // The final inversion works on a copy, leaving m_crc ready for more data. With no bytes
    // hashed, 0xFFFFFFFF inverts to 0 and is padded to "00000000".
    return QByteArray::number(m_crc ^ 0xFFFFFFFFu, 16).rightJustified(8, '0');
}

} // namespace tarvik
