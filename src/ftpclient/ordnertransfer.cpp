/*
 * Brings server and local folder names into the forms a folder transfer compares and walks. It
 * works on strings alone, except for one check that resolves a symbolic link on disk. The
 * functions share no state; the list from AusschlusslisteBilden is what OrdnerAusgeschlossen and
 * DateiAusgeschlossen test against.
 */
#include "ftpclient/ordnertransfer.h"

#include "ftpclient/dateiverwaltung.h"

namespace tarvik {

QString ServerOrdnerNormalisieren(const QString& ordner) {
    QString s = ordner;
    if (s.isEmpty())
        return QStringLiteral("/");
    if (!s.startsWith(QLatin1Char('/')))
        s.prepend(QLatin1Char('/'));
    if (s.size() > 1 && s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

QStringList ServerPraefixe(const QString& ordner) {
    QStringList praefixe;
    QString bisher;
    for (const QString& teil : ordner.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // bisher stays without a "/" at its end, so the next part brings the single separator:
        // "/a//b" gives "/a/" and "/a/b/".
        bisher += QLatin1Char('/') + teil;
        praefixe << bisher + QLatin1Char('/');
    }
    return praefixe;
}

QStringList AusschlusslisteBilden(const QString& nichtSenden, bool nurAuto) {
    QStringList liste;
    if (nurAuto || nichtSenden.isEmpty())
        return liste;
    for (const QString& teil : nichtSenden.split(QLatin1Char(';'))) {
        const QString eintrag = teil.trimmed();
        if (!eintrag.isEmpty())
            liste << eintrag;
    }
    return liste;
}

bool OrdnerAusgeschlossen(const QString& ordnerPfad, const QStringList& ausschluss) {
    for (const QString& e : ausschluss)
        if (!e.isEmpty() && ordnerPfad.contains(e, Qt::CaseSensitive))
            return true;
    return false;
}

bool DateiAusgeschlossen(const QString& name, const QStringList& ausschluss) {
    for (const QString& e : ausschluss)
        if (!e.isEmpty() && name.startsWith(e, Qt::CaseSensitive))
            return true;
    return false;
}

bool LinkZielInnerhalb(const QFileInfo& link, const QString& wurzel) {
    const QString ziel = link.canonicalFilePath();
    if (ziel.isEmpty())
        return true;
    // The added "/" compares whole components: for wurzel "/a/b/" the target "/a/b" is inside,
    // "/a/bc" is not.
    return QString(ziel + QLatin1Char('/')).startsWith(wurzel);
}

QString LokalerOrdnerName(const QString& ordner) {
    QString o = ordner;
    while (o.endsWith(QLatin1Char('/')))
        o.chop(1);
    // Without any "/" lastIndexOf gives -1, so mid starts at 0 and returns the whole text.
    return o.mid(o.lastIndexOf(QLatin1Char('/')) + 1);
}

QString MitSchraegstrich(const QString& ordner) {
    QString o = OhneSchraegstrichAmEnde(ordner);
    if (!o.endsWith(QLatin1Char('/')))
        o += QLatin1Char('/');
    return o;
}

} // namespace tarvik
