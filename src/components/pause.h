#pragma once
// Waits while the program stays usable: the window paints and takes clicks, and the wait costs no
// processor time (a precise timer wakes the event wait when the time is up).
#include <QtGlobal>

#include <functional>

namespace tarvik {

// Waits `ms` milliseconds handling events; ends early as soon as `abbrechen` answers true (it is
// asked after every event). Answers false when it ended early.
bool EreignisseWarten(qint64 ms, const std::function<bool()>& abbrechen = {});

} // namespace tarvik
