#pragma once
// Pieces of the FTP client's server file management that need no window: the rules for a new
// folder's name, the paths of tree nodes after a folder rename, and what a server name may
// become locally.
#include <QString>

#include <optional>

namespace tarvik {

// parent + "/" + name, without doubling a "/" that the parent path already ends with.
QString PfadVerbinden(const QString& eltern, const QString& name);

// The path without trailing "/" ("/" itself stays).
QString OhneSchraegstrichAmEnde(QString pfad);

// The parent folder of an absolute path by its text ("/" for "/" and the top level).
QString ElternPfad(const QString& pfad);

// The full path of a new folder `name` inside the folder `elternPfad`, or nothing when the name
// is to be ignored: empty, with a "/", or with a line break or NUL (which no command may carry).
std::optional<QString> NeuerOrdnerPfad(const QString& elternPfad, const QString& name);

// The new full path of the folder at `pfad` when it is renamed to `neuerName` in its parent.
QString UmbenannterOrdnerPfad(const QString& pfad, const QString& neuerName);

// A path after the folder `alt` became `neu`: the folder itself and every path below it follow,
// any other path stays ("/web" renamed does not touch "/website").
QString PfadNachUmbenennung(const QString& pfad, const QString& alt, const QString& neu);

// Whether a name from a server listing may become a local file name: not empty, no "/" and no
// NUL, and neither "." nor "..". Anything else could leave the local folder.
bool ServerNameLokalErlaubt(const QString& name);

} // namespace tarvik
