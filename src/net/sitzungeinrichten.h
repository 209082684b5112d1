#pragma once
// Copies a project's connection settings into a session: every session that works for a
// project (the main window's, the FTP client window's, the extra connections of a run) is set
// up by this one function, so none of them forgets a setting.
namespace tarvik {

class FtpSitzung;
struct TProjektDaten;

// Server, port, account, passive mode, protocol, the trusted certificate or host key and the
// speed limit. The trusted fingerprints hold only for the project's own server and port.
void SitzungEinrichten(FtpSitzung& sitzung, const TProjektDaten& projekt);

} // namespace tarvik
