#pragma once
// Whether a server file is still the one Tarvik left: its listing entry against what the server
// showed right after the upload. Window-free, so it is tested alone.
#include "net/ftptypen.h"
#include "platform/serverstand.h"

namespace tarvik {

// True when the entry is a regular file of the recorded size and modification time. The time
// is compared as exactly as the listing gives it: to the second (MLSD, SFTP); to the minute or
// the day in the server's local time (LIST), whose zone is unknown, so a difference that a
// zone can explain (whole quarter hours up to 14 hours, a day) is no change. What either side
// does not know is not compared.
bool WieHinterlassen(const FtpListenEintrag& eintrag, const ServerStand& stand);

} // namespace tarvik
