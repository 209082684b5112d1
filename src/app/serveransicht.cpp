/*
 * Stateless text helpers: one decides whether a listing name may be used locally, the others turn
 * server texts, grid columns and digits into messages, numbers and command parameters.
 */
#include "app/serveransicht.h"

namespace tarvik {

bool NameLokalErlaubt(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) &&
           name != QStringLiteral(".") && name != QStringLiteral("..");
}

QString OrdnerFehlerText(const QString& serverText) {
    QString text = serverText;
    while (text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // Upper-casing comes first so that "File exists" is found in any letter case, while the German
    // words put in keep theirs.
    return text.toUpper().replace(QStringLiteral("FILE EXISTS"), QStringLiteral("Datei vorhanden"));
}

qint64 GroesseAusText(const QString& text) {
    bool ok = false;
    const qint64 wert = text.trimmed().toLongLong(&ok);
    return ok ? wert : 0;
}

QString ChmodParameter(const QString& ziffern, const QString& name) {
    return QStringLiteral("CHMOD 0") + ziffern.trimmed() + QLatin1Char(' ') + name;
}

} // namespace tarvik
