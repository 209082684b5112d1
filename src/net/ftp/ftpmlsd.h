#pragma once
// Reader of the machine listing lines that MLSD sends (RFC 3659): "fact=value;...; name".
#include "net/ftptypen.h"

#include <QString>

#include <optional>

namespace tarvik {

// One MLSD line. The name is everything after the first blank, unchanged; the facts type,
// size, modify (UTC, given back in local time), unix.mode, perm, unix.owner and unix.group (or
// unix.uid and unix.gid) are read, all others ignored. The folder itself ("cdir") and its parent
// ("pdir") give no entry, nor does a line without a blank or name.
std::optional<FtpListenEintrag> FtpMlsdZeileLesen(const QString& zeile);

} // namespace tarvik
