/*
 * Brings the file to the resume offset, by a plain seek or, with a listener, by reading the
 * skipped part and passing it on in blocks.
 */
#include "net/fortsetzen.h"

#include "net/ftptypen.h"

#include <QByteArray>

namespace tarvik {

void AnfangUeberspringen(QFile& datei, qint64 ab,
                         const std::function<void(const char*, qint64)>& gelesen) {
    if (ab <= 0)
        return;
    if (ab > datei.size())
        throw FtpFehler(QStringLiteral("Die lokale Datei %1 ist kürzer als der Teil auf dem "
                                       "Server (%2 Bytes).")
                            .arg(datei.fileName())
                            .arg(ab));
    if (!gelesen) {
        if (!datei.seek(ab))
            throw FtpFehler(QStringLiteral("Die lokale Datei %1 kann nicht gelesen werden: %2")
                                .arg(datei.fileName(), datei.errorString()));
        return;
    }
    // The reading starts at the file's current position, so it must be at 0. For ab = 600000, full
    // reads give 262144, 262144 and 75712 bytes.
    QByteArray puffer(256 * 1024, Qt::Uninitialized);
    for (qint64 rest = ab; rest > 0;) {
        const qint64 n = datei.read(puffer.data(), qMin<qint64>(rest, puffer.size()));
        // Zero counts as failure too: if the file shrank after the size check, rest would never
        // reach 0.
        if (n <= 0)
            throw FtpFehler(QStringLiteral("Die lokale Datei %1 kann nicht gelesen werden: %2")
                                .arg(datei.fileName(), datei.errorString()));
        gelesen(puffer.constData(), n);
        rest -= n;
    }
}

} // namespace tarvik
