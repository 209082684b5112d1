#include "app/lokaledateiensuche.h"

#include "platform/ignorierliste.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarvik {

namespace {

// Folders on the current path of the recursion, by device and inode.
struct Ordnerkennung {
    // Inode numbers repeat between file systems, so both values are needed to tell one folder from
    // another.
    dev_t geraet;
    ino_t inode;
};

// Names compare like the entries of a Windows folder listing: letter case ignored first, then
// byte by byte, so the order is stable.
bool namensFolge(const QByteArray& a, const QByteArray& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Unsigned, so that the bytes of letters outside ASCII, 128 and up, sort after the ASCII
        // ones instead of before them where char is signed.
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        const int gx = (x >= 'a' && x <= 'z') ? x - 32 : x;
        const int gy = (y >= 'a' && y <= 'z') ? y - 32 : y;
        if (gx != gy)
            return gx < gy;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    // Settles names that differ only in case: "README" comes before "readme", since 'R' is 82 and
    // 'r' is 114.
    return a < b;
}

// Wildcard match of a case-folded name against a case-folded pattern.
bool wildcard(const QChar* m, const QChar* mEnde, const QChar* n, const QChar* nEnde) {
    // The place after the last star and the name position it was tried from. "*ab" on "aab": 'b'
    // fails against the second 'a', so the star takes one more character, and "ab" then fits the
    // rest. Only the last star is ever retried.
    const QChar* sternM = nullptr;
    const QChar* sternN = nullptr;
    while (n != nEnde) {
        // A "*" of the mask is a wildcard even where the name holds a "*" itself.
        if (m != mEnde && *m == u'*') {
            sternM = ++m;
            sternN = n;
        } else if (m != mEnde && (*m == u'?' || *m == *n)) {
            ++m;
            ++n;
        } else if (sternM) {
            m = sternM;
            n = ++sternN;
        } else {
            return false;
        }
    }
    while (m != mEnde && *m == u'*')
        ++m;
    return m == mEnde;
}

qint64 nanosekunden(const timespec& t) {
    return static_cast<qint64>(t.tv_sec) * 1'000'000'000 + static_cast<qint64>(t.tv_nsec);
}

// What one walk carries down: the folders on the current path and the ignore files that
// apply there.
struct Weg {
    std::vector<Ordnerkennung> ordner;
    std::vector<IgnorierEbene> ignorieren;
    QByteArray voll; // reused for the full path of an entry
    bool ignoriert(const QByteArray& pfad, const QByteArray& name, bool istOrdner) {
        if (ignorieren.empty())
            return false;
        voll.clear();
        voll.append(pfad).append(name);
        return IgnoriertIn(ignorieren, voll, istOrdner);
    }
};

bool durchsuchen(QByteArray& pfad, const DateiMaske& maske, bool unterverzeichnisse,
                 const SuchRueckruf& rueckruf, Weg& w) {
    std::vector<Ordnerkennung>& weg = w.ordner;
    DIR* verzeichnis = ::opendir(pfad.constData());
    if (!verzeichnis)
        return true; // missing or unreadable: nothing found, no message
    const int fd = ::dirfd(verzeichnis);
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        for (const Ordnerkennung& k : weg) {
            if (k.geraet == st.st_dev && k.inode == st.st_ino) {
                ::closedir(verzeichnis); // already on the current path: a link loop
                return true;
            }
        }
        weg.push_back({st.st_dev, st.st_ino});
    } else {
        weg.push_back({0, 0});
    }

    // Read the folder once: candidate files and possible subfolders, both in name order.
    std::vector<QByteArray> dateien;
    std::vector<QByteArray> ordner;
    bool ignorierDatei = false;
    while (const dirent* e = ::readdir(verzeichnis)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        if (std::strcmp(n, kIgnorierDatei) == 0) {
            ignorierDatei = true; // never listed, so never sent
            continue;
        }
        QByteArray name(n);
        const unsigned char typ = e->d_type;
        const bool vielleichtOrdner = typ == DT_DIR || typ == DT_LNK || typ == DT_UNKNOWN;
        const bool vielleichtDatei = typ == DT_REG || typ == DT_LNK || typ == DT_UNKNOWN;
        if (vielleichtDatei && maske.passt(name))
            dateien.push_back(name);
        if (unterverzeichnisse && vielleichtOrdner)
            ordner.push_back(std::move(name));
    }
    std::sort(dateien.begin(), dateien.end(), namensFolge);

    // The folder's own ignore file applies here and below. One that cannot be read passes
    // the folder over, like an unreadable folder: better unsent than sent against its rules.
    bool eigeneEbene = false;
    if (ignorierDatei) {
        std::shared_ptr<const IgnorierListe> liste;
        if (!IgnorierDateiLesen(pfad, liste)) {
            ::closedir(verzeichnis);
            weg.pop_back();
            return true;
        }
        if (liste) {
            w.ignorieren.push_back({std::move(liste), pfad.size()});
            eigeneEbene = true;
        }
    }

    bool weiter = true;
    for (const QByteArray& name : dateien) {
        if (w.ignoriert(pfad, name, false))
            continue;
        if (::fstatat(fd, name.constData(), &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue; // gone, a dangling link, a folder or a special file
        const SuchEintrag eintrag{name,
                                  {static_cast<qint64>(st.st_dev), static_cast<qint64>(st.st_ino),
                                   static_cast<qint64>(st.st_size), nanosekunden(st.st_mtim),
                                   nanosekunden(st.st_ctim), JetztNs()}};
        if (!rueckruf(pfad, eintrag)) {
            weiter = false;
            break;
        }
    }

    if (weiter && unterverzeichnisse) {
        std::sort(ordner.begin(), ordner.end(), namensFolge);
        const qsizetype laenge = pfad.size();
        for (const QByteArray& name : ordner) {
            if (::fstatat(fd, name.constData(), &st, 0) != 0 || !S_ISDIR(st.st_mode))
                continue;
            if (w.ignoriert(pfad, name, true))
                continue; // nothing below an ignored folder comes back
            pfad.append(name).append('/');
            weiter = durchsuchen(pfad, maske, unterverzeichnisse, rueckruf, w);
            pfad.truncate(laenge);
            if (!weiter)
                break;
        }
    }
    ::closedir(verzeichnis);
    weg.pop_back();
    if (eigeneEbene)
        w.ignorieren.pop_back();
    return weiter;
}

} // namespace

DateiMaske::DateiMaske(const QString& maske) {
    m_leer = maske.isEmpty();
    // As a plain pattern "*.*" would ask for a dot; taken as everything, it also finds "Makefile".
    m_alles = maske == QLatin1String("*.*") || maske == QLatin1String("*");
    m_muster = maske.toCaseFolded();
}

bool DateiMaske::passt(const QByteArray& name) const {
    if (m_leer)
        return false;
    if (m_alles)
        return true;
    const QString n = QFile::decodeName(name).toCaseFolded();
    return wildcard(m_muster.constData(), m_muster.constData() + m_muster.size(), n.constData(),
                    n.constData() + n.size());
}

QByteArray StartPfad(const QString& startverzeichnis) {
    QByteArray pfad =
        QFile::encodeName(startverzeichnis.isEmpty() ? QDir::currentPath() : startverzeichnis);
    if (!pfad.endsWith('/'))
        pfad.append('/');
    return pfad;
}

bool StartVerzeichnisLesbar(const QString& startverzeichnis) {
    DIR* verzeichnis = ::opendir(StartPfad(startverzeichnis).constData());
    if (!verzeichnis)
        return false;
    ::closedir(verzeichnis);
    return true;
}

bool DateienDurchsuchen(QByteArray& pfad, const DateiMaske& maske, bool unterverzeichnisse,
                        const SuchRueckruf& rueckruf) {
    if (maske.leer())
        return true; // an empty piece finds nothing
    Weg weg;
    return durchsuchen(pfad, maske, unterverzeichnisse, rueckruf, weg);
}

void DateienSuchen(const QString& startverzeichnis, const QString& masken, bool unterverzeichnisse,
                   const SuchRueckruf& rueckruf) {
    QByteArray pfad = StartPfad(startverzeichnis);
    // No masks at all means every file, while an empty piece, as between the semicolons of
    // "*.h;;*.cpp", finds nothing.
    const QStringList stuecke =
        masken.isEmpty() ? QStringList{QStringLiteral("*.*")} : masken.split(u';');
    // A name that fits two pieces, such as a.cpp with "*.cpp;a*", is reported once for each.
    for (const QString& stueck : stuecke)
        DateienDurchsuchen(pfad, DateiMaske(stueck), unterverzeichnisse, rueckruf);
}

} // namespace tarvik
