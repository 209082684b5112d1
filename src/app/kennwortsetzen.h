#pragma once
// "tarvik -kennwort PROJEKT": setting a project's password without a desktop. The password is
// read from standard input (without echo on a terminal) and stored where the project's
// passwords go: the keyring when one answers; otherwise, after asking, scrambled in
// "tarvik.ini" - never with "-ohnefenster", which names the project key KennwortBefehl instead.
#include <QString>
#include <QStringList>

namespace tarvik {

// True when an argument is "kennwort" introduced by "-" or "/", letter case ignored; *projekt
// receives the argument after it (empty when there is none).
bool KennwortSchalter(const QStringList& argumente, QString* projekt);

// Exit status: 0 stored, 1 refused or failed, 2 no such project (or no name given).
int KennwortSetzen(const QString& projekt, bool ohneFenster);

} // namespace tarvik
