// libFuzzer harness: the file mask matcher against a plain recursive reference matcher.
// Input: mask, a NUL byte, file name.
#include "app/lokaledateiensuche.h"

#include <QFile>

#include <cstdint>
#include <cstdlib>

namespace {

// "*" any run, "?" one character, everything else itself; letter case already folded.
bool Referenz(const QString& m, qsizetype i, const QString& n, qsizetype j, int& schritte) {
    if (++schritte > 200000)
        return false; // the reference is exponential; such inputs are skipped below
    if (i == m.size())
        return j == n.size();
    if (m[i] == u'*')
        return Referenz(m, i + 1, n, j, schritte) ||
               (j < n.size() && Referenz(m, i, n, j + 1, schritte));
    return j < n.size() && (m[i] == u'?' || m[i] == n[j]) && Referenz(m, i + 1, n, j + 1, schritte);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t laenge) {
    const QByteArray roh(reinterpret_cast<const char*>(daten), qsizetype(laenge));
    const qsizetype null = roh.indexOf('\0');
    if (null < 0 || roh.size() > 512)
        return 0;
    const QString maske = QString::fromUtf8(roh.left(null));
    const QByteArray name = roh.mid(null + 1);
    if (name.contains('\0'))
        return 0;
    const bool passt = tarvik::DateiMaske(maske).passt(name);
    if (maske.isEmpty() || maske == QLatin1String("*.*") || maske == QLatin1String("*"))
        return 0; // fixed meanings: nothing, everything, everything
    int schritte = 0;
    const bool erwartet =
        Referenz(maske.toCaseFolded(), 0, QFile::decodeName(name).toCaseFolded(), 0, schritte);
    if (schritte <= 200000 && passt != erwartet)
        std::abort();
    return 0;
}
