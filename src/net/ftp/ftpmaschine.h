#pragma once
// The FTP protocol engine: blocking calls on Qt sockets, used on one thread (the thread that
// created it). Every socket wait is short and looped up to the timeout, so an abort request
// from another thread (abbrechen) takes effect within one short wait. Knows nothing of windows;
// events leave through the callbacks in Rueckmeldungen, called on the engine's thread.
#include "net/ftp/ftpliste.h"
#include "net/ftplistenleser.h"
#include "net/maschine.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QSslError>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QElapsedTimer;
class QSslSocket;
class QTcpSocket;
class QTcpServer;
class QIODevice;

namespace tarvik {

class FtpMaschine : public Maschine {
public:
    using Rueckmeldungen = MaschinenRueckmeldungen;

    // Turns a host name into addresses; blocks for as long as the lookup takes.
    using Namensaufloesung = std::function<QList<QHostAddress>(const QString& host)>;
    // Replaces the system's resolver (empty: the system's again); for tests of a lookup that
    // never ends.
    static void setNamensaufloesung(Namensaufloesung aufloesung);

    explicit FtpMaschine(Rueckmeldungen rueckmeldungen = {});
    ~FtpMaschine() override;
    FtpMaschine(const FtpMaschine&) = delete;
    FtpMaschine& operator=(const FtpMaschine&) = delete;

    // Safe from any thread.
    void setTimeout(int ms) override { m_timeout = ms > 0 ? ms : 1; }
    int timeout() const override { return m_timeout; }
    void setPassiv(bool passiv) override { m_passiv = passiv; }
    // What one listing may hold; small limits let a test reach them. Before a call only.
    void setListenGrenzen(FtpListenGrenzen grenzen) { m_listenGrenzen = grenzen; }
    bool passiv() const override { return m_passiv; }
    void abbrechen() override { m_abbruch = true; }
    void abbruchZuruecksetzen() override { m_abbruch = false; }
    // Ends every wait at once, also control replies; for shutting down.
    void beenden() override {
        m_beenden = true;
        m_abbruch = true;
    }
    bool verbunden() const override { return m_verbunden; }
    SitzungsProtokoll protokoll() const override { return SitzungsProtokoll::Ftp; }

    // Encryption of the next verbinden, and the fingerprint (64 hex digits, as stored in the
    // project) that makes a certificate trusted which fails the system's check.
    void setTls(FtpTls tls) { m_tls = tls; }
    FtpTls tls() const { return m_tls; }
    void setFingerabdruck(const QString& fingerabdruck) {
        m_fingerabdruck = FingerabdruckNormalisieren(fingerabdruck);
    }
    // "TLS 1.2", "TLS 1.3" while the connection is encrypted, else empty.
    QString verschluesselung() const override;
    void setSchutz(const MaschinenSchutz& schutz) override {
        setTls(schutz.tls);
        setFingerabdruck(schutz.fingerabdruck);
    }
    void setDrossel(std::shared_ptr<Drossel> drossel) override { m_drossel = std::move(drossel); }

    // Blocking calls; each throws FtpFehler on refusal or failure. With encryption, verbinden
    // throws FtpZertifikatFehler for a certificate that cannot be trusted.
    void verbinden(const QString& host, quint16 port) override;
    void anmelden(const QString& benutzer, const QString& passwort) override;
    bool verbindungPruefen() override; // never throws
    void trennen() override;           // QUIT; without a connection nothing happens
    FtpAntwort befehl(const QString& zeile) override;

    QString pwd() override;
    void cwd(const QString& ordner) override;
    void cdup() override;
    void mkd(const QString& name) override;
    void rmd(const QString& name) override;
    void dele(const QString& name) override;
    void umbenennen(const QString& alt, const QString& neu, bool ersetzen) override;
    // SITE CHMOD, RNFR and RNTO of every entry go out together (at most kReihenFenster
    // commands ahead of the replies), the replies are read in order.
    void umbenennenReihe(const QList<Umbenennung>& reihe,
                         QList<UmbenennenErgebnis>& ergebnisse) override;
    qint64 groesse(const QString& pfad) override;
    void rechteSetzen(const QString& pfad, int modus) override;
    void zeitSetzen(const QString& pfad, const QDateTime& zeit) override;
    void site(const QString& parameter) override;
    // HASH with OPTS HASH, or XSHA256, XSHA1, XMD5, XCRC (ftphash.cpp).
    ServerHashArt hashArt() override;
    std::optional<QByteArray> hash(const QString& pfad) override;
    FtpTransferType transferType() const override { return m_typ; }
    void setTransferType(FtpTransferType typ) override;
    // melden false: no listeErstellt event (a listing for the program's own use).
    QList<FtpListenEintrag> list(const QString& angabe, bool melden = true) override;
    // `gelesen` sees every piece of the file as it is read for sending (before any line-end
    // conversion), e.g. to hash the bytes that went out.
    void stor(const QString& lokal, const QString& entfernt, const Mitleser& gelesen = {}) override;
    // REST <ab> before the STOR; needs "REST STREAM" in FEAT.
    void storAb(const QString& lokal, const QString& entfernt, qint64 ab,
                const Mitleser& gelesen = {}) override;
    // `danach` goes out right behind the data, so its reply needs no round trip of its own.
    FtpAntwort storDanach(const QString& lokal, const QString& entfernt, qint64 ab,
                          const Mitleser& gelesen, const QString& danach) override;
    QList<FtpAntwort> storDanachAlle(const QString& lokal, const QString& entfernt, qint64 ab,
                                     const Mitleser& gelesen, const QStringList& danach) override;
    void retr(const QString& entfernt, const QString& lokal, bool ueberschreiben) override {
        retrHoechstens(entfernt, lokal, ueberschreiben, -1);
    }
    void retrHoechstens(const QString& entfernt, const QString& lokal, bool ueberschreiben,
                        qint64 hoechstens) override;
    void retrAb(const QString& entfernt, const QString& lokal, qint64 ab) override;

    QString begruessung() const override { return m_begruessung; }
    QString systemBeschreibung() const override { return m_system; }
    QStringList features() const override { return m_features; }

    static constexpr int kReihenFenster = 96;          // commands in flight in a series
    static constexpr int kKurzeWarteZeit = 100;        // ms per socket wait
    static constexpr qint64 kPuffer = 256 * 1024;      // transfer buffer
    static constexpr qint64 kMaxZeile = 16 * 1024;     // longest accepted reply line
    static constexpr int kFortschrittAbstand = 50;     // ms between progress events
    static constexpr int kTicketWarteZeit = 3000;      // ms for a TLS 1.3 session ticket
    static constexpr int kTlsHinweisZeit = 5000;       // ms of handshake before saying so
    static constexpr int kErsteTicketWarteZeit = 1500; // the same on the first data connection
    // A ticket is no readable data, so a socket wait does not end when one arrives: tickets are
    // awaited in short steps, or every data connection would lose a whole wait.
    static constexpr int kTicketSchritt = 2;

private:
    struct Datenkanal;
    class Fortschritt;

    void status(FtpStatus s, const QString& text);
    QList<QHostAddress> aufloesen(const QString& host, const QElapsedTimer& uhr);
    void pruefeText(const QString& text, const QString& was) const;
    // ungefragtLesen: a complete reply waiting unasked is read and dropped first.
    void senden(const QString& zeile, bool ungefragtLesen = true);
    // Writes command lines as they are (already encoded, each with CRLF); `anzeige` names them
    // in a time-out message.
    void rohSenden(const QByteArray& roh, const QString& anzeige);
    QByteArray kodieren(const QString& zeile) const;
    QByteArray pfadKodieren(const QString& pfad) const;
    void achtBitNamenMerken(const QList<FtpListenEintrag>& eintraege);
    void mlstFaktenWaehlen();
    // `frist`: the longest wait in ms; negative: the session's timeout.
    QByteArray zeileLesen(bool abbrechbar, const QElapsedTimer& uhr, int frist = -1);
    FtpAntwort antwortLesen(bool abbrechbar = true, int frist = -1);
    FtpAntwort ausfuehren(const QString& zeile);
    FtpAntwort erwarte(const QString& zeile, int klasse = 2);
    [[noreturn]] void serverFehler(const FtpAntwort& antwort, bool melden = true);
    [[noreturn]] void verbindungAufgeben(const QString& grund,
                                         FehlerArt art = FehlerArt::Verbindung);
    void schliessen();
    void verbindungNoetig() const;
    void pruefeAbbruch() const;
    bool abbruch() const { return m_abbruch; }

    std::unique_ptr<QTcpSocket> neuerSteuerSocket(const QString& host);
    QSslSocket* steuerTls() const;
    void tlsAushandeln(QSslSocket& socket, Datenkanal* kanal);
    void steuerungVerschluesseln();
    void ticketAbwarten();
    void datenVerschluesseln(Datenkanal& kanal);
    std::unique_ptr<QTcpSocket> neuerDatenSocket() const;

    void datenVorbereiten(Datenkanal& kanal);
    // The passive data connection to `port` of the control connection's peer.
    void passivVerbinden(Datenkanal& kanal, quint16 port);
    // The port of an EPSV reply; 0 when it names none.
    static quint16 EpsvPort(const FtpAntwort& a);
    FtpAntwort datenStarten(const QString& zeile, Datenkanal& kanal, bool fehlerMelden = true,
                            qint64 ab = 0);
    // `drossel`: the limit the bytes count against (none for listings).
    void datenEmpfangen(Datenkanal& kanal, Drossel* drossel,
                        const std::function<void(const char*, qint64)>& ziel);
    void datenSenden(Datenkanal& kanal, QIODevice& quelle, Fortschritt& fortschritt);
    bool direktSenden(Datenkanal& kanal, QIODevice& quelle, Fortschritt& fortschritt,
                      QElapsedTimer& stille);
    void gepuffertSenden(Datenkanal& kanal, QIODevice& quelle, Fortschritt& fortschritt,
                         QElapsedTimer& stille);
    void datenAbschliessen(Datenkanal& kanal);
    // The transfer's last reply with the replies to `danach`, sent before it came in.
    QList<FtpAntwort> abschliessenDanach(Datenkanal& kanal, const QStringList& danach);
    QList<FtpAntwort> storAusfuehren(const QString& lokal, const QString& entfernt, qint64 ab,
                                     const Mitleser& gelesen, const QStringList& danach);
    [[noreturn]] void abbruchAblauf(Datenkanal& kanal, const QString& grund,
                                    bool serverGrund = false);
    QList<FtpListenEintrag> listeHolen(const QString& zeile, bool fehlerMelden, FtpListenArt art);

    Rueckmeldungen m_rueck;
    std::shared_ptr<Drossel> m_drossel; // file transfers only; empty: no limit
    std::unique_ptr<QTcpSocket> m_steuer;
    std::atomic<int> m_timeout{60000};
    std::atomic<bool> m_passiv{true};
    std::atomic<bool> m_abbruch{false};
    std::atomic<bool> m_beenden{false};
    std::atomic<bool> m_verbunden{false};
    FtpTransferType m_typ = FtpTransferType::Binaer;
    FtpListenGrenzen m_listenGrenzen;
    bool m_ohneEpsv = false;
    // EPSV worked on this connection: it goes out together with the transfer command.
    bool m_epsvBewaehrt = false;
    // A server that refused a transfer command sent together with EPSV (425: no data
    // connection yet) gets them one after the other from then on, also after a reconnect.
    bool m_ohneZusammen = false;
    bool m_ohneEprt = false;
    bool m_mlsd = false; // FEAT names MLST: folders are listed by MLSD
    QString m_host;
    quint16 m_port = 0;
    QString m_begruessung;
    QString m_system;
    QStringList m_features;
    std::optional<ServerHashArt> m_hashArt; // per connection
    // SITE UTIME on this connection: not tried yet, "time path", the five arguments, or none.
    enum class Utime { Unbekannt, Kurz, Lang, Keins } m_utime = Utime::Unbekannt;
    // Names the server sent in its own 8-bit encoding, with their bytes: a command about such
    // a name sends these bytes back instead of UTF-8.
    QHash<QString, QByteArray> m_achtBitNamen;
    // This server answered a check before the transfer's end, or dropped it: it is asked after
    // the transfer.
    bool m_pruefungVorEnde = false;

    FtpTls m_tls = FtpTls::Keine;
    QString m_fingerabdruck;       // stored in the project, normalised
    bool m_verschluesselt = false; // the control connection runs over TLS
    QString m_steuerFingerabdruck; // certificate of the control connection
    QList<QSslError> m_zertifikatFehler;
    bool m_ticketDa = false;       // a TLS 1.3 session ticket arrived
    bool m_ticketGewartet = false; // waited for it once
    int m_datenTickets = -1;       // the server sends tickets on data connections: 1, 0, -1 unknown

    void schlangeAbwarten(Datenkanal& kanal, Fortschritt& fortschritt, QElapsedTimer& stille);
};

} // namespace tarvik
