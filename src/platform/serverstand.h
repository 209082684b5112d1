#pragma once
#include <QByteArray>
#include <QtGlobal>

namespace tarvik {

// What the server showed for a file right after Tarvik sent it: a file there that no longer
// shows it is no longer the one Tarvik sent.
struct ServerStand {
    qint64 groesse = -1; // size; -1 not known (a text transfer changes line ends)
    qint64 mzeit = -1;   // modification time, seconds since the epoch (UTC); -1 not known
    QByteArray hash;     // the server's own hash, "<algorithm>:<hex>"; empty where none is offered
};

} // namespace tarvik
