/*
 * Decides whether a path is left out by the ignore files in its folders, by gitignore-style
 * patterns. IgnorierDateiLesen reads one folder's file and the IgnorierListe constructor parses it
 * into patterns; Pruefen asks a single list, matching wildcards through passt and wild.
 * IgnoriertIn asks a stack of lists, the innermost first. IgnorierPruefer walks from the root down
 * to the entry, building that stack and keeping every folder's list in m_ordner, so a file changed
 * after its first reading goes unnoticed by the same object.
 */
#include "platform/ignorierliste.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvik {

namespace {

using Z = const unsigned char*;

// Kein lets an earlier star try again further on. AbbruchAlles means that no later start can match
// either, and AbbruchBisSternStern that a single "*" ran into a "/", so only a "**" further out
// may go on. Without the two aborts, patterns with several stars would try far more starts.
enum class Ergebnis { Treffer, Kein, AbbruchAlles, AbbruchBisSternStern };

// A POSIX class name of "[[:name:]]".
bool klasseTrifft(QByteArrayView name, unsigned char c) {
    if (name == "alnum")
        return std::isalnum(c);
    if (name == "alpha")
        return std::isalpha(c);
    if (name == "blank")
        return c == ' ' || c == '\t';
    if (name == "cntrl")
        return std::iscntrl(c);
    if (name == "digit")
        return std::isdigit(c);
    if (name == "graph")
        return std::isgraph(c);
    if (name == "lower")
        return std::islower(c);
    if (name == "print")
        return std::isprint(c);
    if (name == "punct")
        return std::ispunct(c);
    if (name == "space")
        return std::isspace(c);
    if (name == "upper")
        return std::isupper(c);
    if (name == "xdigit")
        return std::isxdigit(c);
    // An unknown class name adds no character, but the bracket stays valid and its other members
    // still count.
    return false;
}

// A bracket expression; p stands on "[" and ends on its "]". Kein/Treffer, or AbbruchAlles
// for one that is not closed.
Ergebnis klammer(Z& p, Z pEnde, unsigned char tc) {
    // Reads 0 past the end, so an unclosed bracket shows up as a zero byte and not as a read
    // beyond the pattern.
    const auto zeichen = [&](Z q) -> unsigned char { return q < pEnde ? *q : 0; };
    unsigned char pc = zeichen(++p);
    const bool verneint = pc == '!' || pc == '^';
    if (verneint)
        pc = zeichen(++p);
    unsigned char vorher = 0;
    bool getroffen = false;
    // The closing test comes after the first member, so a "]" directly behind "[" or "[!" is an
    // ordinary character: "[]a]" takes "]" and "a".
    do {
        if (!pc)
            return Ergebnis::AbbruchAlles;
        if (pc == '\\') {
            pc = zeichen(++p);
            if (!pc)
                return Ergebnis::AbbruchAlles;
            if (tc == pc)
                getroffen = true;
        } else if (pc == '-' && vorher && zeichen(p + 1) && zeichen(p + 1) != ']') {
            // vorher holds the lower bound. In "[a-c-e]" the second "-" finds vorher at 0 and is a
            // plain member, so the set is a to c, "-" and "e".
            pc = zeichen(++p);
            if (pc == '\\') {
                pc = zeichen(++p);
                if (!pc)
                    return Ergebnis::AbbruchAlles;
            }
            if (tc <= pc && tc >= vorher)
                getroffen = true;
            pc = 0; // a range is no start of the next one
        } else if (pc == '[' && zeichen(p + 1) == ':') {
            const Z anfang = p + 2;
            Z q = anfang;
            while (zeichen(q) && zeichen(q) != ']')
                ++q;
            if (!zeichen(q))
                return Ergebnis::AbbruchAlles;
            if (q - anfang < 1 || q[-1] != ':') {
                if (tc == '[') // no ":]": a plain "["
                    getroffen = true;
            } else {
                p = q;
                if (klasseTrifft(QByteArrayView(anfang, q - 1 - anfang), tc))
                    getroffen = true;
                pc = 0;
            }
        } else if (tc == pc) {
            getroffen = true;
        }
        vorher = pc;
        pc = zeichen(++p);
    } while (pc != ']');
    // A "/" is refused even by a negated set: "[!a]" takes "b" but not "/".
    return getroffen == verneint || tc == '/' ? Ergebnis::Kein : Ergebnis::Treffer;
}

// Matching with "/" as the separator that only "**" crosses, after git's wildmatch.
Ergebnis wild(Z p, Z pEnde, Z t, Z tEnde, Z pAnfang) {
    for (; p < pEnde; ++p, ++t) {
        const unsigned char pc = *p;
        // With the text used up, only a star can still match nothing.
        if (t == tEnde && pc != '*')
            return Ergebnis::AbbruchAlles;
        const unsigned char tc = t < tEnde ? *t : 0;
        switch (pc) {
        case '\\':
            if (++p == pEnde || tc != *p)
                return Ergebnis::Kein;
            continue;
        case '?':
            if (tc == '/')
                return Ergebnis::Kein;
            continue;
        case '[': {
            const Ergebnis e = klammer(p, pEnde, tc);
            if (e != Ergebnis::Treffer)
                return e;
            continue;
        }
        case '*': {
            bool ueberOrdner = false;
            if (p + 1 < pEnde && p[1] == '*') {
                const Z erster = p;
                while (p + 1 < pEnde && p[1] == '*')
                    ++p;
                // "**" is special only as a whole path part; elsewhere it is a "*".
                if ((erster == pAnfang || erster[-1] == '/') && (p + 1 == pEnde || p[1] == '/')) {
                    if (p + 1 < pEnde && wild(p + 2, pEnde, t, tEnde, pAnfang) == Ergebnis::Treffer)
                        return Ergebnis::Treffer; // "**/" standing for no folder at all
                    ueberOrdner = true;
                }
            }
            ++p;
            if (p == pEnde) {
                if (!ueberOrdner && std::memchr(t, '/', size_t(tEnde - t)))
                    return Ergebnis::Kein;
                return Ergebnis::Treffer;
            }
            if (!ueberOrdner && *p == '/') {
                // One "*" before a "/" takes the rest of this path part.
                const auto* schraeg = static_cast<Z>(std::memchr(t, '/', size_t(tEnde - t)));
                if (!schraeg)
                    return Ergebnis::Kein;
                t = schraeg;
                continue; // both "/" are taken by the loop
            }
            for (; t < tEnde; ++t) {
                const Ergebnis e = wild(p, pEnde, t, tEnde, pAnfang);
                if (e != Ergebnis::Kein) {
                    if (!ueberOrdner || e != Ergebnis::AbbruchBisSternStern)
                        return e;
                } else if (!ueberOrdner && *t == '/') {
                    return Ergebnis::AbbruchBisSternStern;
                }
            }
            return Ergebnis::AbbruchAlles;
        }
        default:
            if (tc != pc)
                return Ergebnis::Kein;
            continue;
        }
    }
    // Leftover text is Kein and no abort, because an earlier star may still take more of it.
    return t == tEnde ? Ergebnis::Treffer : Ergebnis::Kein;
}

bool passt(QByteArrayView muster, QByteArrayView text) {
    const auto* p = reinterpret_cast<Z>(muster.data());
    const auto* t = reinterpret_cast<Z>(text.data());
    return wild(p, p + muster.size(), t, t + text.size(), p) == Ergebnis::Treffer;
}

// Trailing blanks go unless a "\" escapes them.
QByteArrayView ohneEndLeerzeichen(QByteArrayView zeile) {
    qsizetype ende = zeile.size();
    // Start of the current run of blanks, or -1. An escaped blank is skipped together with its
    // "\", so "foo\" followed by two blanks keeps the first and loses the second.
    qsizetype letztesLeer = -1;
    for (qsizetype i = 0; i < zeile.size(); ++i) {
        const char c = zeile[i];
        if (c == ' ') {
            if (letztesLeer < 0)
                letztesLeer = i;
        } else if (c == '\\') {
            if (++i == zeile.size())
                return zeile; // a pattern ending in "\" matches nothing anyway
            letztesLeer = -1;
        } else {
            letztesLeer = -1;
        }
    }
    if (letztesLeer >= 0)
        ende = letztesLeer;
    return zeile.first(ende);
}

} // namespace

IgnorierListe::IgnorierListe(QByteArrayView text) {
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3); // a byte order mark from an editor on Windows
    while (!text.isEmpty()) {
        const qsizetype ende = text.indexOf('\n');
        QByteArrayView zeile = ende < 0 ? text : text.first(ende);
        text = ende < 0 ? QByteArrayView() : text.sliced(ende + 1);
        if (zeile.endsWith('\r'))
            zeile.chop(1);
        if (zeile.isEmpty() || zeile.startsWith('#'))
            continue;
        zeile = ohneEndLeerzeichen(zeile);
        Muster m;
        if (zeile.startsWith('!')) {
            m.negiert = true;
            zeile = zeile.sliced(1);
        }
        if (zeile.endsWith('/') && !zeile.endsWith("\\/")) {
            m.nurOrdner = true;
            zeile.chop(1);
        }
        // Tested after the closing "/" is gone and before the leading one goes: "build/" stays
        // free to match at any depth, "/build" and "doc/x" are tied to the list's folder.
        m.verankert = zeile.contains('/');
        if (zeile.startsWith('/'))
            zeile = zeile.sliced(1);
        // Reached by lines such as "/", "!" or blanks alone, which leave no pattern.
        if (zeile.isEmpty())
            continue;
        m.text = zeile.toByteArray();
        m.woertlich = !m.text.contains('*') && !m.text.contains('?') && !m.text.contains('[') &&
                      !m.text.contains('\\');
        m_muster.push_back(std::move(m));
    }
}

IgnorierListe::Urteil IgnorierListe::Pruefen(QByteArrayView relativ, bool ordner) const {
    const QByteArrayView name = relativ.sliced(relativ.lastIndexOf('/') + 1);
    // The last matching line wins, hence backwards: after "*.log", a "!keep.log" takes keep.log
    // back in.
    for (auto it = m_muster.crbegin(); it != m_muster.crend(); ++it) {
        if (it->nurOrdner && !ordner)
            continue;
        const QByteArrayView ziel = it->verankert ? relativ : name;
        if (it->woertlich ? ziel == QByteArrayView(it->text) : passt(it->text, ziel))
            return it->negiert ? Urteil::Aufgenommen : Urteil::Ignoriert;
    }
    // Offen is distinct from Aufgenommen so that a list further out can still decide.
    return Urteil::Offen;
}

bool IgnoriertIn(const std::vector<IgnorierEbene>& ebenen, QByteArrayView voll, bool ordner) {
    // Expects the levels ordered from the outermost to the innermost; `ab` is where the path
    // relative to that level's folder begins in `voll`.
    for (auto it = ebenen.crbegin(); it != ebenen.crend(); ++it) {
        const IgnorierListe::Urteil u = it->liste->Pruefen(voll.sliced(it->ab), ordner);
        if (u != IgnorierListe::Urteil::Offen)
            return u == IgnorierListe::Urteil::Ignoriert;
    }
    return false;
}

// `ordner` must end in "/", since the name is appended as it is. True with an empty `liste` means
// no patterns; false means the file could not be read.
bool IgnorierDateiLesen(const QByteArray& ordner, std::shared_ptr<const IgnorierListe>& liste) {
    liste.reset();
    const QByteArray pfad = ordner + kIgnorierDatei;
    const int fd = ::open(pfad.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // st starts zeroed, so a failed fstat counts as unreadable, not as a folder.
        const bool ordnerStattDatei = S_ISDIR(st.st_mode);
        ::close(fd);
        return ordnerStattDatei; // a folder of that name holds no patterns
    }
    QByteArray text;
    char puffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, puffer, sizeof puffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        text.append(puffer, n);
    }
    ::close(fd);
    auto neu = std::make_shared<const IgnorierListe>(text);
    if (!neu->leer())
        liste = std::move(neu);
    return true;
}

IgnorierPruefer::IgnorierPruefer(QByteArray wurzel) : m_wurzel(std::move(wurzel)) {}

// For root "/w/" and "/w/a/b.txt", the first round judges "/w/a" as a folder, the second the whole
// path with its own `ordner`. The root itself and paths outside it are not ignored.
bool IgnorierPruefer::Ignoriert(const QByteArray& voll, bool ordner) {
    if (!voll.startsWith(m_wurzel) || voll.size() == m_wurzel.size())
        return false;
    std::vector<IgnorierEbene> ebenen;
    qsizetype ab = m_wurzel.size();
    for (;;) {
        const QByteArray ordnerPfad = voll.first(ab);
        auto it = m_ordner.find(ordnerPfad);
        if (it == m_ordner.end()) {
            Eintrag e;
            e.lesbar = IgnorierDateiLesen(ordnerPfad, e.liste);
            it = m_ordner.insert(ordnerPfad, std::move(e));
        }
        if (!it->lesbar)
            return true; // what it says is unknown: the entry is left alone
        if (it->liste)
            ebenen.push_back({it->liste, ab});
        const qsizetype schnitt = voll.indexOf('/', ab);
        const bool letzter = schnitt < 0;
        const QByteArrayView teil = QByteArrayView(voll).first(letzter ? voll.size() : schnitt);
        // The ignore file itself always counts as ignored, whatever the patterns say.
        if (letzter && teil.sliced(ab) == QByteArrayView(kIgnorierDatei))
            return true;
        // An ignored parent settles everything below it; a "!" pattern deeper down is not even
        // read.
        if (IgnoriertIn(ebenen, teil, letzter ? ordner : true))
            return true;
        if (letzter)
            return false;
        ab = schnitt + 1;
    }
}

} // namespace tarvik
