#include "net/sitzungeinrichten.h"

#include "config/einstellungen.h"
#include "net/ftpsitzung.h"
#include "net/ftptls.h"
#include "platform/drossel.h"

#include <QtGlobal>

namespace tarvik {

void SitzungEinrichten(FtpSitzung& sitzung, const TProjektDaten& p) {
    sitzung.setUsername(p.Benutzer);
    sitzung.setPassword(p.Kennwort);
    sitzung.setHost(p.Server);
    sitzung.setPassive(p.Passiv);
    sitzung.setPort(quint16(qBound(0, p.Port, 65535)));
    sitzung.setTLS(FtpTlsAusWert(p.TLS));
    sitzung.setZertifikatSHA256(p.ZertifikatSHA256);
    // Stored without its server (older files): it was accepted for the project's.
    sitzung.setZertifikatFuer(p.ZertifikatHost.isEmpty() ? ZertifikatZiel(p.Server, p.Port)
                                                         : p.ZertifikatHost);
    sitzung.setProtokoll(p.Protokoll == 1 ? SitzungsProtokoll::Sftp : SitzungsProtokoll::Ftp);
    sitzung.setSchluesseldatei(p.Schluesseldatei);
    sitzung.setHostSchluesselSHA256(p.HostschluesselSHA256);
    sitzung.setHostSchluesselFuer(ZertifikatZiel(p.Server, p.Port));
    // One allowance for every session under the same limit: a run's connections share it.
    sitzung.setDrossel(Drossel::Gemeinsam(p.Bandbreite));
}

} // namespace tarvik
