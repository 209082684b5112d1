// SftpKanal: SFTP version 3 packets on an SSH channel of their own.
#include "net/sftp/sftpkanal.h"

#include "net/sftp/sftppaket.h"
#include "platform/drossel.h"

#include <QHash>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <optional>
#include <thread>
#include <vector>

namespace tarvik {

using namespace sftppaket;

// Defined here, where SftpKanal is a complete type, as its unique_ptr needs that for deleting.
SftpMaschine::Sitzung::~Sitzung() = default;

// Opens the channel and exchanges versions before any other request. The destructor doesn't run
// when a constructor throws, so each failure path frees the channel itself.
SftpKanal::SftpKanal(ssh_session ssh, int timeoutMs) : m_timeout(timeoutMs) {
    m_kanal = ssh_channel_new(ssh);
    if (!m_kanal || ssh_channel_open_session(m_kanal) != SSH_OK ||
        ssh_channel_request_subsystem(m_kanal, "sftp") != SSH_OK) {
        const QString grund = SshFehlertext(ssh);
        if (m_kanal)
            ssh_channel_free(m_kanal);
        throw FtpFehler(QStringLiteral("Zweiter SFTP-Kanal kann nicht geöffnet werden: ") + grund);
    }
    try {
        // INIT carries the version where other packets carry their id.
        senden(kInit, {}, 3);
        const Antwort a = antwort();
        if (a.typ != kVersion)
            throw FtpFehler(QStringLiteral("Der Server beginnt SFTP nicht mit seiner Version."));
        Leser l(a.daten);
        // After the version come pairs of extension name and value; only the names are kept.
        while (!l.ende()) {
            m_erweiterungen.insert(l.text());
            l.text();
        }
    } catch (...) {
        ssh_channel_free(m_kanal);
        throw;
    }
}

SftpKanal::~SftpKanal() {
    ssh_channel_send_eof(m_kanal);
    ssh_channel_close(m_kanal);
    ssh_channel_free(m_kanal);
}

// For failures after which requests and replies can no longer be matched. The flag marks the
// channel as unusable, whereas a refusal in statusPruefen leaves it alone.
void SftpKanal::kaputt(const QString& text) {
    m_kaputt = true;
    throw FtpFehler(text);
}

void SftpKanal::senden(quint8 typ, const QByteArray& nutzlast, quint32 id) {
    QByteArray p;
    p.reserve(nutzlast.size() + 9);
    // The length field doesn't count itself, only type (1), id (4) and payload: 10 bytes of
    // payload give 15 here and 19 bytes on the wire.
    U32(p, quint32(nutzlast.size() + 5));
    p.append(char(typ));
    U32(p, id);
    p.append(nutzlast);
    // One call may take only part of the packet, so the rest is offered again.
    for (qsizetype ab = 0; ab < p.size();) {
        const int n = ssh_channel_write(m_kanal, p.constData() + ab, quint32(p.size() - ab));
        if (n <= 0)
            kaputt(QStringLiteral("Die Verbindung zum Server ist unterbrochen."));
        ab += n;
    }
}

void SftpKanal::lesen(char* ziel, qint64 n) {
    while (n > 0) {
        if (m_vorratAb == m_vorrat.size()) {
            // libssh opens the channel's window only as far as a read asks for, 1.25 MB on its
            // own: a download with many reads in flight needs more, so it is asked for again
            // whenever a good part of it was used up (m_seitWeiten counts from there; a
            // download sets it to open the window at once).
            const bool weiten = m_seitWeiten >= kEmpfangsFenster / 4;
            const qint64 anfrage = weiten ? kEmpfangsFenster : qMax<qint64>(n, 64 * 1024);
            m_vorrat.resize(anfrage);
            const int r =
                ssh_channel_read_timeout(m_kanal, m_vorrat.data(), quint32(anfrage), 0, m_timeout);
            m_vorrat.resize(qMax(r, 0));
            m_vorratAb = 0;
            if (weiten)
                m_seitWeiten = 0;
            if (r < 0 || (r == 0 && ssh_channel_is_eof(m_kanal)))
                kaputt(QStringLiteral("Die Verbindung zum Server ist unterbrochen."));
            if (r == 0)
                kaputt(QStringLiteral("Der Server antwortet nicht (Zeitüberschreitung)."));
            m_seitWeiten += r;
        }
        const qint64 teil = qMin(n, qint64(m_vorrat.size() - m_vorratAb));
        memcpy(ziel, m_vorrat.constData() + m_vorratAb, size_t(teil));
        m_vorratAb += teil;
        ziel += teil;
        n -= teil;
    }
}

SftpKanal::Antwort SftpKanal::antwort() {
    char kopf[5];
    lesen(kopf, 5);
    const quint32 laenge = qFromBigEndian<quint32>(kopf);
    // The length must cover at least the type byte, and the cap of 1 MiB keeps a garbled length
    // from asking for gigabytes of memory.
    if (laenge < 1 || laenge > 1024 * 1024)
        kaputt(QStringLiteral("Ungültige SFTP-Antwort des Servers."));
    Antwort a;
    a.typ = quint8(kopf[4]);
    // The type is already read: a length of 9 leaves 8 bytes, 4 for the id and 4 of data.
    QByteArray rest(laenge - 1, Qt::Uninitialized);
    lesen(rest.data(), rest.size());
    if (rest.size() < 4)
        kaputt(QStringLiteral("Ungültige SFTP-Antwort des Servers."));
    a.id = qFromBigEndian<quint32>(rest.constData()); // VERSION: the version
    a.daten = rest.mid(4);
    return a;
}

bool SftpKanal::antwortBereit() {
    // An error or the channel's end counts as ready: the read that follows says what it is.
    return m_vorratAb < m_vorrat.size() || ssh_channel_poll(m_kanal, 0) != 0;
}

void SftpKanal::drosselWarten(Drossel& drossel) {
    // Short steps, so an abort is seen within one of them.
    std::this_thread::sleep_for(std::chrono::milliseconds(drossel.wartezeit(100)));
}

void SftpKanal::statusPruefen(const Antwort& a, const QString& was) const {
    if (a.typ != kStatus)
        throw FtpFehler(was + QStringLiteral(": unerwartete Antwort des Servers"));
    Leser l(a.daten);
    const quint32 code = l.u32();
    if (code == SSH_FX_OK)
        return;
    const QString meldung = QString::fromUtf8(l.text());
    throw FtpFehler(was + QStringLiteral(": ") + meldung, int(code));
}

// An OpenSSH extension that replaces an existing target, which the plain rename of SFTP version 3
// doesn't promise.
void SftpKanal::posixRename(const QByteArray& alt, const QByteArray& neu) {
    QByteArray n;
    Text(n, "posix-rename@openssh.com");
    Text(n, alt);
    Text(n, neu);
    const quint32 id = m_naechsteId++;
    senden(kExtended, n, id);
    statusPruefen(antwort(), QStringLiteral("%1 kann nicht in %2 umbenannt werden")
                                 .arg(QString::fromUtf8(alt), QString::fromUtf8(neu)));
}

std::optional<QByteArray> SftpKanal::pruefsumme(const QByteArray& pfad) {
    QByteArray n;
    Text(n, "check-file-name");
    Text(n, pfad);
    Text(n, "sha256");
    U64(n, 0); // from the start
    U64(n, 0); // to the end
    U32(n, 0); // one hash of the whole file
    const quint32 id = m_naechsteId++;
    senden(kExtended, n, id);
    const Antwort a = antwort();
    if (a.typ != kExtendedReply)
        return std::nullopt; // refused (a status reply)
    Leser l(a.daten);
    const QByteArray algorithmus = l.text();
    const QByteArray hash = a.daten.mid(4 + algorithmus.size());
    if (algorithmus != "sha256" || hash.size() != 32)
        return std::nullopt;
    return hash.toHex();
}

void SftpKanal::posixRenameReihe(const QList<Umbenennung>& reihe,
                                 const std::function<void(qsizetype, const FtpFehler* rechte,
                                                          const FtpFehler* fehler)>& fertig) {
    // Each entry's replies are kept until the entries before it are complete: replies may come
    // in any order.
    struct Stand {
        int offen = 0;
        std::optional<FtpFehler> rechte;
        std::optional<FtpFehler> fehler;
    };
    struct Anfrage {
        qsizetype eintrag;
        bool rechte;
    };
    QHash<quint32, Anfrage> offen;
    std::vector<Stand> stand(size_t(reihe.size()));
    qsizetype gesendet = 0;
    qsizetype gemeldet = 0;
    while (gemeldet < reihe.size()) {
        while (gesendet < reihe.size() && offen.size() + 1 < kFenster) {
            const Umbenennung& u = reihe[gesendet];
            if (u.modus >= 0) {
                QByteArray r;
                Text(r, u.alt);
                U32(r, kAttrPermissions);
                U32(r, quint32(u.modus));
                const quint32 id = m_naechsteId++;
                senden(kSetstat, r, id);
                offen.insert(id, {gesendet, true});
                ++stand[size_t(gesendet)].offen;
            }
            QByteArray n;
            Text(n, "posix-rename@openssh.com");
            Text(n, u.alt);
            Text(n, u.neu);
            const quint32 id = m_naechsteId++;
            senden(kExtended, n, id);
            offen.insert(id, {gesendet, false});
            ++stand[size_t(gesendet)].offen;
            ++gesendet;
        }
        const Antwort a = antwort();
        const auto it = offen.constFind(a.id);
        if (it == offen.constEnd())
            kaputt(QStringLiteral("Ungültige SFTP-Antwort des Servers."));
        const Anfrage anfrage = *it;
        offen.erase(it);
        const Umbenennung& u = reihe[anfrage.eintrag];
        Stand& st = stand[size_t(anfrage.eintrag)];
        --st.offen;
        try {
            statusPruefen(a, anfrage.rechte
                                 ? QStringLiteral("Rechte von %1 können nicht gesetzt werden")
                                       .arg(QString::fromUtf8(u.alt))
                                 : QStringLiteral("%1 kann nicht in %2 umbenannt werden")
                                       .arg(QString::fromUtf8(u.alt), QString::fromUtf8(u.neu)));
        } catch (const FtpFehler& f) {
            (anfrage.rechte ? st.rechte : st.fehler).emplace(f);
        }
        while (gemeldet < reihe.size() && stand[size_t(gemeldet)].offen == 0 &&
               gemeldet < gesendet) {
            const Stand& fertigerStand = stand[size_t(gemeldet)];
            fertig(gemeldet, fertigerStand.rechte ? &*fertigerStand.rechte : nullptr,
                   fertigerStand.fehler ? &*fertigerStand.fehler : nullptr);
            ++gemeldet;
        }
    }
}

qint64 SftpKanal::hochladen(const QByteArray& pfad, QIODevice& quelle, quint32 modus,
                            const std::function<void(qint64)>& fortschritt,
                            const std::atomic<bool>& abbruch, qint64 ab, Drossel* drossel,
                            qint64* mzeit) {
    const QString name = QString::fromUtf8(pfad);
    QByteArray n;
    Text(n, pfad);
    U32(n, ab > 0 ? kWriteFlag | kCreat : kWriteFlag | kCreat | kTrunc);
    U32(n, kAttrPermissions);
    U32(n, modus);
    quint32 id = m_naechsteId++;
    senden(kOpen, n, id);
    Antwort a = antwort();
    if (a.typ != kHandle)
        statusPruefen(a, name + QStringLiteral(" kann nicht angelegt werden"));
    const QByteArray handle = Leser(a.daten).text();

    struct Offen {
        quint32 id;
        qint64 laenge;
    };
    std::deque<Offen> offen;
    qint64 gelesen = 0;
    qint64 bestaetigt = 0;
    bool ende = false;
    QString fehler;
    int fehlerCode = 0;
    QByteArray puffer(kStueck, Qt::Uninitialized);
    // The reply to a write: counted when it is one of those in flight.
    const auto geschrieben = [&](const Antwort& r) {
        auto it =
            std::find_if(offen.begin(), offen.end(), [&](const Offen& o) { return o.id == r.id; });
        if (it == offen.end())
            return false;
        const qint64 laenge = it->laenge;
        offen.erase(it);
        try {
            statusPruefen(r, name + QStringLiteral(" kann nicht geschrieben werden"));
            bestaetigt += laenge;
            if (fortschritt && fehler.isEmpty())
                fortschritt(bestaetigt);
        } catch (const FtpFehler& e) {
            if (fehler.isEmpty()) {
                fehler = e.text();
                fehlerCode = e.code();
            }
        }
        return true;
    };
    while (!offen.empty() || (!ende && fehler.isEmpty())) {
        // Keep the window full while there is data, nothing went wrong and the limit allows.
        bool gedrosselt = false;
        while (!ende && fehler.isEmpty() && offen.size() < size_t(kFenster)) {
            if (abbruch) {
                fehler = QStringLiteral("Übertragung abgebrochen.");
                break;
            }
            qint64 laenge = puffer.size();
            if (drossel && (laenge = drossel->frei(laenge)) == 0) {
                gedrosselt = true;
                break;
            }
            const qint64 r = quelle.read(puffer.data(), laenge);
            if (r < 0) {
                fehler = QStringLiteral("Die lokale Datei kann nicht gelesen werden: ") +
                         quelle.errorString();
                break;
            }
            if (r == 0) {
                ende = true;
                break;
            }
            QByteArray w;
            w.reserve(r + handle.size() + 16);
            Text(w, handle);
            U64(w, quint64(ab + gelesen));
            Text(w, QByteArray::fromRawData(puffer.constData(), r));
            id = m_naechsteId++;
            senden(kWrite, w, id);
            if (drossel)
                drossel->buchen(r);
            offen.push_back({id, r});
            gelesen += r;
        }
        // Held back by the limit: replies that came in are counted meanwhile, else it waits.
        if (gedrosselt && !antwortBereit()) {
            drosselWarten(*drossel);
            continue;
        }
        // The whole file is on its way: the size and the close follow the last writes at once
        // (the server takes a handle's requests in order), their replies come in with theirs.
        if (offen.empty() || (ende && fehler.isEmpty()))
            break;
        // Replies arrive in any order; every outstanding one is collected before closing.
        if (!geschrieben(antwort()))
            kaputt(QStringLiteral("Unerwartete SFTP-Antwort des Servers."));
        if (abbruch && fehler.isEmpty())
            fehler = QStringLiteral("Übertragung abgebrochen.");
    }
    QByteArray c;
    Text(c, handle);
    // The server's size of the file is asked on the handle together with the close: the check
    // after sending costs no round trip of its own.
    quint32 statId = 0;
    if (fehler.isEmpty()) {
        statId = m_naechsteId++;
        senden(kFstat, c, statId);
    }
    const quint32 zuId = m_naechsteId++;
    senden(kClose, c, zuId);
    qint64 groesse = -1;
    std::optional<Antwort> zu;
    for (int offenAntworten = statId ? 2 : 1; offenAntworten > 0 || !offen.empty();) {
        Antwort r = antwort();
        if (r.id == zuId) {
            zu = std::move(r);
            --offenAntworten;
        } else if (statId && r.id == statId) {
            if (r.typ == kAttrs) {
                Leser l(r.daten);
                const quint32 merkmale = l.u32();
                if (merkmale & kAttrSize)
                    groesse = qint64(l.u64());
                if (merkmale & kAttrUidGid) {
                    l.u32();
                    l.u32();
                }
                if (merkmale & kAttrPermissions)
                    l.u32();
                if (mzeit && (merkmale & kAttrZeiten)) {
                    l.u32(); // atime
                    *mzeit = qint64(l.u32());
                }
            }
            --offenAntworten;
        } else if (!geschrieben(r)) {
            kaputt(QStringLiteral("Unerwartete SFTP-Antwort des Servers."));
        }
    }
    if (!fehler.isEmpty())
        throw FtpFehler(fehler, fehlerCode);
    statusPruefen(*zu, name + QStringLiteral(" kann nicht geschlossen werden"));
    return groesse;
}

} // namespace tarvik
