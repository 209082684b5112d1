/*
 * Builds stamped log lines and, in LogdateiZusammenfuehren, writes the old log lines plus the
 * list's entries back as one file of limited length. The stamp without a time is cached per
 * thread, and both LogZeile forms put the marker before it.
 */
#include "app/logdatei.h"

#include "config/textdatei.h"

#include <QFileInfo>

namespace tarvik {

QString LogZeitstempel(const QDateTime& zeit) {
    return zeit.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString LogZeitstempel() {
    // Lines come in bursts (several per file sent): the text of one second is made once.
    static thread_local qint64 sekunde = -1;
    static thread_local QString text;
    const qint64 jetzt = QDateTime::currentMSecsSinceEpoch();
    // Compared in whole seconds: 5000 ms and 5999 ms both give 5 and share one text, 6000 ms gives
    // 6 and rebuilds it.
    if (jetzt / 1000 != sekunde) {
        sekunde = jetzt / 1000;
        text = LogZeitstempel(QDateTime::fromMSecsSinceEpoch(jetzt));
    }
    return text;
}

QString LogZeile(const QString& markierung, const QString& text, const QDateTime& zeit) {
    return markierung % LogZeitstempel(zeit) % QStringLiteral("   ") % text;
}

QString LogZeile(const QString& markierung, const QString& text) {
    return markierung % LogZeitstempel() % QStringLiteral("   ") % text;
}

bool LogdateiZusammenfuehren(const QString& pfad, int logdateiZeilen,
                             const std::function<void(const QString&)>& detailStatus,
                             const std::function<QStringList()>& eintraege) {
    if (logdateiZeilen <= 0)
        return false;
    QStringList zeilen;
    if (QFileInfo::exists(pfad)) {
        if (ZeilenLesen(pfad, &zeilen))
            detailStatus(QStringLiteral("Bestehende Log-Datei wurde eingelesen"));
        else
            zeilen.clear();
    }
    // Reported before eintraege() is asked, so that this line can itself be among the entries
    // merged.
    detailStatus(QStringLiteral("Aktuelle Log-Einträge wurden hinzugefügt"));
    zeilen += eintraege();
    // One place is kept for the closing line. With a cap of 100 and 100 lines, the notice makes
    // 101, 101 - 100 + 1 = 2 go, 99 stay and the closing line fills the cap; 99 lines need no cut.
    if (zeilen.size() >= logdateiZeilen) {
        zeilen.append(LogZeile(QString::fromLatin1(DetailMarkierung),
                               QStringLiteral("Log-Dateigrösse wird angepasst")));
        // Drop the oldest lines in one go: the same result as removing them one by one.
        const qsizetype weg = zeilen.size() - logdateiZeilen + 1;
        if (weg > 0)
            zeilen.remove(0, weg);
    }
    zeilen.append(
        LogZeile(QString::fromLatin1(DetailMarkierung), QStringLiteral("Log-Datei gespeichert")));
    return ZeilenSchreiben(pfad, zeilen, Dateirechte::Privat);
}

} // namespace tarvik
