#pragma once
// Running without a desktop (a cron job on a server): the switch "ohnefenster" or a missing
// display puts the program on Qt's offscreen platform. Then no box waits for a click: each
// message and question is written to standard error and answered as a user who is away would
// (information with OK, every question with its safe answer "Nein"/"Abbrechen"), each status
// line goes to standard output as it appears, and the program ends after the unattended run.
#include "components/meldungen.h"

#include <QStringList>
#include <functional>

namespace tarvik {

// True when an argument is "ohnefenster" introduced by "-" or "/", letter case ignored.
bool OhneFensterSchalter(const QStringList& argumente);
// True when neither DISPLAY nor WAYLAND_DISPLAY names a display.
bool KeinBildschirm();

// Whether the program runs without a desktop (set once at start, before any window exists).
bool OhneFenster();
// Switches the mode on or off. On: the offscreen platform is chosen (before the application
// object exists), boxes are answered through OhneFensterBeantworter on standard error.
void OhneFensterSetzen(bool an);

// The answerer for running without a desktop: writes each box with its kind and text, and the
// answer given, through `schreiben` (one call per box, without line end).
Beantworter OhneFensterBeantworter(std::function<void(const QString&)> schreiben);

// A status line as it appears: on standard output while running without a desktop.
void OhneFensterZeile(const QString& zeile);

} // namespace tarvik
