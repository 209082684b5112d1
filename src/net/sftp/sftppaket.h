#pragma once
// The bytes of SFTP version 3 packets as SftpKanal writes and reads them.
#include "net/ftptypen.h"

#include <QByteArray>
#include <QtEndian>

namespace tarvik::sftppaket {

enum : quint8 {
    kInit = 1,
    kVersion = 2,
    kOpen = 3,
    kClose = 4,
    kRead = 5,
    kWrite = 6,
    kFstat = 8,
    kSetstat = 9,
    kStatus = 101,
    kHandle = 102,
    kData = 103,
    kAttrs = 105,
    kExtended = 200,
    kExtendedReply = 201,
};
enum : quint32 {
    kReadFlag = 0x01,
    kWriteFlag = 0x02,
    kCreat = 0x08,
    kTrunc = 0x10,
    kAttrSize = 0x01,
    kAttrUidGid = 0x02,
    kAttrPermissions = 0x04,
    kAttrZeiten = 0x08 // access and modification time
};

inline void U32(QByteArray& b, quint32 v) {
    char t[4];
    qToBigEndian(v, t);
    b.append(t, 4);
}
inline void U64(QByteArray& b, quint64 v) {
    char t[8];
    qToBigEndian(v, t);
    b.append(t, 8);
}
inline void Text(QByteArray& b, const QByteArray& s) {
    U32(b, quint32(s.size()));
    b.append(s);
}

// Reads the fields of a reply in order; a reply too short for its fields is a protocol error.
class Leser {
public:
    explicit Leser(const QByteArray& d) : m_d(d) {}
    quint32 u32() {
        if (m_pos + 4 > m_d.size())
            throw FtpFehler(QStringLiteral("Unvollständige SFTP-Antwort des Servers."));
        const quint32 v = qFromBigEndian<quint32>(m_d.constData() + m_pos);
        m_pos += 4;
        return v;
    }
    QByteArray text() {
        const quint32 n = u32();
        if (m_pos + qint64(n) > m_d.size())
            throw FtpFehler(QStringLiteral("Unvollständige SFTP-Antwort des Servers."));
        const QByteArray t = m_d.mid(m_pos, n);
        m_pos += n;
        return t;
    }
    quint64 u64() {
        const quint64 hoch = u32();
        return (hoch << 32) | u32();
    }
    bool ende() const { return m_pos >= m_d.size(); }

private:
    const QByteArray& m_d;
    qsizetype m_pos = 0;
};

} // namespace tarvik::sftppaket
