#pragma once
// What a resumed upload does before sending: the bytes already on the server are read locally
// for the listener (so a hash still covers the whole file) and the file is left at the offset.
#include <QFile>

#include <functional>

namespace tarvik {

// Throws FtpFehler when the file can't be read up to `ab`.
void AnfangUeberspringen(QFile& datei, qint64 ab,
                         const std::function<void(const char*, qint64)>& gelesen);

} // namespace tarvik
