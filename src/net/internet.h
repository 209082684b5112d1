#pragma once
// Making sure of an Internet connection before an FTP connection, and hanging the dial-up
// connection up again. A project either reaches the Internet over a LAN (no dial-up handling)
// or through its dial-up entry, which is dialled when neither a proxy nor an active dial-up
// connection exists. Dialling blocks without processing events until the dialler has ended.
//
// Callers: the server button, the upload run and the single send call InternetVerbinden only
// for a project without LanVerbindung and read InternetStatus afterwards (0: give up). The
// settings load sets VerbindungVorgefunden to true (EinstellungenGeladen). Closing the main
// window calls VerbindungBeimEndeTrennen; the auto-project run calls AutomatischeEinwahlTrennen
// before each auto project. Each routine without record arguments works on the shared records.
#include "config/einstellungen.h"

#include <QString>

#include <functional>

namespace tarvik {

// Receives the detail lines of the hang-up (the main window's DetailStatus).
using DetailSenke = std::function<void(const QString& text)>;

// Result of the last InternetVerbinden: 0 no connection, 1 proxy, 2 dial-up active or LAN.
extern int InternetStatus;
// True after every settings load; false once the program dialled itself.
extern bool VerbindungVorgefunden;
// The current project's dial-up entry when the main window was activated at start.
extern QString StartVerbindung;

// Marks a fresh settings load: hang-up policy 1 counts from here.
void EinstellungenGeladen();

// Fills an empty entry with the system's first dial-up entry. Throws ERasError when the
// dial-up service answers in a form that can't be read.
void InternetVerbindungErmitteln(QString& internetVerbindung);
inline void InternetVerbindungErmitteln() {
    InternetVerbindungErmitteln(ProjektDaten().InternetVerbindung);
}

// Number of active dial-up connections; throws ERasError on an unreadable answer.
int RasVerbindungenZaehlen();

// 1 when a proxy is configured with a server, else 2 when a dial-up connection is active,
// else 0.
int InternetStatusPruefen();

// Sets InternetStatus, dialling the project's entry when no connection exists. A project
// without an entry is treated as a LAN project from then on (in memory only).
void InternetVerbinden(TProjektDaten& projekt);
inline void InternetVerbinden() {
    InternetVerbinden(ProjektDaten());
}

// The hang-up at program end by the policy VerbindungTrennen: 0 always, 1 only when the program
// dialled since the last settings load, any other value never; never for a LAN project.
void VerbindungBeimEndeTrennen(const TProjektDaten& projekt,
                               const TProgrammEinstellungen& einstellungen,
                               const DetailSenke& detail);
inline void VerbindungBeimEndeTrennen(const DetailSenke& detail) {
    VerbindungBeimEndeTrennen(ProjektDaten(), ProgrammEinstellungen(), detail);
}

// Before an auto project: hangs up the automatic dial-up connection when the project's entry
// differs from StartVerbindung, then fills an empty entry with the system's first one.
void AutomatischeEinwahlTrennen(TProjektDaten& projekt);
inline void AutomatischeEinwahlTrennen() {
    AutomatischeEinwahlTrennen(ProjektDaten());
}

} // namespace tarvik
