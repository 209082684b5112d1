#pragma once
// The project key "KennwortBefehl": a command that prints the password (`pass show web/ftp`,
// `secret-tool lookup ...`, `printenv FTP_PASS`), for cron, servers and other keyrings.
#include <QString>

namespace tarvik {

inline constexpr int KennwortBefehlFrist = 30000; // milliseconds

// Splits the text into arguments as a shell would quote them, but starts the program itself,
// never through a shell, with standard input closed. The first line of its standard output is
// the password. False with a German message naming the command, its exit status and its
// standard error; a command still running after fristMs is killed.
bool KennwortBefehlAusfuehren(const QString& befehl, QString& kennwort, QString& fehler,
                              int fristMs = KennwortBefehlFrist);

} // namespace tarvik
