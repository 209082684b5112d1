// Publishing a whole update at once, the end of a run with AllesAufEinmal: every file is staged
// under its temporary name by then, and all of them are switched together, the renames spread
// over the run's connections and sent in one series on each. A run that failed before the
// switch removes what it staged, so visitors never see a part of the update.
#include "app/sendeverteiler.h"

#include "app/tf_uploader.h"
#include "net/ftpsitzung.h"
#include "net/veroeffentlichen.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QScopeGuard>

namespace tarvik {

std::vector<QList<int>> SendeVerteiler::aufteilen() const {
    // Only connections that stand: a line lost for good leaves its share to the others.
    std::vector<int> kanaele;
    if (m_fenster.IdFTP1->Verbunden())
        kanaele.push_back(0);
    for (size_t k = 1; k < m_kanaele.size(); ++k)
        if (m_kanaele[k].offen && m_kanaele[k].verbindung)
            kanaele.push_back(int(k));
    if (kanaele.empty())
        kanaele.push_back(0); // fails for every file, and says why
    std::vector<QList<int>> teile(m_kanaele.size());
    for (size_t i = 0; i < m_gestellt.size(); ++i)
        teile[size_t(kanaele[i % kanaele.size()])].append(int(i));
    return teile;
}

void SendeVerteiler::abschliessen() {
    if (m_gestellt.empty() || m_fenster.ProgrammBeendet)
        return; // at the program's end the staged files stay recorded for the next connection
    if (halt() || m_ordnerFehler) {
        gestellteEntfernen();
        return;
    }
    zeile(QString::number(m_gestellt.size()) + QStringLiteral(" Dateien bereitgestellt"));
    veroeffentlichen();
}

void SendeVerteiler::veroeffentlichen() {
    const std::vector<QList<int>> teile = aufteilen();
    std::vector<std::optional<Umschaltung>> ergebnis(m_gestellt.size());
    const auto liste = [this](const QList<int>& teil) {
        QList<BereitgestellteDatei> dateien;
        for (int i : teil)
            dateien.append(m_gestellt[size_t(i)].b);
        return dateien;
    };
    QElapsedTimer fenster; // from the first rename sent to the last reply
    fenster.start();
    // The further connections first: they work on their threads while connection 1 sends its
    // own series.
    for (size_t k = 1; k < teile.size(); ++k) {
        if (teile[k].isEmpty())
            continue;
        ++m_schaltOffen;
        m_kanaele[k].verbindung->Umschalten(
            liste(teile[k]), [this, &ergebnis, teil = teile[k]](const UmschaltErgebnis& e) {
                for (qsizetype j = 0; j < teil.size(); ++j)
                    ergebnis[size_t(teil[j])] =
                        Umschaltung{j < e.erfolg.size() && e.erfolg[j],
                                    j < e.fehler.size() ? e.fehler[j] : QString()};
                m_fenster.StatusBlockSchreiben(e.zeilen);
                --m_schaltOffen;
                m_warten.wecken();
            });
    }
    StatusBlock eigene;
    if (!teile[0].isEmpty()) {
        const QList<Umschaltung> r =
            Veroeffentlichen(*m_fenster.IdFTP1, liste(teile[0]), [&eigene](const QString& text) {
                eigene.append({StatusZeile::Detail, text});
            });
        for (qsizetype j = 0; j < teile[0].size(); ++j)
            ergebnis[size_t(teile[0][j])] = j < r.size() ? r[j] : Umschaltung{};
    }
    while (m_schaltOffen > 0)
        m_warten.warten();
    const qint64 ms = fenster.elapsed();
    m_fenster.StatusBlockSchreiben(eigene);

    // Recorded as sent and unmarked now: the store and the server record, then the lines.
    StatusBlock zeilen;
    int geschaltet = 0;
    QStringList nicht;
    QList<BereitgestellteDatei> uebrig; // staged, not switched
    for (size_t i = 0; i < m_gestellt.size(); ++i) {
        const Gestellt& g = m_gestellt[i];
        const Datei& f = m_dateien[size_t(g.datei)];
        if (ergebnis[i] && ergebnis[i]->erfolg) {
            alsGesendetMerken(f, g.werte, g.inhalt, g.stand);
            zeilen.append({StatusZeile::Detail, f.pfad + QStringLiteral(" erfolgreich gesendet")});
            ++geschaltet;
        } else {
            const QString grund = ergebnis[i] ? ergebnis[i]->fehler : QString();
            nicht.append(f.pfad + QStringLiteral(" nicht veröffentlicht") +
                         (grund.isEmpty() ? QString() : QStringLiteral(": ") + grund));
            m_fenster.AnzahlFehlgeschlagen += 1;
            uebrig.append(g.b);
        }
    }
    // What could not be switched leaves no temporary file, as a failed safe upload; where the
    // line is gone, the next connection deletes it.
    if (!uebrig.isEmpty() && m_fenster.IdFTP1->Verbunden())
        BereitgestellteEntfernen(*m_fenster.IdFTP1, uebrig, [&zeilen](const QString& text) {
            zeilen.append({StatusZeile::Detail, text});
        });
    m_gestellt.clear();
    markeSchreiben();
    m_fenster.StatusBlockSchreiben(zeilen);
    const QLocale deutsch(QLocale::German, QLocale::Germany);
    zeile(QString::number(geschaltet) + QStringLiteral(" Dateien in ") +
          deutsch.toString(double(ms) / 1000.0, 'f', 1) + QStringLiteral(" s veröffentlicht"));
    // Every file not switched is named; the project fails.
    for (const QString& text : nicht)
        m_fenster.FehlerStatus(text);
    if (!nicht.isEmpty())
        m_fehler = true;
}

void SendeVerteiler::gestellteEntfernen() {
    // Nothing was switched: the staged files go, the server shows what it showed before, and
    // every file stays marked.
    const std::vector<QList<int>> teile = aufteilen();
    const auto liste = [this](const QList<int>& teil) {
        QList<BereitgestellteDatei> dateien;
        for (int i : teil)
            dateien.append(m_gestellt[size_t(i)].b);
        return dateien;
    };
    for (size_t k = 1; k < teile.size(); ++k) {
        if (teile[k].isEmpty())
            continue;
        ++m_schaltOffen;
        m_kanaele[k].verbindung->Entfernen(liste(teile[k]), [this](const UmschaltErgebnis& e) {
            m_fenster.StatusBlockSchreiben(e.zeilen);
            --m_schaltOffen;
            m_warten.wecken();
        });
    }
    StatusBlock eigene;
    if (!teile[0].isEmpty())
        BereitgestellteEntfernen(*m_fenster.IdFTP1, liste(teile[0]),
                                 [&eigene](const QString& text) {
                                     eigene.append({StatusZeile::Detail, text});
                                 });
    while (m_schaltOffen > 0)
        m_warten.warten();
    m_fenster.StatusBlockSchreiben(eigene);
    zeile(QString::number(m_gestellt.size()) +
          QStringLiteral(" bereitgestellte Dateien wieder entfernt: auf dem Server bleibt alles, "
                         "wie es war"));
    m_gestellt.clear();
}

} // namespace tarvik
