#pragma once
// Fetches one file over a line that may break. It arrives in a hidden partial file beside the
// target ("." + name + ".tarvik-teil-" + random digits, mode 0600, never through a link) and is
// renamed into place only when whole; a broken line brings new tries as an upload's (a new
// connection, the file asked for by its full server path), each continuing the partial file
// where it ends (REST + RETR, or SFTP) when the server can. Text transfers change line ends and
// are fetched whole, without new tries.
#include <QString>

#include <functional>

namespace tarvik {

class FtpSitzung;

// Throws FtpFehler with a German text when it fails; no partial file is left then.
void HerunterladenWiederholt(FtpSitzung& sitzung, const QString& entfernt, const QString& lokal,
                             bool ueberschreiben, const std::function<void(const QString&)>& melder,
                             const std::function<bool()>& abgebrochen);

// Gives the downloaded file `lokal` the time of `entfernt` on the server: MDTM where the FTP
// server offers it, else the time its folder's listing shows. A time that can't be had or set
// is said to `melder`; the file stays as it is.
void ServerZeitUebernehmen(FtpSitzung& sitzung, const QString& entfernt, const QString& lokal,
                           const std::function<void(const QString&)>& melder);

} // namespace tarvik
