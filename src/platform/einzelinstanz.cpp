#include "platform/einzelinstanz.h"
#include "platform/schalter.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tarvik {

namespace {

// Opens (and if need be creates, private to the user) a lock file; -1 when that is impossible.
int SperrdateiOeffnen(const QString& pfad) {
    const QByteArray name = QFile::encodeName(pfad);
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) // an existing lock of another user's making can still be shared read-only
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    return fd;
}

int Sperren(int fd, int art) {
    int ergebnis;
    do
        ergebnis = ::flock(fd, art);
    while (ergebnis != 0 && errno == EINTR);
    return ergebnis;
}

} // namespace

QString EinzelInstanzOrdner() {
    QString ordner = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (ordner.isEmpty() || !QDir(ordner).exists())
        ordner = QDir::tempPath();
    return ordner;
}

EinzelInstanz::EinzelInstanz(const QString& name)
    : m_pfad(EinzelInstanzOrdner() + QLatin1Char('/') + name + QStringLiteral(".lock")) {}

EinzelInstanz::~EinzelInstanz() {
    if (m_datei >= 0)
        ::close(m_datei); // drops this instance's share
}

bool EinzelInstanz::istErste() {
    if (m_entschieden)
        return m_erste;
    m_entschieden = true;
    m_datei = SperrdateiOeffnen(m_pfad);
    if (m_datei < 0)
        return m_erste = true; // no lock can be had here, so no other instance holds one
    // Instances decide one at a time behind a gate, so the test below and taking the share
    // are one step for every other instance.
    const int tor = SperrdateiOeffnen(m_pfad + QStringLiteral(".tor"));
    if (tor >= 0)
        Sperren(tor, LOCK_EX);
    // The exclusive lock is free exactly when no instance holds a share.
    if (Sperren(m_datei, LOCK_EX | LOCK_NB) == 0)
        m_erste = true;
    else
        m_erste = errno != EWOULDBLOCK; // any other failure is no other instance
    if (Sperren(m_datei, LOCK_SH) != 0) {
        ::close(m_datei);
        m_datei = -1;
    }
    if (tor >= 0)
        ::close(tor);
    return m_erste;
}

bool NolimitSchalter(const QStringList& argumente) {
    return SchalterGegeben(argumente, QLatin1StringView("nolimit"));
}

} // namespace tarvik
