/*
 * Creates, reopens and finally renames the partial file of a download, checking what a name holds
 * by device and inode instead of relying on the name. TeilDateiAnlegen makes an empty file and
 * returns its path with the identity fstat gave; the methods of TeilDatei compare that identity
 * before they act. TeilDateiOeffnen gets only a path, so it judges the file by type, owner, link
 * count and size before the QFile takes the descriptor over.
 */
#include "platform/teildatei.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvik {

namespace {

QString Systemfehler(int nummer) {
    return QString::fromLocal8Bit(std::strerror(nummer));
}

// The process's file creation mask, read without changing it (umask(2) would, for every
// thread at once).
mode_t Umask() {
    QFile status(QStringLiteral("/proc/self/status"));
    // Files of /proc tell no size: read to the end.
    const QByteArray text = status.open(QIODevice::ReadOnly) ? status.readAll() : QByteArray();
    for (const QByteArray& zeile : text.split('\n')) {
        if (zeile.startsWith("Umask:")) {
            bool ok = false;
            // The mask is written in octal: "0022" gives 022, that is 18 in decimal.
            const uint maske = zeile.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return mode_t(maske & 0777);
        }
    }
    // Reached when no usable line was found; a new file then gets 0644.
    return 022;
}

} // namespace

qint64 TeilDatei::groesse() const {
    struct stat st {};
    if (::lstat(QFile::encodeName(pfad).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_dev != geraet || st.st_ino != inode)
        return -1;
    return qint64(st.st_size);
}

void TeilDatei::entfernen() const {
    // An empty partial file has size 0 and is removed too; only -1 means the name holds something
    // else.
    if (groesse() >= 0)
        ::unlink(QFile::encodeName(pfad).constData());
}

bool TeilDatei::anDieStelle(const QString& ziel) const {
    const QByteArray von = QFile::encodeName(pfad);
    const QByteArray nach = QFile::encodeName(ziel);
    const int fd = ::open(von.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    struct stat alt {};
    // A target with mode 0640 stays 0640; without a regular file there, umask 022 gives 0666 &
    // ~022 = 0644.
    const mode_t modus = ::lstat(nach.constData(), &alt) == 0 && S_ISREG(alt.st_mode)
                             ? alt.st_mode & 0777
                             : 0666 & ~Umask();
    // The order matters: fchmod runs only once the descriptor has proved to be the file created.
    const bool eigen = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == geraet &&
                       st.st_ino == inode && ::fchmod(fd, modus) == 0;
    ::close(fd);
    // The descriptor says nothing about what the name holds by now, so the name is checked again
    // before the rename.
    return eigen && groesse() >= 0 && std::rename(von.constData(), nach.constData()) == 0;
}

std::optional<TeilDatei> TeilDateiAnlegen(const QString& ziel, QString& grund) {
    const QFileInfo info(ziel);
    const QString anfang =
        info.dir().filePath(u'.' + info.fileName() + QStringLiteral(".tarvik-teil-"));
    // Only a name already taken leads to another try; other errors end the loop at once.
    for (int versuch = 0; versuch < 100; ++versuch) {
        const QString pfad =
            anfang +
            QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0');
        const int fd = ::open(QFile::encodeName(pfad).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            grund = Systemfehler(errno);
            return std::nullopt;
        }
        struct stat st {};
        const bool gelesen = ::fstat(fd, &st) == 0;
        // Kept here because close and unlink may overwrite errno.
        const int nummer = errno;
        ::close(fd);
        if (!gelesen) {
            ::unlink(QFile::encodeName(pfad).constData());
            grund = Systemfehler(nummer);
            return std::nullopt;
        }
        return TeilDatei{pfad, st.st_dev, st.st_ino};
    }
    grund = Systemfehler(EEXIST);
    return std::nullopt;
}

bool TeilDateiOeffnen(QFile& datei, const QString& pfad, qint64 ab, QString& grund) {
    // Not emptied by open(2): a file is emptied only once it is known to be ours.
    const int fd = ::open(QFile::encodeName(pfad).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        grund =
            errno == ELOOP ? QStringLiteral("Sie ist ein symbolischer Link.") : Systemfehler(errno);
        return false;
    }
    struct stat st {};
    // Emptying comes after the checks of type, links and owner. With `ab` 5000 a file of 4096
    // bytes is refused; with `ab` 0 it is cut to nothing. On success the QFile closes the
    // descriptor, otherwise it is closed below.
    if (::fstat(fd, &st) != 0)
        grund = Systemfehler(errno);
    else if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid())
        grund = QStringLiteral("Sie ist keine eigene Teildatei.");
    else if (ab > 0 && st.st_size != ab)
        grund = QStringLiteral("Sie hat nicht %1 Bytes.").arg(ab);
    else if (ab == 0 && st.st_size != 0 && ::ftruncate(fd, 0) != 0)
        grund = Systemfehler(errno);
    else if (!datei.open(fd, QIODevice::WriteOnly | QIODevice::Append,
                         QFileDevice::AutoCloseHandle))
        grund = datei.errorString();
    else
        return true;
    ::close(fd);
    return false;
}

} // namespace tarvik
