#pragma once
// Guards against a second running instance of the program: a lock file named after the
// program ("tarvik.exe") in the user's runtime folder. Every running instance holds a shared
// lock on it, a second one included while it decides, so the lock exists exactly as long as
// any instance runs, and the system drops it with a process that ends in any way (nothing
// stale is ever left behind).
#include <QString>
#include <QStringList>

namespace tarvik {

class EinzelInstanz {
public:
    explicit EinzelInstanz(const QString& name = QStringLiteral("tarvik.exe"));
    ~EinzelInstanz();
    EinzelInstanz(const EinzelInstanz&) = delete;
    EinzelInstanz& operator=(const EinzelInstanz&) = delete;

    // False only when another instance really holds the lock. In every case this instance
    // then holds its share while the object lives (one started with "nolimit" keeps the lock
    // after the first instance has ended). A lock file that can't be made or opened counts as
    // no other instance.
    bool istErste();
    QString pfad() const { return m_pfad; }

private:
    QString m_pfad;
    int m_datei = -1;
    bool m_entschieden = false;
    bool m_erste = true;
};

// The folder of the lock file: the runtime folder, else the temporary folder.
QString EinzelInstanzOrdner();

// True when an argument is "nolimit" introduced by "-" or "/", letter case ignored.
bool NolimitSchalter(const QStringList& argumente);

} // namespace tarvik
