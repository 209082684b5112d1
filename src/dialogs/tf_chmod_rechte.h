#pragma once
// Unix access rights between a listing's mode text ("-rw-r--r--"), nine check boxes and the
// digits text that goes out with "CHMOD" ("644").
#include <QString>

#include <array>

namespace tarvik {

struct TRechte {
    int Besitzer = 0; // owner digit x 100
    int Gruppe = 0;   // group digit x 10
    int Andere = 0;   // others digit x 1
    // Boxes in the order owner, group, others, each read, write, execute.
    std::array<bool, 9> Kaestchen{};
};

// Reads a mode text. A leading type letter ("-", "d", a link's "l", a device's "b" or "c", a
// pipe's "p", a socket's "s", in either case; in a text of ten or more characters any first
// character) is dropped; of the rest, positions 1-3 count for the owner, 4-6
// for the group, 7 and later for the others, "r" 4, "w" 2, "x" 1, every other letter nothing.
// A short or empty text gives only the rights it shows.
TRechte RechteLesen(const QString& modusText);

// One group's value from its three boxes; faktor is 100, 10 or 1.
int GruppenWert(bool lesen, bool schreiben, bool ausfuehren, int faktor);

// The decimal text of the sum, without leading zeros ("44", "0").
QString RechteZiffern(int besitzer, int gruppe, int andere);

} // namespace tarvik
