#pragma once
// Guards against a second running instance of the program: a lock file named after the
// program ("tarvik.exe") in the user's runtime folder. A lock left behind by a crashed
// instance is taken over.
#include <QLockFile>
#include <QString>
#include <QStringList>

namespace tarvik {

class EinzelInstanz {
public:
    explicit EinzelInstanz(const QString& name = QStringLiteral("tarvik.exe"));
    EinzelInstanz(const EinzelInstanz&) = delete;
    EinzelInstanz& operator=(const EinzelInstanz&) = delete;

    // True when this process now holds the lock (no other instance runs). The lock is
    // released when the object goes.
    bool istErste();
    QString pfad() const { return m_pfad; }

private:
    QString m_pfad;
    QLockFile m_sperre;
};

// The folder of the lock file: the runtime folder, else the temporary folder.
QString EinzelInstanzOrdner();

// True when an argument is "nolimit" introduced by "-" or "/", letter case ignored.
bool NolimitSchalter(const QStringList& argumente);

} // namespace tarvik
