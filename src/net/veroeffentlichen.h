#pragma once
// Publishing a whole update at once: the files a run staged (FtpHochladen::BereitstellenWiederholt)
// are renamed over their targets in one series per connection, every rename sent without
// waiting for the reply of the one before, so the switch takes about one round trip however
// many files there are. A staged file whose run fails before the switch is removed.
#include "net/bereitgestellt.h"
#include "net/ftphochladen.h"

#include <QList>
#include <QString>

namespace tarvik {

class FtpSitzung;

// How the switch of one file went: switched, or why not.
struct Umschaltung {
    bool erfolg = false;
    QString fehler;
};

// Switches `dateien` over `sitzung` (a series, Maschine::umbenennenReihe). A rename the server
// refuses is handled as the safe upload does (the old file moved aside where the server can't
// rename over it). Answers one result per file, in order; after a lost connection the files
// not answered stay unswitched, their temporary files recorded for the next connection. The
// records of the switched files are forgotten.
QList<Umschaltung> Veroeffentlichen(FtpSitzung& sitzung, const QList<BereitgestellteDatei>& dateien,
                                    const FtpHochladen::Melder& melder);

// Removes staged files that will not be switched; answers how many are gone. One that can't be
// removed now stays recorded, and the next connection deletes it.
int BereitgestellteEntfernen(FtpSitzung& sitzung, const QList<BereitgestellteDatei>& dateien,
                             const FtpHochladen::Melder& melder);

} // namespace tarvik
