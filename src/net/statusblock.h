#pragma once
// The status lines of one piece of work (one file, one server folder), held back while it runs
// and written together when it is done, so that the lines of connections working side by side
// never interleave in the status list.
#include <QList>
#include <QString>

namespace tarvik {

struct StatusZeile {
    enum Art { Detail, Status } art = Detail; // a program line ("<<- ") or a session line ("->> ")
    QString text;
};
using StatusBlock = QList<StatusZeile>;

} // namespace tarvik
