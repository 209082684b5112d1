/*
 * Picks ASCII or binary for a file name; a forced choice ignores both name and list.
 */
#include "ftpclient/transfermodus.h"

#include "config/uebertragungsart.h"

namespace tarvik {

bool IstAsciiUebertragung(const QString& name, TransferWahl wahl, const QStringList& asciiListe) {
    switch (wahl) {
    case TransferWahl::Ascii:
        return true;
    case TransferWahl::Binaer:
        return false;
    case TransferWahl::Auto:
        break;
    }
    // Auto breaks out to here, so the function returns a value on every path.
    return IstTextDatei(name, asciiListe);
}

} // namespace tarvik
