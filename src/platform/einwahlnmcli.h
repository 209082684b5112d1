#pragma once
// Dial-up through NetworkManager's command-line client "nmcli". Dial-up entries are the
// connection profiles of the kinds gsm, cdma, pppoe and vpn; the proxy comes from the
// environment (ftp_proxy, http_proxy, all_proxy in either letter case). Every nmcli call is
// started with an argument list, never through a shell. Without nmcli, or while NetworkManager
// is not running, there are no entries and no active connections.
#include "platform/einwahl.h"

#include <QByteArray>
#include <QList>

namespace tarvik {

class NmcliEinwahl final : public Einwahl {
public:
    std::optional<QStringList> Einwahleintraege() override;
    ProxyEinstellung Proxy() override;
    std::optional<int> AktiveVerbindungen() override;
    bool Waehlen(const QString& eintrag) override;
    void AutoEinwahlAuflegen() override;
    void EinwahlAuflegen() override;

    // True for the connection kinds that count as dial-up.
    static bool IstEinwahlTyp(const QString& typ);
    // Splits nmcli's terse output ("-t": fields joined by ":", with "\:" and "\\" escaped)
    // into rows of exactly `felder` fields; nullopt when a line has another form.
    static std::optional<QList<QStringList>> TerseZeilen(const QByteArray& ausgabe, int felder);

private:
    // Runs nmcli and answers its standard output; nullopt when nmcli is missing, ends with an
    // error (NetworkManager not running) or does not end within the time limit.
    static std::optional<QByteArray> Abfragen(const QStringList& argumente);
    void AktiveAuflegen();
};

} // namespace tarvik
