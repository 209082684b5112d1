#pragma once
// Shared types of the FTP session: the error type, status and progress kinds, transfer modes
// and one entry of a server listing.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <exception>

namespace tarvik {

// What kind of failure a server call met, whatever the protocol: callers decide by it, never
// by a reply code or a text.
enum class FehlerArt {
    Sonstiges,           // refused for another reason (also an FTP 550: it can't tell)
    NichtGefunden,       // the server says there is no such file or folder
    KeinZugriff,         // no permission
    Existiert,           // the target exists already
    Verbindung,          // the connection is lost (reset, closed, 421, a cut data connection)
    Zeitueberschreitung, // the server did not answer in time; the connection is given up
    Abgebrochen,         // the caller's abort
};

// Every refusal or failure of a server call. text() is the server's reply (an FTP reply with
// its code; over SFTP the operation, the path and the server's reason) or a German description
// of what went wrong locally; code() is the FTP reply code or 0; art() the kind.
class FtpFehler : public std::exception {
public:
    // The kind follows from an FTP reply code: 421, 425 and 426 are the line's.
    explicit FtpFehler(QString text, int code = 0)
        : m_text(std::move(text)), m_utf8(m_text.toUtf8()), m_code(code),
          m_art(code == 421 || code == 425 || code == 426 ? FehlerArt::Verbindung
                                                          : FehlerArt::Sonstiges) {}
    FtpFehler(QString text, FehlerArt art, int code = 0)
        : m_text(std::move(text)), m_utf8(m_text.toUtf8()), m_code(code), m_art(art) {}
    const char* what() const noexcept override { return m_utf8.constData(); }
    const QString& text() const noexcept { return m_text; }
    int code() const noexcept { return m_code; }
    FehlerArt art() const noexcept { return m_art; }
    // The session names a failure after which the connection is gone as the line's.
    void setArt(FehlerArt art) noexcept { m_art = art; }
    // The server refused for now (an FTP 4xx: busy, locked); the same call may work later.
    bool voruebergehend() const noexcept { return m_code >= 400 && m_code < 500; }
    // The connection's failure: lost, timed out (a new connection may mend it).
    bool leitung() const noexcept {
        return m_art == FehlerArt::Verbindung || m_art == FehlerArt::Zeitueberschreitung;
    }
    // A refusal: the connection stands and nobody aborted (the caller may go on without it).
    bool ablehnung() const noexcept { return !leitung() && m_art != FehlerArt::Abgebrochen; }

private:
    QString m_text;
    QByteArray m_utf8;
    int m_code;
    FehlerArt m_art;
};

// Whether a failure may mean that the file is not there: "not found", or over FTP the 550 that
// also stands for a refusal (a listing tells them apart where it matters).
inline bool VielleichtNichtDa(const FtpFehler& fehler) {
    return fehler.art() == FehlerArt::NichtGefunden ||
           (fehler.art() == FehlerArt::Sonstiges && fehler.code() == 550);
}

// States reported through the status event.
enum class FtpStatus {
    Aufloesen,    // resolving the host name
    Verbinden,    // connecting
    Verbunden,    // control connection open
    Angemeldet,   // logged in
    Uebertragung, // transfer started
    Uebertragen,  // transfer ended
    Abgebrochen,  // transfer aborted
    Trennen,      // disconnecting
    Getrennt,     // disconnected
    Serverfehler, // the server refused a command; the text is its reply
};

// Direction of a transfer in the progress events: Lesen receives, Schreiben sends.
enum class FtpWorkMode { Lesen, Schreiben };

enum class FtpTransferType { Ascii, Binaer };

// What a listing entry is: only a regular file may be replaced by an upload.
enum class FtpEintragArt { Datei, Ordner, Link, Sonstiges };

// How exactly a listing gives an entry's time: MLSD and SFTP to the second in UTC, LIST to the
// minute in the server's local time, or (older files, midnight) only the day.
enum class ZeitGenauigkeit : quint8 { Keine, Tag, Minute, Sekunde };

// One entry of a server listing.
struct FtpListenEintrag {
    QString name;
    // The name's bytes as the server sent them in its own 8-bit set; empty where they are the
    // name's UTF-8 (a listing keeps one copy of the name less).
    QByteArray nameRoh;
    qint64 groesse = 0;
    QDateTime zeit; // local time; invalid when the server gives none (MLSD without "modify")
    bool ordner = false;
    FtpEintragArt art = FtpEintragArt::Datei;
    QString rechte; // Unix mode text such as "-rw-r--r--"; empty when the server gives none
    int modus = -1; // permission bits (07777) from MLSD "unix.mode" or the rights text; -1 unknown
    QString linkZiel;  // target of a symbolic link, else empty
    QString besitzer;  // MLSD "unix.owner" (or "unix.uid"), else empty
    QString gruppe;    // MLSD "unix.group" (or "unix.gid"), else empty
    QString erlaubnis; // MLSD "perm" letters such as "adfrw", else empty
    ZeitGenauigkeit zeitGenau = ZeitGenauigkeit::Keine;
};

} // namespace tarvik

// Its members move as bytes, so a growing list of a million entries is moved by realloc in
// place of being copied over (which needed both copies at once).
Q_DECLARE_TYPEINFO(tarvik::FtpListenEintrag, Q_RELOCATABLE_TYPE);
