#include "dialogs/zeilenzuordnung.h"

#include <algorithm>
#include <optional>

namespace tarvik {

namespace {

// Beyond this many inserted and deleted lines the edit is no longer searched for: the lines
// between the unchanged start and end are paired in order (the memory of the search grows with
// the square of it).
constexpr qsizetype HoechsteAenderungen = 1000;

struct Paar {
    qsizetype alt;
    qsizetype neu;
};

// The unchanged lines of the shortest edit from a to b (indices into them, ascending); nothing
// when the edit is longer than HoechsteAenderungen.
std::optional<std::vector<Paar>> Gemeinsam(const size_t* a, qsizetype n, const size_t* b,
                                           qsizetype m) {
    const qsizetype grenze = std::min(n + m, HoechsteAenderungen);
    const qsizetype mitte = grenze + 1;
    std::vector<qsizetype> v(size_t(2 * grenze + 3), 0);
    std::vector<std::vector<qsizetype>> spur;
    qsizetype schritte = -1;
    for (qsizetype d = 0; d <= grenze && schritte < 0; ++d) {
        spur.push_back(v);
        for (qsizetype k = -d; k <= d; k += 2) {
            qsizetype x = (k == -d || (k != d && v[mitte + k - 1] < v[mitte + k + 1]))
                              ? v[mitte + k + 1]
                              : v[mitte + k - 1] + 1;
            qsizetype y = x - k;
            while (x < n && y < m && a[x] == b[y]) {
                ++x;
                ++y;
            }
            v[mitte + k] = x;
            if (x >= n && y >= m) {
                schritte = d;
                break;
            }
        }
    }
    if (schritte < 0)
        return std::nullopt;

    std::vector<Paar> paare;
    qsizetype x = n;
    qsizetype y = m;
    for (qsizetype d = schritte; d > 0; --d) {
        const std::vector<qsizetype>& w = spur[size_t(d)];
        const qsizetype k = x - y;
        const qsizetype vorK =
            (k == -d || (k != d && w[mitte + k - 1] < w[mitte + k + 1])) ? k + 1 : k - 1;
        const qsizetype vorX = w[mitte + vorK];
        const qsizetype vorY = vorX - vorK;
        while (x > vorX && y > vorY)
            paare.push_back({--x, --y});
        x = vorX;
        y = vorY;
    }
    while (x > 0 && y > 0)
        paare.push_back({--x, --y});
    std::reverse(paare.begin(), paare.end());
    return paare;
}

} // namespace

std::vector<qsizetype> ZeilenZuordnen(const std::vector<size_t>& alt,
                                      const std::vector<size_t>& neu) {
    const qsizetype n = qsizetype(alt.size());
    const qsizetype m = qsizetype(neu.size());
    std::vector<qsizetype> zuordnung(size_t(m), -1);
    // The unchanged start and end first: most edits touch one place.
    qsizetype vorne = 0;
    while (vorne < n && vorne < m && alt[size_t(vorne)] == neu[size_t(vorne)]) {
        zuordnung[size_t(vorne)] = vorne;
        ++vorne;
    }
    qsizetype hinten = 0;
    while (hinten < n - vorne && hinten < m - vorne &&
           alt[size_t(n - 1 - hinten)] == neu[size_t(m - 1 - hinten)]) {
        zuordnung[size_t(m - 1 - hinten)] = n - 1 - hinten;
        ++hinten;
    }
    const qsizetype an = n - vorne - hinten;
    const qsizetype bn = m - vorne - hinten;

    std::vector<Paar> paare =
        Gemeinsam(alt.data() + vorne, an, neu.data() + vorne, bn).value_or(std::vector<Paar>{});
    paare.push_back({an, bn}); // the end of the middle closes the last gap
    qsizetype altVon = 0;
    qsizetype neuVon = 0;
    for (const Paar& p : paare) {
        // Lines edited in place keep their partners, in order; the rest were added.
        for (qsizetype i = 0; neuVon + i < p.neu && altVon + i < p.alt; ++i)
            zuordnung[size_t(vorne + neuVon + i)] = vorne + altVon + i;
        if (p.neu < bn)
            zuordnung[size_t(vorne + p.neu)] = vorne + p.alt;
        altVon = p.alt + 1;
        neuVon = p.neu + 1;
    }
    return zuordnung;
}

} // namespace tarvik
