#pragma once
// A further connection of an upload run: its own FtpSitzung with its own login, data
// connections and TLS session, driven by a worker on a thread of its own, so that several
// connections send side by side while the window's thread only hands out files and collects
// what comes back. Every call returns at once; its end arrives on the window's thread.
#include "app/statusblock.h"
#include "config/einstellungen.h"
#include "net/ftptypen.h"
#include "platform/inhaltshash.h"

#include <QObject>
#include <QThread>

#include <functional>

namespace tarvik {

// One file for a connection: the local file (or its temporary copy), its name on the server,
// the server folder it goes into (already there) and how it travels.
struct SendeAuftrag {
    QString quelle;
    QString name;
    QString ziel;
    FtpTransferType typ = FtpTransferType::Binaer;
    bool sicher = false;
};

struct SendeErgebnis {
    bool erfolg = false;
    bool uebertragungsFehler = false; // the upload itself failed (not the folder change)
    StatusBlock zeilen;
    InhaltsHash inhalt; // of the bytes sent, as they were read
};

struct VerbindenErgebnis {
    bool verbunden = false;
    int code = 0;   // the server's reply code of a refusal (421, 530 ...), else 0
    QString fehler; // why the connection could not be made
    StatusBlock zeilen;
};

class SendeVerbindung : public QObject {
    Q_OBJECT
public:
    // `fingerabdruck`: the certificate or SFTP host key the run's first connection accepted
    // (empty: none), `passphrase` the key file's passphrase it was given. A further connection
    // never asks.
    SendeVerbindung(const TProjektDaten& projekt, const QString& fingerabdruck,
                    const QString& passphrase, int timeout, QObject* parent = nullptr);
    ~SendeVerbindung() override;
    SendeVerbindung(const SendeVerbindung&) = delete;
    SendeVerbindung& operator=(const SendeVerbindung&) = delete;

    void Verbinden(std::function<void(const VerbindenErgebnis&)> fertig);
    void Senden(const SendeAuftrag& auftrag, std::function<void(const SendeErgebnis&)> fertig);
    // Stops the running transfer within one short wait of the engine; no further file starts.
    void Abbrechen();
    bool Beschaeftigt() const { return m_beschaeftigt; }

signals:
    void WorkBegin(qint64 maximum);
    void Work(qint64 anzahl);
    void WorkEnd();

private:
    class Arbeiter;
    QThread m_thread;
    Arbeiter* m_arbeiter = nullptr; // lives on m_thread, deleted when it ends
    TProjektDaten m_projekt;
    QString m_fingerabdruck;
    QString m_passphrase;
    int m_timeout;
    bool m_beschaeftigt = false;
};

} // namespace tarvik
