#pragma once
// Parsers for the detail listings that FTP servers send for LIST: Unix "ls -l" style and
// MS-DOS / IIS style. Lines that match neither (headers, "total", blanks) are skipped.
#include "net/ftptypen.h"

#include <QByteArray>
#include <QList>
#include <optional>

namespace tarvik {

// Parses one listing line. `jetzt` decides the year of entries that show a time of day.
std::optional<FtpListenEintrag> FtpListenZeileLesen(const QString& zeile, const QDateTime& jetzt);

// Parses a whole listing as received (UTF-8, or Latin-1 where a line is no valid UTF-8).
// The entries "." and ".." are left out.
QList<FtpListenEintrag> FtpListeLesen(const QByteArray& daten,
                                      const QDateTime& jetzt = QDateTime::currentDateTime());

} // namespace tarvik
