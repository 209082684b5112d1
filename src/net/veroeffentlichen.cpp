#include "net/veroeffentlichen.h"

#include "net/ftpsitzung.h"
#include "platform/serverreste.h"

#include <QPointer>

namespace tarvik {

namespace {

QString KontoVon(FtpSitzung& sitzung) {
    return ServerReste::Konto(sitzung.Host(), sitzung.Port(), sitzung.Username());
}

} // namespace

std::optional<FtpHochladen::Bereitgestellt>
FtpHochladen::BereitstellenWiederholt(const QString& lokal, const QString& ziel,
                                      const Melder& melder,
                                      const std::function<bool()>& abgebrochen) {
    const QPointer<FtpHochladen> selbst(this);
    m_bereitstellen = true;
    m_gestellt.reset();
    struct Zurueck {
        QPointer<FtpHochladen> h;
        ~Zurueck() {
            if (h)
                h->m_bereitstellen = false;
        }
    } zurueck{selbst};
    SendenWiederholt(lokal, ziel, true, melder, abgebrochen);
    return selbst ? std::exchange(m_gestellt, std::nullopt) : std::nullopt;
}

QList<Umschaltung> Veroeffentlichen(FtpSitzung& sitzung, const QList<BereitgestellteDatei>& dateien,
                                    const FtpHochladen::Melder& melder) {
    QList<Umschaltung> ergebnis(dateien.size());
    if (dateien.isEmpty())
        return ergebnis;
    const QPointer<FtpSitzung> da(&sitzung);
    const QString konto = KontoVon(sitzung);
    QList<Umbenennung> reihe;
    reihe.reserve(dateien.size());
    for (const BereitgestellteDatei& d : dateien)
        reihe.append({d.temp, d.ziel, -1});
    QList<UmbenennenErgebnis> antworten;
    QString abbruch; // why the series ended before its last reply
    try {
        sitzung.UmbenennenReihe(reihe, &antworten);
    } catch (const FtpFehler& e) {
        abbruch = QString(e.text()).replace(u'\n', u' ');
    }
    for (qsizetype i = 0; i < dateien.size(); ++i) {
        const BereitgestellteDatei& d = dateien[i];
        Umschaltung& u = ergebnis[i];
        if (i >= antworten.size()) {
            u.fehler = abbruch.isEmpty() ? QStringLiteral("keine Antwort des Servers") : abbruch;
            continue;
        }
        if (antworten[i].fehler) {
            // Refused: as one safe upload would go on (a server that does not rename over an
            // existing file gets the old one moved aside first).
            if (!da) {
                u.fehler = antworten[i].fehler->text();
                continue;
            }
            try {
                FtpHochladen::Fuer(sitzung).AltBeiseite(d.temp, d.ziel, *antworten[i].fehler,
                                                        melder);
            } catch (const FtpFehler& e) {
                u.fehler = QString(e.text()).replace(u'\n', u' ');
                continue;
            }
        }
        u.erfolg = true;
        ServerReste::Vergessen(konto, d.temp);
    }
    return ergebnis;
}

int BereitgestellteEntfernen(FtpSitzung& sitzung, const QList<BereitgestellteDatei>& dateien,
                             const FtpHochladen::Melder& melder) {
    const QPointer<FtpSitzung> da(&sitzung);
    const QString konto = KontoVon(sitzung);
    int weg = 0;
    for (const BereitgestellteDatei& d : dateien) {
        if (!da || !sitzung.Verbunden())
            break; // the rest stays recorded for the next connection
        try {
            QString grund;
            if (sitzung.ResteDateiLoeschen(d.temp, &grund)) {
                ServerReste::Vergessen(konto, d.temp);
                ++weg;
            } else if (melder) {
                melder(QStringLiteral("Temporäre Datei ") + d.temp +
                       QStringLiteral(" konnte auf dem Server nicht gelöscht werden: ") + grund);
            }
        } catch (const FtpFehler& e) {
            if (melder)
                melder(QStringLiteral("Temporäre Datei ") + d.temp +
                       QStringLiteral(" konnte auf dem Server nicht gelöscht werden: ") + e.text());
        }
    }
    return weg;
}

} // namespace tarvik
