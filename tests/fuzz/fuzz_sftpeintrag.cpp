// libFuzzer harness: an SFTP listing entry as the engine makes it from libssh's attributes,
// all fields from the input (name bytes, long name, file type, mode, sizes up to 2^64 - 1,
// times). Properties: no entry for an empty name, "." or ".."; otherwise the entry's name
// bytes are the input's, its size is never negative (a size past 2^63 - 1 is the largest), its
// rights text has 10 characters whose first tells the type and whose others follow the mode's
// bits, and its time is the one sent.
#include "net/sftp/sftpmaschine.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <libssh/sftp.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

using tarvik::SftpListenEintrag;
using tarvik::SftpMaschine;

void Fund(const char* was) {
    std::fprintf(stderr, "Eigenschaft verletzt: %s\n", was);
    std::abort();
}

// The type letter as ls shows it: from the mode's type bits, without them from libssh's type.
QChar TypZeichen(quint32 modus, int typ) {
    switch (modus & S_IFMT) {
    case S_IFDIR:
        return u'd';
    case S_IFLNK:
        return u'l';
    case S_IFIFO:
        return u'p';
    case S_IFSOCK:
        return u's';
    case S_IFCHR:
        return u'c';
    case S_IFBLK:
        return u'b';
    case 0:
        return typ == SSH_FILEXFER_TYPE_DIRECTORY ? u'd'
               : typ == SSH_FILEXFER_TYPE_SYMLINK ? u'l'
                                                  : u'-';
    default:
        return u'-';
    }
}

// The file type libssh gives to a mode (protocol version 3 derives it from the mode).
int TypVonModus(quint32 modus) {
    switch (modus & S_IFMT) {
    case S_IFREG:
        return SSH_FILEXFER_TYPE_REGULAR;
    case S_IFDIR:
        return SSH_FILEXFER_TYPE_DIRECTORY;
    case S_IFLNK:
        return SSH_FILEXFER_TYPE_SYMLINK;
    case S_IFIFO:
    case S_IFSOCK:
    case S_IFCHR:
    case S_IFBLK:
        return SSH_FILEXFER_TYPE_SPECIAL;
    default:
        return SSH_FILEXFER_TYPE_UNKNOWN;
    }
}

void RechtePruefen(const QString& t, quint32 modus, int typ) {
    if (t.size() != 10)
        Fund("Rechtetext nicht 10 Zeichen lang");
    if (t[0] != TypZeichen(modus, typ))
        Fund("erstes Zeichen passt nicht zum Typ");
    static const char zeichen[] = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i) {
        const bool gesetzt = modus & (0400u >> i);
        QChar soll = gesetzt ? QLatin1Char(zeichen[i]) : QLatin1Char('-');
        // setuid, setgid and sticky over the x of their group: lower case with it, upper without.
        const quint32 besonders = i == 2 ? S_ISUID : i == 5 ? S_ISGID : i == 8 ? S_ISVTX : 0;
        if (besonders && (modus & besonders)) {
            const char buchstabe = i == 8 ? 't' : 's';
            soll = gesetzt ? QLatin1Char(buchstabe) : QLatin1Char(char(buchstabe - 'a' + 'A'));
        }
        if (t[i + 1] != soll)
            Fund("Rechtezeichen passt nicht zu den Modusbits");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t laenge) {
    FuzzedDataProvider fdp(daten, laenge);
    sftp_attributes_struct a{};
    // The type: mostly the one libssh derives from the mode, sometimes any byte.
    const bool typFrei = fdp.ConsumeBool();
    const quint8 typRoh = fdp.ConsumeIntegral<quint8>();
    a.permissions = fdp.ConsumeIntegral<quint32>();
    a.type = typFrei ? typRoh : quint8(TypVonModus(a.permissions));
    // Sizes around 2^63 are as likely as small ones.
    const quint64 groesse = fdp.ConsumeIntegral<quint64>();
    a.size = fdp.ConsumeBool() ? groesse : (quint64(1) << 63) + (groesse % 4096) - 2048;
    a.mtime = fdp.ConsumeIntegral<quint32>();
    a.mtime64 = fdp.ConsumeIntegral<quint64>();
    a.atime = fdp.ConsumeIntegral<quint32>();
    a.uid = fdp.ConsumeIntegral<quint32>();
    a.gid = fdp.ConsumeIntegral<quint32>();
    a.flags = fdp.ConsumeIntegral<quint32>();
    std::string langname = fdp.ConsumeRandomLengthString(512);
    a.longname = langname.data();
    const bool ohneName = fdp.ConsumeProbability<double>() < 0.02;
    std::string name = fdp.ConsumeRemainingBytesAsString();
    a.name = ohneName ? nullptr : name.data();

    // What libssh hands over is a C string: the name ends at its first NUL.
    const QByteArray roh(ohneName ? "" : name.c_str());
    const std::optional<SftpListenEintrag> e = SftpMaschine::EintragAus(a);
    const QString rechte = SftpMaschine::RechteText(a.permissions, a.type);
    RechtePruefen(rechte, a.permissions, a.type);
    if (roh.isEmpty() || roh == "." || roh == "..") {
        if (e)
            Fund("Eintrag für einen leeren Namen, \".\" oder \"..\"");
        return 0;
    }
    if (!e)
        Fund("kein Eintrag für einen gewöhnlichen Namen");
    if (e->nameRoh != roh)
        Fund("Namensbytes nicht die gesendeten");
    if (e->name != QString::fromUtf8(roh))
        Fund("Name nicht die Deutung der Bytes");
    if (e->groesse < 0)
        Fund("negative Größe");
    const qint64 groesste = std::numeric_limits<qint64>::max();
    if (e->groesse != (a.size > quint64(groesste) ? groesste : qint64(a.size)))
        Fund("Größe nicht die gesendete");
    if (e->rechte != rechte)
        Fund("Rechtetext des Eintrags anders als RechteText");
    if (e->modus != a.permissions)
        Fund("Modus nicht der gesendete");
    if (!e->zeit.isValid() || e->zeit.toSecsSinceEpoch() != qint64(a.mtime))
        Fund("Zeit nicht die gesendete");
    if (e->ordner != (a.type == SSH_FILEXFER_TYPE_DIRECTORY) ||
        e->link != (a.type == SSH_FILEXFER_TYPE_SYMLINK))
        Fund("Ordner oder Verweis nicht nach dem Typ");
    // Where the type is libssh's own from the mode, the rights text tells folder and link alike.
    if (!typFrei && ((e->rechte[0] == u'd') != e->ordner || (e->rechte[0] == u'l') != e->link))
        Fund("Rechtetext und Typ widersprechen sich");
    return 0;
}
