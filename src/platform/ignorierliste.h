#pragma once
// The ignore files ".tarvikignore" of a project's local folder and of any folder below it, in
// the syntax of .gitignore: "#" comments, "!" exceptions, a leading or inner "/" ties a pattern
// to the file's folder, a trailing "/" means folders only, "*", "?", "[...]" and "**", trailing
// blanks dropped unless escaped, "\" escapes. Letter case counts, as with git on Linux. The last
// matching line of a file decides, a deeper file before a higher one, and nothing below an
// ignored folder comes back. Each file is compiled once; matching allocates nothing.
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <memory>
#include <vector>

namespace tarvik {

inline constexpr char kIgnorierDatei[] = ".tarvikignore";

// The patterns of one ignore file.
class IgnorierListe {
public:
    enum class Urteil { Offen, Ignoriert, Aufgenommen };

    IgnorierListe() = default;
    explicit IgnorierListe(QByteArrayView text);

    bool leer() const { return m_muster.empty(); }
    // What the file says about a path relative to its folder ("/"-separated, no "/" at either
    // end); Offen when no line matches.
    Urteil Pruefen(QByteArrayView relativ, bool ordner) const;

private:
    struct Muster {
        QByteArray text;        // without "!", the leading and the trailing "/"
        bool negiert = false;   // "!": an exception
        bool nurOrdner = false; // trailing "/"
        bool verankert = false; // a "/" in it: matched against the whole relative path
        bool woertlich = false; // no wildcard or escape: compared as it stands
    };
    std::vector<Muster> m_muster;
};

// The ignore files on the way to an entry of the search: the list of each folder and where,
// in the full path of an entry, the paths relative to that folder start.
struct IgnorierEbene {
    std::shared_ptr<const IgnorierListe> liste;
    qsizetype ab = 0;
};

// Whether the entry at `voll` (a full local path without a trailing "/") is ignored by the
// files of `ebenen` (the highest first). The folders on its way are the caller's to check.
bool IgnoriertIn(const std::vector<IgnorierEbene>& ebenen, QByteArrayView voll, bool ordner);

// Reads the ignore file of a folder (a path ending in "/"). Null when there is none or it is
// empty; false when one exists that cannot be read.
bool IgnorierDateiLesen(const QByteArray& ordner, std::shared_ptr<const IgnorierListe>& liste);

// Asks for paths below one root folder as the ignore files on disk say now, reading each
// folder's file once: an entry counts as ignored when a folder on its way is, or it is itself,
// or it is an ignore file, or a folder on its way holds an ignore file that cannot be read.
class IgnorierPruefer {
public:
    explicit IgnorierPruefer(QByteArray wurzel); // a local path ending in "/"
    bool Ignoriert(const QByteArray& voll, bool ordner = false);

private:
    QByteArray m_wurzel;
    struct Eintrag {
        std::shared_ptr<const IgnorierListe> liste;
        bool lesbar = true;
    };
    QHash<QByteArray, Eintrag> m_ordner;
};

} // namespace tarvik
