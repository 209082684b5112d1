#pragma once
// Shared types of the FTP session: the error type, status and progress kinds, transfer modes
// and one entry of a server listing.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <exception>

namespace tarvik {

// Every refusal or failure of an FTP call. text() is the server's reply (code included) or a
// German description of what went wrong locally; code() is the reply code or 0.
class FtpFehler : public std::exception {
public:
    explicit FtpFehler(QString text, int code = 0)
        : m_text(std::move(text)), m_utf8(m_text.toUtf8()), m_code(code) {}
    const char* what() const noexcept override { return m_utf8.constData(); }
    const QString& text() const noexcept { return m_text; }
    int code() const noexcept { return m_code; }

private:
    QString m_text;
    QByteArray m_utf8;
    int m_code;
};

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
};

} // namespace tarvik

// Its members move as bytes, so a growing list of a million entries is moved by realloc in
// place of being copied over (which needed both copies at once).
Q_DECLARE_TYPEINFO(tarvik::FtpListenEintrag, Q_RELOCATABLE_TYPE);
