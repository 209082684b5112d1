#include "net/ftpsitzung.h"

#include "net/ftp/ftpmaschine.h"
#include "net/ftppruefung.h"
#include "net/sftp/sftpprotokoll.h"
#include "platform/serverreste.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QSemaphore>

#include <algorithm>
#include <atomic>

namespace tarvik {

// One call on its way through the engine. The engine's thread fills in the outcome and then
// sets `erledigt`; the waiting side owns the event loop.
struct FtpSitzung::Lauf {
    std::exception_ptr fehler;
    std::atomic<bool> abbruch{false}; // Abor or Beenden came while it ran
    std::atomic<bool> erledigt{false};
    QSemaphore ende;                // released once, together with erledigt
    QEventLoop* schleife = nullptr; // UI thread only; empty once the caller has returned
};

FtpSitzung::FtpSitzung(QObject* parent) : QObject(parent), m_kontext(std::make_unique<QObject>()) {
    m_zustellTakt.setInterval(kZustellAbstand);
    connect(&m_zustellTakt, &QTimer::timeout, this, &FtpSitzung::MeldungenZustellen);
    m_thread.setObjectName(QStringLiteral("FtpSitzung"));
    m_kontext->moveToThread(&m_thread);
    m_thread.start();

    // The engine reports on its own thread; every event is posted to this object, so the
    // signals fire on the UI thread in the order they happened.
    MaschinenRueckmeldungen& r = m_rueck;
    r.status = [this](FtpStatus s, const QString& t) {
        Melden([this, s, t] { emit Status(s, t); });
    };
    r.workBegin = [this](FtpWorkMode m, qint64 n) {
        Melden([this, m, n] { emit WorkBegin(m, n); });
    };
    r.work = [this](FtpWorkMode m, qint64 n) { Melden([this, m, n] { emit Work(m, n); }); };
    r.workEnd = [this](FtpWorkMode m) { Melden([this, m] { emit WorkEnd(m); }); };
    r.getrennt = [this] { Melden([this] { emit Disconnected(); }); };
    r.listeErstellt = [this] { Melden([this] { emit CreateFTPList(); }); };
    QMetaObject::invokeMethod(
        m_kontext.get(), [this] { m_maschine = std::make_unique<FtpMaschine>(m_rueck); },
        Qt::BlockingQueuedConnection);
}

void FtpSitzung::MaschineWaehlen() {
    if (m_maschine->protokoll() == m_protokoll)
        return;
    // Made and dropped on the engine's thread: its sockets belong there.
    QMetaObject::invokeMethod(
        m_kontext.get(),
        [this] {
            std::unique_ptr<Maschine> neu;
            if (m_protokoll == SitzungsProtokoll::Sftp)
                neu = std::make_unique<SftpProtokoll>(m_rueck);
            else
                neu = std::make_unique<FtpMaschine>(m_rueck);
            neu->setTimeout(m_maschine->timeout());
            neu->setPassiv(m_maschine->passiv());
            if (m_maschine->verbunden())
                m_maschine->trennen();
            m_maschine = std::move(neu);
        },
        Qt::BlockingQueuedConnection);
}

void FtpSitzung::setSchluesseldatei(const QString& angabe) {
    // "~/.ssh/id_ed25519" as typed in the project editor means the home folder.
    const QString pfad =
        angabe.startsWith(QLatin1String("~/")) ? QDir::homePath() + angabe.mid(1) : angabe;
    if (pfad != m_schluesseldatei)
        m_passphrase.clear();
    m_schluesseldatei = pfad;
}

MaschinenSchutz FtpSitzung::Schutz(const QString& fingerabdruck,
                                   const QString& hostSchluessel) const {
    MaschinenSchutz schutz;
    schutz.tls = m_tls;
    schutz.fingerabdruck = fingerabdruck;
    schutz.hostSchluessel = hostSchluessel;
    schutz.schluesseldatei = m_schluesseldatei;
    schutz.passphrase = m_passphrase;
    return schutz;
}

FtpSitzung::~FtpSitzung() {
    const bool laufend = m_beschaeftigt;
    if (laufend) {
        m_maschine->beenden(); // ends the running call within one short wait
        if (m_lauf && m_lauf->schleife)
            m_lauf->schleife->quit();
    }
    QMetaObject::invokeMethod(
        m_kontext.get(),
        [this, laufend] {
            if (!laufend) { // polite QUIT, but never a long wait
                m_maschine->setTimeout(std::min(m_maschine->timeout(), 2000));
                m_maschine->trennen();
            }
            m_maschine.reset();
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void FtpSitzung::Melden(std::function<void()> signal) {
    bool posten = false;
    {
        QMutexLocker sperre(&m_meldungenSperre);
        m_meldungen.push_back(std::move(signal));
        // Only the first event of a burst posts; later ones ride along with it. During a call
        // the waiting side fetches them itself. Whatever the engine posts afterwards (the end
        // of its call) stays behind them.
        posten = !m_imAuftrag && !m_zustellungGeplant;
        if (posten)
            m_zustellungGeplant = true;
    }
    if (posten)
        QMetaObject::invokeMethod(this, &FtpSitzung::MeldungenZustellen, Qt::QueuedConnection);
}

void FtpSitzung::MeldungenZustellen() {
    {
        QMutexLocker sperre(&m_meldungenSperre);
        m_zustellungGeplant = false; // what arrives from now on posts again
    }
    // One at a time from the shared queue: a handler that runs an event loop of its own
    // delivers the next events there, still in order.
    const QPointer<FtpSitzung> selbst(this);
    while (selbst) {
        std::function<void()> signal;
        {
            QMutexLocker sperre(&m_meldungenSperre);
            if (m_meldungen.empty())
                return;
            signal = std::move(m_meldungen.front());
            m_meldungen.pop_front();
        }
        signal();
    }
}

void FtpSitzung::Ausfuehren(const std::function<void(Maschine&)>& auftrag) {
    if (m_beschaeftigt)
        throw FtpFehler(QStringLiteral("Die FTP-Verbindung ist noch mit einem anderen Befehl "
                                       "beschäftigt. Bitte warten Sie, bis er beendet ist."));
    if (m_beendet)
        throw FtpFehler(QStringLiteral("Die FTP-Verbindung wird beendet."));
    m_beschaeftigt = true;
    m_maschine->abbruchZuruecksetzen();
    const QPointer<FtpSitzung> selbst(this);
    QEventLoop schleife;
    const auto lauf = std::make_shared<Lauf>();
    lauf->schleife = &schleife;
    m_lauf = lauf;
    Maschine* maschine = m_maschine.get();
    // `auftrag` refers to the caller's frame; this function returns only after the engine is
    // done with it.
    QMetaObject::invokeMethod(
        m_kontext.get(),
        [this, lauf, maschine, &auftrag] {
            m_imAuftrag = true;
            try {
                auftrag(*maschine);
            } catch (...) {
                lauf->fehler = std::current_exception();
            }
            m_imAuftrag = false;
            lauf->erledigt = true;
            lauf->ende.release();
            // Brings the call's events that are still held, then its end: one wake-up.
            QMetaObject::invokeMethod(
                this,
                [this, lauf] {
                    MeldungenZustellen();
                    if (lauf->schleife)
                        lauf->schleife->quit();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    m_zustellTakt.start();
    while (!lauf->erledigt && selbst) {
        schleife.exec();
        // The loop ended without the answer: the application is ending (its exit ends every
        // event loop of this thread, and any new one returns at once, so waiting on would spin
        // and the finished call would never be delivered). The engine stops within one short
        // wait.
        if (!lauf->erledigt && selbst)
            Beenden();
    }
    lauf->schleife = nullptr;
    if (!selbst) // the session was destroyed by a handler while the call waited
        throw FtpFehler(QStringLiteral("Die FTP-Verbindung wurde geschlossen."));
    m_zustellTakt.stop();
    // Events still queued (the loop may have ended early) arrive before the call returns.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (!selbst)
        throw FtpFehler(QStringLiteral("Die FTP-Verbindung wurde geschlossen."));
    MeldungenZustellen();
    if (!selbst)
        throw FtpFehler(QStringLiteral("Die FTP-Verbindung wurde geschlossen."));
    m_lauf.reset();
    m_beschaeftigt = false;
    if (lauf->fehler) {
        try {
            std::rethrow_exception(lauf->fehler);
        } catch (FtpFehler& e) {
            // A failure the engine could not name: the caller's abort, or a connection that
            // is gone with it.
            if (e.art() == FehlerArt::Sonstiges && e.code() == 0) {
                if (lauf->abbruch)
                    e.setArt(FehlerArt::Abgebrochen);
                else if (!m_maschine->verbunden())
                    e.setArt(FehlerArt::Verbindung);
            }
            throw;
        }
    }
}

void FtpSitzung::Beenden() {
    m_beendet = true;
    m_maschine->beenden();
    if (const std::shared_ptr<Lauf> lauf = m_lauf) {
        lauf->abbruch = true;
        // Every wait of the engine is short and looks at the stop request.
        while (!lauf->erledigt)
            lauf->ende.tryAcquire(1, FtpMaschine::kKurzeWarteZeit);
        // The call's events and its end are delivered now, not in a later loop that may never
        // come; the waiting caller then returns as soon as control gets back to it.
        const QPointer<FtpSitzung> selbst(this);
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (selbst)
            MeldungenZustellen();
        if (lauf->schleife)
            lauf->schleife->quit();
    }
}

bool FtpSitzung::Passive() const {
    return m_maschine->passiv();
}
void FtpSitzung::setPassive(bool passive) {
    m_maschine->setPassiv(passive);
}
int FtpSitzung::Timeout() const {
    return m_maschine->timeout();
}
void FtpSitzung::setTimeout(int ms) {
    m_maschine->setTimeout(ms);
}

void FtpSitzung::setTransferType(FtpTransferType typ) {
    Ausfuehren([typ](Maschine& m) { m.setTransferType(typ); });
    m_transferType = typ;
}

void FtpSitzung::Verbinden() {
    if (m_beschaeftigt || m_beendet)
        Ausfuehren([](Maschine&) {}); // refused with the session's own message
    MaschineWaehlen();
    m_angenommen.clear();
    // A fingerprint accepted for another server or port proves nothing about this one.
    const bool gilt =
        !m_fingerabdruckFuer.isEmpty() && m_fingerabdruckFuer == ZertifikatZiel(m_host, m_port);
    const QString fingerabdruck = gilt ? m_fingerabdruck : QString();
    // A key file that needs a passphrase: with the login in this call it is asked only when
    // the agent didn't log in (see VerbindenEinmal); a later login is asked for here, before
    // the server waits for it.
    if (m_protokoll == SitzungsProtokoll::Sftp && !m_autoLogin && !m_schluesseldatei.isEmpty() &&
        m_passphrase.isEmpty() && m_passphraseFrage &&
        SftpMaschine::SchluesselBrauchtPassphrase(m_schluesseldatei)) {
        if (const std::optional<QString> antwort = m_passphraseFrage(m_schluesseldatei))
            m_passphrase = *antwort;
    }
    try {
        VerbindenEinmal(fingerabdruck, GueltigerHostSchluessel());
    } catch (const FtpZertifikatFehler& e) {
        // Asked only after the refused connection is closed: the server does not wait while
        // the user reads. An accepted certificate is trusted for exactly this fingerprint.
        if (!m_zertifikatFrage)
            throw;
        const QString angenommen = e.zertifikat().fingerabdruck;
        const ZertifikatEntscheidung antwort = m_zertifikatFrage(e.zertifikat());
        if (antwort == ZertifikatEntscheidung::Abbrechen || angenommen.isEmpty())
            throw;
        if (antwort == ZertifikatEntscheidung::Dauerhaft) {
            m_fingerabdruck = angenommen;
            m_fingerabdruckFuer = ZertifikatZiel(m_host, m_port);
        }
        VerbindenEinmal(angenommen, {});
        m_angenommen = angenommen;
    } catch (const SftpHostSchluesselFehler& e) {
        // Only a key never seen is asked about; a changed one is refused with both prints.
        if (!e.unbekannt() || !m_hostSchluesselFrage)
            throw;
        const QString angenommen = e.server().hex;
        const ZertifikatEntscheidung antwort = m_hostSchluesselFrage(m_host, m_port, e.server());
        if (antwort == ZertifikatEntscheidung::Abbrechen || angenommen.isEmpty())
            throw;
        if (antwort == ZertifikatEntscheidung::Dauerhaft) {
            m_hostSchluessel = angenommen;
            m_hostSchluesselFuer = ZertifikatZiel(m_host, m_port);
        }
        VerbindenEinmal({}, angenommen);
        m_angenommen = angenommen;
    }
    if (m_autoLogin)
        ResteEntfernen();
}

QString FtpSitzung::GueltigerHostSchluessel() const {
    return !m_hostSchluesselFuer.isEmpty() && m_hostSchluesselFuer == ZertifikatZiel(m_host, m_port)
               ? m_hostSchluessel
               : QString();
}

// An old file that a safe upload moved aside (".alt") before its new file took the target's
// place: with the target there, the swap went through and the old file goes; with the target
// missing, the line broke between the two renames and the old file is put back. Answers false
// when it stays recorded for the next connection.
bool FtpSitzung::AusweichDateiKlaeren(const QString& konto, const QString& pfad,
                                      const QString& ziel) {
    bool da = false;
    try {
        Groesse(ziel);
        da = true;
    } catch (const FtpFehler& e) {
        if (!e.ablehnung())
            throw;
    }
    if (da) {
        if (!ResteDateiLoeschen(pfad))
            return false;
    } else {
        try {
            Umbenennen(pfad, ziel, false); // whatever took the place meanwhile stays
            emit Status(FtpStatus::Angemeldet,
                        QStringLiteral("Die alte Datei %1 wurde auf dem Server wiederhergestellt "
                                       "(ein Ersetzen war unterbrochen worden)")
                            .arg(ziel));
        } catch (const FtpFehler& e) {
            if (!Verbunden())
                throw;
            emit Status(FtpStatus::Serverfehler,
                        QStringLiteral("Die beiseitegelegte Datei %1 konnte nicht nach %2 "
                                       "zurückbenannt werden: %3")
                            .arg(pfad, ziel, e.text()));
            return false;
        }
    }
    ServerReste::Vergessen(konto, pfad);
    return true;
}

void FtpSitzung::ResteEntfernen() {
    const QString konto = ServerReste::Konto(m_host, m_port, m_username);
    for (const QString& pfad : ServerReste::Liste(konto)) {
        // Held while it is looked at: an upload (here or in another instance) that has it in
        // flight keeps it, and none can take it over meanwhile.
        const std::unique_ptr<ServerReste::Unterwegs> halt =
            ServerReste::Unterwegs::Uebernehmen(konto, pfad);
        if (!halt)
            continue;
        if (pfad.endsWith(QStringLiteral(".alt"))) {
            const std::optional<ServerReste::Herkunft> h = ServerReste::HerkunftVon(konto, pfad);
            if (h && !h->ziel.isEmpty()) {
                AusweichDateiKlaeren(konto, pfad, h->ziel);
                continue;
            }
        }
        // One that an upload of the same target can continue stays, and the status list says
        // so: the local file is the very file it was, hashes of its part were kept, and the
        // server's copy is not longer than it.
        const std::optional<ServerReste::Herkunft> herkunft = ServerReste::HerkunftVon(konto, pfad);
        if (herkunft && Fortsetzbar() && !herkunft->punkte.isEmpty() &&
            ServerReste::Fortsetzbar(*herkunft)) {
            std::optional<qint64> n;
            try {
                n = Groesse(pfad);
            } catch (const FtpFehler& e) {
                if (!e.ablehnung())
                    throw;
            }
            if (n && *n > 0 && *n <= herkunft->groesse) {
                emit Status(FtpStatus::Angemeldet,
                            QStringLiteral("Temporäre Datei %1 (%2 Bytes) bleibt auf dem Server, "
                                           "um die Übertragung später fortzusetzen")
                                .arg(pfad)
                                .arg(*n));
                continue;
            }
        }
        // A file already gone is as good as deleted; anything else stays recorded.
        QString grund;
        if (!ResteDateiLoeschen(pfad, &grund)) {
            emit Status(FtpStatus::Serverfehler,
                        QStringLiteral("Übrig gebliebene temporäre Datei %1 konnte nicht gelöscht "
                                       "werden: %2")
                            .arg(pfad, grund));
            continue;
        }
        ServerReste::Vergessen(konto, pfad);
        if (grund.isEmpty())
            emit Status(FtpStatus::Angemeldet,
                        QStringLiteral("Übrig gebliebene temporäre Datei %1 vom Server gelöscht")
                            .arg(pfad));
    }
}

void FtpSitzung::VerbindenEinmal(const QString& fingerabdruck, const QString& hostSchluessel,
                                 bool passphraseFragen) {
    const QString host = m_host, user = m_username, pass = m_password;
    const quint16 port = m_port;
    const bool login = m_autoLogin;
    const FtpTransferType typ = m_transferType;
    const MaschinenSchutz schutz = Schutz(fingerabdruck, hostSchluessel);
    const std::shared_ptr<Drossel> drossel = m_drossel;
    QString gruss, system, verschluesselung;
    QStringList features;
    m_verschluesselung.clear();
    ++m_ordnerStand;
    m_ort.clear();
    try {
        const bool fragen = passphraseFragen && m_passphraseFrage && m_passphrase.isEmpty();
        Ausfuehren([&](Maschine& m) {
            m.setTransferType(typ);
            m.setSchutz(schutz);
            m.setDrossel(drossel);
            if (auto* sftp = dynamic_cast<SftpProtokoll*>(&m))
                sftp->setPassphraseFragen(fragen);
            m.verbinden(host, port);
            gruss = m.begruessung();
            verschluesselung = m.verschluesselung();
            if (login)
                m.anmelden(user, pass);
            system = m.systemBeschreibung();
            features = m.features();
        });
    } catch (const SftpPassphraseFehler& e) {
        // The agent did not log in and the key file is next: asked now, while no server waits,
        // then connected again; without an answer the password is tried instead.
        const std::optional<QString> antwort = m_passphraseFrage(e.pfad());
        if (antwort)
            m_passphrase = *antwort;
        VerbindenEinmal(fingerabdruck, hostSchluessel, false);
        return;
    } catch (...) {
        m_begruessung = gruss;
        throw;
    }
    m_begruessung = gruss;
    m_verschluesselung = verschluesselung;
    m_system = system;
    m_features = features;
}

void FtpSitzung::Anmelden() {
    const QString user = m_username, pass = m_password;
    m_ort.clear();
    QString system;
    QStringList features;
    Ausfuehren([&](Maschine& m) {
        m.anmelden(user, pass);
        system = m.systemBeschreibung();
        features = m.features();
    });
    m_system = system;
    m_features = features;
    ResteEntfernen();
}

bool FtpSitzung::Verbunden() {
    if (m_beschaeftigt)
        return m_maschine->verbunden();
    bool ja = false;
    try {
        Ausfuehren([&](Maschine& m) { ja = m.verbindungPruefen(); });
    } catch (...) {
        return false;
    }
    return ja;
}

void FtpSitzung::Trennen() {
    ++m_ordnerStand;
    m_ort.clear();
    Ausfuehren([](Maschine& m) { m.trennen(); });
    m_verschluesselung.clear();
}

QString FtpSitzung::Pwd() {
    QString pfad;
    Ausfuehren([&](Maschine& m) { pfad = m.pwd(); });
    m_pwd = pfad;
    m_pwdStand = m_ordnerStand;
    m_ort = pfad;
    return pfad;
}

void FtpSitzung::Cwd(const QString& ordner) {
    ++m_ordnerStand;
    m_ort.clear();
    Ausfuehren([&](Maschine& m) { m.cwd(ordner); });
    if (ordner.startsWith(u'/')) {
        m_cwd = ordner;
        m_cwdStand = m_ordnerStand;
        m_ort = ordner;
    }
}

void FtpSitzung::Cdup() {
    ++m_ordnerStand;
    m_ort.clear();
    Ausfuehren([](Maschine& m) { m.cdup(); });
}

void FtpSitzung::Mkd(const QString& name) {
    ++m_ordnerStand;
    Ausfuehren([&](Maschine& m) { m.mkd(name); });
}

void FtpSitzung::Rmd(const QString& name) {
    ++m_ordnerStand;
    Ausfuehren([&](Maschine& m) { m.rmd(name); });
}

void FtpSitzung::Dele(const QString& name) {
    ++m_ordnerStand;
    Ausfuehren([&](Maschine& m) { m.dele(name); });
}

void FtpSitzung::Umbenennen(const QString& alt, const QString& neu, bool ersetzen) {
    ++m_ordnerStand;
    Ausfuehren([&](Maschine& m) { m.umbenennen(alt, neu, ersetzen); });
}

QList<UmbenennenErgebnis> FtpSitzung::UmbenennenReihe(const QList<Umbenennung>& reihe,
                                                      QList<UmbenennenErgebnis>* ergebnisse) {
    ++m_ordnerStand;
    QList<UmbenennenErgebnis> eigene;
    QList<UmbenennenErgebnis>& ziel = ergebnisse ? *ergebnisse : eigene;
    ziel.clear();
    Ausfuehren([&](Maschine& m) { m.umbenennenReihe(reihe, ziel); });
    return ziel;
}

bool FtpSitzung::ResteDateiLoeschen(const QString& pfad, QString* grund) {
    try {
        Dele(pfad);
        return true;
    } catch (const FtpFehler& e) {
        if (!e.ablehnung())
            throw;
        if (grund)
            *grund = e.text();
        // A random name of our own: a file already gone is as good as deleted.
        return VielleichtNichtDa(e);
    }
}

qint64 FtpSitzung::Groesse(const QString& pfad) {
    qint64 n = -1;
    Ausfuehren([&](Maschine& m) { n = m.groesse(pfad); });
    return n;
}

ServerHashArt FtpSitzung::HashArt() {
    ServerHashArt h;
    Ausfuehren([&](Maschine& m) { h = m.hashArt(); });
    return h;
}

std::optional<QByteArray> FtpSitzung::Hash(const QString& pfad) {
    std::optional<QByteArray> h;
    Ausfuehren([&](Maschine& m) { h = m.hash(pfad); });
    return h;
}

void FtpSitzung::RechteSetzen(const QString& pfad, int modus) {
    ++m_ordnerStand;
    Ausfuehren([&](Maschine& m) { m.rechteSetzen(pfad, modus); });
}

void FtpSitzung::ZeitSetzen(const QString& pfad, const QDateTime& zeit) {
    ++m_ordnerStand;
    Ausfuehren([&](Maschine& m) { m.zeitSetzen(pfad, zeit); });
}

FtpAntwort FtpSitzung::Stor(const QString& lokal, const QString& entfernt,
                            const std::function<void(const char*, qint64)>& gelesen,
                            const QString& danach) {
    ++m_ordnerStand;
    FtpAntwort antwort;
    Ausfuehren([&](Maschine& m) { antwort = m.storDanach(lokal, entfernt, 0, gelesen, danach); });
    return antwort;
}

FtpAntwort FtpSitzung::Befehl(const QString& zeile) {
    ++m_ordnerStand;
    // A raw command that moves the session (or logs it in anew) leaves its folder unknown.
    static const QStringList bewegen = {"CWD",  "XCWD", "CDUP", "XCUP", "REIN",
                                        "USER", "PASS", "ACCT", "SMNT"};
    if (bewegen.contains(zeile.section(u' ', 0, 0), Qt::CaseInsensitive))
        m_ort.clear();
    FtpAntwort antwort;
    Ausfuehren([&](Maschine& m) { antwort = m.befehl(zeile); });
    return antwort;
}

void FtpSitzung::Site(const QString& parameter) {
    ++m_ordnerStand;
    Ausfuehren([&](Maschine& m) { m.site(parameter); });
}

void FtpSitzung::List(const QString& angabe) {
    if (m_beschaeftigt) // refused before the old listing is touched
        Ausfuehren([](Maschine&) {});
    m_liste.clear();
    QList<FtpListenEintrag> liste;
    Ausfuehren([&](Maschine& m) { liste = m.list(angabe); });
    m_liste = std::move(liste);
    emit RetrievedDir();
}

QList<FtpListenEintrag> FtpSitzung::Auflisten(const QString& angabe) {
    QList<FtpListenEintrag> liste;
    Ausfuehren([&](Maschine& m) { liste = m.list(angabe, false); });
    return liste;
}

void FtpSitzung::Stor(const QString& lokal, const QString& entfernt,
                      const std::function<void(const char*, qint64)>& gelesen) {
    ++m_ordnerStand;
    Ausfuehren([&](Maschine& m) { m.stor(lokal, entfernt, gelesen); });
}

FtpAntwort FtpSitzung::StorAb(const QString& lokal, const QString& entfernt, qint64 ab,
                              const std::function<void(const char*, qint64)>& gelesen,
                              const QString& danach) {
    ++m_ordnerStand;
    FtpAntwort antwort;
    Ausfuehren([&](Maschine& m) {
        if (danach.isEmpty())
            m.storAb(lokal, entfernt, ab, gelesen);
        else
            antwort = m.storDanach(lokal, entfernt, ab, gelesen, danach);
    });
    return antwort;
}

QList<FtpAntwort> FtpSitzung::StorDanach(const QString& lokal, const QString& entfernt, qint64 ab,
                                         const std::function<void(const char*, qint64)>& gelesen,
                                         const QStringList& danach) {
    ++m_ordnerStand;
    QList<FtpAntwort> antworten;
    Ausfuehren(
        [&](Maschine& m) { antworten = m.storDanachAlle(lokal, entfernt, ab, gelesen, danach); });
    return antworten;
}

void FtpSitzung::RetrAb(const QString& entfernt, const QString& lokal, qint64 ab) {
    Ausfuehren([&](Maschine& m) { m.retrAb(entfernt, lokal, ab); });
}

bool FtpSitzung::Fortsetzbar() const {
    if (m_protokoll == SitzungsProtokoll::Sftp)
        return true;
    return std::any_of(m_features.begin(), m_features.end(), [](const QString& f) {
        return f.simplified().compare(QLatin1String("REST STREAM"), Qt::CaseInsensitive) == 0;
    });
}

void FtpSitzung::Retr(const QString& entfernt, const QString& lokal, bool ueberschreiben,
                      qint64 hoechstens) {
    Ausfuehren([&](Maschine& m) {
        if (hoechstens >= 0)
            m.retrHoechstens(entfernt, lokal, ueberschreiben, hoechstens);
        else
            m.retr(entfernt, lokal, ueberschreiben);
    });
}

void FtpSitzung::Abor() {
    if (m_beschaeftigt) {
        if (m_lauf)
            m_lauf->abbruch = true;
        m_maschine->abbrechen();
    }
}

QString FtpSitzung::Versionstext() {
    return QStringLiteral("Tarvik FTP-Sitzung 1.0");
}

} // namespace tarvik
