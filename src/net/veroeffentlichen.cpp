#include "net/veroeffentlichen.h"

#include "net/ftpsitzung.h"
#include "net/serversicherung.h"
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
    // With backups each old file is moved into the run's backup folder in the same series,
    // right before its new one takes its place, so it is missing for a moment at most.
    QList<Umbenennung> reihe;
    reihe.reserve(dateien.size());
    QList<QString> gesichert(dateien.size()); // where each old file goes; empty: not backed up
    QList<qsizetype> stelle(dateien.size());  // the index of each file's switch in the series
    QString abbruch;                          // why the series ended before its last reply
    try {
        for (qsizetype i = 0; i < dateien.size(); ++i) {
            const BereitgestellteDatei& d = dateien[i];
            if (d.sicherung)
                gesichert[i] = d.sicherung->Vorbereiten(sitzung, d.ziel);
            if (!gesichert[i].isEmpty())
                reihe.append({d.ziel, gesichert[i], -1});
            stelle[i] = reihe.size();
            reihe.append({d.temp, d.ziel, -1});
        }
    } catch (const FtpFehler& e) {
        abbruch = QString(e.text()).replace(u'\n', u' ');
        for (Umschaltung& u : ergebnis)
            u.fehler = abbruch;
        return ergebnis;
    }
    QList<UmbenennenErgebnis> antworten;
    try {
        sitzung.UmbenennenReihe(reihe, &antworten);
    } catch (const FtpFehler& e) {
        abbruch = QString(e.text()).replace(u'\n', u' ');
    }
    for (qsizetype i = 0; i < dateien.size(); ++i) {
        const BereitgestellteDatei& d = dateien[i];
        Umschaltung& u = ergebnis[i];
        const qsizetype k = stelle[i];
        bool gesichertDa = false; // the old file is in the backup folder now
        if (!gesichert[i].isEmpty() && k - 1 < antworten.size()) {
            const std::optional<FtpFehler>& f = antworten[k - 1].fehler;
            d.sicherung->Beendet(d.ziel, gesichert[i], f ? &*f : nullptr, melder);
            gesichertDa = !f;
        }
        if (k >= antworten.size()) {
            u.fehler = abbruch.isEmpty() ? QStringLiteral("keine Antwort des Servers") : abbruch;
            if (gesichertDa && da)
                ServerSicherung::Zurueck(sitzung, gesichert[i], d.ziel, melder);
            continue;
        }
        if (antworten[k].fehler && gesichertDa) {
            // The old file is gone into the backups: the new one can't have been refused for
            // standing in its way. Without it the old file goes back.
            if (da) {
                try {
                    sitzung.Umbenennen(d.temp, d.ziel, false);
                    u.erfolg = true;
                    ServerReste::Vergessen(konto, d.temp);
                    continue;
                } catch (const FtpFehler& e) {
                    u.fehler = QString(e.text()).replace(u'\n', u' ');
                    ServerSicherung::Zurueck(sitzung, gesichert[i], d.ziel, melder);
                    continue;
                }
            }
            u.fehler = antworten[k].fehler->text();
            continue;
        }
        if (antworten[k].fehler) {
            // Refused: as one safe upload would go on (a server that does not rename over an
            // existing file gets the old one moved aside first).
            if (!da) {
                u.fehler = antworten[k].fehler->text();
                continue;
            }
            try {
                FtpHochladen::Fuer(sitzung).AltBeiseite(d.temp, d.ziel, *antworten[k].fehler,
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
