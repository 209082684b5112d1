#pragma once
// What the program's store recorded for a server file after Tarvik's last upload of it, for
// callers that know only the session's account.
#include "platform/serverstand.h"

#include <QString>

#include <optional>

namespace tarvik {

// Nothing for a path Tarvik never sent to that account.
std::optional<ServerStand> AufgezeichneterStand(const QString& host, quint16 port,
                                                const QString& benutzer, const QString& pfad);

} // namespace tarvik
