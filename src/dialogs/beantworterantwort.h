#pragma once
// For questions whose box needs more than the message seam's own boxes offer (other button
// texts, a masked input): the answer of the answerer that tests set, or nothing, and then the
// caller shows its own box.
#include "components/meldungen.h"

#include <optional>

namespace tarvik {

std::optional<Antwort> BeantworterAntwort(const Anfrage& anfrage, QString* eingabe = nullptr);

} // namespace tarvik
