/*
 * Builds an ordered list of folders and returns the first regular file of the wanted name in it;
 * the order in which DatenOrdner appends them decides which of several copies wins.
 */
#include "platform/datendateien.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tarvik {

Q_LOGGING_CATEGORY(lcDaten, "tarvik.daten", QtWarningMsg)

QStringList DatenOrdner() {
    QStringList ordner;
    auto dazu = [&ordner](const QString& pfad) {
        // Cleaning resolves "..", so "/usr/bin/../share/tarvik" becomes "/usr/share/tarvik/", the
        // same text a data folder may give later; the duplicate is then dropped.
        const QString sauber = QDir::cleanPath(pfad) + QLatin1Char('/');
        if (!ordner.contains(sauber))
            ordner << sauber;
    };
    // applicationDirPath needs the application object; without one only the data folders are
    // searched.
    if (QCoreApplication::instance()) {
        const QString programm = QCoreApplication::applicationDirPath();
        dazu(programm);
        dazu(programm + QStringLiteral("/../share/tarvik"));
    }
    for (const QString& basis :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        dazu(basis + QStringLiteral("/tarvik"));
    return ordner;
}

QString DatenDateiFinden(const QString& name) {
    if (name.isEmpty())
        return {};
    for (const QString& ordner : DatenOrdner()) {
        const QFileInfo datei(ordner + name);
        if (datei.isFile()) {
            qCDebug(lcDaten).noquote() << name << "gefunden:" << datei.absoluteFilePath();
            return datei.absoluteFilePath();
        }
    }
    qCDebug(lcDaten).noquote() << name << "nicht gefunden in:" << DatenOrdner().join(u' ');
    return {};
}

} // namespace tarvik
