#include "app/sendeverteiler.h"

#include "app/lokaledateienmodell.h"
#include "app/serverloeschung.h"
#include "app/tf_uploader.h"
#include "config/einstellungen.h"
#include "config/uebertragungsart.h"
#include "config/verzeichnisse.h"
#include "net/ftpsitzung.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <limits>

namespace tarvik {

SendeVerteiler::SendeVerteiler(TF_Uploader& fenster, QObject* sender, int verbindungen)
    : m_fenster(fenster), m_sender(sender), m_verbindungen(verbindungen),
      m_aufEinmal(ProjektDaten().SicherHochladen && ProjektDaten().AllesAufEinmal) {
    m_waechter.setInterval(250);
    QObject::connect(&m_waechter, &QTimer::timeout, &m_waechter, [this] { waechterPruefen(); });
}

SendeVerteiler::~SendeVerteiler() {
    // Kept for the next run where wanted; the others close (QUIT) and their threads end.
    if (Vorrat && !m_abbruch && !m_fenster.ProgrammBeendet) {
        if (Vorrat->projekt != ProjektDaten().Name)
            Vorrat->verbindungen.clear();
        Vorrat->projekt = ProjektDaten().Name;
        for (Kanal& c : m_kanaele)
            if (c.verbindung && c.offen && c.datei < 0 && !c.verbindung->Beschaeftigt())
                Vorrat->verbindungen.push_back(std::move(c.verbindung));
    }
    m_kanaele.clear();
}

void SendeVerteiler::zeile(const QString& text) {
    m_fenster.StatusBlockSchreiben({{StatusZeile::Detail, text}});
}

bool SendeVerteiler::halt() const {
    return m_fenster.Abgebrochen || m_abbruch || m_fehler || m_fenster.ProgrammBeendet;
}

bool SendeVerteiler::inFlug() const {
    for (const Kanal& c : m_kanaele)
        if (c.verbindung && c.datei >= 0)
            return true;
    return false;
}

void SendeVerteiler::sammeln() {
    const TProjektDaten& p = ProjektDaten();
    LokaleDateienModell* modell = m_fenster.LokalModell();
    m_fenster.LokaleBasis = LokaleBasisBilden(p.LokalesVerzeichnis);
    const bool ausschliessen =
        NichtSendenAnwenden(p.NichtSenden, p.NichtSendenNurAuto, m_fenster.Aktion);
    QHash<QString, int> ordnerNummer;
    for (int z = 0; z < modell->rowCount(); ++z) {
        if (!modell->Markiert(z))
            continue;
        const QString name = modell->Name(z);
        const QString ordner = modell->Verzeichnis(z);
        // An excluded row gets its number, keeps its mark and still counts in the rest.
        if (ausschliessen && !SendenErlaubtPruefen(p.NichtSenden, name, ordner)) {
            m_fenster.DateiNummer += 1;
            continue;
        }
        const QString ziel = ServerZielBilden(p.ServerVerzeichnis, m_fenster.LokaleBasis, ordner);
        auto it = ordnerNummer.constFind(ziel);
        if (it == ordnerNummer.constEnd()) {
            it = ordnerNummer.insert(ziel, int(m_ordner.size()));
            m_ordner.push_back({ziel, {}});
        }
        m_ordner[*it].dateien.push_back(int(m_dateien.size()));
        m_dateien.push_back(
            {z, name, ordner + name, modell->VollerPfadLokal(z), modell->Groesse(z), *it});
    }
}

void SendeVerteiler::verbindungenStarten(int weitere) {
    m_kanaele.resize(size_t(1 + weitere));
    m_kanaele[0].offen = true;
    m_anmeldung.start();
    const QString fingerabdruck = m_fenster.IdFTP1->AngenommenerFingerabdruck();
    if (Vorrat && Vorrat->projekt != ProjektDaten().Name)
        Vorrat->verbindungen.clear();
    for (int k = 1; k <= weitere; ++k) {
        Kanal& c = m_kanaele[size_t(k)];
        const bool offen = Vorrat && !Vorrat->verbindungen.empty();
        if (offen) {
            c.verbindung = std::move(Vorrat->verbindungen.back());
            Vorrat->verbindungen.pop_back();
        } else {
            c.verbindung = std::make_unique<TransferVerbindung>(ProjektDaten(), fingerabdruck,
                                                                m_fenster.IdFTP1->Passphrase(),
                                                                m_fenster.IdFTP1->Timeout());
        }
        TransferVerbindung* v = c.verbindung.get();
        // Tied to this run: a kept connection reports to the next run's handlers only.
        QObject::connect(v, &TransferVerbindung::WorkBegin, &m_waechter,
                         [this, k](qint64 n) { Beginn(k, n); });
        QObject::connect(v, &TransferVerbindung::Work, &m_waechter,
                         [this, k](qint64 n) { Fortschritt(k, n); });
        QObject::connect(v, &TransferVerbindung::WorkEnd, &m_waechter, [this, k] { Ende(k); });
        if (offen) {
            c.offen = true; // still logged in from the last run
            continue;
        }
        ++m_verbindenOffen;
        v->Verbinden([this, k](const VerbindenErgebnis& e) { verbunden(k, e); });
    }
}

void SendeVerteiler::verbunden(int k, const VerbindenErgebnis& e) {
    --m_verbindenOffen;
    Kanal& c = m_kanaele[size_t(k)];
    StatusBlock zeilen = e.zeilen;
    if (e.verbunden) {
        c.offen = true;
    } else if (e.vertrauen) {
        // Another certificate or host key than the first connection's: a possible man in the
        // middle, never a limit. The run fails with the message the first connection would
        // give; nothing about the account went over this connection and no file does.
        zeilen.append({StatusZeile::Detail, e.fehler});
        m_fehler = true;
    } else {
        // A server that takes fewer connections (421 at connect, "530 too many connections",
        // a reset during login) is no failure: the run goes on with the connections it has.
        if (!e.fehler.isEmpty())
            zeilen.append({StatusZeile::Detail, e.fehler});
        ++m_abgelehnt;
    }
    m_fenster.StatusBlockSchreiben(zeilen);
    if (m_verbindenOffen == 0)
        grenzeMelden();
    verteilen();
    m_warten.wecken();
}

void SendeVerteiler::grenzeMelden() {
    // Once, when the number is known: every login has answered, or the run's wait for them
    // is over. Those still under way then were not refused.
    if (m_abgelehnt == 0 || m_grenzeGemeldet)
        return;
    m_grenzeGemeldet = true;
    zeile(QStringLiteral("Server erlaubt nur ") +
          QString::number(int(m_kanaele.size()) - m_abgelehnt) +
          QStringLiteral(" gleichzeitige Verbindungen"));
}

int SendeVerteiler::dateiNehmen() {
    while (m_ordnerZeiger < m_bereit) {
        std::deque<int>& d = m_ordner[size_t(m_ordnerZeiger)].dateien;
        if (!d.empty()) {
            const int datei = d.front();
            d.pop_front();
            return datei;
        }
        ++m_ordnerZeiger;
    }
    return -1;
}

void SendeVerteiler::markeSchreiben() {
    // Written at once, not gathered: the other connections record their temporary files in
    // the same store from their threads, and an open transaction would hold them up.
    UploadStatus::Standard().Festschreiben(false);
}

void SendeVerteiler::restZaehlen(const Datei& f) {
    *m_rest -= 1;
    *m_restBytes -= f.groesse;
    m_fenster.RestZeigen(*m_rest, *m_restBytes);
}

void SendeVerteiler::verteilen() {
    // A connection takes files as soon as it is in; one that is slow to log in holds up no
    // other. Its login's cleanup of leftovers passes over the temporary files in flight.
    for (size_t k = 1; k < m_kanaele.size(); ++k) {
        while (!halt() && m_kanaele[k].offen && m_kanaele[k].datei < 0) {
            const int d = dateiNehmen();
            if (d < 0)
                return;
            auftragStarten(int(k), d);
        }
    }
}

bool SendeVerteiler::auftragStarten(int k, int d) {
    const TProjektDaten& p = ProjektDaten();
    const TProgrammEinstellungen& e = ProgrammEinstellungen();
    Kanal& c = m_kanaele[size_t(k)];
    const Datei& f = m_dateien[size_t(d)];
    c.text = m_fenster.DateiNummerZeigen(f.zeile);
    if (!QFileInfo(f.pfad).isFile()) {
        zeile(QStringLiteral("Datei ") + f.pfad + QStringLiteral(" existiert nicht"));
        m_fenster.AnzahlFehlgeschlagen += 1;
        m_fenster.LaufFehler = true;
        restZaehlen(f);
        return false;
    }
    // The values before the file is copied or sent; stored after success.
    c.werte = UploadStatus::Standard().ZustandLesen(f.pfadLokal);
    SendeAuftrag a;
    a.quelle = f.pfad;
    a.name = f.name;
    a.ziel = m_ordner[size_t(f.ordner)].pfad;
    a.typ =
        IstTextDatei(f.name, e.AsciiEndungen) ? FtpTransferType::Ascii : FtpTransferType::Binaer;
    a.sicher = p.SicherHochladen;
    a.zeitBehalten = p.ZeitBehalten;
    a.erwartet = UploadStatus::Standard().ServerStandLesen(
        ProjektKonto(p), ServerPfadBilden(m_ordner[size_t(f.ordner)].pfad, f.name));
    if (m_fenster.m_ueberschreibFrage)
        a.ueberschreiben = m_fenster.m_ueberschreibFrage->Rueckruf();
    a.sicherung = m_fenster.m_sicherung;
    a.bereitstellen = m_aufEinmal;
    if (e.KopieInTemp) {
        c.kopie = std::make_unique<TempKopie>();
        if (!c.kopie->anlegen(f.pfad, DokumenteVerzeichnis, f.name)) {
            c.kopie.reset();
            zeile(QStringLiteral("Fehler beim Zugriff auf lokale Datei ") + f.pfad);
            m_fenster.AnzahlFehlgeschlagen += 1;
            m_fehler = true;
            restZaehlen(f);
            return false;
        }
        a.quelle = c.kopie->pfad();
        a.ursprung = f.pfad;
        a.kennung = ServerReste::KennungAus(c.werte);
    }
    c.datei = d;
    c.verbindung->Senden(a, [this, k](const TransferErgebnis& ergebnis) { gesendet(k, ergebnis); });
    return true;
}

void SendeVerteiler::gesendet(int k, const TransferErgebnis& e) {
    Kanal& c = m_kanaele[size_t(k)];
    const Datei& f = m_dateien[size_t(c.datei)];
    c.datei = -1;
    c.kopie.reset();
    if (c.laeuft) // a transfer that broke off without its end
        Ende(k);
    StatusBlock zeilen = e.zeilen;
    if (e.uebertragungsFehler)
        zeilen.append({StatusZeile::Detail, QStringLiteral("Fehler beim Senden von: ") + f.pfad});
    if (e.erfolg && e.gestellt) {
        // Staged: recorded and unmarked only once it is switched.
        zeilen.append({StatusZeile::Detail, f.pfad + QStringLiteral(" bereitgestellt")});
        m_gestellt.push_back(
            {int(&f - m_dateien.data()), c.werte, e.inhalt, e.server, *e.gestellt});
    } else if (e.erfolg) {
        // Confirmed by the server: recorded now, from this thread only.
        zeilen.append({StatusZeile::Detail, f.pfad + QStringLiteral(" erfolgreich gesendet")});
        alsGesendetMerken(f, c.werte, e.inhalt, e.server);
        markeSchreiben();
    } else if (m_abbruch) {
        zeilen.append({StatusZeile::Detail, QStringLiteral("Übertragung wurde abgebrochen")});
    } else if (e.geaendert) {
        // Someone else's change stays; the run goes on with the other files. Its line is red.
        if (!zeilen.isEmpty() && zeilen.constLast().text == e.fehler)
            zeilen.removeLast();
        m_fenster.StatusBlockSchreiben(zeilen);
        zeilen.clear();
        m_fenster.FehlerStatus(e.fehler);
        m_fenster.AnzahlFehlgeschlagen += 1;
        m_fenster.LaufFehler = true;
    } else {
        m_fenster.AnzahlFehlgeschlagen += 1;
        m_fehler = true; // the run stops; the other connections finish their file
    }
    m_fenster.StatusBlockSchreiben(zeilen);
    if (!e.geaendert) // left as it is: it stays marked and counts in the rest
        restZaehlen(f);
    verteilen();
    m_warten.wecken();
}

void SendeVerteiler::alsGesendetMerken(const Datei& f, const std::optional<DateiWerte>& werte,
                                       const InhaltsHash& inhalt, const ServerStand& stand) {
    m_fenster.AnzahlGesendet += 1;
    m_fenster.BytesGesendet += f.groesse;
    const TProjektDaten& p = ProjektDaten();
    // Where the file went is recorded with its mark, as over one connection: once it is
    // gone locally, exactly that path is deleted on the server.
    const QString serverPfad = ServerPfadBilden(m_ordner[size_t(f.ordner)].pfad, f.name);
    if (!(p.AutoProjekt && !p.AttributSetzen) && werte)
        UploadStatus::Standard().AlsGesendetMarkieren(f.pfadLokal, *werte, inhalt, ProjektKonto(p),
                                                      serverPfad, stand);
    else
        UploadStatus::Standard().ServerPfadMerken(f.pfadLokal, ProjektKonto(p), serverPfad, stand);
    m_fenster.LokalModell()->MarkierungSetzen(f.zeile, false);
}

void SendeVerteiler::Bereitgestellt(const std::optional<DateiWerte>& werte,
                                    const InhaltsHash& inhalt, const ServerStand& stand,
                                    const BereitgestellteDatei& datei) {
    if (m_eigene >= 0)
        m_gestellt.push_back({m_eigene, werte, inhalt, stand, datei});
}

void SendeVerteiler::ordnerAnlegen() {
    const QString ziel = m_ordner[size_t(m_bereit)].pfad;
    if (ziel != m_fenster.AktuellesServerVerzeichnis ||
        m_fenster.IdFTP1->AktuellerOrdner() != ziel) {
        StatusBlock zeilen;
        m_fenster.m_zeilenBlock = &zeilen;
        bool erreicht = false;
        {
            auto schreiben = qScopeGuard([&] {
                m_fenster.m_zeilenBlock = nullptr;
                m_fenster.StatusBlockSchreiben(zeilen);
            });
            erreicht = m_fenster.ZielVerzeichnisErreichen(m_sender, ziel);
        }
        if (!erreicht) {
            // A folder that can't be reached stops the run there: the files of the folders
            // before it still go out, none after it.
            m_ordnerFehler = true;
            return;
        }
    }
    ++m_bereit;
    verteilen();
}

void SendeVerteiler::eigeneDatei(int d) {
    const Datei& f = m_dateien[size_t(d)];
    m_fenster.BytesDatei = f.groesse;
    // The number the window gives this file as it starts it.
    m_kanaele[0].text = m_fenster.DateiText(f.zeile, m_fenster.DateiNummer + 1);
    StatusBlock zeilen;
    m_fenster.m_zeilenBlock = &zeilen;
    {
        auto schreiben = qScopeGuard([&] {
            m_fenster.m_zeilenBlock = nullptr;
            m_fenster.StatusBlockSchreiben(zeilen);
        });
        m_eigene = d;
        auto fertig = qScopeGuard([this] { m_eigene = -1; });
        m_fenster.EineDateiSenden(m_sender, f.zeile);
    }
    markeSchreiben();
    if (m_fenster.SendenErlaubt)
        restZaehlen(f);
}

void SendeVerteiler::Senden(qint64& rest, qint64& restBytes) {
    m_rest = &rest;
    m_restBytes = &restBytes;
    sammeln();
    const int weitere = std::max(0, std::min(m_verbindungen - 1, int(m_dateien.size()) - 1));
    verbindungenStarten(weitere);
    m_waechter.start();
    auto ende = qScopeGuard([this] {
        m_waechter.stop();
        m_fenster.m_verteiler = nullptr;
    });
    m_fenster.m_verteiler = this;

    // Connection 1 creates the folders first (the others send the files of the folders that
    // are there meanwhile), then sends files itself like every other connection.
    while (!halt()) {
        if (m_bereit < int(m_ordner.size()) && !m_ordnerFehler) {
            ordnerAnlegen();
        } else if (const int d = dateiNehmen(); d >= 0) {
            eigeneDatei(d);
            verteilen();
        } else if (inFlug()) {
            m_warten.warten();
        } else {
            break;
        }
    }
    // The other connections finish (or, after an abort, break off) the file in hand; their
    // temporary files on the server are deleted by the safe upload itself.
    while (inFlug())
        m_warten.warten();
    // A short run can be over before the further logins answer: they get a few seconds from
    // their start, so that a refusal is still named and a certificate or host key that can't
    // be trusted still fails the run. One that hangs holds up the end no longer than that.
    while (m_verbindenOffen > 0 && m_anmeldung.elapsed() < AnmeldeFristMs && !m_abbruch &&
           !m_fenster.Abgebrochen && !m_fenster.ProgrammBeendet)
        m_warten.warten();
    grenzeMelden();
    if (m_aufEinmal)
        abschliessen();
    if (m_fehler || m_abbruch || m_ordnerFehler)
        m_fenster.Abgebrochen = true;
}

void SendeVerteiler::Abbrechen() {
    m_abbruch = true;
    for (Kanal& c : m_kanaele)
        if (c.verbindung)
            c.verbindung->Abbrechen();
    m_warten.wecken();
}

void SendeVerteiler::TempKopienEntfernen() {
    for (Kanal& c : m_kanaele)
        if (c.kopie)
            c.kopie->entfernen();
}

void SendeVerteiler::Beginn(int k, qint64 maximum) {
    Kanal& c = m_kanaele[size_t(k)];
    c.laeuft = true;
    c.anzahl = 0;
    c.maximum = maximum > 0 ? maximum
                            : (c.datei >= 0 ? m_dateien[size_t(c.datei)].groesse
                                            : qint64(m_fenster.BytesDatei));
    c.letzte.start();
    c.beginn = ++m_beginne;
    anzeigen();
}

void SendeVerteiler::Fortschritt(int k, qint64 anzahl) {
    Kanal& c = m_kanaele[size_t(k)];
    if (!c.laeuft)
        return;
    c.anzahl = anzahl;
    c.letzte.restart();
    anzeigen();
}

void SendeVerteiler::Ende(int k) {
    Kanal& c = m_kanaele[size_t(k)];
    if (!c.laeuft)
        return;
    m_fenster.FortschrittErledigt += c.anzahl;
    m_fenster.BytesErledigt = decltype(m_fenster.BytesErledigt)(
        std::min<qint64>(m_fenster.FortschrittErledigt, std::numeric_limits<qint32>::max()));
    c.laeuft = false;
    c.anzahl = 0;
    anzeigen();
}

void SendeVerteiler::anzeigen() {
    // The whole run's bytes, and the largest file in flight on the right-hand gauge.
    qint64 position = m_fenster.FortschrittErledigt;
    // Panel 0 names the file started last of those in flight: it moves on with the run, and
    // comes back to one still under way when the last one ends.
    const Kanal* groesste = nullptr;
    const Kanal* juengste = nullptr;
    for (const Kanal& c : m_kanaele) {
        if (!c.laeuft)
            continue;
        position += c.anzahl;
        if (!groesste || c.maximum > groesste->maximum)
            groesste = &c;
        if (!juengste || c.beginn > juengste->beginn)
            juengste = &c;
    }
    m_fenster.ParallelFortschrittZeigen(position, groesste ? groesste->anzahl : 0,
                                        groesste ? groesste->maximum : 0,
                                        juengste ? juengste->text : QString());
}

void SendeVerteiler::waechterPruefen() {
    // Each connection's transfer is watched: one that moved nothing for the watchdog's time
    // ends the program, as a stalled single transfer does.
    const int sekunden = ProgrammEinstellungen().ZwangsAusstieg;
    if (sekunden <= 0)
        return;
    for (const Kanal& c : m_kanaele)
        if (c.laeuft && c.letzte.elapsed() >= qint64(sekunden) * 1000) {
            m_fenster.Timer_AbbruchTimer();
            return;
        }
}

} // namespace tarvik
