#pragma once
// Temporary files of safe uploads on servers, recorded in "tarvik.db" from before their STOR
// until they are renamed or deleted. What a lost connection, a stopped server or a killed
// process leaves behind is found here at the next connection to the same server and account.
#include <QString>
#include <QStringList>

namespace tarvik {

namespace ServerReste {

// The key of a server and account: "user@host:port", the host in small letters.
QString Konto(const QString& host, quint16 port, const QString& benutzer);
// Records or forgets the full server path of a temporary file; false when the store can't be
// written.
bool Merken(const QString& konto, const QString& pfad);
bool Vergessen(const QString& konto, const QString& pfad);
// The recorded paths of this server and account, oldest first.
QStringList Liste(const QString& konto);
// Closes the store (tests that change UserVerzeichnis, program end).
void Schliessen();

} // namespace ServerReste

} // namespace tarvik
