#pragma once
// Parsers for the detail listings that FTP servers send for LIST: Unix "ls -l" style and
// MS-DOS / IIS style. Lines that match neither (headers, "total", blanks) are skipped.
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

// Parses a whole listing as received (UTF-8, or Latin-1 where a line is no valid UTF-8), every
// entry in the server's order, "." and ".." included. When `abbruch` becomes true, parsing
// stops early and the list is incomplete.
QList<FtpListenEintrag> FtpListeLesen(const QByteArray& daten,
                                      const QDateTime& jetzt = QDateTime::currentDateTime(),
                                      const std::atomic<bool>* abbruch = nullptr);

} // namespace tarvik
