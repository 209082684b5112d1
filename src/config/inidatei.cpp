/*
 * Holds an INI file as one string plus an index of records that point into it. zerlegen builds the
 * index, the readers search it and cut names and values out of the text on demand, and the writers
 * splice the text and have the index rebuilt. Lines without a record stay in the text untouched,
 * which is how unknown lines survive a write. The IniDatei methods wrap this for a path: load, do
 * one operation and, for a change, save again. Record numbers, offsets and views into the text
 * hold only until the next splice.
 */
#include "config/inidatei.h"

#include "config/textdatei.h"

#include <QFileInfo>

namespace tarvik {

namespace {

bool istLeer(QChar c) {
    return c == u' ' || c == u'\t';
}

// Blanks and tabs around names and values do not count, as in Windows' INI functions.
QStringView beschnitten(QStringView text) {
    // The result is a view into the caller's text, so that text must outlive it. Text of nothing
    // but blanks gives an empty view, because the second loop stops at a.
    qsizetype a = 0;
    qsizetype e = text.size();
    while (a < e && istLeer(text[a]))
        ++a;
    while (e > a && istLeer(text[e - 1]))
        --e;
    return text.sliced(a, e - a);
}

// Trims b only; a must arrive trimmed, as sektionsName and schluesselName deliver it.
bool gleicherName(QStringView a, QStringView b) {
    return a.compare(beschnitten(b), Qt::CaseInsensitive) == 0;
}

// A line break inside a name or value would change the file's structure.
QString einzeilig(const QString& text) {
    // CR and LF each become one blank, so "a", CR LF, "b" turns into "a" and "b" with two blanks
    // between them.
    QString ergebnis = text;
    ergebnis.replace(u'\r', u' ').replace(u'\n', u' ');
    return ergebnis;
}

// Used for added lines only; existing lines keep the line break they have.
const QString ZeilenEnde = QStringLiteral("\r\n");

} // namespace

IniInhalt IniInhalt::laden(const QString& pfad, bool* ok) {
    IniInhalt inhalt;
    const bool gelesen = TextDateiLesen(pfad, &inhalt.m_text);
    // A missing file counts as success with empty content, so that the first write can create it.
    // Only a file that exists but could not be read reports false, and bearbeiten relies on this
    // difference.
    if (ok)
        *ok = gelesen || !QFileInfo::exists(pfad);
    inhalt.zerlegen();
    return inhalt;
}

IniInhalt IniInhalt::ausText(QString text) {
    IniInhalt inhalt;
    inhalt.m_text = std::move(text);
    inhalt.zerlegen();
    return inhalt;
}

bool IniInhalt::speichern(const QString& pfad) const {
    return TextDateiSchreiben(pfad, m_text, Dateirechte::Privat); // it holds the passwords
}

// Walks the text line by line and records headers and entries. "Port=21" at the start of the text
// gives anfang 0, trenner 4 and ende 7. Blank lines, lines without "=" and headers without "]" get
// no record, so lookups pass over them.
void IniInhalt::zerlegen() {
    m_saetze.clear();
    const qsizetype n = m_text.size();
    const QChar* z = m_text.constData();
    qsizetype anfang = 0;
    while (anfang < n) {
        qsizetype ende = anfang;
        while (ende < n && z[ende] != u'\r' && z[ende] != u'\n')
            ++ende;
        qsizetype erstes = anfang;
        while (erstes < ende && istLeer(z[erstes]))
            ++erstes;
        if (erstes < ende) {
            if (z[erstes] == u'[') {
                // The first "]" ends the name. Whatever follows it on the line is ignored in
                // lookups but still lies inside the record, because ende is the end of the line.
                for (qsizetype i = erstes + 1; i < ende; ++i)
                    if (z[i] == u']') {
                        m_saetze.append({qint32(anfang), qint32(i), qint32(ende), true});
                        break;
                    }
            } else {
                // The first "=" separates, so "a=b=c" is key "a" with value "b=c".
                for (qsizetype i = erstes; i < ende; ++i)
                    if (z[i] == u'=') {
                        m_saetze.append({qint32(anfang), qint32(i), qint32(ende), false});
                        break;
                    }
            }
        }
        // Before the end of the text ende stands on a line break, so this moves on by at least one
        // character and the loop ends.
        anfang = nachZeile(ende);
    }
}

// Accepts CR LF, a lone CR and a lone LF as one break each. At the end of the text it returns ende
// unchanged, from which writeString recognises a last line without a break.
qsizetype IniInhalt::nachZeile(qsizetype ende) const {
    if (ende < m_text.size() && m_text[ende] == u'\r')
        ++ende;
    if (ende < m_text.size() && m_text[ende] == u'\n')
        ++ende;
    return ende;
}

QStringView IniInhalt::sektionsName(const Satz& s) const {
    // The slice ends before "]" and may begin with indentation, hence the search for "[" instead
    // of a fixed offset. Call it for header records only.
    const QStringView zeile = QStringView(m_text).sliced(s.anfang, s.trenner - s.anfang);
    return beschnitten(zeile.sliced(zeile.indexOf(u'[') + 1));
}

QStringView IniInhalt::schluesselName(const Satz& s) const {
    return beschnitten(QStringView(m_text).sliced(s.anfang, s.trenner - s.anfang));
}

QStringView IniInhalt::wertText(const Satz& s) const {
    // Skips the "=" itself: for "Port = 21" trenner is 5 and ende 9, so three characters from
    // position 6 are taken and trimmed to "21". With nothing behind the "=" the value is empty.
    return beschnitten(QStringView(m_text).sliced(s.trenner + 1, s.ende - s.trenner - 1));
}

qsizetype IniInhalt::sektionsSatz(QStringView sektion) const {
    for (qsizetype i = 0; i < m_saetze.size(); ++i)
        if (m_saetze[i].kopf && gleicherName(sektionsName(m_saetze[i]), sektion))
            return i;
    return -1;
}

// Gives the number of the next header record, or the record count for the last section. The
// section's entries are the records between kopf and this number.
qsizetype IniInhalt::sektionsEnde(qsizetype kopf) const {
    qsizetype i = kopf + 1;
    while (i < m_saetze.size() && !m_saetze[i].kopf)
        ++i;
    return i;
}

// Searches only the first section of that name. Entries above the first header belong to no
// section and are never found.
qsizetype IniInhalt::schluesselSatz(QStringView sektion, QStringView schluessel) const {
    const qsizetype kopf = sektionsSatz(sektion);
    if (kopf < 0)
        return -1;
    const qsizetype ende = sektionsEnde(kopf);
    for (qsizetype i = kopf + 1; i < ende; ++i)
        if (gleicherName(schluesselName(m_saetze[i]), schluessel))
            return i;
    return -1;
}

QString IniInhalt::readString(const QString& sektion, const QString& schluessel,
                              const QString& standard) const {
    const qsizetype i = schluesselSatz(beschnitten(sektion), beschnitten(schluessel));
    // A key that exists with an empty value gives the empty string, not the default. toString
    // copies the value, so the result stays valid after this content is gone.
    return i < 0 ? standard : wertText(m_saetze[i]).toString();
}

int IniInhalt::readInteger(const QString& sektion, const QString& schluessel, int standard) const {
    const qsizetype i = schluesselSatz(beschnitten(sektion), beschnitten(schluessel));
    if (i < 0)
        return standard;
    const QStringView wert = wertText(m_saetze[i]);
    // Only an optional sign followed by decimal digits is a number.
    qsizetype p = (!wert.isEmpty() && (wert[0] == u'-' || wert[0] == u'+')) ? 1 : 0;
    // Catches both an empty value and a sign without digits.
    if (p == wert.size())
        return standard;
    for (; p < wert.size(); ++p)
        if (wert[p] < u'0' || wert[p] > u'9')
            return standard;
    bool ok = false;
    // The digits may still exceed 32 bits: "2147483648" clears ok and gives the default.
    const int zahl = wert.toInt(&ok, 10);
    return ok ? zahl : standard;
}

bool IniInhalt::readBool(const QString& sektion, const QString& schluessel, bool standard) const {
    // The default travels as 1 or 0, so a value that is no number, such as "yes", gives the
    // default and not false.
    return readInteger(sektion, schluessel, standard ? 1 : 0) != 0;
}

bool IniInhalt::sectionExists(const QString& sektion) const {
    return sektionsSatz(beschnitten(sektion)) >= 0;
}

bool IniInhalt::valueExists(const QString& sektion, const QString& schluessel) const {
    return schluesselSatz(beschnitten(sektion), beschnitten(schluessel)) >= 0;
}

QStringList IniInhalt::readSection(const QString& sektion) const {
    QStringList namen;
    const qsizetype kopf = sektionsSatz(beschnitten(sektion));
    if (kopf < 0)
        return namen;
    const qsizetype ende = sektionsEnde(kopf);
    // A key that occurs twice is listed twice, so the size of the list counts entries, not
    // different names.
    for (qsizetype i = kopf + 1; i < ende; ++i)
        namen.append(schluesselName(m_saetze[i]).toString());
    return namen;
}

QStringList IniInhalt::readSections() const {
    QStringList namen;
    for (const Satz& s : m_saetze) {
        if (!s.kopf)
            continue;
        const QString name = sektionsName(s).toString();
        // Duplicate sections appear once, in the spelling of the first.
        if (!namen.contains(name, Qt::CaseInsensitive))
            namen.append(name);
    }
    return namen;
}

// All changes to the text pass through here. Afterwards every record number and view obtained
// before is stale, so callers either return or search again.
void IniInhalt::ersetzen(qsizetype von, qsizetype bis, const QString& neu) {
    m_text.replace(von, bis - von, neu);
    zerlegen();
}

void IniInhalt::writeString(const QString& sektion, const QString& schluessel,
                            const QString& wert) {
    // The cleaned names need variables of their own, because the trimmed views passed to the
    // searches point into them.
    const QString s = einzeilig(sektion);
    const QString k = einzeilig(schluessel);
    const QString zeile = beschnitten(k).toString() + u'=' + einzeilig(wert);
    const qsizetype vorhanden = schluesselSatz(beschnitten(s), beschnitten(k));
    if (vorhanden >= 0) {
        // In place: the line keeps its position and its line break.
        ersetzen(m_saetze[vorhanden].anfang, m_saetze[vorhanden].ende, zeile);
        return;
    }
    const qsizetype kopf = sektionsSatz(beschnitten(s));
    if (kopf >= 0) {
        // After the section's last entry (or its header), before any blank lines.
        const qsizetype letzter = sektionsEnde(kopf) - 1;
        // Inserting behind the last record keeps the new key above trailing blank lines and other
        // lines without a record. If the text ends in "x=1" without a break, nach equals ende and
        // the new line has to bring the missing break along.
        const qsizetype ende = m_saetze[letzter].ende;
        const qsizetype nach = nachZeile(ende);
        if (nach == ende) // the last line of the file has no line break yet
            ersetzen(ende, ende, ZeilenEnde + zeile + ZeilenEnde);
        else
            ersetzen(nach, nach, zeile + ZeilenEnde);
        return;
    }
    QString anhang;
    if (!m_text.isEmpty()) {
        // The first break closes an unfinished last line, the second makes a blank line before the
        // new header. An empty text gets neither.
        if (!m_text.endsWith(u'\n') && !m_text.endsWith(u'\r'))
            anhang += ZeilenEnde;
        anhang += ZeilenEnde;
    }
    anhang += u'[' + beschnitten(s).toString() + u']' + ZeilenEnde + zeile + ZeilenEnde;
    ersetzen(m_text.size(), m_text.size(), anhang);
}

void IniInhalt::writeInteger(const QString& sektion, const QString& schluessel, int wert) {
    writeString(sektion, schluessel, QString::number(wert));
}

void IniInhalt::writeBool(const QString& sektion, const QString& schluessel, bool wert) {
    writeString(sektion, schluessel, wert ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniInhalt::eraseSection(const QString& sektion) {
    // Every section of that name goes, so that no older duplicate comes to light.
    const QString name = einzeilig(sektion);
    // Each cut rebuilds the index, so the search starts afresh; every pass removes one header,
    // which ends the loop.
    for (qsizetype kopf = sektionsSatz(beschnitten(name)); kopf >= 0;
         kopf = sektionsSatz(beschnitten(name))) {
        const qsizetype folgender = sektionsEnde(kopf);
        const qsizetype von = m_saetze[kopf].anfang;
        // The cut reaches to the start of the next header's line, or to the end of the text for
        // the last section. Comments and blank lines within the section go with it.
        const qsizetype bis =
            folgender < m_saetze.size() ? qsizetype(m_saetze[folgender].anfang) : m_text.size();
        ersetzen(von, bis, QString());
    }
}

void IniInhalt::deleteKey(const QString& sektion, const QString& schluessel) {
    const QString s = einzeilig(sektion);
    const QString k = einzeilig(schluessel);
    // Repeats until the key is gone, since a duplicate further down the section would otherwise
    // take effect. The line break is cut too, so no blank line remains.
    for (qsizetype i = schluesselSatz(beschnitten(s), beschnitten(k)); i >= 0;
         i = schluesselSatz(beschnitten(s), beschnitten(k)))
        ersetzen(m_saetze[i].anfang, nachZeile(m_saetze[i].ende), QString());
}

// IniDatei: one open-read-release or open-change-write-release per call.

QString IniDatei::readString(const QString& sektion, const QString& schluessel,
                             const QString& standard) const {
    // The temporary content lives until the end of this statement, and the result is a copy of its
    // own.
    return oeffnen().readString(sektion, schluessel, standard);
}

int IniDatei::readInteger(const QString& sektion, const QString& schluessel, int standard) const {
    return oeffnen().readInteger(sektion, schluessel, standard);
}

bool IniDatei::readBool(const QString& sektion, const QString& schluessel, bool standard) const {
    return oeffnen().readBool(sektion, schluessel, standard);
}

bool IniDatei::sectionExists(const QString& sektion) const {
    return oeffnen().sectionExists(sektion);
}

bool IniDatei::valueExists(const QString& sektion, const QString& schluessel) const {
    return oeffnen().valueExists(sektion, schluessel);
}

QStringList IniDatei::readSection(const QString& sektion) const {
    return oeffnen().readSection(sektion);
}

QStringList IniDatei::readSections() const {
    return oeffnen().readSections();
}

// The change runs once, before this call returns, so the callers' lambdas may capture their
// arguments by reference. The file is written even if the change altered nothing.
bool IniDatei::bearbeiten(const std::function<void(IniInhalt&)>& aenderung) {
    bool ok = false;
    IniInhalt inhalt = IniInhalt::laden(m_pfad, &ok);
    if (!ok) // never replace a file whose content could not be read
        return false;
    aenderung(inhalt);
    return inhalt.speichern(m_pfad);
}

bool IniDatei::writeString(const QString& sektion, const QString& schluessel, const QString& wert) {
    return bearbeiten([&](IniInhalt& i) { i.writeString(sektion, schluessel, wert); });
}

bool IniDatei::writeInteger(const QString& sektion, const QString& schluessel, int wert) {
    return bearbeiten([&](IniInhalt& i) { i.writeInteger(sektion, schluessel, wert); });
}

bool IniDatei::writeBool(const QString& sektion, const QString& schluessel, bool wert) {
    return bearbeiten([&](IniInhalt& i) { i.writeBool(sektion, schluessel, wert); });
}

bool IniDatei::writeStrings(const QString& sektion,
                            const QList<std::pair<QString, QString>>& werte) {
    return bearbeiten([&](IniInhalt& i) {
        // Applied in order, so for a key given twice the later value stays.
        for (const auto& [schluessel, wert] : werte)
            i.writeString(sektion, schluessel, wert);
    });
}

bool IniDatei::eraseSection(const QString& sektion) {
    return bearbeiten([&](IniInhalt& i) { i.eraseSection(sektion); });
}

bool IniDatei::deleteKey(const QString& sektion, const QString& schluessel) {
    return bearbeiten([&](IniInhalt& i) { i.deleteKey(sektion, schluessel); });
}

} // namespace tarvik
