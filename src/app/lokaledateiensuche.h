#pragma once
// The file search of the local selection: masks with "*" and "?" (letter case ignored, "*.*"
// matches every name), hidden files included, the files of a folder in name order before its
// subfolders, unreadable folders passed over, and no folder entered twice along one path, so
// symbolic-link loops end. Paths are local 8-bit paths; folder paths end in "/". The ignore
// files ".tarvikignore" below the start folder hold back what they match (ignorierliste.h);
// they are never found themselves.
#include "platform/uploadstatus.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace tarvik {

// One file found by the search.
struct SuchEintrag {
    QByteArray name; // file name without folder
    DateiWerte werte;
};

// Called for every file found with its folder path; the search stops when it answers false.
using SuchRueckruf = std::function<bool(const QByteArray& pfad, const SuchEintrag& eintrag)>;

// Compiled form of one mask piece.
class DateiMaske {
public:
    explicit DateiMaske(const QString& maske);
    bool passt(const QByteArray& name) const;
    bool leer() const { return m_leer; }

private:
    QString m_muster; // case-folded
    bool m_alles = false;
    bool m_leer = false;
};

// Searches the tree below `startverzeichnis` (empty: the current directory) once for each piece
// of `masken` (split at ";", pieces as they stand, an empty piece finds nothing; an empty list
// means "*.*").
void DateienSuchen(const QString& startverzeichnis, const QString& masken, bool unterverzeichnisse,
                   const SuchRueckruf& rueckruf);

// Searches one mask in the folder `pfad` and, when wanted, below it; false when the callback
// stopped the search.
bool DateienDurchsuchen(QByteArray& pfad, const DateiMaske& maske, bool unterverzeichnisse,
                        const SuchRueckruf& rueckruf);

// Start folder as a local path ending in "/".
QByteArray StartPfad(const QString& startverzeichnis);

// Whether the search can read the start folder (an empty one is readable; a missing folder, an
// unmounted disk or one without rights is not).
bool StartVerzeichnisLesbar(const QString& startverzeichnis);

} // namespace tarvik
