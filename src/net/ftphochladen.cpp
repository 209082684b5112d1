#include "net/ftphochladen.h"

#include "net/ftp/ftpmaschine.h"
#include "net/ftpsitzung.h"
#include "net/serversicherung.h"
#include "net/serverstandvergleich.h"
#include "platform/serverreste.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimeZone>

#include <utility>

namespace tarvik {

namespace {

QString PfadVerbinden(const QString& ordner, const QString& name) {
    return ordner.endsWith(u'/') ? QString(ordner + name) : QString(ordner + u'/' + name);
}

} // namespace

FtpHochladen::FtpHochladen(FtpSitzung& sitzung) : QObject(&sitzung), m_sitzung(sitzung) {
    setObjectName(QStringLiteral("FtpHochladen"));
    // What a server allows is found out again on the next connection.
    connect(&sitzung, &FtpSitzung::Disconnected, this, [this] {
        m_pruefung.reset();
        m_rechteGehen = true;
        m_zeitGeht = true;
        m_ordner.gueltig = false;
        m_pfadGueltig = false;
    });
}

FtpHochladen& FtpHochladen::Fuer(FtpSitzung& sitzung) {
    if (auto* vorhanden = sitzung.findChild<FtpHochladen*>(QStringLiteral("FtpHochladen"),
                                                           Qt::FindDirectChildrenOnly))
        return *vorhanden;
    return *new FtpHochladen(sitzung); // owned by the session
}

QString FtpHochladen::TempName(const QString& endung) {
    return QStringLiteral(".tarvik-") +
           QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0') +
           endung;
}

std::optional<int> ModusAusRechten(const QString& rechte) {
    if (rechte.size() < 10)
        return std::nullopt;
    int modus = 0;
    for (int i = 0; i < 9; ++i) {
        const QChar c = rechte[i + 1];
        const bool ausfuehren = i % 3 == 2;
        if (c == QLatin1Char("rwx"[i % 3]) || (ausfuehren && (c == u's' || c == u't')))
            modus |= 1 << (8 - i);
        else if (c != u'-' && !(ausfuehren && (c == u'S' || c == u'T')))
            return std::nullopt;
    }
    // Set-user-id, set-group-id and sticky bits show in the execute columns.
    if (rechte[3].toLower() == u's')
        modus |= 04000;
    if (rechte[6].toLower() == u's')
        modus |= 02000;
    if (rechte[9].toLower() == u't')
        modus |= 01000;
    return modus;
}

// The current folder's path and listing (hidden entries included), asked once until the
// session's folder or its content may have changed. A listing the server refuses leaves
// every target unknown.
void FtpHochladen::OrdnerKennen() {
    if (m_ordner.gueltig && m_ordner.stand == m_sitzung.OrdnerStand())
        return;
    m_ordner = {};
    const QString bekannt = m_sitzung.BekannterOrdner();
    m_ordner.pfad = bekannt.isEmpty() ? m_sitzung.Pwd() : bekannt;
    try {
        for (const FtpListenEintrag& e : m_sitzung.Auflisten(QStringLiteral("-a")))
            m_ordner.eintraege.insert(e.name, e);
        m_ordner.gelistet = true;
    } catch (const FtpFehler&) {
        if (!m_sitzung.Verbunden())
            throw;
    }
    m_ordner.stand = m_sitzung.OrdnerStand();
    m_ordner.gueltig = true;
}

FtpHochladen::Ziel FtpHochladen::ZielErmitteln(const QString& ziel) {
    Ziel z;
    OrdnerKennen(); // its path also names the temporary file in tarvik.db
    if (ziel.contains(u'/') || !m_ordner.gelistet) // only the current folder is listed
        return z;
    const auto e = m_ordner.eintraege.constFind(ziel);
    if (e == m_ordner.eintraege.constEnd()) {
        z.art = Ziel::Fehlt;
        return z;
    }
    // The kind the listing names (an MLSD "type" or the rights column's letter).
    const QChar typ = e->rechte.isEmpty() ? QChar(u'-') : e->rechte[0];
    if (e->ordner || e->art == FtpEintragArt::Ordner)
        z.art = Ziel::Ordner;
    else if (e->art == FtpEintragArt::Link || !e->linkZiel.isEmpty() || typ == u'l')
        z.art = Ziel::Link;
    else if (e->art == FtpEintragArt::Datei && typ == u'-')
        z.art = Ziel::Datei;
    else
        z.art = Ziel::Anderes;
    if (z.art == Ziel::Datei)
        z.modus = e->modus >= 0 ? std::optional<int>(e->modus) : ModusAusRechten(e->rechte);
    return z;
}

void FtpHochladen::ErwartetSetzen(std::optional<ServerStand> erwartet,
                                  std::function<bool(const QString&)> ueberschreiben) {
    m_erwartet = std::move(erwartet);
    m_ueberschreiben = std::move(ueberschreiben);
}

bool FtpHochladen::ErwartungPruefen(const QString& ziel) {
    // Asked once per upload, not again by a later try after a broken line.
    const std::optional<ServerStand> erwartet = std::exchange(m_erwartet, std::nullopt);
    const auto ueberschreiben = std::exchange(m_ueberschreiben, {});
    if (!erwartet || ziel.contains(u'/'))
        return false;
    OrdnerKennen();
    if (!m_ordner.gelistet)
        return false;
    const auto e = m_ordner.eintraege.constFind(ziel);
    if (e == m_ordner.eintraege.constEnd() || WieHinterlassen(*e, *erwartet))
        return true;
    const QString pfad = PfadVerbinden(m_ordner.pfad, ziel);
    if (ueberschreiben && ueberschreiben(pfad))
        return true;
    throw ServerGeaendertFehler(pfad);
}

QString FtpHochladen::SicherungAnlegen(const QString& ziel, Ziel z, const Melder& melder) {
    const std::shared_ptr<ServerSicherung> sicherung = std::exchange(m_sicherung, nullptr);
    if (!sicherung || ziel.contains(u'/'))
        return {};
    if (z.art == Ziel::Unbekannt)
        z = ZielErmitteln(ziel);
    if (z.art != Ziel::Datei)
        return {};
    return sicherung->Sichern(m_sitzung, PfadVerbinden(m_ordner.pfad, ziel), melder);
}

// A server that can't give the temporary file the target's mode is named once per
// connection, and its files keep the server's default.
void FtpHochladen::RechteAbgelehnt(const FtpFehler& e, const Melder& melder) {
    m_rechteGehen = false;
    if (melder)
        melder(QStringLiteral("Der Server setzt keine Rechte (SITE CHMOD): Ersetzte Dateien "
                              "behalten ihre Rechte auf diesem Server nicht (") +
               e.text().section(u'\n', 0, 0) + u')');
}

// The server's file gets the local file's modification time. The file is there either way: a
// server that can't is named once per connection, any other failure for this file alone.
qint64 FtpHochladen::ZeitUebernehmen(const QString& ziel, const QString& quelle,
                                     const Melder& melder) {
    if (!m_zeitBehalten || !m_zeitGeht)
        return -1;
    const QDateTime zeit = QFileInfo(quelle).lastModified();
    if (!zeit.isValid())
        return -1;
    try {
        m_sitzung.ZeitSetzen(ziel, zeit);
        return zeit.toSecsSinceEpoch(); // set to the second
    } catch (const FtpFehler& e) {
        const QString grund = e.text().section(u'\n', 0, 0);
        if (!e.ablehnung()) {
            if (melder)
                melder(QStringLiteral("Änderungszeit von ") + ziel +
                       QStringLiteral(" nicht gesetzt (") + grund + u')');
            return -1;
        }
        m_zeitGeht = false;
        if (melder)
            melder(QStringLiteral("Der Server behält die Änderungszeiten nicht: Dateien tragen "
                                  "dort die Zeit des Hochladens (") +
                   grund + u')');
    }
    return -1;
}

void FtpHochladen::PruefungErmitteln(const Melder& melder) {
    FtpPruefung p;
    p.groesse = PruefungAusFeatures(m_sitzung.Features()).groesse;
    // The hash is the engine's: it knows which one its server offers.
    const ServerHashArt h = m_sitzung.HashArt();
    p.befehl = h.befehl;
    p.art = h.art;
    m_pruefung = p;
    if (melder)
        melder(QStringLiteral("Prüfung nach dem Senden: ") + p.beschreibung() +
               (p.groesse || p.hash() ? QStringLiteral(" (bei Binärübertragung)")
                                      : QStringLiteral(", der Server bietet weder SIZE noch "
                                                       "eine Prüfsumme an")));
}

std::optional<FtpAntwort>
FtpHochladen::StorMitGroesse(const QString& lokal, const QString& entfernt, bool pruefen,
                             const std::function<void(const char*, qint64)>& gelesen, qint64 ab,
                             std::optional<FtpAntwort>* zeit) {
    QStringList danach;
    const bool groesse = pruefen && m_pruefung->groesse;
    if (groesse)
        danach << QStringLiteral("SIZE ") + entfernt;
    const bool mdtm = zeit && ZeitErfragbar();
    if (mdtm)
        danach << QStringLiteral("MDTM ") + entfernt;
    const QList<FtpAntwort> antworten = m_sitzung.StorDanach(lokal, entfernt, ab, gelesen, danach);
    if (mdtm)
        *zeit = antworten.value(groesse ? 1 : 0);
    if (groesse)
        return antworten.value(0);
    return std::nullopt;
}

// MDTM behind the data costs no round trip of its own; over SFTP the close's attributes
// answer it.
bool FtpHochladen::ZeitErfragbar() {
    return m_sitzung.Protokoll() == SitzungsProtokoll::Sftp ||
           m_sitzung.Features().contains(QStringLiteral("MDTM"), Qt::CaseInsensitive);
}

qint64 MdtmSekunden(const FtpAntwort& antwort) {
    if (antwort.code != 213)
        return -1;
    QDateTime zeit =
        QDateTime::fromString(antwort.text.mid(4, 14), QStringLiteral("yyyyMMddHHmmss"));
    if (!zeit.isValid())
        return -1;
    zeit.setTimeZone(QTimeZone::utc());
    return zeit.toSecsSinceEpoch();
}

void FtpHochladen::Pruefen(const QString& entfernt, const QString& ziel, qint64 bytes,
                           const QByteArray& hash, const std::optional<FtpAntwort>& groesse) {
    const FtpPruefung& p = *m_pruefung;
    if (p.groesse) {
        const FtpAntwort a = groesse.value_or(FtpAntwort{});
        const std::optional<qint64> n = GroesseAusAntwort(a.code, a.text);
        if (!n)
            throw FtpFehler(QStringLiteral("Größe auf dem Server stimmt nicht: ") + ziel +
                                QStringLiteral(" (") + a.text.section(u'\n', 0, 0) +
                                QStringLiteral(")"),
                            a.code);
        if (*n != bytes)
            throw FtpFehler(QStringLiteral("Größe auf dem Server stimmt nicht: ") + ziel +
                            QStringLiteral(" hat ") + QString::number(*n) +
                            QStringLiteral(" statt ") + QString::number(bytes) +
                            QStringLiteral(" Bytes"));
    }
    if (!p.hash())
        return;
    const std::optional<QByteArray> server = m_sitzung.Hash(entfernt);
    if (!server && m_sitzung.HashArt().befehl == FtpHashBefehl::Keiner)
        m_pruefung->befehl = FtpHashBefehl::Keiner; // e.g. its algorithm can't be chosen
    // A server that cannot hash this file (too large, busy) leaves it checked by size only.
    if (server && *server != hash)
        throw FtpFehler(QStringLiteral("Prüfsumme auf dem Server stimmt nicht: ") + ziel +
                        QStringLiteral(" (") + ArtName(p.art) + QStringLiteral(")"));
    if (server) // "sha-256:<hex>": the record keeps the server's own word for the file
        m_stand.hash = ArtName(p.art).toLower().toLatin1() + ':' + *server;
}

bool FtpHochladen::Entfernen(const QString& name, const Melder& melder) {
    try {
        m_sitzung.Dele(name);
        return true;
    } catch (const FtpFehler& e) {
        if (melder)
            melder(QStringLiteral("Temporäre Datei ") + name +
                   QStringLiteral(" konnte auf dem Server nicht gelöscht werden: ") + e.text());
        return false;
    }
}

void FtpHochladen::Ersetzen(const QString& temp, const QString& ziel, int modus,
                            const Melder& melder) {
    const QPointer<FtpHochladen> selbst(this); // the session (and this) may go while a call waits
    // The rights and the rename in one round trip; the replies are still checked in order.
    const QList<UmbenennenErgebnis> r =
        m_sitzung.UmbenennenReihe({{temp, ziel, m_rechteGehen ? modus : -1}});
    if (!selbst)
        throw FtpFehler(QStringLiteral("Die FTP-Verbindung wurde geschlossen."),
                        FehlerArt::Verbindung);
    if (r.isEmpty())
        throw FtpFehler(QStringLiteral("Umbenennen auf dem Server fehlgeschlagen: ") + temp +
                        QStringLiteral(" -> ") + ziel);
    if (r[0].rechte)
        RechteAbgelehnt(*r[0].rechte, melder);
    if (r[0].fehler)
        AltBeiseite(temp, ziel, *r[0].fehler, melder);
}

void FtpHochladen::AltBeiseite(const QString& temp, const QString& ziel, const FtpFehler& e,
                               const Melder& melder) {
    const QPointer<FtpHochladen> selbst(this); // the session (and this) may go while a call waits
    if (!m_sitzung.Verbunden() || !e.ablehnung())
        throw e;
    // Some servers do not rename over an existing file: the old one is moved aside first,
    // so the target is never lost if the second rename fails as well. Only a regular file
    // goes aside (its size is asked of files alone): a folder in the target's place stays.
    bool datei = false;
    try {
        m_sitzung.Groesse(ziel);
        datei = true;
    } catch (const FtpFehler& f) {
        if (!selbst || !f.ablehnung())
            throw;
    }
    if (!selbst)
        throw e;
    if (!datei)
        throw FtpFehler(QStringLiteral("Umbenennen auf dem Server fehlgeschlagen: ") + temp +
                            QStringLiteral(" -> ") + ziel + QStringLiteral(": ") + e.text() +
                            QStringLiteral(" (") + ziel +
                            QStringLiteral(" ist keine gewöhnliche Datei und bleibt, wie es "
                                           "ist)"),
                        e.code());
    // Full paths stay full: the old file goes aside in the target's own folder.
    const qsizetype schnitt = ziel.lastIndexOf(u'/');
    const QString ordner =
        schnitt >= 0 ? (schnitt == 0 ? QStringLiteral("/") : ziel.left(schnitt)) : m_ordner.pfad;
    const QString altName = TempName(QStringLiteral(".alt"));
    const QString alt = schnitt >= 0 ? PfadVerbinden(ordner, altName) : altName;
    // Recorded before the target goes aside: a line that breaks between the two renames
    // leaves no file at the target, and the next connection puts the old one back.
    const QString konto =
        ServerReste::Konto(m_sitzung.Host(), m_sitzung.Port(), m_sitzung.Username());
    const QString beiseite = PfadVerbinden(ordner, altName);
    const ServerReste::Unterwegs unterwegs(konto, beiseite);
    ServerReste::Herkunft herkunft;
    herkunft.ziel = schnitt >= 0 ? ziel : PfadVerbinden(ordner, ziel);
    if (!ServerReste::Merken(konto, beiseite, herkunft) && melder)
        melder(QStringLiteral("Temporäre Datei ") + beiseite +
               QStringLiteral(" konnte nicht in tarvik.db vermerkt werden"));
    try {
        m_sitzung.Umbenennen(ziel, alt, true); // a fresh random name
    } catch (const FtpFehler&) {
        if (selbst && m_sitzung.Verbunden())
            ServerReste::Vergessen(konto, beiseite); // nothing was moved
        throw FtpFehler(QStringLiteral("Umbenennen auf dem Server fehlgeschlagen: ") + temp +
                            QStringLiteral(" -> ") + ziel + QStringLiteral(": ") + e.text(),
                        e.code());
    }
    try {
        m_sitzung.Umbenennen(temp, ziel, true);
    } catch (const FtpFehler& f) {
        try {
            if (selbst) {
                m_sitzung.Umbenennen(alt, ziel, true); // the old file back in its place
                ServerReste::Vergessen(konto, beiseite);
            }
        } catch (const FtpFehler&) {
        }
        throw FtpFehler(QStringLiteral("Umbenennen auf dem Server fehlgeschlagen: ") + temp +
                            QStringLiteral(" -> ") + ziel + QStringLiteral(": ") + f.text(),
                        f.code());
    }
    if (Entfernen(alt, melder))
        ServerReste::Vergessen(konto, beiseite);
}

void FtpHochladen::Senden(const QString& lokal, const QString& ziel, bool sicher,
                          const Melder& melder) {
    Versuch(lokal, ziel, sicher, melder, nullptr);
}

void FtpHochladen::Versuch(const QString& lokal, const QString& ziel, bool sicher,
                           const Melder& melder, Fortsetzung* fort) {
    if (fort)
        fort->wiederholbar = false;
    if (!m_pruefung)
        PruefungErmitteln(melder);
    const bool binaer = m_sitzung.TransferType() == FtpTransferType::Binaer;
    const bool pruefen = binaer && (m_pruefung->groesse || m_pruefung->hash());
    // The local file as it is before a byte is read: a later try or run continues the
    // temporary file only while it is still the same.
    const Ursprung ursprung = UrsprungVon(lokal);
    // A safe binary upload that a later try could continue keeps hashes of its part as it is
    // read; the record gets them as they come (at most every 50 ms), and when the line breaks.
    const bool punkteHalten = sicher && binaer && QFileInfo(lokal).size() >= kFortsetzenAb;
    QList<ServerReste::Pruefpunkt> punkte;
    qint64 naechsterPunkt = ServerReste::kPruefAbstand;
    bool punkteNeu = false;
    QElapsedTimer punkteUhr;
    QString konto, rest; // of the temporary file, known before the first byte is read
    std::optional<InhaltsRechner> inhalt;
    if (m_inhaltMerken || punkteHalten)
        inhalt.emplace();
    std::optional<FtpHashRechner> hash;
    if (binaer && m_pruefung->hash())
        hash.emplace(m_pruefung->art);
    qint64 bytes = 0;
    const auto gelesen = [&](const char* daten, qint64 n) {
        if (inhalt)
            inhalt->dazu(daten, n);
        if (hash)
            hash->dazu(daten, n);
        bytes += n;
        if (!punkteHalten || !sicher)
            return;
        if (bytes >= naechsterPunkt) {
            punkte.append({bytes, inhalt->ergebnis()});
            if (punkte.size() > ServerReste::kPruefpunkte)
                punkte.removeFirst();
            naechsterPunkt = bytes + ServerReste::kPruefAbstand;
            punkteNeu = true;
        }
        // Written at most every 50 ms, so a fast line isn't slowed by the store.
        if (punkteNeu && (!punkteUhr.isValid() || punkteUhr.elapsed() >= 50) &&
            ServerReste::PunkteMerken(konto, rest, punkte, false)) {
            punkteNeu = false;
            punkteUhr.start();
        }
    };
    m_inhalt = {};
    m_stand = {};
    m_gestellt.reset();

    // Safe: under a temporary name, renamed over the target once checked. Otherwise straight
    // onto the target.
    const QPointer<FtpHochladen> selbst(this); // the session (and this) may go while a call waits
    Ziel z;
    bool ordnerGekannt = false; // m_ordner holds the current folder as it was before this upload
    if (sicher) {
        z = ZielErmitteln(ziel);
        ordnerGekannt =
            m_ordner.gueltig && m_ordner.stand == m_sitzung.OrdnerStand() && !ziel.contains(u'/');
        if (z.art == Ziel::Ordner || z.art == Ziel::Anderes)
            throw FtpFehler(ziel +
                            (z.art == Ziel::Ordner
                                 ? QStringLiteral(" ist auf dem Server ein Ordner")
                                 : QStringLiteral(" ist auf dem Server keine gewöhnliche Datei")) +
                            QStringLiteral(" und wird nicht ersetzt."));
        if (z.art == Ziel::Link) {
            sicher = false; // written through the link; the link itself stays
            if (melder)
                melder(ziel + QStringLiteral(" ist auf dem Server ein symbolischer Link: die "
                                             "Datei wird direkt hineingeschrieben"));
        }
    }
    // Someone else's change on the server is not overwritten without asking.
    if (ErwartungPruefen(ziel) && !ziel.contains(u'/'))
        ordnerGekannt =
            ordnerGekannt || (m_ordner.gueltig && m_ordner.stand == m_sitzung.OrdnerStand());
    // A kept temporary file of an earlier try is continued under its name, already recorded.
    const bool weiter = sicher && fort && !fort->temp.isEmpty();
    const qint64 ab = weiter ? fort->ab : 0;
    const QString entfernt = weiter ? fort->temp : sicher ? TempName() : ziel;
    konto = ServerReste::Konto(m_sitzung.Host(), m_sitzung.Port(), m_sitzung.Username());
    rest = weiter ? fort->rest : sicher ? PfadVerbinden(m_ordner.pfad, entfernt) : QString();
    // The original file (not a temporary copy of it) with its identity, so a later run can
    // tell whether it still is the file whose first bytes went out.
    ServerReste::Herkunft herkunft;
    herkunft.ziel = PfadVerbinden(m_ordner.pfad, ziel);
    herkunft.lokal = ursprung.pfad;
    if (ursprung.kennung) {
        herkunft.groesse = ursprung.kennung->groesse;
        herkunft.geaendert = ursprung.kennung->mtimeNs / 1'000'000;
        herkunft.kennung = ursprung.kennung;
    }
    // The target's full path where its folder is known: it names the leftovers of other runs.
    QString zielPfad;
    if (!ziel.contains(u'/')) {
        const QString bekannt = m_ordner.gueltig && m_ordner.stand == m_sitzung.OrdnerStand()
                                    ? m_ordner.pfad
                                    : m_sitzung.BekannterOrdner();
        const QString ordner = bekannt.isEmpty() ? m_sitzung.GewechselterOrdner() : bekannt;
        if (!ordner.isEmpty())
            zielPfad = PfadVerbinden(ordner, ziel);
    }
    // Another connection of the run that logs in anew meanwhile leaves this file alone, as
    // does another instance of the program; in flight before it is recorded, so that no
    // cleanup ever sees the record alone. A kept file is in flight since its last try.
    std::shared_ptr<ServerReste::Unterwegs> unterwegs;
    if (weiter && fort->unterwegs)
        unterwegs = fort->unterwegs;
    else if (sicher)
        unterwegs = std::make_shared<ServerReste::Unterwegs>(konto, rest);
    if (sicher && !weiter && !ServerReste::Merken(konto, rest, herkunft) && melder)
        melder(QStringLiteral("Temporäre Datei ") + rest +
               QStringLiteral(" konnte nicht in tarvik.db vermerkt werden"));
    if (fort)
        *fort = {};
    bool nichtsAngelegt = false;
    std::optional<FtpAntwort> serverZeit; // MDTM of the file just sent
    // A straight upload moves the old file aside first, and back if it fails.
    const QString gesichert = sicher ? QString() : SicherungAnlegen(ziel, z, melder);
    try {
        std::optional<FtpAntwort> groesse;
        try {
            groesse = StorMitGroesse(lokal, entfernt, pruefen, gelesen, ab, &serverZeit);
        } catch (const FtpFehler& e) {
            // A STOR the server refused before a byte of a non-empty file was read made no
            // file (an empty file cannot tell, so its temporary name is always removed).
            nichtsAngelegt =
                ab == 0 && e.code() >= 400 && bytes == 0 && QFileInfo(lokal).size() > 0;
            // A broken line keeps the temporary file (and its record) for the next try.
            if (fort && selbst && Wiederholbar(e)) {
                fort->wiederholbar = true;
                if (sicher && !nichtsAngelegt) {
                    fort->temp = entfernt;
                    fort->rest = rest;
                    fort->quelle = lokal;
                    fort->unterwegs = unterwegs;
                    if (!punkte.isEmpty())
                        ServerReste::PunkteMerken(konto, rest, punkte, true);
                    throw;
                }
            }
            throw;
        }
        if (pruefen)
            Pruefen(entfernt, ziel, bytes, hash ? hash->ergebnis() : QByteArray(), groesse);
        if (sicher && m_bereitstellen) {
            // Staged: the rights now (the switch renames only), the rename later.
            if (z.modus && m_rechteGehen) {
                try {
                    m_sitzung.RechteSetzen(entfernt, *z.modus);
                } catch (const FtpFehler& e) {
                    if (!e.ablehnung())
                        throw;
                    RechteAbgelehnt(e, melder);
                }
            }
            if (!herkunft.ziel.startsWith(u'/'))
                throw FtpFehler(QStringLiteral("Der Server nennt den Ordner von ") + ziel +
                                QStringLiteral(" nicht: die Datei kann nicht bereitgestellt "
                                               "werden"));
            m_gestellt = Bereitgestellt{rest, herkunft.ziel, unterwegs,
                                        z.art == Ziel::Datei ? std::exchange(m_sicherung, nullptr)
                                                             : nullptr};
        } else if (sicher) {
            const QString alt = SicherungAnlegen(ziel, z, melder);
            try {
                Ersetzen(entfernt, ziel, z.modus.value_or(-1), melder);
            } catch (const FtpFehler&) {
                if (selbst)
                    ServerSicherung::Zurueck(m_sitzung, alt, PfadVerbinden(m_ordner.pfad, ziel),
                                             melder);
                throw;
            }
        }
    } catch (const FtpFehler& e) {
        if (!gesichert.isEmpty() && selbst)
            ServerSicherung::Zurueck(m_sitzung, gesichert, PfadVerbinden(m_ordner.pfad, ziel),
                                     melder);
        if (fort && !fort->temp.isEmpty())
            throw; // kept for the next try
        if (fort && selbst && !fort->wiederholbar)
            fort->wiederholbar = Wiederholbar(e);
        if (sicher && selbst &&
            (nichtsAngelegt || (m_sitzung.Verbunden() && Entfernen(entfernt, melder))))
            ServerReste::Vergessen(konto, rest);
        else if (sicher && !punkte.isEmpty())
            ServerReste::PunkteMerken(konto, rest, punkte, true); // a later run may continue it
        throw;
    } catch (...) {
        // The session takes a new command after an abort; without a connection nothing helps
        // now: the record in tarvik.db has the next connection delete it (or continue it).
        if (sicher && selbst &&
            (nichtsAngelegt || (m_sitzung.Verbunden() && Entfernen(entfernt, melder))))
            ServerReste::Vergessen(konto, rest);
        else if (sicher && !punkte.isEmpty())
            ServerReste::PunkteMerken(konto, rest, punkte, true);
        throw;
    }
    if (sicher && !m_gestellt)
        ServerReste::Vergessen(konto, rest);
    // A staged file that a killed run leaves is continued by the next one: its record gets the
    // hash of every byte sent.
    if (m_gestellt && punkteHalten) {
        if (punkte.isEmpty() || punkte.last().ab < bytes)
            punkte.append({bytes, inhalt->ergebnis()});
        if (punkte.size() > ServerReste::kPruefpunkte)
            punkte.removeFirst();
        ServerReste::PunkteMerken(konto, rest, punkte, true);
    }
    // The record gets the time Tarvik gave the file, else the server's own. A staged file
    // gets its time before the switch; the rename keeps it.
    const qint64 gesetzt =
        selbst ? ZeitUebernehmen(m_gestellt ? entfernt : ziel, ursprung.pfad, melder) : -1;
    m_stand.mzeit = gesetzt >= 0 ? gesetzt : serverZeit ? MdtmSekunden(*serverZeit) : -1;
    // What other runs left of this target is of no use now. A straight upload into a folder
    // not known asks where it is only when something was left on this account.
    if (selbst && zielPfad.isEmpty() && !ziel.contains(u'/') &&
        !ServerReste::Liste(konto).isEmpty()) {
        try {
            zielPfad = PfadVerbinden(m_sitzung.Pwd(), ziel);
        } catch (const FtpFehler&) {
            // Sent all the same; the leftover stays for the next connection to judge.
        }
    }
    if (!zielPfad.isEmpty() && selbst)
        UeberholteResteEntfernen(zielPfad, melder);
    // The folder is known as it is now: the target is a file, with the mode it had.
    // A staged file leaves its target as it was.
    if (ordnerGekannt) {
        if (!m_gestellt) {
            FtpListenEintrag& e = m_ordner.eintraege[ziel];
            if (z.art != Ziel::Datei && z.art != Ziel::Link) {
                e.name = ziel;
                e.rechte.clear();
            }
            // As the server shows it now, so that a later upload of it in this folder finds it
            // as it was left.
            e.groesse = binaer ? bytes : e.groesse;
            e.zeit = m_stand.mzeit >= 0
                         ? QDateTime::fromSecsSinceEpoch(m_stand.mzeit, QTimeZone::utc())
                         : QDateTime();
            e.zeitGenau = m_stand.mzeit >= 0 ? ZeitGenauigkeit::Sekunde : ZeitGenauigkeit::Keine;
        }
        m_ordner.stand = m_sitzung.OrdnerStand();
    }
    m_inhalt = inhalt && m_inhaltMerken ? inhalt->ergebnis() : InhaltsHash{};
    m_stand.groesse = binaer ? bytes : -1;
}

} // namespace tarvik
