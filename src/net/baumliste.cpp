/*
 * Reads a folder tree from the server over several connections at once and can then fetch
 * checksums over the same connections. Folders wait in m_warteschlange; each open, idle connection
 * lists one, and the subfolders found join the queue until it is empty and no listing runs. Lesen
 * waits in a loop while the callbacks of logins and listings fill m_ergebnis and hand out more
 * work. Pruefsummen relies on the connections a successful Lesen leaves open, so it has to come
 * after it.
 */
#include "net/baumliste.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>

namespace tarvik {

namespace {

// The root already ends in a slash: "/" and "a" give "/a", while "/a" and "b" give "/a/b".
QString Unterpfad(const QString& ordner, const QString& name) {
    if (ordner.endsWith(u'/'))
        return ordner + name;
    return ordner + u'/' + name;
}

// A name that would leave its folder (or be no name) is never joined to a path.
bool NameBrauchbar(const QString& name) {
    // An entry "." that was entered would queue "/a/.", then "/a/./.", and the walk would not end.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(u'/') && !name.contains(QChar(0));
}

} // namespace

// Only stores the settings; Lesen opens the connections. The count is clamped, so 0 becomes 1 and
// 20 becomes 8.
BaumListe::BaumListe(const TProjektDaten& projekt, QString fingerabdruck, QString passphrase,
                     int timeout, int verbindungen)
    : m_projekt(projekt), m_fingerabdruck(std::move(fingerabdruck)),
      m_passphrase(std::move(passphrase)), m_timeout(timeout),
      m_verbindungen(std::clamp(verbindungen, 1, 8)) {}

BaumListe::~BaumListe() {
    // The connections close (QUIT) and their threads end.
    m_kanaele.clear();
}

void BaumListe::Abbrechen() {
    m_abbruch = true;
    for (Kanal& c : m_kanaele)
        if (c.verbindung)
            c.verbindung->Abbrechen();
    m_warten.wecken();
}

// The first reason stays; errors that follow from it on other connections don't replace it.
void BaumListe::scheitern(const QString& grund) {
    if (m_ergebnis.fehler.isEmpty())
        m_ergebnis.fehler = grund;
    m_ende = true;
    m_warten.wecken();
}

BaumErgebnis BaumListe::Lesen(const QString& wurzel, const Betreten& betreten,
                              const Fortschritt& fortschritt, const Zeilen& zeilen,
                              const std::function<bool()>& abgebrochen) {
    m_ergebnis = {};
    m_wurzel = wurzel.isEmpty() ? QStringLiteral("/") : wurzel;
    m_betreten = betreten;
    m_zeilen = zeilen;
    m_ende = false;
    // An abort requested before this point is forgotten.
    m_abbruch = false;
    m_laufend = m_verbindenOffen = 0;
    m_verbindenFehler.clear();
    m_warteschlange = {m_wurzel};
    m_kanaele.clear();
    m_kanaele.resize(size_t(m_verbindungen));
    for (int k = 0; k < m_verbindungen; ++k) {
        Kanal& c = m_kanaele[size_t(k)];
        c.verbindung = std::make_unique<TransferVerbindung>(m_projekt, m_fingerabdruck,
                                                            m_passphrase, m_timeout);
        ++m_verbindenOffen;
        c.verbindung->Verbinden([this, k](const VerbindenErgebnis& e) {
            --m_verbindenOffen;
            if (m_zeilen)
                m_zeilen(e.zeilen);
            if (e.verbunden) {
                m_kanaele[size_t(k)].offen = true;
            } else if (e.vertrauen) {
                // Another certificate or host key than the first connection's: never a limit.
                scheitern(e.fehler);
            } else if (m_verbindenFehler.isEmpty()) {
                // Never left empty: Lesen takes an empty fehler for success, so a refusal without
                // a text would pass as a complete tree.
                m_verbindenFehler = e.fehler.isEmpty()
                                        ? QStringLiteral("Verbindung mit dem Server nicht möglich")
                                        : e.fehler;
            }
            // Needed after a refusal too: when the last login fails and none is open, verteilen
            // ends the read.
            verteilen();
            m_warten.wecken();
        });
    }
    QElapsedTimer takt;
    takt.start();
    qint64 gemeldet = -1;
    while (!m_ende) {
        if (abgebrochen && abgebrochen())
            Abbrechen();
        if (m_abbruch) {
            scheitern(QStringLiteral("Abgleich abgebrochen"));
            break;
        }
        // The wait is limited so that abgebrochen is asked even while no answer comes in.
        m_warten.warten(100);
        // At most ten times a second, and once more at the end.
        if (fortschritt && gemeldet != m_ergebnis.gesehen && takt.elapsed() >= 100) {
            gemeldet = m_ergebnis.gesehen;
            fortschritt(m_ergebnis.ordner.size(), m_ergebnis.gesehen);
            takt.restart();
        }
    }
    if (fortschritt)
        fortschritt(m_ergebnis.ordner.size(), m_ergebnis.gesehen);
    // A missing root counts as success as well, with wurzelFehlt set and no entries.
    m_ergebnis.erfolg = m_ergebnis.fehler.isEmpty() && !m_abbruch;
    // Listings still under way end within one short wait; their answers are dropped. After a
    // success none is, and the connections stay for the hashes.
    if (!m_ergebnis.erfolg) {
        for (Kanal& c : m_kanaele)
            if (c.verbindung)
                c.verbindung->Abbrechen();
        m_kanaele.clear();
    }
    return std::move(m_ergebnis);
}

// Returns what the server answered; a path without a checksum is simply absent. After a failed
// Lesen there are no connections, and the result is empty.
QHash<QString, QByteArray> BaumListe::Pruefsummen(const QStringList& pfade, const Zeilen& zeilen,
                                                  const std::function<bool()>& abgebrochen) {
    m_hashes.clear();
    m_hashAuftraege.clear();
    m_zeilen = zeilen;
    // In pieces, so every connection has its share and an abort waits for one piece at most.
    constexpr qsizetype Stueck = 50;
    // 120 paths make pieces of 50, 50 and 20.
    for (qsizetype i = 0; i < pfade.size(); i += Stueck)
        m_hashAuftraege.push_back(pfade.mid(i, Stueck));
    m_laufend = 0;
    hashesVerteilen();
    while ((!m_hashAuftraege.empty() || m_laufend > 0) && !m_abbruch) {
        if (abgebrochen && abgebrochen())
            Abbrechen();
        m_warten.warten(100);
        hashesVerteilen();
    }
    return std::move(m_hashes);
}

void BaumListe::hashesVerteilen() {
    bool offen = false;
    for (int k = 0; k < int(m_kanaele.size()); ++k) {
        Kanal& c = m_kanaele[size_t(k)];
        // Busy connections count as well, else the waiting pieces would be dropped while all are
        // at work.
        offen |= c.offen;
        if (!c.offen || !c.frei || m_hashAuftraege.empty())
            continue;
        c.frei = false;
        ++m_laufend;
        c.verbindung->Pruefsummen(m_hashAuftraege.front(), [this, k](const PruefsummenErgebnis& e) {
            --m_laufend;
            m_kanaele[size_t(k)].frei = true;
            if (m_zeilen && !e.zeilen.isEmpty())
                m_zeilen(e.zeilen);
            m_hashes.insert(e.hashes);
            hashesVerteilen();
            m_warten.wecken();
        });
        m_hashAuftraege.pop_front();
    }
    if (!offen)
        m_hashAuftraege.clear(); // no connection left: the times and sizes decide
}

void BaumListe::verteilen() {
    if (m_ende)
        return;
    for (int k = 0; k < int(m_kanaele.size()) && !m_warteschlange.empty(); ++k) {
        Kanal& c = m_kanaele[size_t(k)];
        if (!c.offen || !c.frei)
            continue;
        const QString ordner = m_warteschlange.front();
        m_warteschlange.pop_front();
        c.frei = false;
        ++m_laufend;
        c.verbindung->Auflisten(
            ordner, [this, k, ordner](const ListenErgebnis& e) { gelistet(k, ordner, e); });
    }
    // An empty queue alone is not the end: while the root is being listed nothing waits, but
    // m_laufend is 1 and its subfolders are still to come. With no connection open yet, pending
    // logins keep the read alive.
    bool offen = false;
    for (const Kanal& c : m_kanaele)
        offen |= c.offen;
    if (!offen && m_verbindenOffen == 0)
        scheitern(m_verbindenFehler);
    else if (m_warteschlange.empty() && m_laufend == 0 && offen)
        m_ende = true;
}

void BaumListe::gelistet(int k, const QString& ordner, const ListenErgebnis& e) {
    --m_laufend;
    Kanal& c = m_kanaele[size_t(k)];
    c.frei = true;
    if (m_zeilen && !e.zeilen.isEmpty())
        m_zeilen(e.zeilen);
    if (m_ende)
        return;
    if (!e.erfolg) {
        // Only the root may be missing; a subfolder that can't be listed fails the whole read.
        if (ordner == m_wurzel && e.vielleichtNichtDa) {
            m_ergebnis.wurzelFehlt = true;
            m_ende = true;
            m_warten.wecken();
            return;
        }
        if (e.art == FehlerArt::Verbindung || e.art == FehlerArt::Zeitueberschreitung)
            c.offen = false; // new tries did not mend it; the other connections go on
        scheitern(QStringLiteral("Server-Verzeichnis %1 konnte nicht gelesen werden: %2")
                      .arg(ordner, QString(e.fehler).replace(u'\n', u' ')));
        return;
    }
    m_ergebnis.ordner.insert(ordner);
    // One listing without exact seconds clears this for the whole tree.
    m_ergebnis.sekundengenau &= e.sekundengenau;
    for (const FtpListenEintrag& eintrag : e.eintraege) {
        if (!NameBrauchbar(eintrag.name))
            continue;
        ++m_ergebnis.gesehen;
        const QString pfad = Unterpfad(ordner, eintrag.name);
        // A folder that is not entered still gets its own entry below; without m_betreten only the
        // root is listed.
        if (eintrag.art == FtpEintragArt::Ordner && m_betreten && m_betreten(pfad))
            m_warteschlange.push_back(pfad);
        m_ergebnis.eintraege.insert(pfad, eintrag);
    }
    // Must follow the loop: m_laufend may already be 0, and before the subfolders are queued
    // verteilen would take the tree for finished.
    verteilen();
    m_warten.wecken();
}

} // namespace tarvik
