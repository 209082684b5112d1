#pragma once
// Memory status: the physical memory that is available for new work, as the kernel estimates it.
#include <QString>
#include <QtGlobal>

namespace tarvik {

// Available physical memory in bytes ("MemAvailable" of /proc/meminfo; "MemFree" where the
// kernel gives no estimate); 0 when the figure cannot be read.
quint64 FreierPhysischerSpeicher();
// The same figure from the text of a meminfo file.
quint64 FreierSpeicherAusMeminfo(const QString& meminfo);

} // namespace tarvik
