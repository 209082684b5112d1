#pragma once
// The SFTP engine behind the session: SftpMaschine answering the calls every engine answers,
// with the FTP engine's status lines, progress events and error texts. The few FTP commands
// the program sends itself (SIZE, DELE, SITE CHMOD, NOOP, ...) are carried out by their SFTP
// counterparts; any other command is answered "502" like an FTP server that doesn't know it.
#include "net/maschine.h"
#include "net/sftp/sftpmaschine.h"

#include <atomic>

namespace tarvik {

class SftpProtokoll : public Maschine {
public:
    explicit SftpProtokoll(MaschinenRueckmeldungen rueckmeldungen = {});

    SitzungsProtokoll protokoll() const override { return SitzungsProtokoll::Sftp; }
    void setTimeout(int ms) override;
    int timeout() const override { return m_timeout; }
    // Passive mode means nothing over SSH; kept only so the session can hand it on.
    void setPassiv(bool passiv) override { m_passiv = passiv; }
    bool passiv() const override { return m_passiv; }
    void abbrechen() override { m_sftp.abbrechen(); }
    void abbruchZuruecksetzen() override { m_sftp.abbruchZuruecksetzen(); }
    void beenden() override;
    bool verbunden() const override { return m_sftp.verbunden(); }

    void setSchutz(const MaschinenSchutz& schutz) override;
    void setDrossel(std::shared_ptr<Drossel> drossel) override {
        m_sftp.setDrossel(std::move(drossel));
    }
    // See SftpMaschine::setPassphraseFragen.
    void setPassphraseFragen(bool ja) { m_sftp.setPassphraseFragen(ja); }
    void verbinden(const QString& host, quint16 port) override;
    void anmelden(const QString& benutzer, const QString& passwort) override;
    bool verbindungPruefen() override;
    void trennen() override;
    FtpAntwort befehl(const QString& zeile) override;
    // check-file where the server offers it (OpenSSH does not), else none.
    ServerHashArt hashArt() override;
    std::optional<QByteArray> hash(const QString& pfad) override;

    QString pwd() override;
    void cwd(const QString& ordner) override;
    void cdup() override;
    void mkd(const QString& name) override;
    void rmd(const QString& name) override;
    void dele(const QString& name) override;
    void umbenennen(const QString& alt, const QString& neu, bool ersetzen) override;
    // posix-rename@openssh.com requests pipelined where offered, else one by one.
    void umbenennenReihe(const QList<Umbenennung>& reihe,
                         QList<UmbenennenErgebnis>& ergebnisse) override;
    qint64 groesse(const QString& pfad) override;
    void rechteSetzen(const QString& pfad, int modus) override;
    void zeitSetzen(const QString& pfad, const QDateTime& zeit) override;
    void site(const QString& parameter) override;
    FtpTransferType transferType() const override { return m_typ; }
    void setTransferType(FtpTransferType typ) override { m_typ = typ; }
    QList<FtpListenEintrag> list(const QString& angabe, bool melden = true) override;
    void stor(const QString& lokal, const QString& entfernt, const Mitleser& gelesen = {}) override;
    void storAb(const QString& lokal, const QString& entfernt, qint64 ab,
                const Mitleser& gelesen = {}) override;
    void retr(const QString& entfernt, const QString& lokal, bool ueberschreiben) override;
    void retrHoechstens(const QString& entfernt, const QString& lokal, bool ueberschreiben,
                        qint64 hoechstens) override;
    void retrAb(const QString& entfernt, const QString& lokal, qint64 ab) override;

    QString begruessung() const override { return m_begruessung; }
    QString systemBeschreibung() const override;
    QStringList features() const override;
    QString verschluesselung() const override;

    // An SFTP listing entry as the windows and the upload run read listings.
    static FtpListenEintrag AlsFtpEintrag(const SftpListenEintrag& e);

private:
    void status(FtpStatus s, const QString& text) const;
    // Runs one operation: a refusal is reported like a server's refusal (code 550), a lost
    // connection ends the connection with "Verbindung getrennt." as over FTP.
    template <typename F> auto ausfuehren(F&& f) -> decltype(f());
    void verlorenPruefen();

    SftpMaschine m_sftp;
    MaschinenRueckmeldungen m_rueck;
    std::atomic<int> m_timeout{60000};
    std::atomic<bool> m_passiv{true};
    std::atomic<bool> m_beendet{false};
    FtpTransferType m_typ = FtpTransferType::Binaer;
    QString m_begruessung;
    // The server's size of the file just uploaded, asked together with its close: the SIZE
    // that checks that upload right after it is answered from here. Any other call drops it.
    struct Hochgeladen {
        QString name;
        qint64 groesse = -1;
        qint64 mzeit = -1; // its modification time (MDTM), from the same attributes
    } m_hochgeladen;
    bool m_ssh = false;          // the SSH connection stands (the login may follow)
    bool m_warVerbunden = false; // a connection stood that has not been reported lost
};

} // namespace tarvik
