/*
 * Fetches the text of /proc/meminfo and picks one memory figure out of it, in bytes; 0 stands for
 * an unopened file as well as for no usable line.
 */
#include "platform/speicher.h"

#include <QFile>
#include <QRegularExpression>

namespace tarvik {

quint64 FreierSpeicherAusMeminfo(const QString& meminfo) {
    static const QRegularExpression zeile(
        QStringLiteral("^(MemAvailable|MemFree):\\s+(\\d+)\\s*(kB)?\\s*$"),
        QRegularExpression::MultilineOption);
    quint64 frei = 0;
    bool freiGefunden = false;
    for (auto it = zeile.globalMatch(meminfo); it.hasNext();) {
        const auto m = it.next();
        bool ok = false;
        quint64 wert = m.captured(2).toULongLong(&ok);
        if (!ok)
            continue;
        // "2048 kB" becomes 2097152; a number without the unit counts as bytes already.
        if (!m.captured(3).isEmpty())
            wert *= 1024;
        if (m.captured(1) == QLatin1String("MemAvailable"))
            return wert;
        // Only remembered, not returned, because a MemAvailable line may still follow and takes
        // precedence; of several MemFree lines the first counts.
        if (!freiGefunden) {
            frei = wert;
            freiGefunden = true;
        }
    }
    return frei;
}

quint64 FreierPhysischerSpeicher() {
    QFile datei(QStringLiteral("/proc/meminfo"));
    if (!datei.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    // /proc files report size 0: read to the end.
    return FreierSpeicherAusMeminfo(QString::fromLatin1(datei.readAll()));
}

} // namespace tarvik
