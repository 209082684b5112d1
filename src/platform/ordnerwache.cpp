/*
 * Turns inotify events into signals about files and folders below one root. Starten opens the
 * descriptor and has hinzufuegen set the watches; from then on the socket notifier calls lesen()
 * from the event loop, which looks up the folder of an event by its watch descriptor and adds or
 * drops folders as they come and go. m_ordner, m_deskriptor and m_inodes describe the same set of
 * watches and have to change together. Beenden returns the object to the unwatched state, so
 * Starten can be called again.
 */
#include "platform/ordnerwache.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarvik {

namespace {

// What a file's content or presence changes by; attribute changes count, since a touched or
// chmod-ed file counts as new for the upload-state store as well.
constexpr uint32_t kMaske = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE |
                            IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                            IN_EXCL_UNLINK;

// stat follows links, so a link to a folder counts as one; a dangling link or a folder that has
// just gone gives false.
bool IstOrdner(const QByteArray& pfad, struct stat* st) {
    return ::stat(pfad.constData(), st) == 0 && S_ISDIR(st->st_mode);
}

} // namespace

OrdnerWache::OrdnerWache(QObject* parent) : QObject(parent) {}

OrdnerWache::~OrdnerWache() {
    Beenden();
}

qint64 OrdnerWache::WachenGrenze() {
    // The system's limit, and the user namespace's where it is lower (a container).
    qint64 grenze = 0;
    // The smallest positive value wins: 65536 and 10000 give 10000. A file that is missing or
    // holds no number is passed over, and 0 is left when neither helps.
    for (const char* datei :
         {"/proc/sys/fs/inotify/max_user_watches", "/proc/sys/user/max_inotify_watches"}) {
        QFile f(QString::fromLatin1(datei));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const qint64 wert = f.readAll().trimmed().toLongLong();
        if (wert > 0 && (grenze == 0 || wert < grenze))
            grenze = wert;
    }
    return grenze;
}

bool OrdnerWache::Starten(const QByteArray& wurzel, bool unterverzeichnisse) {
    Beenden();
    m_wurzel = wurzel.endsWith('/') ? wurzel : wurzel + '/';
    m_unter = unterverzeichnisse;
    m_grenzeGemeldet = false;
    m_fehler.clear();
    // Non-blocking is required: lesen() reads until read() fails and would otherwise hang the
    // event loop once the queue is empty.
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        m_fehler = QStringLiteral("inotify nicht verfügbar: ") +
                   QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_melder = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_melder.get(), &QSocketNotifier::activated, this, [this] { lesen(); });
    hinzufuegen(m_wurzel, false);
    // hinzufuegen returns nothing, so the root's entry in the map tells whether its watch was
    // made. m_fehler is still empty if the root is no folder or the watch limit was hit.
    if (!m_deskriptor.contains(m_wurzel)) {
        if (m_fehler.isEmpty())
            m_fehler = QStringLiteral("Verzeichnis kann nicht beobachtet werden: ") +
                       QFile::decodeName(m_wurzel);
        Beenden();
        return false;
    }
    return true;
}

void OrdnerWache::Beenden() {
    // The notifier goes before its descriptor is closed, so it never watches a closed or reused
    // number. m_fehler is left alone, since Starten calls this after setting it.
    m_melder.reset();
    if (m_fd >= 0)
        ::close(m_fd); // drops every watch
    m_fd = -1;
    m_ordner.clear();
    m_deskriptor.clear();
    m_inodes.clear();
}

void OrdnerWache::grenzeMelden(const QString& grund) {
    if (m_grenzeGemeldet)
        return;
    m_grenzeGemeldet = true;
    emit Grenze(grund);
}

void OrdnerWache::hinzufuegen(const QByteArray& start, bool melden) {
    // Depth-first with an explicit stack: a tree of thousands of folders costs no recursion.
    std::vector<QByteArray> stapel{start};
    while (!stapel.empty()) {
        const QByteArray ordner = std::move(stapel.back());
        stapel.pop_back();
        struct stat st {};
        if (!IstOrdner(ordner, &st))
            continue;
        // Device and inode identify a folder whatever path leads to it. This also ends cycles of
        // links, and inotify would return the same descriptor for a second path and so overwrite
        // the first entry.
        const QPair<quint64, quint64> kennung{quint64(st.st_dev), quint64(st.st_ino)};
        if (m_inodes.contains(kennung))
            continue; // reached again through a link: one watch is enough
        // The watch first, then the listing: a file created in between is seen either way.
        const int wd = ::inotify_add_watch(m_fd, ordner.constData(), kMaske);
        // A failure costs only this folder, and the rest of the stack is still tried. The root's
        // own error goes to m_fehler for Starten to return, except at the limit.
        if (wd < 0) {
            if (errno == ENOSPC || errno == ENOMEM)
                grenzeMelden(QStringLiteral("Grenze der beobachteten Verzeichnisse erreicht "
                                            "(fs.inotify.max_user_watches = %1)")
                                 .arg(WachenGrenze()));
            else if (ordner == m_wurzel)
                m_fehler = QStringLiteral("Verzeichnis kann nicht beobachtet werden: ") +
                           QFile::decodeName(ordner) + QStringLiteral(" (") +
                           QString::fromLocal8Bit(std::strerror(errno)) + u')';
            else
                grenzeMelden(QStringLiteral("Verzeichnis kann nicht beobachtet werden: ") +
                             QFile::decodeName(ordner));
            continue;
        }
        m_ordner.insert(wd, {ordner, kennung});
        m_deskriptor.insert(ordner, wd);
        m_inodes.insert(kennung);
        if (!melden && !m_unter)
            continue;
        DIR* d = ::opendir(ordner.constData());
        if (!d)
            continue;
        while (const dirent* e = ::readdir(d)) {
            const QByteArray name(e->d_name);
            if (name == "." || name == "..")
                continue;
            const QByteArray voll = ordner + name;
            bool istOrdner = e->d_type == DT_DIR;
            // The entry type alone does not tell where a link leads, and some file systems give no
            // type; only these cases cost a stat.
            if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
                struct stat ziel {};
                istOrdner = IstOrdner(voll, &ziel);
            }
            if (istOrdner) {
                if (m_unter)
                    stapel.push_back(voll + '/');
            } else if (melden) {
                // A file created between the watch and the listing is reported here and again by
                // its event, so receivers must bear repeats.
                emit Geaendert(voll);
            }
        }
        ::closedir(d);
    }
}

void OrdnerWache::entfernen(const QByteArray& ordner) {
    // The folder and everything below it.
    std::vector<int> weg;
    // Collected first because removing would upset the iteration. The trailing "/" keeps "/a/b/"
    // from matching "/a/bc/".
    for (auto it = m_ordner.cbegin(); it != m_ordner.cend(); ++it)
        if (it->pfad.startsWith(ordner))
            weg.push_back(it.key());
    for (int wd : weg) {
        const Ordner o = m_ordner.take(wd);
        m_deskriptor.remove(o.pfad);
        // Without this, a folder moved within the tree would count as already watched and get no
        // watch at its new path.
        m_inodes.remove(o.kennung);
        ::inotify_rm_watch(m_fd, wd);
    }
}

void OrdnerWache::lesen() {
    alignas(inotify_event) char puffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(m_fd, puffer, sizeof puffer);
        if (n <= 0)
            return; // EAGAIN: all read
        // Records vary in length: a 16-byte header plus the padded name, so "a.txt" with len 16
        // takes 32 bytes.
        for (char* z = puffer; z < puffer + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(z);
            z += sizeof(inotify_event) + e->len;
            // An overflow belongs to no folder (its wd is -1), so it is handled before the lookup.
            if (e->mask & IN_Q_OVERFLOW) {
                grenzeMelden(QStringLiteral("Zu viele Änderungen auf einmal, die Warteschlange der "
                                            "Ordnerüberwachung ist übergelaufen"));
                continue;
            }
            // Events still queued for a folder that entfernen dropped find no entry and are
            // skipped, as is the IN_IGNORED its removal causes.
            const auto it = m_ordner.constFind(e->wd);
            if (it == m_ordner.cend())
                continue;
            // A copy, because hinzufuegen and entfernen change m_ordner and would invalidate the
            // iterator.
            const QByteArray ordner = it->pfad;
            if (e->mask & IN_IGNORED) {
                m_deskriptor.remove(ordner);
                m_inodes.remove(it->kennung);
                m_ordner.remove(e->wd);
                continue;
            }
            if (e->len == 0)
                continue; // about the folder itself: its parent reports it
            const QByteArray voll = ordner + QByteArray(e->name);
            if (e->mask & IN_ISDIR) {
                if (e->mask & (IN_CREATE | IN_MOVED_TO)) {
                    // Files may have landed in the new folder before its watch existed and caused
                    // no event, hence the reporting.
                    if (m_unter)
                        hinzufuegen(voll + '/', true);
                } else if (e->mask & (IN_DELETE | IN_MOVED_FROM)) {
                    // Dropped before the signal, so receivers already see the reduced set of
                    // watches.
                    entfernen(voll + '/');
                    emit OrdnerWeg(voll + '/');
                }
                continue;
            }
            emit Geaendert(voll);
        }
    }
}

} // namespace tarvik
