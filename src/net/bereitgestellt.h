#pragma once
// A file staged for publishing at once: sent and checked under its temporary name beside its
// target, with the target's mode (and time), waiting for the switch (veroeffentlichen.h).
#include "platform/serverreste.h"

#include <QString>

#include <memory>

namespace tarvik {

class ServerSicherung;

struct BereitgestellteDatei {
    QString temp; // full server paths
    QString ziel;
    // In flight until it is switched or removed: no cleanup of another connection or instance
    // deletes it meanwhile, and a killed run leaves it a recorded leftover (tarvik.db).
    std::shared_ptr<ServerReste::Unterwegs> unterwegs;
    // The run's backups, where the target was a file: it goes there in the switch's series,
    // right before it is replaced.
    std::shared_ptr<ServerSicherung> sicherung;
};

} // namespace tarvik
