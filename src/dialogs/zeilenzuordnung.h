#pragma once
// Which line of an edited text stands for which line of the original: the shortest edit between
// the two (Myers' difference), lines compared by their hashes. Between two unchanged lines, the
// edited lines are paired with the original ones in order; what is left over was added.
#include <QtGlobal>

#include <vector>

namespace tarvik {

// For each line of `neu`, the line of `alt` it stands for (unchanged, or edited in its place),
// or -1 for a line that was added.
std::vector<qsizetype> ZeilenZuordnen(const std::vector<size_t>& alt,
                                      const std::vector<size_t>& neu);

} // namespace tarvik
