#include "dialogs/beantworterantwort.h"

namespace tarvik {

std::optional<Antwort> BeantworterAntwort(const Anfrage& anfrage, QString* eingabe) {
    // The seam hands out its answerer only by exchanging it: take it and put it straight back.
    Beantworter beantworter = setzeBeantworter({});
    setzeBeantworter(beantworter);
    if (!beantworter)
        return std::nullopt;
    return beantworter(anfrage, eingabe);
}

} // namespace tarvik
