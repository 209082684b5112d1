#include "net/ftp/ftpliste.h"

#include <array>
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

struct MonatsName {
    const char16_t* name;
    int monat;
};

// Month names as "ls -l" writes them in English, German, French, Spanish, Italian, Dutch and
// Hungarian, abbreviated and in full. No name stands for two different months, so the name alone
// tells the month; the language is never guessed.
constexpr MonatsName kMonatsNamen[] = {
    {u"jan", 1},        {u"january", 1},    {u"januar", 1},    {u"jän", 1},
    {u"jänner", 1},     {u"janv", 1},       {u"janvier", 1},   {u"ene", 1},
    {u"enero", 1},      {u"gen", 1},        {u"gennaio", 1},   {u"januari", 1},
    {u"január", 1},     {u"feb", 2},        {u"february", 2},  {u"februar", 2},
    {u"févr", 2},       {u"fevr", 2},       {u"février", 2},   {u"fév", 2},
    {u"febrero", 2},    {u"febbraio", 2},   {u"februari", 2},  {u"febr", 2},
    {u"február", 2},    {u"mar", 3},        {u"march", 3},     {u"mär", 3},
    {u"mrz", 3},        {u"märz", 3},       {u"mars", 3},      {u"marzo", 3},
    {u"mrt", 3},        {u"maart", 3},      {u"márc", 3},      {u"március", 3},
    {u"apr", 4},        {u"april", 4},      {u"avr", 4},       {u"avril", 4},
    {u"abr", 4},        {u"abril", 4},      {u"aprile", 4},    {u"ápr", 4},
    {u"április", 4},    {u"may", 5},        {u"mai", 5},       {u"mayo", 5},
    {u"mag", 5},        {u"maggio", 5},     {u"mei", 5},       {u"máj", 5},
    {u"május", 5},      {u"jun", 6},        {u"june", 6},      {u"juni", 6},
    {u"juin", 6},       {u"junio", 6},      {u"giu", 6},       {u"giugno", 6},
    {u"jún", 6},        {u"június", 6},     {u"jul", 7},       {u"july", 7},
    {u"juli", 7},       {u"juil", 7},       {u"juillet", 7},   {u"julio", 7},
    {u"lug", 7},        {u"luglio", 7},     {u"júl", 7},       {u"július", 7},
    {u"aug", 8},        {u"august", 8},     {u"août", 8},      {u"aout", 8},
    {u"ago", 8},        {u"agosto", 8},     {u"augustus", 8},  {u"augusztus", 8},
    {u"sep", 9},        {u"sept", 9},       {u"september", 9}, {u"septembre", 9},
    {u"septiembre", 9}, {u"set", 9},        {u"settembre", 9}, {u"szept", 9},
    {u"szeptember", 9}, {u"oct", 10},       {u"october", 10},  {u"okt", 10},
    {u"oktober", 10},   {u"octobre", 10},   {u"octubre", 10},  {u"ott", 10},
    {u"ottobre", 10},   {u"október", 10},   {u"nov", 11},      {u"november", 11},
    {u"novembre", 11},  {u"noviembre", 11}, {u"dec", 12},      {u"december", 12},
    {u"dez", 12},       {u"dezember", 12},  {u"déc", 12},      {u"décembre", 12},
    {u"dic", 12},       {u"diciembre", 12}, {u"dicembre", 12},
};

// The month of a month word, 0 when it is none: a name of the table in any letter case, with or
// without a trailing dot, or the CJK form "3月" (Korean "3월").
int Monat(QStringView s) {
    if (s.endsWith(u'.'))
        s.chop(1);
    if (s.isEmpty() || s.size() > 10)
        return 0;
    if (s.back() == QChar(0x6708) || s.back() == QChar(0xC6D4)) {
        const auto m = Zahl(s.chopped(1));
        return s.size() <= 3 && m && *m >= 1 && *m <= 12 ? int(*m) : 0;
    }
    for (const MonatsName& n : kMonatsNamen)
        if (s.compare(QStringView(n.name), Qt::CaseInsensitive) == 0)
            return n.monat;
    return 0;
}

// A day of the month: one or two digits, as "5", "05", "5." or "5日" (Korean "5일").
std::optional<int> Tag(QStringView s) {
    if (!s.isEmpty() &&
        (s.back() == u'.' || s.back() == QChar(0x65E5) || s.back() == QChar(0xC77C)))
        s.chop(1);
    const auto t = s.size() <= 2 ? Zahl(s) : std::nullopt;
    if (!t || *t < 1 || *t > 31)
        return std::nullopt;
    return int(*t);
}

// A listing's date and time on the local clock. A time the clock skipped (the hour of the
// spring change) moves forward to the first minute that exists, so the entry keeps a time and
// its place among the others.
QDateTime LokaleZeit(const QDate& datum, const QTime& uhrzeit) {
    QDateTime t(datum, uhrzeit, Qt::LocalTime);
    const QDateTime ohneZone(datum, uhrzeit, Qt::UTC);
    // No zone skips a day.
    for (int minute = 1; !t.isValid() && minute <= 24 * 60; ++minute) {
        const QDateTime weiter = ohneZone.addSecs(60 * minute);
        t = QDateTime(weiter.date(), weiter.time(), Qt::LocalTime);
    }
    return t;
}

// A date without a year stands for the last six months: a date more than a day ahead of now
// belongs to the previous year (as does 29 February in a year without one).
QDate OhneJahr(int monat, int tag, const QDateTime& jetzt) {
    const int jahr = jetzt.date().year();
    const QDate datum(jahr, monat, tag);
    if (datum.isValid() && datum <= jetzt.date().addDays(1))
        return datum;
    return QDate(jahr - 1, monat, tag);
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

// The rights column: a type letter and nine permission letters, each in its own place
// ("dxrwr-xr-x" is none), optionally followed by an ACL or security-context mark.
bool IstModusText(QStringView s) {
    if (s.size() < 10 || s.size() > 11 || !QStringView(u"-dlbcpsDfn").contains(s[0]))
        return false;
    if (s.size() == 11 && !QStringView(u"+.@").contains(s[10]))
        return false;
    for (int i = 0; i < 3; ++i) {
        const QStringView ausfuehren = i == 0 ? u"xsS-" : i == 1 ? u"xsSlL-" : u"xtT-";
        if (!QStringView(u"r-").contains(s[1 + 3 * i]) ||
            !QStringView(u"w-").contains(s[2 + 3 * i]) || !ausfuehren.contains(s[3 + 3 * i]))
            return false;
    }
    return true;
}

FtpEintragArt ArtAusTypBuchstabe(QChar typ) {
    switch (typ.unicode()) {
    case u'-':
        return FtpEintragArt::Datei;
    case u'd':
    case u'D':
        return FtpEintragArt::Ordner;
    case u'l':
        return FtpEintragArt::Link;
    default:
        return FtpEintragArt::Sonstiges;
    }
}

struct Datum {
    QDate datum;
    QTime uhrzeit;
    qsizetype letztes; // index of the date's last word
};

std::optional<Datum> Gueltig(const QDate& datum, const QTime& uhrzeit, qsizetype letztes) {
    if (!datum.isValid())
        return std::nullopt;
    return Datum{datum, uhrzeit, letztes};
}

// The last field of "Mar  5 12:34" or "Mar  5  2019": a time of day or a year.
std::optional<Datum> MitZeitOderJahr(QStringView s, int monat, int tag, const QDateTime& jetzt,
                                     qsizetype letztes) {
    if (s.size() == 4 && NurZiffern(s))
        return Gueltig(QDate(s.toInt(), monat, tag), QTime(0, 0), letztes);
    const auto t = Uhrzeit(s);
    if (!t)
        return std::nullopt;
    return Gueltig(OhneJahr(monat, tag, jetzt), *t, letztes);
}

// "2005-04-08" or "04-08" with '-', "2005/04/08" with '/' (always with the year).
QDate ZiffernDatum(QStringView s, QChar trenner, const QDateTime& jetzt) {
    const qsizetype a = s.indexOf(trenner);
    if (a < 0)
        return {};
    const qsizetype b = s.indexOf(trenner, a + 1);
    if (b < 0) {
        if (trenner != u'-' || a != 2 || s.size() != 5 || !NurZiffern(s.left(2)) ||
            !NurZiffern(s.mid(3)))
            return {};
        return OhneJahr(s.left(2).toInt(), s.mid(3).toInt(), jetzt);
    }
    const QStringView jahr = s.left(a), monat = s.mid(a + 1, b - a - 1), tag = s.mid(b + 1);
    if (jahr.size() != 4 || monat.size() > 2 || tag.size() > 2 || !NurZiffern(jahr) ||
        !NurZiffern(monat) || !NurZiffern(tag))
        return {};
    return QDate(jahr.toInt(), monat.toInt(), tag.toInt());
}

// The date that begins at word k, in any of the layouts servers write: "Mar 5 12:34",
// "5. Mär 2019", "3月 15 12:34", "2005-04-08 11:22", "04-08 11:22", "2005/04/08 [11:22]" and
// the Hungarian "2010. márc. 10. [13:00]". A name must follow it.
std::optional<Datum> DatumAb(const QList<Wort>& w, qsizetype k, const QDateTime& jetzt) {
    const qsizetype n = w.size();
    if (k + 3 < n) {
        if (const int m = Monat(w[k].text))
            if (const auto t = Tag(w[k + 1].text))
                return MitZeitOderJahr(w[k + 2].text, m, *t, jetzt, k + 2);
        if (const auto t = Tag(w[k].text))
            if (const int m = Monat(w[k + 1].text))
                return MitZeitOderJahr(w[k + 2].text, m, *t, jetzt, k + 2);
    }
    if (k + 2 < n)
        if (const auto t = Uhrzeit(w[k + 1].text)) {
            QDate d = ZiffernDatum(w[k].text, u'-', jetzt);
            if (!d.isValid())
                d = ZiffernDatum(w[k].text, u'/', jetzt);
            if (d.isValid())
                return Datum{d, *t, k + 1};
        }
    const QStringView erstes = w[k].text;
    if (k + 3 < n && erstes.size() == 5 && erstes.endsWith(u'.') && NurZiffern(erstes.left(4)))
        if (const int m = Monat(w[k + 1].text))
            if (const auto t = Tag(w[k + 2].text)) {
                const QDate d(erstes.left(4).toInt(), m, *t);
                const auto uhrzeit = k + 4 < n ? Uhrzeit(w[k + 3].text) : std::nullopt;
                return Gueltig(d, uhrzeit.value_or(QTime(0, 0)), uhrzeit ? k + 3 : k + 2);
            }
    if (k + 1 < n)
        return Gueltig(ZiffernDatum(erstes, u'/', jetzt), QTime(0, 0), k);
    return std::nullopt;
}

// Whether s is min..max ASCII digits.
bool Ziffern(QStringView s, qsizetype min, qsizetype max) {
    return s.size() >= min && s.size() <= max && NurZiffern(s);
}

// Cuts "26-09-2000" at its separators into at most three parts; answers how many (0: more).
int Teile(QStringView s, QChar trenner, std::array<QStringView, 3>& teile) {
    int n = 0;
    qsizetype anfang = 0;
    for (qsizetype i = 0; i <= s.size(); ++i) {
        if (i < s.size() && s[i] != trenner)
            continue;
        if (n == 3)
            return 0;
        teile[n++] = s.mid(anfang, i - anfang);
        anfang = i + 1;
    }
    return n;
}

// A year of two digits as DOS writes it (70–99: 19xx) or of four.
int Jahr(QStringView s) {
    const int j = s.toInt();
    return s.size() == 2 ? j + (j < 70 ? 2000 : 1900) : j;
}

// A date word with an optional time of day behind it; the name must still follow the time.
std::optional<Datum> MitUhrzeit(const QList<Wort>& w, const QDate& d, qsizetype letztes) {
    const auto t = letztes + 2 < w.size() ? Uhrzeit(w[letztes + 1].text) : std::nullopt;
    return Gueltig(d, t.value_or(QTime(0, 0)), t ? letztes + 1 : letztes);
}

// The rarer layouts, tried only on lines that fit none of DatumAb's: "26. Juli, 20:10",
// "Oct 08, 2002 [09:47]", numeric months "3 29 03:26", "09-26 2000", "26-09-2000 [15:04]",
// "26-Sep-03 [15:04]" and "2003.09.26 [15:04]".
std::optional<Datum> SeltenesDatumAb(const QList<Wort>& w, qsizetype k, const QDateTime& jetzt) {
    const qsizetype n = w.size();
    const QStringView a = w[k].text;
    if (k + 3 < n) {
        const QStringView b = w[k + 1].text, c = w[k + 2].text;
        if (b.endsWith(u',')) {
            if (const int m = Monat(a); m && Ziffern(c, 4, 4))
                if (const auto t = Tag(b.chopped(1)); t && NurZiffern(b.chopped(1)))
                    return MitUhrzeit(w, QDate(c.toInt(), m, *t), k + 2);
            if (const auto t = Tag(a))
                if (const int m = Monat(b.chopped(1)))
                    return MitZeitOderJahr(c, m, *t, jetzt, k + 2);
        }
        if (Ziffern(a, 1, 2) && Ziffern(b, 1, 2) && a.toInt() >= 1 && a.toInt() <= 12)
            if (const auto t = Tag(b))
                return MitZeitOderJahr(c, a.toInt(), *t, jetzt, k + 2);
    }
    std::array<QStringView, 3> p;
    if (k + 2 < n && Teile(a, u'-', p) == 2 && Ziffern(p[0], 1, 2) && Ziffern(p[1], 1, 2) &&
        Ziffern(w[k + 1].text, 4, 4))
        return Gueltig(QDate(w[k + 1].text.toInt(), p[0].toInt(), p[1].toInt()), QTime(0, 0),
                       k + 1);
    if (k + 1 >= n)
        return std::nullopt;
    QDate d;
    if (Teile(a, u'-', p) == 3 && Ziffern(p[0], 1, 2)) {
        if (Ziffern(p[1], 1, 2) && Ziffern(p[2], 4, 4))
            d = QDate(p[2].toInt(), p[1].toInt(), p[0].toInt());
        else if (const int m = Monat(p[1]); m && (Ziffern(p[2], 2, 2) || Ziffern(p[2], 4, 4)))
            d = QDate(Jahr(p[2]), m, p[0].toInt());
    } else if (Teile(a, u'.', p) == 3 && Ziffern(p[0], 4, 4) && Ziffern(p[1], 1, 2) &&
               Ziffern(p[2], 1, 2)) {
        d = QDate(p[0].toInt(), p[1].toInt(), p[2].toInt());
    }
    if (!d.isValid())
        return std::nullopt;
    return MitUhrzeit(w, d, k);
}

// "33.5k", "12M" or "1,2G" as "ls -lh" writes a size: the bytes, rounded.
std::optional<qint64> GroesseMitEinheit(QStringView s) {
    if (s.size() < 2 || s.size() > 10)
        return std::nullopt;
    const qsizetype stufe = QStringView(u"KMGT").indexOf(s.back().toUpper()) + 1;
    if (stufe == 0)
        return std::nullopt;
    s.chop(1);
    qsizetype trenner = s.indexOf(u'.');
    if (trenner < 0)
        trenner = s.indexOf(u',');
    const QStringView ganz = trenner < 0 ? s : s.left(trenner);
    const QStringView bruch = trenner < 0 ? QStringView() : s.mid(trenner + 1);
    if (!Ziffern(ganz, 1, 6) || (trenner >= 0 && !Ziffern(bruch, 1, 2)))
        return std::nullopt;
    double wert = ganz.toDouble() +
                  (bruch.isEmpty() ? 0.0 : bruch.toDouble() / (bruch.size() == 1 ? 10 : 100));
    for (qsizetype i = 0; i < stufe; ++i)
        wert *= 1024;
    return qint64(wert + 0.5);
}

// The size column before the date. Device files show "major, minor" there and count as size 0.
// With `selten`, also sizes with a unit and FreeBSD's device number in hex ("0x5c").
std::optional<qint64> Groesse(QStringView s, bool geraet, bool selten) {
    if (selten && !geraet)
        return GroesseMitEinheit(s);
    if (!geraet)
        return Zahl(s);
    if (selten) {
        const QStringView hex = s.startsWith(QLatin1String("0x")) ? s.mid(2) : QStringView();
        if (hex.isEmpty() || hex.size() > 16)
            return std::nullopt;
        for (QChar c : hex)
            if (!Ziffer(c) && !QStringView(u"abcdefABCDEF").contains(c))
                return std::nullopt;
        return 0;
    }
    const qsizetype komma = s.indexOf(u',');
    if (komma < 0
            ? NurZiffern(s)
            : NurZiffern(s.left(komma)) && (komma + 1 == s.size() || NurZiffern(s.mid(komma + 1))))
        return 0;
    return std::nullopt;
}

// "-rw-r--r--   1 owner    group   1234 Jan  5 12:34 name" and its variants: links and group
// may be missing, owners may be numeric, the date comes in one of the layouts of DatumAb. The
// date stands behind link count, owner and group, so its usual places (the sixth, fifth or
// fourth word) are tried first; an owner or group that looks like a month, or a date inside the
// name, is never taken for it.
// With `selten`, only the rarer forms are read: the layouts of SeltenesDatumAb, the sizes of
// Groesse and a link count glued to the rights ("drwxr-x---+1464"). Lines that read without
// them are never read with them, so they cannot change how such a line reads.
std::optional<FtpListenEintrag> UnixZeile(const QString& zeile, const QDateTime& jetzt,
                                          bool selten) {
    const QList<Wort> w = Woerter(zeile);
    if (w.size() < 4)
        return std::nullopt;
    if (!IstModusText(w[0].text)) {
        const QStringView r = w[0].text;
        const qsizetype links = r.size() > 11 && QStringView(u"+.@").contains(r[10]) ? 11 : 10;
        if (!selten || !IstModusText(r.left(links)) || !NurZiffern(r.mid(links)))
            return std::nullopt;
    }
    const bool geraet = w[0].text[0] == u'b' || w[0].text[0] == u'c';
    std::optional<Datum> datum;
    std::optional<qint64> groesse;
    const auto versuche = [&](qsizetype k) {
        if (datum || k < 2 || k >= w.size())
            return;
        groesse = Groesse(w[k - 1].text, geraet, false);
        if (groesse)
            datum = DatumAb(w, k, jetzt);
        if (!datum && selten && (groesse || (groesse = Groesse(w[k - 1].text, geraet, true)))) {
            datum = SeltenesDatumAb(w, k, jetzt);
            if (!datum)
                datum = DatumAb(w, k, jetzt);
        }
    };
    for (qsizetype k : {5, 4, 3})
        versuche(k);
    for (qsizetype k = 6; k < w.size(); ++k)
        versuche(k);
    versuche(2);
    if (!datum || !groesse)
        return std::nullopt;
    // Exactly one blank separates the date from the name; further blanks belong to it.
    const qsizetype nameAnfang = w[datum->letztes].ende + 1;
    if (nameAnfang >= zeile.size())
        return std::nullopt;
    FtpListenEintrag e;
    e.name = zeile.mid(nameAnfang);
    e.groesse = *groesse;
    e.zeit = LokaleZeit(datum->datum, datum->uhrzeit);
    // Older files show only the day (read as midnight).
    e.zeitGenau = datum->uhrzeit == QTime(0, 0) ? ZeitGenauigkeit::Tag : ZeitGenauigkeit::Minute;
    e.rechte = w[0].text.left(10).toString();
    e.modus = FtpRechteModus(e.rechte);
    e.art = ArtAusTypBuchstabe(e.rechte[0]);
    e.ordner = e.art == FtpEintragArt::Ordner;
    if (e.art == FtpEintragArt::Link) {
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

// "1234", "1,234" or "1.234.567": groups of three digits behind the first, one separator.
std::optional<qint64> TausenderZahl(QStringView s) {
    const qsizetype komma = s.indexOf(u',');
    if (komma < 0 && s.indexOf(u'.') < 0)
        return Zahl(s);
    const QChar trenner = komma >= 0 ? u',' : u'.';
    QString ziffern;
    qsizetype anfang = 0;
    for (qsizetype i = 0; i <= s.size(); ++i) {
        if (i < s.size() && s[i] != trenner)
            continue;
        const qsizetype laenge = i - anfang;
        if (laenge < 1 || laenge > 3 || (anfang > 0 && laenge != 3))
            return std::nullopt;
        ziffern += s.mid(anfang, laenge);
        anfang = i + 1;
    }
    return Zahl(ziffern);
}

// "01-15-21  03:04PM       <DIR>          name", "01-15-2021  15:04   12,345 name" or with
// an ISO date "2002-09-02  18:48   12345 name".
std::optional<FtpListenEintrag> DosZeile(const QString& zeile) {
    Leser l(zeile);
    std::optional<int> jahr, monat, tag;
    const auto erste = l.ziffern(1, 4);
    if (!erste || l.letzteLaenge() == 3 || !l.zeichen(u'-'))
        return std::nullopt;
    if (l.letzteLaenge() == 4) {
        jahr = erste;
        monat = l.ziffern(1, 2);
        if (!monat || !l.zeichen(u'-'))
            return std::nullopt;
        tag = l.ziffern(1, 2);
        if (!tag || l.leer() == 0)
            return std::nullopt;
    } else {
        monat = erste;
        tag = l.ziffern(1, 2);
        if (!tag || !l.zeichen(u'-'))
            return std::nullopt;
        jahr = l.ziffern(2, 4);
        if (!jahr || l.letzteLaenge() == 3 || l.leer() == 0)
            return std::nullopt;
        if (l.letzteLaenge() == 2)
            *jahr += *jahr < 70 ? 2000 : 1900;
    }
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
    const auto groesse = ordner ? std::optional<qint64>(0) : TausenderZahl(art);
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
    e.art = ordner ? FtpEintragArt::Ordner : FtpEintragArt::Datei;
    e.groesse = *groesse;
    e.zeit = LokaleZeit(datum, uhrzeit);
    e.zeitGenau = uhrzeit == QTime(0, 0) ? ZeitGenauigkeit::Tag : ZeitGenauigkeit::Minute;
    return e;
}

} // namespace

int FtpRechteModus(QStringView rechte) {
    if (!IstModusText(rechte))
        return -1;
    int modus = 0;
    for (int i = 0; i < 9; ++i)
        if (!QStringView(u"-STlL").contains(rechte[1 + i]))
            modus |= 0400 >> i;
    if (QStringView(u"sS").contains(rechte[3]))
        modus |= 04000;
    if (QStringView(u"sSlL").contains(rechte[6]))
        modus |= 02000;
    if (QStringView(u"tT").contains(rechte[9]))
        modus |= 01000;
    return modus;
}

QString FtpRechteText(QChar typ, int modus) {
    static constexpr char16_t kBuchstaben[] = u"rwxrwxrwx";
    QString text(10, u'-');
    text[0] = typ;
    for (int i = 0; i < 9; ++i)
        if (modus & (0400 >> i))
            text[1 + i] = kBuchstaben[i];
    if (modus & 04000)
        text[3] = modus & 0100 ? u's' : u'S';
    if (modus & 02000)
        text[6] = modus & 010 ? u's' : u'S';
    if (modus & 01000)
        text[9] = modus & 01 ? u't' : u'T';
    return text;
}

std::optional<FtpListenEintrag> FtpListenZeileLesen(const QString& zeile, const QDateTime& jetzt) {
    if (auto e = UnixZeile(zeile, jetzt, false))
        return e;
    if (auto e = DosZeile(zeile))
        return e;
    return UnixZeile(zeile, jetzt, true);
}

} // namespace tarvik
