#pragma once
// A second SFTP server beside OpenSSH: asyncssh (Debian's python3-asyncssh, run with
// /usr/bin/python3) on 127.0.0.1, a free port, a fresh temporary root seen by the client as "/",
// a fresh Ed25519 host key and password login. Like servers on Go's pkg/sftp it answers a read
// with at most 32 KiB, and it offers no posix-rename@openssh.com. Stopped when the object goes.
//
//   tarvik::test::AsyncsshTestServer server;
//   QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
//   m.setHostSchluesselPin(server.hostSchluesselPin());
//   m.verbinden(QStringLiteral("127.0.0.1"), server.port());
//   m.anmelden(server.benutzer(), server.kennwort());
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tarvik::test {

class AsyncsshTestServer {
public:
    // stoerungen: options of asyncsshtestserver.py such as "--ende-bei=N" (its help names them).
    explicit AsyncsshTestServer(const QStringList& stoerungen = {});
    ~AsyncsshTestServer();
    AsyncsshTestServer(const AsyncsshTestServer&) = delete;
    AsyncsshTestServer& operator=(const AsyncsshTestServer&) = delete;

    bool laeuft() const { return m_port != 0; }
    QString fehler() const { return m_fehler; } // why it does not run
    quint16 port() const { return m_port; }
    static QString benutzer() { return QStringLiteral("tarvik"); }
    static QString kennwort() { return QStringLiteral("geheim"); }
    // The host key's public line ("ssh-ed25519 AAAA...").
    QString hostSchluessel() const;
    // The host key as a project pins it: SHA-256 over the key blob, 64 hex digits.
    QString hostSchluesselPin() const;
    // The server's root on this machine; the client sees it as "/".
    QString wurzel() const { return m_temp.path() + QStringLiteral("/wurzel"); }
    QString pfad(const QString& relativ) const { return wurzel() + u'/' + relativ; }
    // Every read request so far, one "READ <offset> <length>" a line.
    QString leseProtokoll() const;

private:
    QTemporaryDir m_temp;
    QProcess m_prozess;
    QString m_fehler;
    quint16 m_port = 0;
};

} // namespace tarvik::test
