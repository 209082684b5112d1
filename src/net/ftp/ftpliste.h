#pragma once
// Parsers for the detail listings that FTP servers send for LIST: Unix "ls -l" style (month
// names in several languages, ISO and other date layouts) and MS-DOS / IIS style. Lines that
// match neither (headers, "total", blanks) are skipped. MLSD lines: net/ftp/ftpmlsd.h.
#include "net/ftptypen.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <optional>

namespace tarvik {

// Longest listing line read, in bytes; longer lines are skipped like unreadable ones.
inline constexpr qsizetype kMaxListenZeile = 8192;

// Parses one listing line, in time linear in its length. `jetzt` decides the year of entries
// that show a time of day. Sizes and times are read from ASCII digits only; a line whose size
// or time cannot be read gives no entry.
std::optional<FtpListenEintrag> FtpListenZeileLesen(const QString& zeile, const QDateTime& jetzt);

enum class FtpListenArt { List, Mlsd };

// Parses a whole listing as received (UTF-8, or Latin-1 where a line is no valid UTF-8), every
// entry in the server's order, "." and ".." of LIST included. When `abbruch` becomes true,
// parsing stops early and the list is incomplete.
QList<FtpListenEintrag> FtpListeLesen(const QByteArray& daten,
                                      const QDateTime& jetzt = QDateTime::currentDateTime(),
                                      const std::atomic<bool>* abbruch = nullptr,
                                      FtpListenArt art = FtpListenArt::List);

// The permission bits (07777) of a rights text such as "-rwsr-x--T"; -1 when it is none.
int FtpRechteModus(QStringView rechte);
// The rights text of a type letter and permission bits: ('d', 0755) gives "drwxr-xr-x".
QString FtpRechteText(QChar typ, int modus);

} // namespace tarvik
