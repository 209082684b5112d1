#include "ftpclient/transfermodus.h"

namespace tarvik {

QString DateiEndung(const QString& name) {
    const qsizetype punkt = name.lastIndexOf(QLatin1Char('.'));
    if (punkt < 0)
        return {};
    const QString rest = name.mid(punkt + 1);
    if (rest.contains(QLatin1Char('/')) || rest.contains(QLatin1Char('\\')) ||
        rest.contains(QLatin1Char(':')))
        return {};
    return rest.toUpper();
}

bool IstAsciiUebertragung(const QString& name, TransferWahl wahl, const QStringList& asciiListe) {
    switch (wahl) {
    case TransferWahl::Ascii:
        return true;
    case TransferWahl::Binaer:
        return false;
    case TransferWahl::Auto:
        break;
    }
    const QString endung = DateiEndung(name);
    return !endung.isEmpty() && asciiListe.contains(endung, Qt::CaseSensitive);
}

} // namespace tarvik
