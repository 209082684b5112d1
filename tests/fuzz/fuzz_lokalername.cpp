// libFuzzer harness: the check a name from a server listing passes before it becomes a local
// path (downloads of files and folders, the tree's subfolders, saving an edited file), in both
// of its places. Properties: a name with "/" or NUL, an empty name, "." and ".." are refused,
// any other name is accepted, both checks agree, and an accepted name joined to a local folder
// as the program joins them names an entry directly inside that folder (compared after
// cleaning the path, without touching the disk), also in the bytes the file system gets.
//
// Input: the first byte chooses how the rest becomes the name (UTF-8, Latin-1 or UTF-16 code
// units, so that NUL, lone surrogates and any other character occur).
#include "app/serveransicht.h"
#include "ftpclient/dateiverwaltung.h"
#include "ftpclient/ordnertransfer.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Fund(const char* was) {
    std::fprintf(stderr, "Eigenschaft verletzt: %s\n", was);
    std::abort();
}

// Local folders as the views hand them over, with and without "/" at the end, with parts that
// cleaning removes.
const char* const kOrdner[] = {"/",           "/home/nutzer/web/", "/home/nutzer/web",
                               "/tmp/a b/ü/", "/a/./b/../c/",      "//doppelt//ordner//"};

// The folder and the name of a path after cleaning.
void Teilen(const QString& pfad, QString& ordner, QString& name) {
    const QString sauber = QDir::cleanPath(pfad);
    const qsizetype schnitt = sauber.lastIndexOf(u'/');
    ordner = schnitt <= 0 ? QStringLiteral("/") : sauber.left(schnitt);
    name = sauber.mid(schnitt + 1);
}

void InnerhalbPruefen(const QString& ordner, const QString& name, const QString& pfad) {
    QString eltern;
    QString letzter;
    Teilen(pfad, eltern, letzter);
    if (eltern != QDir::cleanPath(ordner))
        Fund("Pfad liegt nicht direkt im lokalen Ordner");
    if (letzter != name)
        Fund("letzter Teil des Pfads ist nicht der Name");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t laenge) {
    if (laenge < 1)
        return 0;
    const char* roh = reinterpret_cast<const char*>(daten + 1);
    const qsizetype n = qsizetype(laenge - 1);
    QString name;
    switch (daten[0] % 3) {
    case 0:
        name = QString::fromUtf8(roh, n);
        break;
    case 1:
        name = QString::fromLatin1(roh, n);
        break;
    default:
        name = QString(reinterpret_cast<const QChar*>(roh), n / 2);
        break;
    }

    const bool verboten = name.isEmpty() || name.contains(u'/') || name.contains(QChar(0)) ||
                          name == QStringLiteral(".") || name == QStringLiteral("..");
    const bool erlaubt = tarvik::ServerNameLokalErlaubt(name);
    if (tarvik::NameLokalErlaubt(name) != erlaubt)
        Fund("die beiden Namensprüfungen sind uneins");
    if (erlaubt == verboten)
        Fund(erlaubt ? "verbotener Name angenommen" : "gewöhnlicher Name abgelehnt");
    if (!erlaubt)
        return 0;

    // What the file system gets: no separator, no NUL, no name of its own that leaves.
    const QByteArray bytes = QFile::encodeName(name);
    if (bytes.isEmpty() || bytes.contains('/') || bytes.contains('\0') || bytes == "." ||
        bytes == "..")
        Fund("Name in Bytes verlässt den Ordner");
    for (const char* o : kOrdner) {
        const QString ordner = QString::fromUtf8(o);
        // File downloads and the editor: the folder with one "/" at its end, then the name.
        InnerhalbPruefen(ordner, name, tarvik::MitSchraegstrich(ordner) + name);
        // A folder download: the new local folder, "/" at its end.
        InnerhalbPruefen(ordner, name,
                         tarvik::MitSchraegstrich(tarvik::MitSchraegstrich(ordner) + name));
        // The uploader's download: "/" added only where it is missing.
        InnerhalbPruefen(ordner, name, (ordner.endsWith(u'/') ? ordner : ordner + u'/') + name);
    }
    return 0;
}
