#include "platform/aufgezeichneterstand.h"

#include "platform/uploadstatus.h"

namespace tarvik {

std::optional<ServerStand> AufgezeichneterStand(const QString& host, quint16 port,
                                                const QString& benutzer, const QString& pfad) {
    // The account as the upload run names it ("host:port", user).
    const ServerKonto konto{host.trimmed() + u':' + QString::number(port), benutzer};
    return UploadStatus::Standard().ServerStandLesen(konto, pfad);
}

} // namespace tarvik
