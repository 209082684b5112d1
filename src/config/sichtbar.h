#pragma once
// Text from outside (a server's replies and names) on its way to the status lists, the log, the
// terminal and the message boxes: control characters are shown as "\x1b", so a reply can't
// retitle or clear the terminal of whoever reads the output, nor break one line into two.
#include <QString>

namespace tarvik {

// Every C0 and C1 control character but TAB, and DEL, as "\xNN"; CR and LF too (a line stays
// one line). A text without them comes back as it is.
QString Sichtbar(const QString& text);
// The same for a text of several lines (a message box): LF stays a line break, CR LF and a lone
// CR become one.
QString SichtbarZeilen(const QString& text);
// Sichtbar for a tool tip, which Qt takes for rich text when it looks like it: the text comes
// as rich text whose characters are all escaped, so a "<a href=...>" shows as written.
QString SichtbarAlsTipp(const QString& text);

} // namespace tarvik
