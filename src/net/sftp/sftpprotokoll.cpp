/*
 * Carries out the operations of a file transfer client over SFTP and reports status, progress and
 * loss of the connection through the callbacks in m_rueck. The work on the server is done by
 * m_sftp; ausfuehren() wraps the calls to it, requires a connection, turns status codes into kinds
 * of error and notices a connection that has died. verbinden() comes first, then anmelden(), and
 * only after the login does m_warVerbunden make a later loss worth reporting. befehl() accepts FTP
 * command lines and answers them with FTP reply codes. After an upload m_hochgeladen holds size
 * and time, so that the SIZE and MDTM that follow need no request.
 */
#include "net/sftp/sftpprotokoll.h"

#include "net/fortsetzen.h"
#include "net/ftpzeilenenden.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

#include <utility>

#include <sys/stat.h>

namespace tarvik {

namespace {

// The kind of an SFTP status code, as the protocol numbers them (SSH_FX_NO_SUCH_FILE 2,
// PERMISSION_DENIED 3, NO_CONNECTION 6, CONNECTION_LOST 7, NO_SUCH_PATH 10,
// FILE_ALREADY_EXISTS 11, WRITE_PROTECT 12).
FehlerArt SftpFehlerArt(int code) {
    switch (code) {
    case 2:
    case 10:
        return FehlerArt::NichtGefunden;
    case 3:
    case 12:
        return FehlerArt::KeinZugriff;
    case 11:
        return FehlerArt::Existiert;
    case 6:
    case 7:
        return FehlerArt::Verbindung;
    // The general failure, code 4, ends here too: it does not tell what went wrong.
    default:
        return FehlerArt::Sonstiges;
    }
}

constexpr int kFortschrittAbstand = 50; // ms between progress events, as over FTP

// Progress of one transfer: begin, at most one event per kFortschrittAbstand, the final
// count, the end.
class SftpFortschritt {
public:
    // Begin is reported on construction and end on destruction, so the two stay paired even when
    // the transfer throws. The callbacks are held by reference and must outlive the object.
    SftpFortschritt(const MaschinenRueckmeldungen& r, FtpWorkMode modus, qint64 maximum)
        : m_r(r), m_modus(modus) {
        if (m_r.workBegin)
            m_r.workBegin(m_modus, maximum);
        m_uhr.start();
    }
    ~SftpFortschritt() {
        // The time limit may have held back the last count. A transfer of 100000 bytes done within
        // 30 ms has sent no event at all: m_stand is 100000, m_gemeldet still 0, and the full
        // count goes out here before the end.
        if (m_stand != m_gemeldet && m_r.work)
            m_r.work(m_modus, m_stand);
        if (m_r.workEnd)
            m_r.workEnd(m_modus);
    }
    // A copy would report the end a second time.
    SftpFortschritt(const SftpFortschritt&) = delete;
    SftpFortschritt& operator=(const SftpFortschritt&) = delete;
    void stand(qint64 n) {
        // Recorded even when no event is due, since the destructor compares it with m_gemeldet.
        m_stand = n;
        if (m_uhr.elapsed() >= kFortschrittAbstand && m_r.work) {
            m_r.work(m_modus, n);
            m_gemeldet = n;
            m_uhr.restart();
        }
    }

private:
    const MaschinenRueckmeldungen& m_r;
    FtpWorkMode m_modus;
    qint64 m_stand = 0;
    qint64 m_gemeldet = 0;
    QElapsedTimer m_uhr;
};

// The local file as it goes out: every piece read is shown to the reader first (before any
// conversion, as over FTP), and in ASCII mode CR LF becomes LF, as an FTP server on Unix
// stores a text file.
class SftpQuelle : public QIODevice {
public:
    // File and reader are held by reference and must outlive this device. Unbuffered keeps
    // QIODevice from holding a second buffer beside m_rest.
    SftpQuelle(QFile& datei, const Maschine::Mitleser& mitleser, bool ascii)
        : m_datei(datei), m_mitleser(mitleser), m_ascii(ascii) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // There is no seeking, and in ASCII mode the final length is not known before the whole file
    // has been converted.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* ziel, qint64 max) override {
        // Goes on reading until there is something to hand out: a converted piece may come out
        // empty, and returning 0 for it would look as if no data were left.
        while (m_rest.isEmpty() && !m_ende) {
            // At least 4096 bytes are read even for a small request, and the surplus waits in
            // m_rest. With max 1000 and a file of 5000 bytes, 4096 are read, 1000 handed out and
            // 3096 kept for the next calls.
            QByteArray roh(qMax<qint64>(max, 4096), Qt::Uninitialized);
            const qint64 n = m_datei.read(roh.data(), roh.size());
            if (n < 0) {
                setErrorString(m_datei.errorString());
                return -1;
            }
            roh.truncate(n);
            // The converter is asked once for what it still holds back; m_ende then prevents
            // another read and a second flush.
            if (n == 0) {
                m_ende = true;
                if (m_ascii)
                    m_wandler.ende(m_rest);
                break;
            }
            // The reader gets each piece once, as read, regardless of how many calls it takes to
            // hand it out.
            if (m_mitleser)
                m_mitleser(roh.constData(), n);
            if (m_ascii)
                m_wandler.wandeln(roh.constData(), n, m_rest);
            else
                m_rest = std::move(roh);
        }
        // With m_rest empty after the end of the file this gives 0.
        const qint64 n = qMin<qint64>(max, m_rest.size());
        memcpy(ziel, m_rest.constData(), size_t(n));
        m_rest.remove(0, n);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QFile& m_datei;
    const Maschine::Mitleser& m_mitleser;
    bool m_ascii;
    bool m_ende = false;
    FtpNachLf m_wandler;
    QByteArray m_rest;
};

// "-a", "-la", "*" or nothing name the current folder; anything else is a folder.
QString ListenOrdner(const QString& angabe) {
    // An empty result becomes m_ordner in SftpMaschine::absolut. A folder whose own name begins
    // with a dash needs a path before it, such as ./-x, or it is taken for an option.
    const QString a = angabe.trimmed();
    if (a.isEmpty() || a == QLatin1String("*") || a.startsWith(u'-'))
        return {};
    return a;
}

} // namespace

SftpProtokoll::SftpProtokoll(MaschinenRueckmeldungen rueckmeldungen)
    : m_rueck(std::move(rueckmeldungen)) {}

void SftpProtokoll::setTimeout(int ms) {
    // Zero and negative values become 1 ms, so that m_sftp is given a positive time.
    m_timeout = ms > 0 ? ms : 1;
    m_sftp.setTimeout(m_timeout);
}

void SftpProtokoll::beenden() {
    m_beendet = true;
    m_sftp.beenden();
}

void SftpProtokoll::status(FtpStatus s, const QString& text) const {
    // Each callback may be unset, and calling an empty std::function would throw.
    if (m_rueck.status)
        m_rueck.status(s, text);
}

// Reports a lost connection once: m_warVerbunden is cleared before the callbacks run, so a second
// call, or a trennen() that follows, finds nothing left to report.
void SftpProtokoll::verlorenPruefen() {
    if (m_warVerbunden && !m_sftp.verbunden()) {
        m_warVerbunden = false;
        m_ssh = false;
        m_sftp.trennen(); // frees what is left of the session
        status(FtpStatus::Getrennt, QStringLiteral("Verbindung getrennt."));
        if (m_rueck.getrennt)
            m_rueck.getrennt();
    }
}

// Runs one operation on m_sftp and passes its result through. The remembered upload is dropped
// first, because the operation may change that very file.
template <typename F> auto SftpProtokoll::ausfuehren(F&& f) -> decltype(f()) {
    m_hochgeladen = {};
    if (!m_sftp.verbunden())
        throw FtpFehler(QStringLiteral("Keine Verbindung zum Server."), FehlerArt::Verbindung);
    try {
        return f();
    } catch (FtpFehler& e) {
        // The kind comes from the server's status code (kept in code() below this layer); the
        // text names the operation, the path and the reason, with no FTP reply code.
        if (!m_sftp.verbunden()) {
            // Only an unspecific error is turned into a connection error. The exception was caught
            // by reference, so the rethrow below carries the new kind.
            if (e.art() == FehlerArt::Sonstiges)
                e.setArt(FehlerArt::Verbindung);
            status(FtpStatus::Serverfehler, e.text());
            verlorenPruefen();
            throw;
        }
        // A cancelled operation is no server error and sends no such status; the transfer methods
        // report the cancelling themselves.
        if (m_sftp.abgebrochen())
            throw FtpFehler(e.text(), FehlerArt::Abgebrochen);
        // A kind that was already set wins over the status code. With code 3 and no kind of its
        // own, the error becomes KeinZugriff.
        const FehlerArt art = e.art() != FehlerArt::Sonstiges ? e.art() : SftpFehlerArt(e.code());
        status(FtpStatus::Serverfehler, e.text());
        throw FtpFehler(e.text(), art);
    }
}

void SftpProtokoll::setSchutz(const MaschinenSchutz& schutz) {
    m_sftp.setHostSchluesselPin(schutz.hostSchluessel);
    m_sftp.setSchluesseldatei(schutz.schluesseldatei, schutz.passphrase);
}

void SftpProtokoll::verbinden(const QString& host, quint16 port) {
    // An existing connection is ended with its usual messages before the new one begins.
    if (m_warVerbunden || m_sftp.verbunden())
        trennen();
    m_begruessung.clear();
    m_hochgeladen = {};
    // Without this, a cancel requested for the earlier connection would still hold for the new
    // one.
    m_sftp.abbruchZuruecksetzen();
    status(FtpStatus::Aufloesen, QStringLiteral("Suche Host %1 ...").arg(host));
    status(FtpStatus::Verbinden, QStringLiteral("Verbinde mit %1:%2 ...").arg(host).arg(port));
    try {
        m_sftp.verbinden(host, port);
    } catch (const FtpFehler&) {
        // Releases a connection that was only half set up.
        m_sftp.trennen();
        throw;
    }
    m_begruessung = m_sftp.serverVersion();
    // Encryption is reported from here on, but m_warVerbunden waits for the login: a login that
    // fails does not call getrennt.
    m_ssh = true;
    status(FtpStatus::Verbunden, QStringLiteral("Verbunden mit %1.").arg(host));
    status(FtpStatus::Verbunden, m_begruessung);
}

// Logs in on the connection made by verbinden(). Either failure closes it, so another attempt has
// to begin with verbinden() again.
void SftpProtokoll::anmelden(const QString& benutzer, const QString& passwort) {
    try {
        m_sftp.anmelden(benutzer, passwort);
    } catch (const SftpPassphraseFehler&) {
        m_sftp.trennen(); // asked while no server waits; the caller connects again
        m_ssh = false;
        throw;
    } catch (const FtpFehler& e) {
        status(FtpStatus::Serverfehler, e.text());
        m_sftp.trennen();
        m_ssh = false;
        throw;
    }
    // From now on a loss is reported through verlorenPruefen().
    m_warVerbunden = true;
    // These notes use the error status although the login succeeded.
    for (const QString& hinweis : m_sftp.anmeldeHinweise())
        status(FtpStatus::Serverfehler, hinweis);
    status(FtpStatus::Angemeldet, QStringLiteral("Angemeldet als %1.").arg(benutzer));
}

// A failed check also reports the loss and cleans up, if there had been a login.
bool SftpProtokoll::verbindungPruefen() {
    if (m_sftp.verbindungPruefen())
        return true;
    verlorenPruefen();
    return false;
}

void SftpProtokoll::trennen() {
    m_ssh = false;
    // Without a connection what is left is still freed, but no message or callback goes out.
    if (!m_warVerbunden && !m_sftp.verbunden()) {
        m_sftp.trennen();
        return;
    }
    status(FtpStatus::Trennen, QStringLiteral("Trenne Verbindung ..."));
    m_sftp.trennen();
    m_warVerbunden = false;
    status(FtpStatus::Getrennt, QStringLiteral("Verbindung getrennt."));
    if (m_rueck.getrennt)
        m_rueck.getrennt();
}

// Translates one FTP command line. Only the first space separates, so "DELE my file.txt" gives the
// name "my file.txt". Errors come back as a reply, except when the connection is gone: then the
// exception goes on.
FtpAntwort SftpProtokoll::befehl(const QString& zeile) {
    const QString verb = zeile.section(u' ', 0, 0).toUpper();
    const QString rest = zeile.section(u' ', 1);
    // The SIZE of the file just uploaded keeps what its close told for the MDTM behind it; any
    // other command drops it.
    const bool groesse = verb == QLatin1String("SIZE") && rest == m_hochgeladen.name;
    // With a known time, SIZE copies the record and leaves it for MDTM; otherwise exchange takes
    // it out. After an upload of 1200 bytes, SIZE answers "213 1200" and keeps it, and MDTM
    // answers with the time and drops it.
    const Hochgeladen hochgeladen =
        groesse && m_hochgeladen.mzeit >= 0 ? m_hochgeladen : std::exchange(m_hochgeladen, {});
    if (groesse && hochgeladen.groesse >= 0)
        return {213, QStringLiteral("213 ") + QString::number(hochgeladen.groesse)};
    // FTP gives this time in UTC: 86400 becomes 19700102000000. MDTM is answered only for the file
    // just uploaded; for another name it reaches the 502 at the end.
    if (verb == QLatin1String("MDTM") && hochgeladen.mzeit >= 0 && rest == hochgeladen.name)
        return {213, QStringLiteral("213 ") +
                         QDateTime::fromSecsSinceEpoch(hochgeladen.mzeit, QTimeZone::utc())
                             .toString(QStringLiteral("yyyyMMddHHmmss"))};
    try {
        if (verb == QLatin1String("NOOP"))
            return {200, QStringLiteral("200 OK")};
        if (verb == QLatin1String("PWD"))
            return {257, QStringLiteral("257 \"%1\"").arg(pwd())};
        if (verb == QLatin1String("SIZE")) {
            const qint64 n = ausfuehren([&] { return m_sftp.groesse(rest); });
            return {213, QStringLiteral("213 ") + QString::number(n)};
        }
        if (verb == QLatin1String("DELE")) {
            dele(rest);
            return {250, QStringLiteral("250 ") + rest + QStringLiteral(" gelöscht")};
        }
        if (verb == QLatin1String("RMD")) {
            rmd(rest);
            return {250, QStringLiteral("250 ") + rest + QStringLiteral(" gelöscht")};
        }
        if (verb == QLatin1String("MKD")) {
            mkd(rest);
            return {257, QStringLiteral("257 \"%1\" angelegt").arg(rest)};
        }
        if (verb == QLatin1String("CWD")) {
            cwd(rest);
            return {250, QStringLiteral("250 OK")};
        }
        if (verb == QLatin1String("SITE")) {
            site(rest);
            return {200, QStringLiteral("200 OK")};
        }
    } catch (const FtpFehler& e) {
        // A reply code would hide from the caller that no further command can succeed.
        if (!m_sftp.verbunden())
            throw;
        // An error without a code gets 550, the general FTP refusal; the 502 thrown by site()
        // passes through.
        return {e.code() ? e.code() : 550, e.text()};
    }
    return {502, QStringLiteral("502 %1 gibt es über SFTP nicht.").arg(verb)};
}

ServerHashArt SftpProtokoll::hashArt() {
    ServerHashArt h;
    if (ausfuehren([&] { return m_sftp.kannPruefsumme(); }))
        h.befehl = FtpHashBefehl::CheckFile;
    return h;
}

// nullopt without a request for the checksum itself when the server offers none; the caller then
// has to compare in another way.
std::optional<QByteArray> SftpProtokoll::hash(const QString& pfad) {
    if (hashArt().befehl == FtpHashBefehl::Keiner)
        return std::nullopt;
    return ausfuehren([&] { return m_sftp.pruefsumme(pfad); });
}

QString SftpProtokoll::pwd() {
    // Checked here instead of through ausfuehren(), so asking for the folder does not drop the
    // remembered upload.
    if (!m_sftp.verbunden())
        throw FtpFehler(QStringLiteral("Keine Verbindung zum Server."));
    return m_sftp.pwd();
}

void SftpProtokoll::cwd(const QString& ordner) {
    ausfuehren([&] { m_sftp.cwd(ordner); });
}

void SftpProtokoll::cdup() {
    // SftpMaschine appends the ".." to its current folder and lets the server resolve it; in the
    // root folder this stays at the root.
    ausfuehren([&] { m_sftp.cwd(QStringLiteral("..")); });
}

void SftpProtokoll::mkd(const QString& name) {
    ausfuehren([&] { m_sftp.mkd(name, 0755); });
}

void SftpProtokoll::rmd(const QString& name) {
    ausfuehren([&] { m_sftp.rmd(name); });
}

void SftpProtokoll::dele(const QString& name) {
    ausfuehren([&] { m_sftp.dele(name); });
}

void SftpProtokoll::umbenennen(const QString& alt, const QString& neu, bool ersetzen) {
    ausfuehren([&] { m_sftp.umbenennen(alt, neu, ersetzen); });
}

// Fills ergebnisse with one result per reported rename. The callback's index is not used, so the
// results match the series only if they are reported in its order.
void SftpProtokoll::umbenennenReihe(const QList<Umbenennung>& reihe,
                                    QList<UmbenennenErgebnis>& ergebnisse) {
    // These errors arrive as pointers and are not thrown, so ausfuehren() does not see them; kind
    // and status are worked out here by the same rule.
    const auto alsFehler = [this](const FtpFehler& f) {
        const FehlerArt art = f.art() != FehlerArt::Sonstiges ? f.art() : SftpFehlerArt(f.code());
        status(FtpStatus::Serverfehler, f.text());
        return FtpFehler(f.text(), art);
    };
    QList<std::tuple<QString, QString, int>> roh;
    roh.reserve(reihe.size());
    for (const Umbenennung& u : reihe)
        roh.append({u.alt, u.neu, u.modus});
    // Rights (setstat) and renames go out together where the server offers posix-rename.
    const bool gereiht = ausfuehren([&] {
        return m_sftp.umbenennenReihe(
            roh, [&](qsizetype, const FtpFehler* rechte, const FtpFehler* fehler) {
                UmbenennenErgebnis e;
                // Rights and rename can fail independently of each other, and both errors are
                // kept.
                if (rechte)
                    e.rechte = alsFehler(*rechte);
                if (fehler)
                    e.fehler = alsFehler(*fehler);
                ergebnisse.append(std::move(e));
            });
    });
    if (gereiht)
        return;
    // Nothing has been appended to ergebnisse at this point, because false comes back before the
    // first rename is sent.
    Maschine::umbenennenReihe(reihe, ergebnisse); // one by one
}

qint64 SftpProtokoll::groesse(const QString& pfad) {
    return ausfuehren([&] { return m_sftp.groesse(pfad); });
}

void SftpProtokoll::rechteSetzen(const QString& pfad, int modus) {
    ausfuehren([&] { m_sftp.chmod(pfad, quint32(modus)); });
}

void SftpProtokoll::zeitSetzen(const QString& pfad, const QDateTime& zeit) {
    ausfuehren([&] { m_sftp.zeitSetzen(pfad, zeit); });
}

void SftpProtokoll::site(const QString& parameter) {
    // The only SITE command the program sends: "CHMOD 644 name".
    static const QRegularExpression chmod(QStringLiteral("^CHMOD\\s+([0-7]{3,4})\\s+(.+)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const auto m = chmod.match(parameter);
    if (!m.hasMatch()) {
        const QString text = QStringLiteral("502 SITE %1 gibt es über SFTP nicht.")
                                 .arg(parameter.section(u' ', 0, 0));
        status(FtpStatus::Serverfehler, text);
        throw FtpFehler(text, 502);
    }
    // Read as octal: "CHMOD 644 a b.txt" gives 0644, which is 420 in decimal, and the name "a
    // b.txt" with its space.
    const quint32 modus = m.captured(1).toUInt(nullptr, 8);
    ausfuehren([&] { m_sftp.chmod(m.captured(2), modus); });
}

// Copies the part both entry types share, then sets what FTP listings express differently.
FtpListenEintrag SftpProtokoll::AlsFtpEintrag(const SftpListenEintrag& e) {
    FtpListenEintrag f = e;
    // Listings show local time, as the FTP listings do.
    f.zeit = e.zeit.isValid() ? e.zeit.toLocalTime() : QDateTime();
    // Keeps the rights with setuid, setgid and sticky and drops the type bits: 0100644 becomes
    // 0644.
    f.modus = int(e.modus & 07777);
    if (e.link)
        f.art = FtpEintragArt::Link;
    else if (S_ISDIR(e.modus))
        f.art = FtpEintragArt::Ordner;
    else if (S_ISREG(e.modus))
        f.art = FtpEintragArt::Datei;
    else
        f.art = FtpEintragArt::Sonstiges;
    // For a link, ordner stays as SftpMaschine::list() found it from the target, so a link to a
    // folder can still be opened.
    if (!e.link)
        f.ordner = f.art == FtpEintragArt::Ordner;
    return f;
}

QList<FtpListenEintrag> SftpProtokoll::list(const QString& angabe, bool melden) {
    const QList<SftpListenEintrag> roh =
        ausfuehren([&] { return m_sftp.list(ListenOrdner(angabe)); });
    QList<FtpListenEintrag> liste;
    liste.reserve(roh.size());
    for (const SftpListenEintrag& e : roh)
        liste.append(AlsFtpEintrag(e));
    // Reached only when the whole listing has succeeded.
    if (melden && m_rueck.listeErstellt)
        m_rueck.listeErstellt();
    return liste;
}

void SftpProtokoll::stor(const QString& lokal, const QString& entfernt, const Mitleser& gelesen) {
    storAb(lokal, entfernt, 0, gelesen);
}

// Uploads from byte ab on; 0 sends the whole file. The checks that need no server come first,
// before a start is reported.
void SftpProtokoll::storAb(const QString& lokal, const QString& entfernt, qint64 ab,
                           const Mitleser& gelesen) {
    if (!m_sftp.verbunden())
        throw FtpFehler(QStringLiteral("Keine Verbindung zum Server."));
    // Converted text has a different length from the local file, so a position on the server does
    // not tell where to go on locally.
    if (ab > 0 && m_typ == FtpTransferType::Ascii)
        throw FtpFehler(QStringLiteral("Eine Textübertragung kann nicht fortgesetzt werden."));
    QFile datei(lokal);
    if (!datei.open(QIODevice::ReadOnly))
        throw FtpFehler(QStringLiteral("Die lokale Datei %1 kann nicht gelesen werden: %2")
                            .arg(lokal, datei.errorString()));
    // The reader is passed here too, not only to the source for the rest of the file.
    AnfangUeberspringen(datei, ab, gelesen);
    SftpQuelle quelle(datei, gelesen, m_typ == FtpTransferType::Ascii);
    status(FtpStatus::Uebertragung, QStringLiteral("Übertragung gestartet: %1").arg(entfernt));
    try {
        // Lives inside the try, so the end of the progress is reported before the closing status,
        // be it cancelled or finished. The maximum is the local size, which ASCII conversion can
        // undercut.
        SftpFortschritt fortschritt(m_rueck, FtpWorkMode::Schreiben, datei.size() - ab);
        // Stays at -1 when the upload yields no time; befehl() then does not answer MDTM from the
        // record.
        qint64 mzeit = -1;
        const qint64 groesse = ausfuehren([&] {
            return m_sftp.hochladen(
                quelle, datei.size() - ab, entfernt,
                [&](qint64 erledigt, qint64) { fortschritt.stand(erledigt); }, ab, &mzeit);
        });
        // Has to come after ausfuehren(), which clears the record when it starts.
        m_hochgeladen = {entfernt, groesse, mzeit};
    } catch (const FtpFehler&) {
        // After a lost connection ausfuehren() has already reported the error, and no cancel is
        // announced on top.
        if (m_sftp.verbunden() && m_sftp.abgebrochen())
            status(FtpStatus::Abgebrochen, QStringLiteral("Übertragung abgebrochen."));
        throw;
    }
    status(FtpStatus::Uebertragen, QStringLiteral("Übertragung beendet: %1").arg(entfernt));
}

void SftpProtokoll::retr(const QString& entfernt, const QString& lokal, bool ueberschreiben) {
    // -1 sets no upper limit.
    retrHoechstens(entfernt, lokal, ueberschreiben, -1);
}

void SftpProtokoll::retrHoechstens(const QString& entfernt, const QString& lokal,
                                   bool ueberschreiben, qint64 hoechstens) {
    if (!m_sftp.verbunden())
        throw FtpFehler(QStringLiteral("Keine Verbindung zum Server."));
    // Refused before anything is reported or requested, so the existing file stays untouched.
    if (!ueberschreiben && QFileInfo::exists(lokal))
        throw FtpFehler(QStringLiteral("Die lokale Datei %1 existiert bereits.").arg(lokal));
    status(FtpStatus::Uebertragung, QStringLiteral("Übertragung gestartet: %1").arg(entfernt));
    try {
        // The size is known from the open file: the progress begins at the first piece.
        std::optional<SftpFortschritt> fortschritt;
        ausfuehren([&] {
            m_sftp.herunterladen(
                entfernt, lokal,
                [&](qint64 erledigt, qint64 gesamt) {
                    // A download that fails before its first piece therefore reports neither begin
                    // nor end of progress.
                    if (!fortschritt)
                        fortschritt.emplace(m_rueck, FtpWorkMode::Lesen, gesamt);
                    fortschritt->stand(erledigt);
                },
                std::nullopt, hoechstens);
        });
    } catch (const FtpFehler&) {
        if (m_sftp.verbunden() && m_sftp.abgebrochen())
            status(FtpStatus::Abgebrochen, QStringLiteral("Übertragung abgebrochen."));
        throw;
    }
    status(FtpStatus::Uebertragen, QStringLiteral("Übertragung beendet: %1").arg(entfernt));
}

// Continues a download at byte ab. It does not object to an existing local file, since that holds
// the first part.
void SftpProtokoll::retrAb(const QString& entfernt, const QString& lokal, qint64 ab) {
    if (!m_sftp.verbunden())
        throw FtpFehler(QStringLiteral("Keine Verbindung zum Server."));
    if (m_typ == FtpTransferType::Ascii)
        throw FtpFehler(QStringLiteral("Eine Textübertragung kann nicht fortgesetzt werden."));
    status(FtpStatus::Uebertragung, QStringLiteral("Übertragung gestartet: %1").arg(entfernt));
    try {
        std::optional<SftpFortschritt> fortschritt;
        ausfuehren([&] {
            m_sftp.herunterladen(
                entfernt, lokal,
                [&](qint64 erledigt, qint64 gesamt) {
                    // Progress covers only the missing part: with 1000 bytes in total and ab 400
                    // the maximum is 600, and a count of 700 is shown as 300.
                    if (!fortschritt)
                        fortschritt.emplace(m_rueck, FtpWorkMode::Lesen, gesamt - ab);
                    fortschritt->stand(erledigt - ab);
                },
                ab);
        });
    } catch (const FtpFehler&) {
        if (m_sftp.verbunden() && m_sftp.abgebrochen())
            status(FtpStatus::Abgebrochen, QStringLiteral("Übertragung abgebrochen."));
        throw;
    }
    status(FtpStatus::Uebertragen, QStringLiteral("Übertragung beendet: %1").arg(entfernt));
}

// Empty until a connection has succeeded; trennen() leaves the text, the next verbinden() clears
// it.
QString SftpProtokoll::systemBeschreibung() const {
    return m_begruessung.isEmpty() ? QString() : QStringLiteral("SFTP (%1)").arg(m_begruessung);
}

QStringList SftpProtokoll::features() const {
    // The size of a file is always there to ask: the check after an upload uses it.
    return {QStringLiteral("SIZE")};
}

QString SftpProtokoll::verschluesselung() const {
    // Follows m_ssh, so it already applies between connecting and login.
    return m_ssh ? QStringLiteral("SSH") : QString();
}

} // namespace tarvik
