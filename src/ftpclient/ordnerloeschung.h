#pragma once
// The walk that deletes a server folder with everything in it: depth first along first
// children, each folder's files first, every folder removed as soon as it has no subfolders
// left, from the deepest up to the start folder. The tree is the server tree's model; the steps
// that talk to the server or change the tree are the window's.
#include <QModelIndex>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractItemModel;

namespace tarvik {

struct TOrdnerLoeschSchritte {
    std::function<bool()> Abgebrochen;                      // the abort button was pressed
    std::function<bool(const QModelIndex&)> IstPlatzhalter; // a not-yet-listed marker
    std::function<void(const QModelIndex&)> Aufklappen;     // lists the node's subfolders
    std::function<QString(const QModelIndex&)> Pfad;        // the node's server path
    // Makes it the current folder; false also when the server then stands elsewhere (a link).
    std::function<bool(const QString&)> Wechseln;
    // Removes the folder's entry itself, as a link is removed (never its target); true when it
    // is gone; may be left unset. Asked before a folder is entered: a link that the listing names a
    // folder goes here and is never walked into.
    std::function<bool(const QString&)> EintragEntfernen;
    // Deletes the current folder's files, stopping between two when aborted; answers the
    // subfolders its listing shows, hidden ones (".git") included.
    std::function<QStringList()> DateienLoeschen;
    // Adds subfolders the tree does not show yet to the node, each as a not-yet-listed folder.
    std::function<void(const QModelIndex&, const QStringList&)> UnterordnerEintragen;
    std::function<bool(const QString&)> OrdnerEntfernen;     // RMD; true when removed
    std::function<void(const QModelIndex&)> KnotenEntfernen; // takes the node off the tree
    // The parent's node, entered by its full path (never by stepping up from a folder just
    // removed, which the server may no longer resolve).
    std::function<QModelIndex(const QModelIndex&)> ZumEltern;
};

// Deletes the folder of `start` and everything below it, hidden subfolders included. Stops at
// the first folder that cannot be entered, listed or removed, and between steps when aborted
// (never removes a folder after an abort); what was deleted stays deleted. Answers whether the
// start folder is gone.
bool OrdnerLoeschen(const QAbstractItemModel& baum, const QModelIndex& start,
                    const TOrdnerLoeschSchritte& schritte);

} // namespace tarvik
