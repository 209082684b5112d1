#pragma once
// Inside of FtpMaschine shared by its source files.
#include "net/ftp/ftpmaschine.h"

#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace tarvik {

// Both ends a data connection can have: a connected socket and, in active mode, the listener
// that waits for the server.
struct FtpMaschine::Datenkanal {
    std::unique_ptr<QTcpServer> lauscher;
    std::unique_ptr<QTcpSocket> socket;
    bool schonFertig = false; // the server answered 2xx at once, no data follows
    bool closeNotify = false; // the server ended the TLS data connection with close_notify
    QString unvollstaendig;   // why the data that came is not all there was, else empty

    void schliessen() {
        if (socket)
            socket->abort();
        socket.reset();
        lauscher.reset();
    }
};

// Waits up to `ms` for data; over TLS first decrypts what the socket already holds.
void lesenWarten(QTcpSocket& s, int ms);

} // namespace tarvik
