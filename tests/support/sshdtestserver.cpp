#include "sshdtestserver.h"

#include "testumgebung.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QThread>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvik::test {

namespace {
// sshd executes itself again for connections and therefore insists on being started by an absolute
// path.
constexpr const char* kSshd = "/usr/sbin/sshd";
// The chrooted account and its password belong to the machine and are shared by every test run
// on it: the password is made once and kept for root only, so runs at the same time agree on it.
constexpr const char* kKennwortDatei = "/var/lib/tarvik-test/tarviksftp.kennwort";

// True only for a normal end with exit code 0 within 20 s. Otherwise *fehler, which must not be
// null, gets the program's output and QProcess' own reason.
bool Ausfuehren(const QString& programm, const QStringList& argumente, const QByteArray& eingabe,
                QString* fehler) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programm, argumente);
    if (p.waitForStarted(10000)) {
        // Programs such as chpasswd read up to the end of their input, so the channel is closed
        // after writing. Passing the password this way also keeps it off the command line.
        p.write(eingabe);
        p.closeWriteChannel();
    }
    if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    *fehler =
        programm + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll()) + p.errorString();
    return false;
}

// The stored password, or a new one written once (only one of several runs at the same time
// creates the file); neu tells that it is new and still has to be set.
QString KennwortDesRechners(bool* neu) {
    *neu = false;
    const QString datei = QLatin1String(kKennwortDatei);
    // 50 rounds with a pause of 100 ms give another run about 5 s to finish the file; after that
    // the result is empty.
    for (int versuch = 0; versuch < 50; ++versuch) {
        const QString k = TextLesen(datei).trimmed();
        // A generated password has 24 characters, so fewer than 20 means that the file is missing
        // or not yet completely written.
        if (k.size() >= 20)
            return k;
        QDir().mkpath(QFileInfo(datei).path());
        QFile f(datei);
        // NewOnly fails if the file exists, which lets exactly one run create it. The permissions
        // are given at creation, so there is no moment when others could read it.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            // Letters and digits only: a colon or a line break would upset the "name:password"
            // line for chpasswd.
            static const char zeichen[] =
                "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
            QByteArray neuesKennwort;
            // sizeof counts the closing zero byte too: 57 characters make 58, and bounded(57)
            // answers 0 to 56, so the zero byte is never picked.
            for (int i = 0; i < 24; ++i)
                neuesKennwort +=
                    zeichen[QRandomGenerator::system()->bounded(int(sizeof(zeichen) - 1))];
            if (f.write(neuesKennwort + '\n') <= 0 || !f.flush())
                return {};
            *neu = true;
            return QString::fromLatin1(neuesKennwort);
        }
        QThread::msleep(100); // another run is writing it right now
    }
    return {};
}
} // namespace

// An empty passphrase leaves the private key unencrypted. fehler may be null here.
bool SshdTestServer::SchluesselErzeugen(const QString& pfad, const QString& passphrase,
                                        QString* fehler, const QString& typ) {
    // ssh-keygen asks before it overwrites a key, and nobody would answer; hence both files go
    // first.
    QFile::remove(pfad);
    QFile::remove(pfad + QStringLiteral(".pub"));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ssh-keygen"),
            {QStringLiteral("-q"), QStringLiteral("-t"), typ, QStringLiteral("-N"), passphrase,
             QStringLiteral("-C"), QStringLiteral("tarvik-test"), QStringLiteral("-f"), pfad});
    if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    if (fehler)
        *fehler =
            QStringLiteral("ssh-keygen: ") + QString::fromLocal8Bit(p.readAll()) + p.errorString();
    return false;
}

// The chroot lies under /run and not in the temporary folder, because sshd refuses a chroot below
// a folder that others may write to, as they may in /tmp.
SshdTestServer::SshdTestServer(const QString& schluesselTyp, bool tastatur)
    : m_chroot(QStringLiteral("/run/tarvik-chroot-XXXXXX")), m_tastatur(tastatur) {
    if (!QFile::exists(QLatin1String(kSshd))) {
        m_fehler = QStringLiteral("sshd ist nicht installiert.");
        return;
    }
    if (geteuid() != 0) {
        m_fehler = QStringLiteral("sshd startet nur als root.");
        return;
    }
    // sshd insists on its privilege separation folder.
    QDir().mkpath(QStringLiteral("/run/sshd"));
    const QString w = m_temp.path();
    QDir().mkpath(wurzel());
    // The host key has no passphrase, since sshd must load it unattended. Host and login key are
    // of the same type.
    if (!SchluesselErzeugen(w + QStringLiteral("/host"), {}, &m_fehler, schluesselTyp) ||
        !SchluesselErzeugen(schluesseldatei(), {}, &m_fehler, schluesselTyp))
        return;
    // QFile::copy does not overwrite an existing file.
    QFile::remove(w + QStringLiteral("/authorized_keys"));
    if (!QFile::copy(schluesseldatei() + QStringLiteral(".pub"),
                     w + QStringLiteral("/authorized_keys"))) {
        m_fehler = QStringLiteral("authorized_keys kann nicht angelegt werden.");
        return;
    }
    // sshd reads authorized_keys as the user logging in, the chrooted one too.
    QFile::setPermissions(w, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                 QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                 QFileDevice::ExeOther);
    QFile::setPermissions(w + QStringLiteral("/authorized_keys"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // Must come before starten(), which decides by m_chrootFehler whether the configuration gets
    // the chroot block.
    chrootEinrichten();
    // A free port can be taken by someone else before sshd binds it: try a few.
    for (int versuch = 0; versuch < 5 && !m_port; ++versuch)
        if (!starten() && m_prozess.state() != QProcess::NotRunning) {
            // An sshd that runs but never answered has to be gone before the same QProcess can
            // start the next attempt.
            m_prozess.kill();
            m_prozess.waitForFinished(3000);
        }
}

// One attempt with a port and a configuration of its own. Success sets m_port, which ends the
// constructor's loop, and clears the error of earlier attempts.
bool SshdTestServer::starten() {
    const quint16 port = FreierPort(m_fehler);
    if (!port)
        return false;
    const QString w = m_temp.path();
    const QString konf = w + QStringLiteral("/sshd_config");
    QFile f(konf);
    if (!f.open(QIODevice::WriteOnly)) {
        m_fehler = konf + QStringLiteral(" kann nicht geschrieben werden.");
        return false;
    }
    // m_tastatur swaps the plain password method for keyboard-interactive, which asks through PAM.
    // Root gets in by key only. StrictModes is off because sshd would otherwise check owner and
    // mode of the key file and the folders above it. internal-sftp runs inside sshd, so the chroot
    // needs neither a shell nor an sftp-server program.
    QStringList zeilen{
        QStringLiteral("ListenAddress 127.0.0.1:%1").arg(port),
        QStringLiteral("HostKey ") + w + QStringLiteral("/host"),
        QStringLiteral("PidFile none"),
        m_tastatur ? QStringLiteral("UsePAM yes") : QStringLiteral("UsePAM no"),
        QStringLiteral("PermitRootLogin prohibit-password"),
        QStringLiteral("PubkeyAuthentication yes"),
        m_tastatur ? QStringLiteral("PasswordAuthentication no")
                   : QStringLiteral("PasswordAuthentication yes"),
        m_tastatur ? QStringLiteral("KbdInteractiveAuthentication yes")
                   : QStringLiteral("KbdInteractiveAuthentication no"),
        QStringLiteral("AuthorizedKeysFile ") + w + QStringLiteral("/authorized_keys"),
        QStringLiteral("StrictModes no"),
        QStringLiteral("Subsystem sftp internal-sftp"),
        QStringLiteral("ForceCommand internal-sftp"),
        QStringLiteral("LogLevel VERBOSE"),
    };
    // A Match block reaches to the next Match or the end of the file, so it has to come last; any
    // general option after it would apply to this account only.
    if (m_chrootFehler.isEmpty())
        zeilen << QStringLiteral("Match User ") + chrootBenutzer()
               << QStringLiteral("    ChrootDirectory ") + chrootOrdner();
    f.write(zeilen.join(u'\n').toUtf8() + '\n');
    f.close();
    m_prozess.setProcessChannelMode(QProcess::MergedChannels);
    // Appending keeps the output of failed attempts, so protokoll() covers all of them.
    m_prozess.setStandardOutputFile(w + QStringLiteral("/sshd.log"), QIODevice::Append);
    // -D keeps sshd in the foreground: m_prozess then is the listener itself, whose process id
    // sitzungAnhalten() needs. -e sends the log to standard error and so into the file.
    m_prozess.start(QLatin1String(kSshd),
                    {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), konf});
    const QDeadlineTimer frist(20000);
    while (!frist.hasExpired() && m_prozess.state() != QProcess::NotRunning) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200)) {
            probe.abort();
            m_port = port;
            m_fehler.clear();
            return true;
        }
        // Serves as a pause of up to 100 ms between probes that ends early if sshd exits, for
        // example because the port was taken.
        m_prozess.waitForFinished(100);
    }
    m_fehler = QStringLiteral("sshd startet nicht: ") + protokoll();
    return false;
}

SshdTestServer::~SshdTestServer() {
    // A stopped process does not act on SIGTERM until it is continued, so frozen sessions are
    // woken before the server is ended.
    fortsetzen();
    if (m_prozess.state() != QProcess::NotRunning) {
        m_prozess.terminate();
        if (!m_prozess.waitForFinished(3000)) {
            m_prozess.kill();
            m_prozess.waitForFinished(3000);
        }
    }
}

void SshdTestServer::chrootEinrichten() {
    if (!m_chroot.isValid()) {
        m_chrootFehler = QStringLiteral("Kein Chroot-Ordner: ") + m_chroot.errorString();
        return;
    }
    const QString name = chrootBenutzer();
    const QByteArray n = name.toLocal8Bit();
    bool angelegt = false;
    if (!getpwnam(n.constData())) {
        // nologin: the account can do nothing but SFTP, and only through this server's
        // ForceCommand; another run may create it at the same moment.
        QString fehler;
        angelegt = Ausfuehren(QStringLiteral("useradd"),
                              {QStringLiteral("-M"), QStringLiteral("-d"), QStringLiteral("/"),
                               QStringLiteral("-s"), QStringLiteral("/usr/sbin/nologin"), name},
                              {}, &fehler);
        // The account itself is looked up again instead of trusting useradd's result, which is a
        // failure too when another run was quicker.
        if (!getpwnam(n.constData())) {
            m_chrootFehler = fehler;
            return;
        }
    }
    bool neu = false;
    m_chrootKennwort = KennwortDesRechners(&neu);
    if (m_chrootKennwort.isEmpty()) {
        m_chrootFehler = QStringLiteral("Kein Kennwort in ") + QLatin1String(kKennwortDatei);
        return;
    }
    // An existing account with a stored password is left as it is. A new account gets the stored
    // password even if the file is old, and a new password is set even if the account is old.
    if ((neu || angelegt) &&
        !Ausfuehren(QStringLiteral("chpasswd"), {},
                    (name + u':' + m_chrootKennwort + u'\n').toLocal8Bit(), &m_chrootFehler))
        return;
    // sshd wants the chroot and every folder above it owned by root and writable by no one else.
    const passwd* pw = getpwnam(n.constData());
    // The account may not write to the chroot itself, so it gets a folder of its own inside for
    // uploads.
    const QString htdocs = chrootOrdner() + QStringLiteral("/htdocs");
    const QByteArray c = QFile::encodeName(chrootOrdner());
    const QByteArray h = QFile::encodeName(htdocs);
    // QTemporaryDir creates its folder for the owner only; without 0755 the account could not
    // enter it.
    if (::chmod(c.constData(), 0755) != 0 || ::mkdir(h.constData(), 0755) != 0 ||
        ::chown(h.constData(), pw->pw_uid, pw->pw_gid) != 0)
        m_chrootFehler = htdocs + QStringLiteral(" kann nicht angelegt werden.");
}

// sshd reads authorized_keys at each login, so a key added here counts at once, without a restart.
// pfad names the public key file.
bool SshdTestServer::schluesselZulassen(const QString& pfad) {
    QFile ziel(m_temp.path() + QStringLiteral("/authorized_keys"));
    QFile quelle(pfad);
    return quelle.open(QIODevice::ReadOnly) && ziel.open(QIODevice::Append) &&
           ziel.write(quelle.readAll()) > 0;
}

// The account this process runs as, which is root whenever the server runs.
QString SshdTestServer::benutzer() const {
    const passwd* pw = getpwuid(geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

// Keeps type and key of "type base64 comment" and drops the comment.
QString SshdTestServer::hostSchluessel() const {
    return TextLesen(m_temp.path() + QStringLiteral("/host.pub")).section(u' ', 0, 1);
}

// The hash covers the decoded key, not its base64 text. It is the digest behind OpenSSH's SHA256
// fingerprint, but written as 64 hex digits.
QString SshdTestServer::hostSchluesselPin() const {
    const QByteArray blob = QByteArray::fromBase64(hostSchluessel().section(u' ', 1, 1).toLatin1());
    return QString::fromLatin1(QCryptographicHash::hash(blob, QCryptographicHash::Sha256).toHex());
}

namespace {
struct Prozess {
    qint64 pid = 0;
    qint64 eltern = 0;
    quint64 start = 0; // clock ticks after boot
};
QList<Prozess> AlleProzesse() {
    QList<Prozess> liste;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool zahl = false;
        const qint64 pid = name.toLongLong(&zahl);
        if (!zahl)
            continue;
        // "pid (name) state ppid ...": the name may hold blanks, the fields after it don't.
        const QString stat = TextLesen(QStringLiteral("/proc/%1/stat").arg(pid));
        // Cutting after the last ")" copes with names that hold brackets themselves. "42 (sshd) S
        // 7 ..." leaves "S 7 ...", so index 0 is the state, 1 the parent and 19 the start time,
        // field 22 of the whole line.
        const QStringList felder = stat.mid(stat.lastIndexOf(u')') + 2).split(u' ');
        if (felder.size() > 19)
            liste.append({pid, felder[1].toLongLong(), felder[19].toULongLong()});
    }
    return liste;
}
} // namespace

// Freezes the newest session, the child of the listener that started last, with all its
// descendants, since sshd may spread one connection over several processes. The connection stays
// open but is no longer answered. False when there is no session.
bool SshdTestServer::sitzungAnhalten() {
    const QList<Prozess> alle = AlleProzesse();
    const Prozess* neuester = nullptr;
    for (const Prozess& p : alle)
        if (p.eltern == m_prozess.processId() && (!neuester || p.start >= neuester->start))
            neuester = &p;
    if (!neuester)
        return false;
    QList<qint64> baum{neuester->pid};
    // The list grows while it is walked, hence the index instead of iterators. With session 120
    // and its child 121 it goes from {120} to {120, 121} and ends when no new children turn up.
    for (qsizetype i = 0; i < baum.size(); ++i)
        for (const Prozess& p : alle)
            if (p.eltern == baum[i])
                baum.append(p.pid);
    // Only processes that really received the signal are noted for fortsetzen().
    for (const qint64 pid : baum)
        if (::kill(pid_t(pid), SIGSTOP) == 0)
            m_angehalten.append(pid);
    return !m_angehalten.isEmpty();
}

void SshdTestServer::fortsetzen() {
    for (const qint64 pid : std::as_const(m_angehalten))
        ::kill(pid_t(pid), SIGCONT);
    // Emptied so that a second call, such as the destructor's, does not signal process ids that
    // may belong to others by then.
    m_angehalten.clear();
}

QString SshdTestServer::protokoll() const {
    return TextLesen(m_temp.path() + QStringLiteral("/sshd.log"));
}

} // namespace tarvik::test
