// FtpHochladen over a broken line: new tries after a new connection, continuing a safe
// upload's temporary file where the server's copy ends.
#include "net/ftphochladen.h"

#include "net/ftppruefung.h"
#include "net/ftpsitzung.h"
#include "net/neuerversuch.h"
#include "platform/serverreste.h"

#include <QFileInfo>
#include <QPointer>

namespace tarvik {

namespace {

QString PfadVerbinden(const QString& ordner, const QString& name) {
    return ordner.endsWith(u'/') ? QString(ordner + name) : QString(ordner + u'/' + name);
}

// The local file as the upload-state store tells files apart: device, inode, size,
// modification and status-change time (a write in place with the old time put back still
// changes the last).
struct DateiStand {
    std::optional<ServerReste::Kennung> kennung;
    bool operator==(const DateiStand&) const = default;
};

DateiStand StandVon(const QString& lokal) {
    return {ServerReste::KennungLesen(lokal)};
}

} // namespace

bool FtpHochladen::Wiederholbar(const FtpFehler& fehler) {
    return LeitungsFehler(m_sitzung, fehler);
}

QString FtpHochladen::OrdnerPfad(bool sicher) {
    const quint64 stand = m_sitzung.OrdnerStand();
    if (m_ordner.gueltig && m_ordner.stand == stand)
        return m_ordner.pfad;
    if (const QString bekannt = m_sitzung.BekannterOrdner(); !bekannt.isEmpty())
        return bekannt;
    if (const QString gewechselt = m_sitzung.GewechselterOrdner(); !sicher && !gewechselt.isEmpty())
        return gewechselt;
    if (!m_pfadGueltig || m_pfadStand != stand) {
        try {
            m_pfad = m_sitzung.Pwd();
        } catch (const FtpFehler&) {
            // A server that won't say has its folder kept by a new connection's login only.
            if (!m_sitzung.Verbunden())
                throw;
            m_pfad.clear();
        }
        m_pfadStand = m_sitzung.OrdnerStand();
        m_pfadGueltig = true;
    }
    return m_pfad;
}

void FtpHochladen::NeuAnsetzen(const QString& lokal, const QString& ordner, bool sicher,
                               bool unveraendert, const Melder& melder, Fortsetzung& fort) {
    const QString konto =
        ServerReste::Konto(m_sitzung.Host(), m_sitzung.Port(), m_sitzung.Username());
    // The kept file stays in flight (fort.unterwegs) while the new connection cleans up.
    if (!m_sitzung.Verbunden())
        m_sitzung.Verbinden();
    // Nothing goes out before the session stands in the target's folder again: a new
    // connection stands in the login folder, often the public one.
    try {
        m_sitzung.Cwd(ordner);
    } catch (const FtpFehler& e) {
        throw FtpFehler(QStringLiteral("Fehler beim Wechseln auf Verzeichnis ") + ordner +
                            QStringLiteral(": ") + e.text(),
                        e.code());
    }
    if (fort.temp.isEmpty())
        return;
    if (sicher && unveraendert && AnsatzFinden(QFileInfo(lokal).size(), melder, fort))
        return;
    // Sent anew under a new name: the part that is there can't be trusted or continued.
    if (Entfernen(fort.rest, melder))
        ServerReste::Vergessen(konto, fort.rest);
    fort = {};
}

void FtpHochladen::UrsprungSetzen(const QString& kopie, const QString& original,
                                  const std::optional<ServerReste::Kennung>& kennung) {
    m_ursprung = {kopie, original, kennung};
}

FtpHochladen::Ursprung FtpHochladen::UrsprungVon(const QString& lokal) const {
    if (!m_ursprung.kopie.isEmpty() && m_ursprung.kopie == lokal) {
        Ursprung u = m_ursprung;
        if (!u.kennung)
            u.kennung = ServerReste::KennungLesen(u.pfad);
        return u;
    }
    return {lokal, lokal, ServerReste::KennungLesen(lokal)};
}

bool FtpHochladen::AnsatzFinden(qint64 groesse, const Melder& melder, Fortsetzung& fort) {
    if (groesse < kFortsetzenAb || !m_sitzung.Fortsetzbar() ||
        m_sitzung.TransferType() != FtpTransferType::Binaer || fort.quelle.isEmpty())
        return false;
    // Only the very file whose first bytes went out, whose bytes still give the hashes taken
    // as they were sent.
    const QString konto =
        ServerReste::Konto(m_sitzung.Host(), m_sitzung.Port(), m_sitzung.Username());
    const std::optional<ServerReste::Herkunft> herkunft =
        ServerReste::HerkunftVon(konto, fort.rest);
    if (!herkunft || herkunft->groesse != groesse || !ServerReste::Fortsetzbar(*herkunft) ||
        QFileInfo(fort.quelle).size() != groesse)
        return false;
    std::optional<qint64> da;
    try {
        da = m_sitzung.Groesse(fort.rest);
    } catch (const FtpFehler& e) {
        if (!e.ablehnung())
            throw;
    }
    if (!da || *da <= 0 || *da > groesse)
        return false;
    const qint64 ab = ServerReste::GesendeterTeil(*herkunft, fort.quelle, *da);
    if (ab <= 0)
        return false;
    fort.ab = ab;
    if (melder)
        melder(QStringLiteral("Übertragung wird bei %1 von %2 Bytes fortgesetzt")
                   .arg(ab)
                   .arg(groesse));
    return true;
}

void FtpHochladen::UeberholteResteEntfernen(const QString& ziel, const Melder& melder) {
    const QString konto =
        ServerReste::Konto(m_sitzung.Host(), m_sitzung.Port(), m_sitzung.Username());
    for (const QString& rest : ServerReste::AlleFuerZiel(konto, ziel)) {
        const std::unique_ptr<ServerReste::Unterwegs> halt =
            ServerReste::Unterwegs::Uebernehmen(konto, rest);
        if (!halt)
            continue; // another upload of the same target is under way
        try {
            QString grund;
            if (m_sitzung.ResteDateiLoeschen(rest, &grund))
                ServerReste::Vergessen(konto, rest);
            else if (melder)
                melder(QStringLiteral("Temporäre Datei ") + rest +
                       QStringLiteral(" konnte auf dem Server nicht gelöscht werden: ") + grund);
        } catch (const FtpFehler& e) {
            // Sent and checked already; the record has the next connection try again.
            if (melder)
                melder(QStringLiteral("Temporäre Datei ") + rest +
                       QStringLiteral(" konnte auf dem Server nicht gelöscht werden: ") + e.text());
            return;
        }
    }
}

void FtpHochladen::ResteUebernehmen(const QString& lokal, const QString& ziel,
                                    const QString& ordner, const Melder& melder,
                                    Fortsetzung& fort) {
    const QString konto =
        ServerReste::Konto(m_sitzung.Host(), m_sitzung.Port(), m_sitzung.Username());
    const QString rest = ServerReste::FuerZiel(konto, PfadVerbinden(ordner, ziel));
    if (rest.isEmpty())
        return;
    // One that another upload (of this program or another instance) is sending stays its own.
    std::shared_ptr<ServerReste::Unterwegs> halt = ServerReste::Unterwegs::Uebernehmen(konto, rest);
    if (!halt)
        return;
    const std::optional<ServerReste::Herkunft> herkunft = ServerReste::HerkunftVon(konto, rest);
    fort.temp = rest.section(u'/', -1);
    fort.rest = rest;
    fort.quelle = lokal;
    fort.unterwegs = halt;
    // Only a leftover beside the target, of this very local file (the original of a copy).
    if (herkunft && herkunft->lokal == UrsprungVon(lokal).pfad &&
        rest == PfadVerbinden(ordner, fort.temp) && AnsatzFinden(herkunft->groesse, melder, fort))
        return;
    if (m_sitzung.ResteDateiLoeschen(rest))
        ServerReste::Vergessen(konto, rest);
    fort = {};
}

void FtpHochladen::SendenWiederholt(const QString& lokal, const QString& ziel, bool sicher,
                                    const Melder& melder,
                                    const std::function<bool()>& abgebrochen) {
    const QPointer<FtpHochladen> selbst(this); // the session (and this) may go while it waits
    const QString ordner = OrdnerPfad(sicher);
    DateiStand stand = StandVon(lokal);
    Fortsetzung fort;
    if (sicher)
        ResteUebernehmen(lokal, ziel, ordner, melder, fort);
    bool imOrdner = true; // the session stands in `ordner` on a connection that is there
    for (int versuch = 1;; ++versuch) {
        try {
            if (!imOrdner) {
                const DateiStand jetzt = StandVon(lokal);
                const bool unveraendert = jetzt == stand;
                stand = jetzt;
                NeuAnsetzen(lokal, ordner, sicher, unveraendert, melder, fort);
                imOrdner = true;
            }
            Versuch(lokal, ziel, sicher, melder, &fort);
            if (selbst)
                m_pfadStand = m_sitzung.OrdnerStand(); // an upload leaves the folder as it was
            return;
        } catch (const FtpFehler& e) {
            if (!selbst)
                throw;
            // A new connection that is refused, or a folder the server won't let us enter
            // again (busy, locked: 4xx), is one more broken try; a refused login, an untrusted
            // server or a folder that is refused for good end the upload with the reason.
            const bool beimAnsetzen = !imOrdner;
            imOrdner = false;
            const bool wiederholbar = beimAnsetzen ? e.leitung() || e.voruebergehend()
                                                   : fort.wiederholbar || Wiederholbar(e);
            // Without the folder's path a new connection can't find the way back.
            const bool weiter = versuch <= kVersuche && !(abgebrochen && abgebrochen()) &&
                                wiederholbar && !ordner.isEmpty();
            if (weiter) {
                if (beimAnsetzen && melder)
                    melder(QString(e.text()).replace(u'\n', u' '));
                if (melder)
                    melder(NeuerVersuchText(versuch));
                if (NeuerVersuchWarten(WarteSekunden(versuch) * 1000, abgebrochen) && selbst)
                    continue;
                if (!selbst)
                    throw;
            }
            // Given up: a kept temporary file goes now where the line allows, else at the next
            // connection (it stays recorded). By its full path: the session may stand anywhere.
            if (!fort.temp.isEmpty() && m_sitzung.Verbunden() && Entfernen(fort.rest, melder))
                ServerReste::Vergessen(
                    ServerReste::Konto(m_sitzung.Host(), m_sitzung.Port(), m_sitzung.Username()),
                    fort.rest);
            throw;
        }
    }
}

} // namespace tarvik
