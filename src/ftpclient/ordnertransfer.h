#pragma once
// Window-free pieces of the FTP client's folder transfers: server path rules, the prefix walk
// of a server folder, the exclusion list of a folder upload, the folder queue and the name of
// the local folder that is uploaded.
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <deque>

namespace tarvik {

// A pair still to be handled by a folder transfer.
struct OrdnerPaar {
    QString lokal;         // local folder, ending in "/"
    QString server;        // absolute server folder
    QStringList vorfahren; // canonical local paths of the folders above it (loop guard)
};
// Appended at the end, taken from the front: all folders of one depth before the next depth.
using OrdnerWarteschlange = std::deque<OrdnerPaar>;

// "/" when empty, a leading "/" added, a trailing "/" removed (except for "/" itself).
QString ServerOrdnerNormalisieren(const QString& ordner);
// The cumulative prefixes of a server folder, each with a "/" at its end: "/a/b/c" gives
// "/a/", "/a/b/", "/a/b/c/". Empty segments (a doubled "/") are dropped.
QStringList ServerPraefixe(const QString& ordner);

// The exclusion entries from NichtSenden: split at ";" and trimmed; empty when nurAuto is set
// (then they apply to unattended runs only) or the text is empty. An empty piece ("a;;b", a
// trailing ";") excludes nothing.
QStringList AusschlusslisteBilden(const QString& nichtSenden, bool nurAuto);
// A folder is excluded when an entry occurs anywhere in its path (case respected).
bool OrdnerAusgeschlossen(const QString& ordnerPfad, const QStringList& ausschluss);
// A file is excluded when its name begins with an entry (case respected).
bool DateiAusgeschlossen(const QString& name, const QStringList& ausschluss);

// Whether a symbolic link leads to a place inside the folder wurzel (canonical, "/" at its
// end); a dangling link leads nowhere and counts as inside (its upload fails on its own).
bool LinkZielInnerhalb(const QFileInfo& link, const QString& wurzel);

// The name of the local folder (its last part); empty for the root "/".
QString LokalerOrdnerName(const QString& ordner);
// The folder with exactly one "/" at its end.
QString MitSchraegstrich(const QString& ordner);

} // namespace tarvik
