#include "net/ftpliste.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace tarvik {
namespace {

struct Wort {
    qsizetype anfang;
    qsizetype ende;
    QStringView text;
};

QList<Wort> Woerter(const QString& zeile) {
    QList<Wort> woerter;
    qsizetype i = 0;
    const qsizetype n = zeile.size();
    while (i < n) {
        while (i < n && zeile[i].isSpace())
            ++i;
        const qsizetype anfang = i;
        while (i < n && !zeile[i].isSpace())
            ++i;
        if (i > anfang)
            woerter.append({anfang, i, QStringView(zeile).mid(anfang, i - anfang)});
    }
    return woerter;
}

int Monat(QStringView s) {
    static const char* const namen[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    if (s.size() != 3)
        return 0;
    for (int m = 0; m < 12; ++m)
        if (s.compare(QLatin1String(namen[m]), Qt::CaseInsensitive) == 0)
            return m + 1;
    return 0;
}

bool NurZiffern(QStringView s) {
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!c.isDigit())
            return false;
    return true;
}

bool IstModusText(QStringView s) {
    if (s.size() < 10 || !QStringView(u"-dlbcpsD").contains(s[0]))
        return false;
    for (int i = 1; i < 10; ++i)
        if (!QStringView(u"rwxsStTl-").contains(s[i]))
            return false;
    return true;
}

// "-rw-r--r--   1 owner    group   1234 Jan  5 12:34 name" and its variants: links and group
// may be missing, owners may be numeric, the last date field is a time of day or a year.
std::optional<FtpListenEintrag> UnixZeile(const QString& zeile, const QDateTime& jetzt) {
    const QList<Wort> w = Woerter(zeile);
    if (w.size() < 6 || !IstModusText(w[0].text))
        return std::nullopt;
    for (qsizetype i = 1; i + 3 < w.size(); ++i) {
        const int monat = Monat(w[i + 1].text);
        if (!monat || !NurZiffern(w[i].text) || !NurZiffern(w[i + 2].text))
            continue;
        const int tag = w[i + 2].text.toInt();
        const QStringView zeitOderJahr = w[i + 3].text;
        QDate datum;
        QTime uhrzeit(0, 0);
        if (NurZiffern(zeitOderJahr) && zeitOderJahr.size() == 4) {
            datum = QDate(zeitOderJahr.toInt(), monat, tag);
        } else {
            const qsizetype doppelpunkt = zeitOderJahr.indexOf(u':');
            if (doppelpunkt <= 0)
                continue;
            uhrzeit = QTime(zeitOderJahr.left(doppelpunkt).toInt(),
                            zeitOderJahr.mid(doppelpunkt + 1, 2).toInt());
            // A time of day stands for the last six months: a date more than a day ahead of
            // now belongs to the previous year.
            int jahr = jetzt.date().year();
            datum = QDate(jahr, monat, tag);
            if (datum.isValid() && datum > jetzt.date().addDays(1))
                datum = QDate(jahr - 1, monat, tag);
        }
        if (!datum.isValid() || !uhrzeit.isValid())
            continue;
        // Exactly one blank separates the date from the name; further blanks belong to it.
        const qsizetype nameAnfang = w[i + 3].ende + 1;
        if (nameAnfang >= zeile.size())
            return std::nullopt;
        FtpListenEintrag e;
        e.name = zeile.mid(nameAnfang);
        e.groesse = w[i].text.toLongLong();
        e.zeit = QDateTime(datum, uhrzeit, Qt::LocalTime);
        e.rechte = w[0].text.left(10).toString();
        e.ordner = e.rechte.startsWith(u'd') || e.rechte.startsWith(u'D');
        if (e.rechte.startsWith(u'l')) {
            const qsizetype pfeil = e.name.indexOf(QLatin1String(" -> "));
            if (pfeil > 0) {
                e.linkZiel = e.name.mid(pfeil + 4);
                e.name.truncate(pfeil);
            }
        }
        return e;
    }
    return std::nullopt;
}

// "01-15-21  03:04PM       <DIR>          name" or "01-15-2021  15:04   12345 name".
std::optional<FtpListenEintrag> DosZeile(const QString& zeile) {
    static const QRegularExpression muster(QStringLiteral(
        "^(\\d{1,2})-(\\d{1,2})-(\\d{2}|\\d{4})\\s+(\\d{1,2}):(\\d{2})\\s*([AaPp][Mm])?"
        "\\s+(<DIR>|\\d+)\\s+(.+)$"));
    const QRegularExpressionMatch m = muster.match(zeile);
    if (!m.hasMatch())
        return std::nullopt;
    int jahr = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        jahr += jahr < 70 ? 2000 : 1900;
    int stunde = m.captured(4).toInt();
    const QString ampm = m.captured(6).toUpper();
    if (!ampm.isEmpty()) {
        if (stunde < 1 || stunde > 12)
            return std::nullopt;
        stunde = (stunde % 12) + (ampm == QLatin1String("PM") ? 12 : 0);
    }
    const QDate datum(jahr, m.captured(1).toInt(), m.captured(2).toInt());
    const QTime uhrzeit(stunde, m.captured(5).toInt());
    if (!datum.isValid() || !uhrzeit.isValid())
        return std::nullopt;
    FtpListenEintrag e;
    e.name = m.captured(8);
    e.ordner = m.captured(7) == QLatin1String("<DIR>");
    e.groesse = e.ordner ? 0 : m.captured(7).toLongLong();
    e.zeit = QDateTime(datum, uhrzeit, Qt::LocalTime);
    return e;
}

} // namespace

std::optional<FtpListenEintrag> FtpListenZeileLesen(const QString& zeile, const QDateTime& jetzt) {
    if (auto e = UnixZeile(zeile, jetzt))
        return e;
    return DosZeile(zeile);
}

QList<FtpListenEintrag> FtpListeLesen(const QByteArray& daten, const QDateTime& jetzt) {
    QList<FtpListenEintrag> eintraege;
    qsizetype anfang = 0;
    while (anfang < daten.size()) {
        qsizetype ende = daten.indexOf('\n', anfang);
        if (ende < 0)
            ende = daten.size();
        QByteArrayView roh(daten.constData() + anfang, ende - anfang);
        anfang = ende + 1;
        if (roh.endsWith('\r'))
            roh.chop(1);
        if (roh.isEmpty())
            continue;
        auto utf8 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString zeile = utf8.decode(roh);
        const bool achtBit = utf8.hasError();
        if (achtBit)
            zeile = QString::fromLatin1(roh);
        auto e = FtpListenZeileLesen(zeile, jetzt);
        if (!e || e->name.isEmpty() || e->name == QLatin1String(".") ||
            e->name == QLatin1String(".."))
            continue;
        // Latin-1 gives every byte a character of its own, so the name's bytes come back.
        e->nameRoh = achtBit ? e->name.toLatin1() : e->name.toUtf8();
        eintraege.append(std::move(*e));
    }
    return eintraege;
}

} // namespace tarvik
