#include "components/fehlerziel.h"

namespace tarvik {

namespace {
FehlerZiel& aktuellesZiel() {
    static FehlerZiel ziel;
    return ziel;
}
} // namespace

FehlerZiel setzeFehlerZiel(FehlerZiel ziel) {
    FehlerZiel alt = std::move(aktuellesZiel());
    aktuellesZiel() = std::move(ziel);
    return alt;
}

bool FehlerAnZielMelden(const QString& text) {
    // A copy: the target may replace itself while it runs.
    const FehlerZiel ziel = aktuellesZiel();
    if (!ziel)
        return false;
    ziel(text);
    return true;
}

} // namespace tarvik
