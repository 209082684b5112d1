/*
 * Joins, cuts and rewrites server paths purely as text, without asking the server whether a folder
 * exists. Paths lose their trailing slashes before they are cut or compared, and joining adds a
 * slash only where the parent lacks one. Names are checked before they become part of a path or a
 * local file.
 */
#include "ftpclient/dateiverwaltung.h"

namespace tarvik {

QString PfadVerbinden(const QString& eltern, const QString& name) {
    return eltern.endsWith(u'/') ? QString(eltern + name) : QString(eltern + u'/' + name);
}

QString OhneSchraegstrichAmEnde(QString pfad) {
    while (pfad.size() > 1 && pfad.endsWith(u'/'))
        pfad.chop(1);
    return pfad;
}

QString ElternPfad(const QString& pfad) {
    const QString p = OhneSchraegstrichAmEnde(pfad);
    const qsizetype schnitt = p.lastIndexOf(QLatin1Char('/'));
    // A cut at 0 ("/web") and no slash at all (-1) both answer "/".
    return schnitt <= 0 ? QStringLiteral("/") : p.left(schnitt);
}

std::optional<QString> NeuerOrdnerPfad(const QString& elternPfad, const QString& name) {
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\r') || name.contains(u'\n') ||
        name.contains(QChar(0)))
        return std::nullopt;
    return PfadVerbinden(elternPfad, name);
}

QString UmbenannterOrdnerPfad(const QString& pfad, const QString& neuerName) {
    const QString ohne = OhneSchraegstrichAmEnde(pfad);
    const qsizetype schnitt = ohne.lastIndexOf(u'/');
    if (schnitt < 0)
        return neuerName; // a relative name: the folder lies in the current folder
    return PfadVerbinden(ohne.left(schnitt + 1), neuerName);
}

QString PfadNachUmbenennung(const QString& pfad, const QString& alt, const QString& neu) {
    const QString a = OhneSchraegstrichAmEnde(alt);
    if (OhneSchraegstrichAmEnde(pfad) == a)
        return neu;
    // Ending the prefix in "/" keeps "/website" out when "/web" is renamed; with "/www" as the new
    // path, "/web/a/b" leaves "a/b" and becomes "/www/a/b".
    const QString vorsilbe = a.endsWith(u'/') ? a : a + u'/';
    if (!pfad.startsWith(vorsilbe))
        return pfad;
    return PfadVerbinden(OhneSchraegstrichAmEnde(neu), pfad.mid(vorsilbe.size()));
}

bool ServerNameLokalErlaubt(const QString& name) {
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(QChar(0)) &&
           name != QStringLiteral(".") && name != QStringLiteral("..");
}

} // namespace tarvik
