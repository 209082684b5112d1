#pragma once
// The operating system's dial-up facilities as the program needs them: the dial-up entries, the
// proxy setting, the number of active dial-up connections, dialling an entry and the two
// hang-ups. SystemEinwahl() answers the implementation of this machine (NetworkManager).
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvik {

struct ProxyEinstellung {
    bool aktiviert = false; // a proxy is configured at all
    QString server;         // the configured server, may be empty
};

class Einwahl {
public:
    virtual ~Einwahl() = default;

    // Names of the dial-up entries in the system's order; empty without a dial-up service;
    // nullopt when the service answered in a form that can't be read.
    virtual std::optional<QStringList> Einwahleintraege() = 0;
    virtual ProxyEinstellung Proxy() = 0;
    // Active dial-up connections; 0 without a dial-up service; nullopt when unreadable.
    virtual std::optional<int> AktiveVerbindungen() = 0;
    // Dials the entry and returns once dialling has succeeded or been given up, without
    // processing events. False when the dialler could not be started.
    virtual bool Waehlen(const QString& eintrag) = 0;
    // Hangs up the connection that was dialled automatically; failures are ignored.
    virtual void AutoEinwahlAuflegen() = 0;
    // Ends the active dial-up connections.
    virtual void EinwahlAuflegen() = 0;
};

Einwahl& SystemEinwahl();

} // namespace tarvik
