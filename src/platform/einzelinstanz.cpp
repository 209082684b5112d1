#include "platform/einzelinstanz.h"

#include <QDir>
#include <QStandardPaths>

namespace tarvik {

QString EinzelInstanzOrdner() {
    QString ordner = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (ordner.isEmpty() || !QDir(ordner).exists())
        ordner = QDir::tempPath();
    return ordner;
}

EinzelInstanz::EinzelInstanz(const QString& name)
    : m_pfad(EinzelInstanzOrdner() + QLatin1Char('/') + name + QStringLiteral(".lock")),
      m_sperre(m_pfad) {
    // Only a lock whose process is gone counts as stale, however long the first instance runs.
    m_sperre.setStaleLockTime(0);
}

bool EinzelInstanz::istErste() {
    return m_sperre.isLocked() || m_sperre.tryLock(0);
}

bool NolimitSchalter(const QStringList& argumente) {
    for (const QString& arg : argumente) {
        if (arg.size() > 1 &&
            (arg.front() == QLatin1Char('-') || arg.front() == QLatin1Char('/')) &&
            QStringView(arg).mid(1).compare(QLatin1String("nolimit"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace tarvik
