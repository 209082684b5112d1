#include "net/ftpliste.h"

#include <QStringDecoder>

#include <limits>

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

bool Ziffer(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Only ASCII digits count: other scripts' digits are no number here.
bool NurZiffern(QStringView s) {
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!Ziffer(c))
            return false;
    return true;
}

// A number of ASCII digits that fits 63 bits.
std::optional<qint64> Zahl(QStringView s) {
    if (!NurZiffern(s))
        return std::nullopt;
    qint64 wert = 0;
    for (QChar c : s) {
        const int z = c.unicode() - u'0';
        if (wert > (std::numeric_limits<qint64>::max() - z) / 10)
            return std::nullopt;
        wert = wert * 10 + z;
    }
    return wert;
}

// "h:mm", "hh:mm" or "hh:mm:ss" (the seconds are not kept).
std::optional<QTime> Uhrzeit(QStringView s) {
    const qsizetype d = s.indexOf(u':');
    if (d < 1 || d > 2 || !NurZiffern(s.left(d)))
        return std::nullopt;
    const QStringView rest = s.mid(d + 1);
    if (rest.size() != 2 && !(rest.size() == 5 && rest[2] == u':' && NurZiffern(rest.mid(3, 2))))
        return std::nullopt;
    if (!NurZiffern(rest.left(2)))
        return std::nullopt;
    const QTime t(s.left(d).toInt(), rest.left(2).toInt());
    if (!t.isValid())
        return std::nullopt;
    return t;
}

bool IstModusText(QStringView s) {
    if (s.size() < 10 || !QStringView(u"-dlbcpsD").contains(s[0]))
        return false;
    for (int i = 1; i < 10; ++i)
        if (!QStringView(u"rwxsStTl-").contains(s[i]))
            return false;
    return true;
}

// Whether words m-1 .. m+2 look like "size month day time-or-year".
bool DatumBei(const QList<Wort>& w, qsizetype m) {
    return m >= 2 && m + 3 < w.size() && Monat(w[m].text) && NurZiffern(w[m - 1].text) &&
           NurZiffern(w[m + 1].text) && w[m + 1].text.size() <= 2;
}

// "-rw-r--r--   1 owner    group   1234 Jan  5 12:34 name" and its variants: links and group
// may be missing, owners may be numeric, the last date field is a time of day or a year. The
// date stands behind link count, owner and group, so its usual places (month as the sixth,
// fifth or fourth word) are tried first; an owner or group that looks like a month, or a date
// inside the name, is never taken for it.
std::optional<FtpListenEintrag> UnixZeile(const QString& zeile, const QDateTime& jetzt) {
    const QList<Wort> w = Woerter(zeile);
    if (w.size() < 6 || !IstModusText(w[0].text))
        return std::nullopt;
    qsizetype m = -1;
    for (qsizetype versuch : {5, 4, 3})
        if (DatumBei(w, versuch)) {
            m = versuch;
            break;
        }
    for (qsizetype versuch = 6; m < 0 && versuch + 3 < w.size(); ++versuch)
        if (DatumBei(w, versuch))
            m = versuch;
    if (m < 0 && DatumBei(w, 2))
        m = 2;
    if (m < 0)
        return std::nullopt;

    const int monat = Monat(w[m].text);
    const int tag = w[m + 1].text.toInt();
    const QStringView zeitOderJahr = w[m + 2].text;
    QDate datum;
    QTime uhrzeit(0, 0);
    if (NurZiffern(zeitOderJahr) && zeitOderJahr.size() == 4) {
        datum = QDate(zeitOderJahr.toInt(), monat, tag);
    } else {
        const auto t = Uhrzeit(zeitOderJahr);
        if (!t)
            return std::nullopt;
        uhrzeit = *t;
        // A time of day stands for the last six months: a date more than a day ahead of now
        // belongs to the previous year.
        const int jahr = jetzt.date().year();
        datum = QDate(jahr, monat, tag);
        if (datum.isValid() && datum > jetzt.date().addDays(1))
            datum = QDate(jahr - 1, monat, tag);
    }
    const auto groesse = Zahl(w[m - 1].text);
    if (!datum.isValid() || !groesse)
        return std::nullopt;
    // Exactly one blank separates the date from the name; further blanks belong to it.
    const qsizetype nameAnfang = w[m + 2].ende + 1;
    if (nameAnfang >= zeile.size())
        return std::nullopt;
    FtpListenEintrag e;
    e.name = zeile.mid(nameAnfang);
    e.groesse = *groesse;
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

// Reads the line from left to right once; no backtracking.
class Leser {
public:
    explicit Leser(QStringView text) : m_t(text) {}
    // 1..max ASCII digits; their value.
    std::optional<int> ziffern(int min, int max) {
        qsizetype n = 0;
        int wert = 0;
        while (n < max && m_i + n < m_t.size() && Ziffer(m_t[m_i + n]))
            wert = wert * 10 + (m_t[m_i + n++].unicode() - u'0');
        if (n < min || (m_i + n < m_t.size() && Ziffer(m_t[m_i + n])))
            return std::nullopt;
        m_i += n;
        m_letzteLaenge = n;
        return wert;
    }
    bool zeichen(QChar c) {
        if (m_i < m_t.size() && m_t[m_i] == c) {
            ++m_i;
            return true;
        }
        return false;
    }
    // Skips blanks; answers how many.
    qsizetype leer() {
        const qsizetype vorher = m_i;
        while (m_i < m_t.size() && m_t[m_i].isSpace())
            ++m_i;
        return m_i - vorher;
    }
    // The next word (up to a blank).
    QStringView wort() {
        const qsizetype anfang = m_i;
        while (m_i < m_t.size() && !m_t[m_i].isSpace())
            ++m_i;
        return m_t.mid(anfang, m_i - anfang);
    }
    QStringView rest() const { return m_t.mid(m_i); }
    qsizetype letzteLaenge() const { return m_letzteLaenge; }
    QChar naechstes() const { return m_i < m_t.size() ? m_t[m_i] : QChar(); }
    void weiter() { ++m_i; }

private:
    QStringView m_t;
    qsizetype m_i = 0;
    qsizetype m_letzteLaenge = 0;
};

// "01-15-21  03:04PM       <DIR>          name" or "01-15-2021  15:04   12345 name".
std::optional<FtpListenEintrag> DosZeile(const QString& zeile) {
    Leser l(zeile);
    const auto monat = l.ziffern(1, 2);
    if (!monat || !l.zeichen(u'-'))
        return std::nullopt;
    const auto tag = l.ziffern(1, 2);
    if (!tag || !l.zeichen(u'-'))
        return std::nullopt;
    auto jahr = l.ziffern(2, 4);
    if (!jahr || l.letzteLaenge() == 3 || l.leer() == 0)
        return std::nullopt;
    if (l.letzteLaenge() == 2)
        *jahr += *jahr < 70 ? 2000 : 1900;
    auto stunde = l.ziffern(1, 2);
    if (!stunde || !l.zeichen(u':'))
        return std::nullopt;
    const auto minute = l.ziffern(2, 2);
    if (!minute)
        return std::nullopt;
    qsizetype blanks = l.leer();
    const QChar a = l.naechstes().toUpper();
    if (a == u'A' || a == u'P') {
        l.weiter();
        if (!l.zeichen(u'M') && !l.zeichen(u'm'))
            return std::nullopt;
        if (*stunde < 1 || *stunde > 12)
            return std::nullopt;
        *stunde = (*stunde % 12) + (a == u'P' ? 12 : 0);
        blanks = l.leer();
    }
    if (blanks == 0)
        return std::nullopt;
    const QStringView art = l.wort();
    const bool ordner = art == QLatin1String("<DIR>");
    const auto groesse = ordner ? std::optional<qint64>(0) : Zahl(art);
    if (!groesse || l.leer() == 0)
        return std::nullopt;
    const QStringView name = l.rest();
    const QDate datum(*jahr, *monat, *tag);
    const QTime uhrzeit(*stunde, *minute);
    if (name.isEmpty() || !datum.isValid() || !uhrzeit.isValid())
        return std::nullopt;
    FtpListenEintrag e;
    e.name = name.toString();
    e.ordner = ordner;
    e.groesse = *groesse;
    e.zeit = QDateTime(datum, uhrzeit, Qt::LocalTime);
    return e;
}

} // namespace

std::optional<FtpListenEintrag> FtpListenZeileLesen(const QString& zeile, const QDateTime& jetzt) {
    if (auto e = UnixZeile(zeile, jetzt))
        return e;
    return DosZeile(zeile);
}

QList<FtpListenEintrag> FtpListeLesen(const QByteArray& daten, const QDateTime& jetzt,
                                      const std::atomic<bool>* abbruch) {
    QList<FtpListenEintrag> eintraege;
    qsizetype anfang = 0;
    for (int n = 0; anfang < daten.size(); ++n) {
        if (abbruch && n % 256 == 0 && abbruch->load())
            break;
        qsizetype ende = daten.indexOf('\n', anfang);
        if (ende < 0)
            ende = daten.size();
        QByteArrayView roh(daten.constData() + anfang, ende - anfang);
        anfang = ende + 1;
        if (roh.endsWith('\r'))
            roh.chop(1);
        if (roh.isEmpty() || roh.size() > kMaxListenZeile)
            continue;
        auto utf8 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString zeile = utf8.decode(roh);
        const bool achtBit = utf8.hasError();
        if (achtBit)
            zeile = QString::fromLatin1(roh);
        auto e = FtpListenZeileLesen(zeile, jetzt);
        if (!e || e->name.isEmpty())
            continue;
        // Latin-1 gives every byte a character of its own, so the name's bytes come back.
        e->nameRoh = achtBit ? e->name.toLatin1() : e->name.toUtf8();
        eintraege.append(std::move(*e));
    }
    return eintraege;
}

} // namespace tarvik
