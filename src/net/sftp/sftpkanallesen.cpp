// SftpKanal: downloads, many read requests in flight, written in order.
#include "net/sftp/sftpkanal.h"

#include "net/sftp/sftppaket.h"
#include "platform/drossel.h"

#include <QIODevice>
#include <QScopeGuard>

#include <deque>
#include <map>

namespace tarvik {

using namespace sftppaket;

void SftpKanal::herunterladen(const QByteArray& pfad, qint64 ab,
                              const std::function<QIODevice&(qint64)>& oeffnen,
                              const std::function<void(qint64, qint64)>& fortschritt,
                              const std::atomic<bool>& abbruch, qint64 hoechstens,
                              Drossel* drossel) {
    const QString name = QString::fromUtf8(pfad);
    // The receive window is opened wide from the first reply on, and its buffer given back
    // when the download is over.
    m_seitWeiten = kEmpfangsFenster;
    const auto vorratFrei = qScopeGuard([this] {
        m_seitWeiten = 0;
        if (m_vorratAb == m_vorrat.size()) {
            m_vorrat = QByteArray();
            m_vorratAb = 0;
        }
    });
    QByteArray n;
    Text(n, pfad);
    U32(n, kReadFlag);
    U32(n, 0); // no attributes
    senden(kOpen, n, m_naechsteId++);
    const Antwort a = antwort();
    if (a.typ != kHandle)
        statusPruefen(a, name + QStringLiteral(" kann nicht geöffnet werden"));
    const QByteArray handle = Leser(a.daten).text();

    struct Anfrage {
        qint64 ab;
        qint64 laenge;
    };
    std::map<quint32, Anfrage> offen;    // by request id
    std::map<qint64, QByteArray> voraus; // arrived ahead of the written end, by offset
    std::deque<Anfrage> rest;            // what short answers left out, asked again first
    qint64 gesamt = -1;                  // known once the attributes are there
    qint64 angefragt = ab;               // nothing after this was asked yet
    qint64 geschrieben = ab;
    qint64 stueck = kLeseStueck;
    QIODevice* ziel = nullptr;
    QString fehler;
    int fehlerCode = 0;
    const auto lesenAnfragen = [&](const Anfrage& r) {
        QByteArray w;
        Text(w, handle);
        U64(w, quint64(r.ab));
        U32(w, quint32(r.laenge));
        const quint32 id = m_naechsteId++;
        senden(kRead, w, id);
        offen.emplace(id, r);
    };
    const auto scheitern = [&](const QString& text, int code = 0) {
        if (fehler.isEmpty()) {
            fehler = text;
            fehlerCode = code;
        }
    };
    const QString veraendert =
        QStringLiteral("%1 wurde während des Herunterladens verändert.").arg(name);

    // The size on the handle, and the first read right behind it: a small file is there after
    // one more round trip.
    QByteArray h;
    Text(h, handle);
    const quint32 statId = m_naechsteId++;
    senden(kFstat, h, statId);
    lesenAnfragen({ab, stueck});
    angefragt += stueck;
    // Written in order: what is written is always the file's beginning.
    const auto schreiben = [&] {
        while (fehler.isEmpty() && ziel && !voraus.empty() &&
               voraus.begin()->first == geschrieben) {
            const QByteArray& teil = voraus.begin()->second;
            const qint64 laenge = qMin<qint64>(teil.size(), gesamt - geschrieben);
            if (ziel->write(teil.constData(), laenge) != laenge) {
                scheitern(QStringLiteral("Die lokale Datei kann nicht geschrieben werden: ") +
                          ziel->errorString());
                return;
            }
            geschrieben += laenge;
            voraus.erase(voraus.begin());
            if (fortschritt)
                fortschritt(geschrieben, gesamt);
        }
    };
    // One reply to a read: its bytes kept for writing, a short one's rest asked again.
    const auto gelesen = [&](const Anfrage& anfrage, const Antwort& r) {
        if (r.typ == kStatus && Leser(r.daten).u32() == SSH_FX_EOF) {
            // The end of the file: only where the attributes said it would be. Before they
            // are known, a missing piece shows when they are.
            if (gesamt >= 0 && anfrage.ab < gesamt)
                scheitern(veraendert);
            return;
        }
        if (r.typ != kData) {
            statusPruefen(r, name + QStringLiteral(" kann nicht gelesen werden"));
            throw FtpFehler(name + QStringLiteral(" kann nicht gelesen werden."));
        }
        QByteArray daten = Leser(r.daten).text();
        const qint64 m = daten.size();
        if (m > anfrage.laenge)
            kaputt(QStringLiteral("Ungültige SFTP-Antwort des Servers."));
        if (m == 0) {
            scheitern(veraendert);
            return;
        }
        if (m < anfrage.laenge && (gesamt < 0 || anfrage.ab + m < gesamt)) {
            // The server sends less per reply than asked: the rest is asked again, and later
            // requests ask no more than it sends.
            rest.push_back({anfrage.ab + m, anfrage.laenge - m});
            stueck = qMax<qint64>(qMin(stueck, m), 4096);
        }
        voraus.emplace(anfrage.ab, std::move(daten));
    };
    bool statOffen = true;
    for (;;) {
        // Keep the window full while the size is known, nothing went wrong and the limit
        // allows. The limit counts a read when it is asked for; a rest asked again was counted.
        bool gedrosselt = false;
        while (gesamt >= 0 && fehler.isEmpty() && offen.size() < size_t(kLeseFenster)) {
            if (!rest.empty()) {
                const Anfrage r = rest.front();
                rest.pop_front();
                if (r.ab < gesamt)
                    lesenAnfragen({r.ab, qMin(r.laenge, gesamt - r.ab)});
            } else if (angefragt < gesamt) {
                qint64 laenge = qMin(stueck, gesamt - angefragt);
                if (drossel && (laenge = drossel->frei(laenge)) == 0) {
                    gedrosselt = true;
                    break;
                }
                lesenAnfragen({angefragt, laenge});
                if (drossel)
                    drossel->buchen(laenge);
                angefragt += laenge;
            } else {
                break;
            }
        }
        // Held back by the limit: replies that came in are taken meanwhile, else it waits.
        if (gedrosselt && !antwortBereit()) {
            drosselWarten(*drossel);
            if (abbruch)
                scheitern(QStringLiteral("Übertragung abgebrochen."));
            continue;
        }
        // Nothing more in flight and nothing more to ask: done, or failed.
        if (!statOffen && offen.empty())
            break;
        const Antwort r = antwort();
        try {
            if (r.id == statId) {
                statOffen = false;
                if (r.typ != kAttrs)
                    statusPruefen(r, QStringLiteral("Größe von %1 unbekannt").arg(name));
                Leser l(r.daten);
                if (!(l.u32() & kAttrSize) || (gesamt = qint64(l.u64())) < 0)
                    throw FtpFehler(QStringLiteral("Größe von %1 unbekannt.").arg(name));
                if (hoechstens >= 0 && gesamt > hoechstens)
                    gesamt = hoechstens; // a size the caller won't take whole
                // The first read went out with the question for the size.
                if (drossel)
                    drossel->buchen(qBound<qint64>(0, gesamt - ab, kLeseStueck));
                ziel = &oeffnen(gesamt);
                if (fortschritt)
                    fortschritt(geschrieben, gesamt);
            } else {
                const auto it = offen.find(r.id);
                if (it == offen.end())
                    kaputt(QStringLiteral("Unerwartete SFTP-Antwort des Servers."));
                const Anfrage anfrage = it->second;
                offen.erase(it);
                if (fehler.isEmpty())
                    gelesen(anfrage, r);
            }
        } catch (const FtpFehler& e) {
            if (!brauchbar())
                throw;
            scheitern(e.text(), e.code());
        }
        schreiben();
        if (abbruch)
            scheitern(QStringLiteral("Übertragung abgebrochen."));
    }
    if (fehler.isEmpty() && geschrieben < gesamt)
        scheitern(veraendert);
    // The close of a handle only read from changes nothing of what arrived.
    senden(kClose, h, m_naechsteId++);
    antwort();
    if (!fehler.isEmpty())
        throw FtpFehler(fehler, fehlerCode);
}

} // namespace tarvik
