#pragma once
// Planning the deletions on the server for a project, without a window or a connection: the
// files Tarvik sent whose local file is gone are deleted at exactly the path they were sent
// to, and the server folders Tarvik created are removed once nothing it sent lies below them.
// Nothing else on the server is ever touched. Masks of "NieLoeschen" protect files, and a
// safety brake stops the whole plan when the local side looks lost rather than changed.
#include "net/ftptypen.h"
#include "platform/uploadstatus.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tarvik {

struct TProjektDaten;

// The server and account a project's records belong to: "host:port" and the user name.
ServerKonto ProjektKonto(const TProjektDaten& projekt);

// The full server path of a file named `name` in the server folder `ordner`.
QString ServerPfadBilden(const QString& ordner, const QString& name);

// Whether a file (path relative to the local folder, "/"-separated) matches one of the masks
// (split at ";", trimmed; "*" and "?", letter case ignored). A mask with a "/" is matched
// against the relative path ("downloads/*" covers the whole folder), one without against the
// file name in any folder ("*.pdf"). An empty mask protects nothing.
bool Geschuetzt(const QString& nieLoeschen, const QString& relativ);

struct LoeschPlan {
    QList<ServerDatei> dateien; // to delete, by server path
    QStringList ordner;         // created folders to remove when empty, deepest first
    int aufgezeichnet = 0;      // files of the project in the record
    int geschuetzt = 0;         // gone locally but protected
    // Gone locally, but the path equals, ignoring letter case, one that stays or a local file
    // that exists: on a server that folds case it is that file. Never deleted; the record goes.
    QList<ServerDatei> gleichnamig;
    // Not empty: why nothing at all may be deleted (the safety brake); dateien and ordner
    // still show what would have been deleted.
    QString bremse;
    bool leer() const { return dateien.isEmpty() && ordner.isEmpty(); }
};

// The files are the account's records whose local file lies in the project's local folder and
// whose server path lies below its server folder; a file counts as gone when nothing exists
// at its local path. Folders are the created ones strictly below the server folder that no
// record left after the plan lies in. The brake holds when something would be deleted and the
// local folder is missing, unreadable or empty, or more than 20 % (and more than 10) of the
// project's recorded files would go. Local paths in `vorhanden` (the files a selection just
// found) count as there without looking at the disk again. A file whose server path equals,
// ignoring letter case, one that stays, or whose local path has a file in another case, is
// put in `gleichnamig` in place of being deleted; folders are compared ignoring case as well.
LoeschPlan LoeschungPlanen(const QString& lokalesVerzeichnis, const QString& serverVerzeichnis,
                           const QString& nieLoeschen, const QList<ServerDatei>& aufgezeichnet,
                           const QStringList& erstellteOrdner,
                           const QSet<QByteArray>& vorhanden = {});

// The plan for the project from the program's store.
LoeschPlan ProjektLoeschungPlanen(const TProjektDaten& projekt, UploadStatus& speicher,
                                  const QSet<QByteArray>& vorhanden = {});

// The other projects of the same account, read once: Lokal() is the local file that one of
// them keeps at `serverpfad` (its local folder mapped onto its server folder), when that file
// exists; empty otherwise. Two projects that share a server folder must not delete each
// other's files.
class AndereProjekte {
public:
    AndereProjekte(const QString& projekt, const ServerKonto& konto);
    QByteArray Lokal(const QString& serverpfad) const;

private:
    struct Zuordnung {
        QString serverBasis;
        QByteArray lokaleBasis;
    };
    QList<Zuordnung> m_ordner;
};

// Whether nothing exists at a local path any more (a file that cannot be looked at still does).
bool LokalWeg(const QByteArray& pfad);

} // namespace tarvik
