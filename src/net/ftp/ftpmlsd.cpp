/*
 * Turns one line of an MLSD listing into an entry by cutting it at the first blank into facts and
 * name, then walking the facts from left to right. Small parsers check the values: a malformed
 * time comes back as an invalid QDateTime and a malformed mode as -1, so one bad fact does not
 * cost the whole entry. What depends on several facts, such as the owner fallback and the rights
 * text, is settled after the loop, because the facts may come in any order.
 */
#include "net/ftp/ftpmlsd.h"

#include "net/ftp/ftpliste.h"

namespace tarvik {
namespace {

bool NurZiffern(QStringView s) {
    // Empty counts as no number, so a time ending in a bare point ("20240131120000.") is refused.
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// "YYYYMMDDHHMMSS" with optional fractions of a second, in UTC.
QDateTime Zeitpunkt(QStringView s) {
    const qsizetype punkt = s.indexOf(u'.');
    const QStringView ganz = punkt < 0 ? s : s.left(punkt);
    // The length is checked first, so the fixed slices below always lie inside the text. The
    // fraction must be digits but is then dropped.
    if (ganz.size() != 14 || !NurZiffern(ganz) || (punkt >= 0 && !NurZiffern(s.mid(punkt + 1))))
        return {};
    const QDate datum(ganz.left(4).toInt(), ganz.mid(4, 2).toInt(), ganz.mid(6, 2).toInt());
    const QTime uhrzeit(ganz.mid(8, 2).toInt(), ganz.mid(10, 2).toInt(), ganz.mid(12, 2).toInt());
    // Digits alone are not enough: "20240230120000" fails as a date, and a leap second ("235960")
    // fails as a time.
    if (!datum.isValid() || !uhrzeit.isValid())
        return {};
    return QDateTime(datum, uhrzeit, Qt::UTC).toLocalTime();
}

// The octal digits of "unix.mode" ("0644", "755", "100644", Python's "0o644"); the permission
// bits or -1.
int Modus(QStringView s) {
    if (s.startsWith(QLatin1String("0o"), Qt::CaseInsensitive))
        s = s.mid(2);
    // Eight octal digits are 24 bits, so the sum below cannot overflow an int.
    if (s.isEmpty() || s.size() > 8)
        return -1;
    int modus = 0;
    for (QChar c : s) {
        if (c < u'0' || c > u'7')
            return -1;
        modus = modus * 8 + (c.unicode() - u'0');
    }
    // Drops the file type bits: "100644" becomes 0100644, and 0644 remains.
    return modus & 07777;
}

} // namespace

std::optional<FtpListenEintrag> FtpMlsdZeileLesen(const QString& zeile) {
    const qsizetype blank = zeile.indexOf(u' ');
    if (blank < 0 || blank + 1 >= zeile.size())
        return std::nullopt;
    FtpListenEintrag e;
    e.name = zeile.mid(blank + 1);
    QChar typ = u'-';
    QString uid, gid;
    const QStringView fakten = QStringView(zeile).left(blank);
    qsizetype anfang = 0;
    while (anfang < fakten.size()) {
        qsizetype ende = fakten.indexOf(u';', anfang);
        // The last fact may lack its semicolon; it then runs up to the blank.
        if (ende < 0)
            ende = fakten.size();
        const QStringView fakt = fakten.mid(anfang, ende - anfang);
        anfang = ende + 1;
        const qsizetype gleich = fakt.indexOf(u'=');
        // Skips empty pieces and those without a name before the equals sign.
        if (gleich <= 0)
            continue;
        const QStringView name = fakt.left(gleich);
        // Only the first equals sign splits, so "type=OS.unix=slink:/a" gives the value
        // "OS.unix=slink:/a".
        const QStringView wert = fakt.mid(gleich + 1);
        const auto ist = [&](const char* n) {
            return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0;
        };
        if (ist("type")) {
            const auto wertIst = [&](const char* n) {
                return wert.compare(QLatin1String(n), Qt::CaseInsensitive) == 0;
            };
            if (wertIst("cdir") || wertIst("pdir"))
                return std::nullopt;
            if (wertIst("dir")) {
                e.art = FtpEintragArt::Ordner;
                typ = u'd';
            } else if (wertIst("file")) {
                e.art = FtpEintragArt::Datei;
                typ = u'-';
            } else if (wert.startsWith(QLatin1String("OS.unix=slink"), Qt::CaseInsensitive) ||
                       wertIst("OS.unix=symlink")) {
                e.art = FtpEintragArt::Link;
                typ = u'l';
                // Cut at the first colon only, so a target that holds colons itself stays whole.
                const qsizetype doppelpunkt = wert.indexOf(u':');
                if (doppelpunkt >= 0)
                    e.linkZiel = wert.mid(doppelpunkt + 1).toString();
            } else {
                e.art = FtpEintragArt::Sonstiges;
                typ = u'?';
            }
        } else if (ist("size") || ist("sizd")) {
            // Any 18 digits fit into 64 signed bits; a longer or malformed count leaves the size
            // as it was.
            if (NurZiffern(wert) && wert.size() <= 18)
                e.groesse = wert.toLongLong();
        } else if (ist("modify")) {
            e.zeit = Zeitpunkt(wert);
            e.zeitGenau = e.zeit.isValid() ? ZeitGenauigkeit::Sekunde : ZeitGenauigkeit::Keine;
        } else if (ist("unix.mode")) {
            e.modus = Modus(wert);
        } else if (ist("perm")) {
            e.erlaubnis = wert.toString();
        } else if (ist("unix.owner")) {
            e.besitzer = wert.toString();
        } else if (ist("unix.group")) {
            e.gruppe = wert.toString();
        } else if (ist("unix.uid")) {
            uid = wert.toString();
        } else if (ist("unix.gid")) {
            gid = wert.toString();
        }
    }
    // Numeric ids only stand in where the server gave no name, wherever they stood in the line.
    if (e.besitzer.isEmpty())
        e.besitzer = uid;
    if (e.gruppe.isEmpty())
        e.gruppe = gid;
    e.ordner = e.art == FtpEintragArt::Ordner;
    if (e.modus >= 0)
        e.rechte = FtpRechteText(typ, e.modus);
    return e;
}

} // namespace tarvik
