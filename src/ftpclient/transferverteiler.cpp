#include "ftpclient/transferverteiler.h"

#include "config/einstellungen.h"
#include "ftpclient/tf_ftp.h"
#include "net/ftpsitzung.h"
#include "net/ftptls.h"
#include "platform/aufgezeichneterstand.h"

#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace tarvik {

namespace {
constexpr qint64 AnzeigeAbstandMs = 50; // about 20 pictures a second

// The project as the window's session was set up: its fields may have named another server or
// account, and another project may be chosen since. A pinned certificate or host key holds only
// for the server it was pinned for.
TProjektDaten ProjektDerSitzung(const TProjektDaten& sitzungsProjekt, FtpSitzung& sitzung) {
    TProjektDaten p = sitzungsProjekt;
    const QString projektZiel = ZertifikatZiel(p.Server, p.Port);
    if (p.ZertifikatHost.isEmpty())
        p.ZertifikatHost = projektZiel;
    if (ZertifikatZiel(sitzung.Host(), sitzung.Port()) != projektZiel)
        p.HostschluesselSHA256.clear();
    p.Server = sitzung.Host();
    p.Port = sitzung.Port();
    p.Benutzer = sitzung.Username();
    p.Kennwort = sitzung.Password();
    p.Passiv = sitzung.Passive();
    return p;
}
} // namespace

TransferVerteiler::TransferVerteiler(TF_FTP& fenster, int weitere)
    : m_fenster(fenster), m_frage(std::make_unique<UeberschreibFrage>(&fenster, false)) {
    m_fenster.Verteiler = this;
    m_kanaele.resize(size_t(1 + weitere));
    m_kanaele[0].offen = true;
    m_anmeldung.start();
    FtpSitzung& eigene = *m_fenster.IdFTP2;
    const TProjektDaten projekt = ProjektDerSitzung(m_fenster.SitzungsProjekt, eigene);
    for (int k = 1; k <= weitere; ++k) {
        Kanal& c = m_kanaele[size_t(k)];
        c.verbindung = std::make_unique<TransferVerbindung>(
            projekt, eigene.AngenommenerFingerabdruck(), eigene.Passphrase(), eigene.Timeout());
        TransferVerbindung* v = c.verbindung.get();
        v->setTypZeilen(QStringLiteral("Transfertyp: ftASCII"),
                        QStringLiteral("Transfertyp: ftBinary"));
        QObject::connect(v, &TransferVerbindung::WorkBegin, v, [this, k](qint64) { beginn(k); });
        QObject::connect(v, &TransferVerbindung::Work, v,
                         [this, k](qint64 n) { fortschritt(k, n); });
        QObject::connect(v, &TransferVerbindung::WorkEnd, v, [this, k] { ende(k); });
        ++m_verbindenOffen;
        v->Verbinden([this, k](const VerbindenErgebnis& e) { verbunden(k, e); });
    }
    m_fenster.TransferStart = QDateTime::currentDateTime();
    m_fenster.TransferRate = 0;
    m_fenster.btAbbruch->show();
}

TransferVerteiler::~TransferVerteiler() {
    // A question still waiting is answered "no" first, so no connection's thread waits on it.
    m_frage.reset();
    // The further connections close (QUIT) and their threads end.
    m_kanaele.clear();
    m_fenster.Verteiler = nullptr;
    m_fenster.btAbbruch->hide();
    m_fenster.TransferGroesse = 0;
    // An empty bar once the transfer is over, as after a single file.
    m_fenster.ProgressBar->setMaximum(100);
    m_fenster.ProgressBar->setValue(0);
}

bool TransferVerteiler::halt() const {
    // A lost window session ends only its own part: the further connections have lines of
    // their own and still send the files that are known.
    return m_abbruch || m_fenster.Abgebrochen;
}

bool TransferVerteiler::inFlug() const {
    return std::any_of(m_kanaele.begin() + 1, m_kanaele.end(),
                       [](const Kanal& c) { return c.belegt; });
}

FtpTransferType TransferVerteiler::typ(const QString& name) const {
    return IstAsciiUebertragung(name, m_fenster.Modus(), m_fenster.AsciiListe)
               ? FtpTransferType::Ascii
               : FtpTransferType::Binaer;
}

void TransferVerteiler::verbunden(int k, const VerbindenErgebnis& e) {
    --m_verbindenOffen;
    Kanal& c = m_kanaele[size_t(k)];
    Block block;
    for (const StatusZeile& z : e.zeilen)
        block.append({z.text, TF_FTP::Schwarz()});
    if (e.verbunden) {
        c.offen = true;
    } else if (e.vertrauen) {
        // Another certificate or host key than the window's session met: a possible man in
        // the middle, never a limit. The transfer stops with the message the window's own
        // connect would give; no file goes over this connection, none starts any more.
        block.append({e.fehler, TF_FTP::Rot()});
        m_vertrauensFehler = true;
        m_fenster.Abgebrochen = true; // the folder walk stops as well
    } else {
        // A server that takes fewer connections (421, "530 too many connections", a reset
        // during login) is no failure: the transfer goes on with the connections it has.
        if (!e.fehler.isEmpty())
            block.append({e.fehler, TF_FTP::Blau()});
        ++m_abgelehnt;
    }
    if (m_verbindenOffen == 0)
        grenzeMelden(block);
    schreiben(block);
    verteilen();
    m_warten.wecken();
}

void TransferVerteiler::grenzeMelden(Block& block) {
    // Once, when the number is known: every login has answered, or the wait for them at the
    // end is over. Those still under way then were not refused.
    if (m_abgelehnt == 0 || m_grenzeGemeldet)
        return;
    m_grenzeGemeldet = true;
    block.append({QStringLiteral("Server erlaubt nur ") +
                      QString::number(qsizetype(m_kanaele.size()) - m_abgelehnt) +
                      QStringLiteral(" gleichzeitige Verbindungen"),
                  TF_FTP::Blau()});
}

void TransferVerteiler::aufnehmen(Auftrag a) {
    m_gesamt += std::max<qint64>(0, a.groesse);
    m_auftraege.push_back(std::move(a));
    // Lines the further connections finished while the walk's last call ran.
    zurueckgehaltene();
    verteilen();
    anzeigen();
}

void TransferVerteiler::Hochladen(const QString& lokal, const QString& name,
                                  const QString& serverOrdner, qint64 groesse) {
    Auftrag a;
    a.lokal = lokal;
    a.name = name;
    a.ordner = serverOrdner;
    a.groesse = groesse;
    aufnehmen(std::move(a));
}

void TransferVerteiler::Herunterladen(const QString& entfernt, const QString& lokal,
                                      bool ueberschreiben, qint64 groesse) {
    Auftrag a;
    a.hoch = false;
    a.entfernt = entfernt;
    a.lokal = lokal;
    a.ueberschreiben = ueberschreiben;
    a.groesse = groesse;
    aufnehmen(std::move(a));
}

void TransferVerteiler::verteilen() {
    // A connection takes files as soon as it is in; one that is slow to log in holds up no
    // other. Its login's cleanup of leftovers passes over the temporary files in flight.
    for (size_t k = 1; k < m_kanaele.size(); ++k) {
        Kanal& c = m_kanaele[k];
        if (halt() || m_auftraege.empty())
            return;
        if (!c.offen || c.belegt)
            continue;
        const Auftrag a = m_auftraege.front();
        m_auftraege.pop_front();
        starten(int(k), a);
    }
}

void TransferVerteiler::starten(int k, const Auftrag& a) {
    Kanal& c = m_kanaele[size_t(k)];
    c.belegt = true;
    const auto zurueck = [this, k, a](const TransferErgebnis& e) { fertig(k, a, e); };
    if (a.hoch) {
        SendeAuftrag s;
        s.quelle = a.lokal;
        s.name = a.name;
        s.ziel = a.ordner;
        s.typ = typ(a.lokal);
        s.sicher = m_fenster.SitzungsProjekt.SicherHochladen;
        s.zeitBehalten = m_fenster.SitzungsProjekt.ZeitBehalten;
        const FtpSitzung& sitzung = *m_fenster.IdFTP2;
        s.erwartet = AufgezeichneterStand(
            sitzung.Host(), sitzung.Port(), sitzung.Username(),
            a.ordner + (a.ordner.endsWith(u'/') ? QString() : QStringLiteral("/")) + a.name);
        s.ueberschreiben = m_frage->Rueckruf();
        c.verbindung->Senden(s, zurueck);
    } else {
        HoleAuftrag h;
        h.entfernt = a.entfernt;
        h.lokal = a.lokal;
        h.ueberschreiben = a.ueberschreiben;
        h.typ = typ(a.entfernt);
        c.verbindung->Holen(h, zurueck);
    }
}

void TransferVerteiler::fertig(int k, const Auftrag& a, const TransferErgebnis& e) {
    m_kanaele[size_t(k)].belegt = false;
    ende(k); // a transfer that broke off without its end
    Block block;
    block.append(
        {a.hoch ? QStringLiteral("Upload:  ") + a.name + QStringLiteral("   ===>   ") + a.ordner
                : QStringLiteral("Download ") + a.entfernt + QStringLiteral(" ===> ") + a.lokal,
         TF_FTP::Gruen()});
    for (qsizetype i = 0; i < e.zeilen.size(); ++i) {
        const StatusZeile& z = e.zeilen[i];
        const bool grund = !e.erfolg && i == e.zeilen.size() - 1 && z.text == e.fehler;
        block.append({z.text, grund                          ? TF_FTP::Rot()
                              : z.art == StatusZeile::Status ? TF_FTP::Schwarz()
                                                             : TF_FTP::Gruen()});
    }
    if (e.erfolg)
        block.append({a.hoch ? QStringLiteral("Upload erfolgreich beendet")
                             : QStringLiteral("Download erfolgreich"),
                      TF_FTP::Gruen()});
    else
        block.append({a.hoch ? QStringLiteral("Upload-Fehler") : QStringLiteral("Download-Fehler"),
                      TF_FTP::Rot()});
    schreiben(block);
    anzeigen();
    verteilen();
    m_warten.wecken();
}

void TransferVerteiler::schreiben(const Block& block) {
    if (m_eigen || m_fenster.IdFTP2->Beschaeftigt()) {
        m_zurueck.append(block);
        return;
    }
    for (const Zeile& z : block)
        m_fenster.StatusAusgabe(z.text, z.farbe);
}

void TransferVerteiler::zurueckgehaltene() {
    if (m_eigen || m_fenster.IdFTP2->Beschaeftigt())
        return;
    const QList<Block> bloecke = std::exchange(m_zurueck, {});
    for (const Block& b : bloecke)
        schreiben(b);
}

void TransferVerteiler::eigenerAuftrag(const Auftrag& a) {
    m_eigen = true;
    if (a.hoch) {
        if (m_fenster.VerzeichnisWechsel(a.ordner))
            m_fenster.EineDateiUploaden(a.lokal, a.name);
        else
            m_fenster.StatusAusgabe(QStringLiteral("Upload-Fehler"), TF_FTP::Rot());
    } else {
        m_fenster.EineDateiDownloaden(a.entfernt, a.lokal, a.ueberschreiben);
    }
    Ende();
    m_eigen = false;
    zurueckgehaltene();
}

void TransferVerteiler::Abschliessen() {
    zurueckgehaltene();
    while (!halt()) {
        verteilen();
        if (!m_auftraege.empty() && m_fenster.Verbunden) {
            const Auftrag a = m_auftraege.front();
            m_auftraege.pop_front();
            eigenerAuftrag(a);
        } else if (inFlug() || (!m_auftraege.empty() && m_verbindenOffen > 0)) {
            m_warten.warten();
        } else {
            break;
        }
    }
    // The other connections finish (or, after an abort, break off) the file in hand; a
    // temporary file on the server is deleted by the safe upload itself. A login still
    // pending is broken off when the connections close.
    while (inFlug())
        m_warten.warten();
    // A short transfer can be over before the further logins answer: they get a few seconds
    // from their start, so that a refusal is still named and a certificate or host key that
    // can't be trusted still fails the transfer.
    while (m_verbindenOffen > 0 && m_anmeldung.elapsed() < AnmeldeFristMs && !halt())
        m_warten.warten();
    Block schluss;
    grenzeMelden(schluss);
    if (m_vertrauensFehler)
        schluss.append({QStringLiteral("Datenübertragung abgebrochen"), TF_FTP::Rot()});
    if (!schluss.isEmpty())
        schreiben(schluss);
    zurueckgehaltene();
    m_auftraege.clear();
    anzeigen(true);
}

void TransferVerteiler::Abbrechen() {
    m_abbruch = true;
    for (Kanal& c : m_kanaele)
        if (c.verbindung)
            c.verbindung->Abbrechen();
    m_warten.wecken();
}

void TransferVerteiler::beginn(int k) {
    Kanal& c = m_kanaele[size_t(k)];
    c.laeuft = true;
    c.anzahl = 0;
    anzeigen();
}

void TransferVerteiler::fortschritt(int k, qint64 anzahl) {
    Kanal& c = m_kanaele[size_t(k)];
    if (!c.laeuft)
        return;
    c.anzahl = anzahl;
    anzeigen();
}

void TransferVerteiler::ende(int k) {
    Kanal& c = m_kanaele[size_t(k)];
    if (!c.laeuft)
        return;
    m_erledigt += c.anzahl;
    c.laeuft = false;
    c.anzahl = 0;
    anzeigen();
}

void TransferVerteiler::Beginn(qint64 /*maximum*/) {
    // The window's session also lists and changes folders; only its files count.
    if (m_eigen)
        beginn(0);
}

void TransferVerteiler::Fortschritt(qint64 anzahl) {
    fortschritt(0, anzahl);
}

void TransferVerteiler::Ende() {
    ende(0);
}

void TransferVerteiler::anzeigen(bool sofort) {
    // The bar and the speed follow the whole transfer, at most about 20 times a second.
    if (!sofort && m_anzeige.isValid() && m_anzeige.elapsed() < AnzeigeAbstandMs)
        return;
    m_anzeige.start();
    qint64 position = m_erledigt;
    for (const Kanal& c : m_kanaele)
        if (c.laeuft)
            position += c.anzahl;
    m_fenster.GesamtFortschrittZeigen(m_gesamt, position);
}

} // namespace tarvik
