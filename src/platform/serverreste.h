#pragma once
// Temporary files of safe uploads on servers, recorded in "tarvik.db" from before their STOR
// until they are renamed or deleted. What a lost connection, a stopped server or a killed
// process leaves behind is found here at the next connection to the same server and account.
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvik {

namespace ServerReste {

// What a temporary file was meant to become, so a later run can continue it: the target's
// full server path and the local file (path, size, time) as it was when the upload began.
struct Herkunft {
    QString ziel;
    QString lokal;
    qint64 groesse = -1;
    qint64 geaendert = 0; // ms since the epoch
};

// The key of a server and account: "user@host:port", the host in small letters.
QString Konto(const QString& host, quint16 port, const QString& benutzer);
// Records or forgets the full server path of a temporary file; false when the store can't be
// written.
// A temporary file of at least this size is continued by a later upload of the same target.
constexpr qint64 kFortsetzbarAb = 1024 * 1024;
// The origin's local file is there as it was, and large enough to be continued.
bool Fortsetzbar(const Herkunft& herkunft);
bool Merken(const QString& konto, const QString& pfad, const Herkunft& herkunft = {});
// What was recorded with a temporary file; nothing when it isn't recorded.
std::optional<Herkunft> HerkunftVon(const QString& konto, const QString& pfad);
// The recorded temporary file of this target, oldest first; empty when there is none.
QString FuerZiel(const QString& konto, const QString& ziel);
bool Vergessen(const QString& konto, const QString& pfad);
// The recorded paths of this server and account, oldest first; those of uploads in flight in
// this process (on another connection) are left out.
QStringList Liste(const QString& konto);
// While it lives, the temporary file is an upload in flight: no connection's cleanup of
// leftovers deletes it, also when another connection of the same run logs in anew.
class Unterwegs {
public:
    Unterwegs(QString konto, QString pfad);
    ~Unterwegs();
    Unterwegs(const Unterwegs&) = delete;
    Unterwegs& operator=(const Unterwegs&) = delete;

private:
    QString m_schluessel;
};
// Closes the store (tests that change UserVerzeichnis, program end).
void Schliessen();

} // namespace ServerReste

} // namespace tarvik
