/*
 * Finds out whether a project needs dialling, dials, and hangs up again at the end, asking the
 * system through SystemEinwahl. InternetVerbinden leaves its result in InternetStatus and clears
 * VerbindungVorgefunden when it dials, which VerbindungBeimEndeTrennen reads later.
 */
#include "net/internet.h"

#include "net/eraserror.h"
#include "platform/einwahl.h"

namespace tarvik {

int InternetStatus = 0;
bool VerbindungVorgefunden = true;
QString StartVerbindung;

void EinstellungenGeladen() {
    VerbindungVorgefunden = true;
}

void InternetVerbindungErmitteln(QString& internetVerbindung) {
    if (!internetVerbindung.isEmpty())
        return;
    const auto eintraege = SystemEinwahl().Einwahleintraege();
    if (!eintraege)
        throw ERasError(
            QStringLiteral("Verbindungsprofile von NetworkManager (nmcli) nicht lesbar"));
    // A readable but empty list leaves the entry empty without an error; InternetVerbinden then
    // takes the project for a LAN one.
    if (!eintraege->isEmpty())
        internetVerbindung = eintraege->first();
}

int RasVerbindungenZaehlen() {
    const auto anzahl = SystemEinwahl().AktiveVerbindungen();
    if (!anzahl)
        throw ERasError(
            QStringLiteral("Aktive Verbindungen von NetworkManager (nmcli) nicht lesbar"));
    return *anzahl;
}

int InternetStatusPruefen() {
    const ProxyEinstellung proxy = SystemEinwahl().Proxy();
    // A proxy switched on without a server doesn't count, and the dial-up connections decide.
    if (proxy.aktiviert && !proxy.server.isEmpty())
        return 1;
    return RasVerbindungenZaehlen() > 0 ? 2 : 0;
}

void InternetVerbinden(TProjektDaten& projekt) {
    // Stands for the LAN return below, which asks the system nothing.
    InternetStatus = 2;
    if (projekt.InternetVerbindung.isEmpty())
        projekt.LanVerbindung = true;
    if (projekt.LanVerbindung)
        return;
    InternetStatus = InternetStatusPruefen();
    if (InternetStatus == 0) {
        VerbindungVorgefunden = false;
        SystemEinwahl().Waehlen(projekt.InternetVerbindung);
    }
    // Asked anew, as the state found before dialling is out of date; 0 now means that no
    // connection came up.
    InternetStatus = InternetStatusPruefen();
}

void VerbindungBeimEndeTrennen(const TProjektDaten& projekt,
                               const TProgrammEinstellungen& einstellungen,
                               const DetailSenke& detail) {
    if (projekt.LanVerbindung)
        return;
    const bool trennen = einstellungen.VerbindungTrennen == 0 ||
                         (einstellungen.VerbindungTrennen == 1 && !VerbindungVorgefunden);
    if (!trennen)
        return;
    if (detail)
        detail(QStringLiteral("Internet-HangUp ausführen..."));
    SystemEinwahl().EinwahlAuflegen();
    if (detail)
        detail(QStringLiteral("Internet-HangUp wurde ausgeführt"));
}

void AutomatischeEinwahlTrennen(TProjektDaten& projekt) {
    // Compared before the entry is filled: an empty entry differs from a set StartVerbindung and
    // hangs up too.
    if (!StartVerbindung.isEmpty() && StartVerbindung != projekt.InternetVerbindung)
        SystemEinwahl().AutoEinwahlAuflegen();
    InternetVerbindungErmitteln(projekt.InternetVerbindung);
}

} // namespace tarvik
