#include "app/serverabgleich.h"
#include "platform/schalter.h"

#include <QStringView>

#include <algorithm>
#include <map>

namespace tarvik {

namespace {
bool s_abgleich = false;

constexpr qint64 Stunde = 3600;
constexpr qint64 Tag = 24 * Stunde;
constexpr qint64 Viertelstunde = 900;

QString ElternOrdner(const QString& pfad) {
    const qsizetype schnitt = pfad.lastIndexOf(u'/');
    return schnitt <= 0 ? QStringLiteral("/") : pfad.left(schnitt);
}

qint64 Abrunden(qint64 wert, qint64 schritt) {
    return wert >= 0 ? wert / schritt : -((-wert + schritt - 1) / schritt);
}

// The time a LIST entry stands for in UTC, as far as it tells.
qint64 ListenZeit(const QDateTime& gelistet, qint64 versatz) {
    return gelistet.toSecsSinceEpoch() - versatz;
}

// The server zone's offset of LIST times: the quarter hour that most files whose size is still
// the recorded one stand from their recorded time. 0 when nothing tells.
qint64 VersatzSchaetzen(const std::vector<AbgleichDatei>& dateien, const BaumErgebnis& baum,
                        const QHash<QString, const ServerDatei*>& akte) {
    std::map<qint64, int> zaehler;
    for (const AbgleichDatei& d : dateien) {
        const auto s = baum.eintraege.constFind(d.serverpfad);
        const auto a = akte.constFind(d.serverpfad);
        if (s == baum.eintraege.constEnd() || a == akte.constEnd() || !s->zeit.isValid())
            continue;
        const ServerStand& stand = (*a)->stand;
        if (stand.mzeit < 0 || (stand.groesse >= 0 && stand.groesse != s->groesse))
            continue;
        // LIST cuts the seconds off: half a minute on, then to the nearest quarter hour.
        const qint64 abstand = s->zeit.toSecsSinceEpoch() - stand.mzeit + 30;
        const qint64 viertel = Abrunden(abstand + Viertelstunde / 2, Viertelstunde);
        if (qAbs(viertel * Viertelstunde) <= 15 * Stunde)
            ++zaehler[viertel * Viertelstunde];
    }
    qint64 bester = 0;
    int meiste = 0;
    for (const auto& [versatz, anzahl] : zaehler)
        if (anzahl > meiste) {
            meiste = anzahl;
            bester = versatz;
        }
    return bester;
}

} // namespace

bool AbgleichSchalter(const QStringList& argumente) {
    return SchalterGegeben(argumente, QLatin1StringView("abgleich"));
}

bool Abgleich() {
    return s_abgleich;
}

void AbgleichSetzen(bool an) {
    s_abgleich = an;
}

QString ServerGrundText(ServerGrund grund) {
    switch (grund) {
    case ServerGrund::Fehlt:
        return QStringLiteral("fehlt auf dem Server");
    case ServerGrund::AndereGroesse:
        return QStringLiteral("andere Größe auf dem Server");
    case ServerGrund::Geaendert:
        return QStringLiteral("auf dem Server geändert");
    case ServerGrund::KeineDatei:
        return QStringLiteral("auf dem Server keine Datei");
    case ServerGrund::WieGesendet:
        return QStringLiteral("wie gesendet");
    case ServerGrund::Aufgenommen:
        return QStringLiteral("gleich, neu aufgezeichnet");
    case ServerGrund::OhneAufzeichnung:
        return QStringLiteral("vorhanden, nicht aufgezeichnet");
    }
    return {};
}

bool IstAbweichung(ServerGrund grund) {
    return grund == ServerGrund::Fehlt || grund == ServerGrund::AndereGroesse ||
           grund == ServerGrund::Geaendert || grund == ServerGrund::KeineDatei;
}

int AbgleichPlan::anzahl(ServerGrund grund) const {
    return int(std::count_if(zeilen.cbegin(), zeilen.cend(),
                             [grund](const AbgleichZeile& z) { return z.grund == grund; }));
}

bool AbgleichPlan::abweichung() const {
    return std::any_of(zeilen.cbegin(), zeilen.cend(),
                       [](const AbgleichZeile& z) { return IstAbweichung(z.grund); });
}

bool ZeitPasst(qint64 aufgezeichnet, const QDateTime& gelistet, bool sekundengenau,
               qint64 versatz) {
    if (aufgezeichnet < 0 || !gelistet.isValid())
        return true; // nothing to compare
    const qint64 t = gelistet.toSecsSinceEpoch();
    if (sekundengenau)
        return t == aufgezeichnet;
    // LIST: the server's wall time, taken as ours. An hour either way is a change of summer
    // time between the two zones, never an edit that lands on the same minute.
    for (const qint64 v : {versatz, versatz - Stunde, versatz + Stunde}) {
        const qint64 bei = aufgezeichnet + v;
        if (gelistet.time() == QTime(0, 0)) {
            // Old files show only the day (or a time of midnight, which counts the same).
            if (bei >= t && bei < t + Tag)
                return true;
        } else if (Abrunden(bei, 60) == Abrunden(t, 60)) {
            return true;
        }
    }
    return false;
}

AbgleichPlan AbgleichPlanen(const std::vector<AbgleichDatei>& dateien, const BaumErgebnis& baum,
                            const QList<ServerDatei>& aufgezeichnet) {
    AbgleichPlan plan;
    QHash<QString, const ServerDatei*> akte;
    akte.reserve(aufgezeichnet.size());
    for (const ServerDatei& s : aufgezeichnet)
        akte.insert(s.serverpfad, &s);
    const bool genau = baum.sekundengenau;
    plan.versatz = genau ? 0 : VersatzSchaetzen(dateien, baum, akte);
    // What the record gets from the listing: its size, and its time where the listing gives
    // it to the second; a coarser one is kept when it still fits.
    auto standAus = [&](const FtpListenEintrag& s, const ServerStand* alt) {
        ServerStand neu;
        neu.groesse = s.groesse;
        if (alt)
            neu.hash = alt->hash;
        if (!s.zeit.isValid())
            neu.mzeit = alt ? alt->mzeit : -1;
        else if (genau)
            neu.mzeit = s.zeit.toSecsSinceEpoch();
        else if (alt && alt->mzeit >= 0 && ZeitPasst(alt->mzeit, s.zeit, false, plan.versatz))
            neu.mzeit = alt->mzeit;
        else
            neu.mzeit = ListenZeit(s.zeit, plan.versatz);
        return neu;
    };

    QSet<QString> unsere;
    unsere.reserve(qsizetype(dateien.size()));
    plan.zeilen.reserve(dateien.size());
    for (const AbgleichDatei& d : dateien) {
        unsere.insert(d.serverpfad);
        AbgleichZeile z;
        const auto s = baum.eintraege.constFind(d.serverpfad);
        const auto a = akte.constFind(d.serverpfad);
        const ServerStand* alt = a == akte.constEnd() ? nullptr : &(*a)->stand;
        z.aufgezeichnet = alt != nullptr;
        if (s == baum.eintraege.constEnd()) {
            z.grund = ServerGrund::Fehlt;
        } else if (s->art != FtpEintragArt::Datei) {
            z.grund = ServerGrund::KeineDatei;
        } else {
            // The size the server should show: the local one where the transfer keeps the bytes
            // as they are, else (text, other line ends) the one recorded after the upload.
            const qint64 erwartet = !d.text                    ? d.groesse
                                    : alt && alt->groesse >= 0 ? alt->groesse
                                                               : -1;
            if (erwartet >= 0 && erwartet != s->groesse)
                z.grund = ServerGrund::AndereGroesse;
            else if (!alt)
                z.grund = d.neu ? ServerGrund::OhneAufzeichnung : ServerGrund::Aufgenommen;
            else if (!ZeitPasst(alt->mzeit, s->zeit, genau, plan.versatz))
                z.grund = ServerGrund::Geaendert;
            else
                z.grund = ServerGrund::WieGesendet;
            z.server = standAus(*s, alt);
        }
        plan.zeilen.push_back(z);
    }
    // Folders that were not entered hold nothing of ours: they are named as a whole.
    for (auto it = baum.eintraege.constBegin(); it != baum.eintraege.constEnd(); ++it) {
        if (unsere.contains(it.key()) || akte.contains(it.key()))
            continue;
        if (it->art != FtpEintragArt::Ordner)
            plan.nurAufServer << it.key();
        else if (!baum.ordner.contains(it.key()))
            plan.nurAufServer << it.key() + u'/';
    }
    plan.nurAufServer.sort();
    // A recorded file is gone only where a listing of its folder shows it no more.
    if (!baum.wurzelFehlt)
        for (const ServerDatei& s : aufgezeichnet)
            if (!baum.eintraege.contains(s.serverpfad) &&
                baum.ordner.contains(ElternOrdner(s.serverpfad)))
                plan.vergessen << s.serverpfad;
    return plan;
}

void PruefsummenAnwenden(AbgleichPlan& plan, const std::vector<AbgleichDatei>& dateien,
                         const QHash<QString, QByteArray>& hashes) {
    // "SHA-256" and "sha256" name the same algorithm.
    auto art = [](const QByteArray& hash) {
        return hash.left(hash.indexOf(':')).toUpper().replace("-", "");
    };
    for (size_t i = 0; i < dateien.size() && i < plan.zeilen.size(); ++i) {
        AbgleichZeile& z = plan.zeilen[i];
        const auto s = hashes.constFind(dateien[i].serverpfad);
        if (z.grund != ServerGrund::WieGesendet || s == hashes.constEnd() ||
            z.server.hash.isEmpty() || art(*s) != art(z.server.hash))
            continue;
        if (s->mid(s->indexOf(':') + 1).toLower() !=
            z.server.hash.mid(z.server.hash.indexOf(':') + 1).toLower())
            z.grund = ServerGrund::Geaendert;
        z.server.hash = *s;
    }
}

} // namespace tarvik
