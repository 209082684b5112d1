// The SFTP engine against a real OpenSSH sshd (SFTP only) started by the test: host key
// trust (pin, known_hosts, changed, unknown), login, Ed25519, ECDSA and RSA keys, a chrooted
// account with password, listing attributes, file management and transfers compared byte for
// byte, and an abort from another thread.
#include "support/testumgebung.h"

#include "support/ftprelais.h"
#include "support/sshdtestserver.h"

#include "net/sftp/sftpmaschine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTcpServer>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <thread>

using tarvik::FtpFehler;
using tarvik::SftpHostSchluesselFehler;
using tarvik::SftpListenEintrag;
using tarvik::SftpMaschine;
using tarvik::test::BytesSchreiben;
using tarvik::test::SshdTestServer;
using tarvik::test::ZufallsBytes;

namespace {

// Takes SftpMaschine through host key check, login, listing, file management, transfer and abort,
// and checks the results from outside the engine: on the server's disk, in sshd's log or in the
// error thrown. Pin, key file and timeout are set first, then come verbinden, anmelden and the
// actual work; angemeldet() does all this for tests that need only a ready session. One sshd from
// initTestCase is shared by the slots, apart from schluesselTypen and zeitueberschreitung, which
// bring their own server. init removes known_hosts before each data row, so trust never carries
// over.
QByteArray Lesen(const QString& pfad) {
    QFile f(pfad);
    // A file that can't be opened reads as this marker, so a comparison with expected content
    // fails instead of passing for an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

// SHA-256 over the key blob of a public key line, worked out here without libssh.
QByteArray Digest(const QString& zeile) {
    // A public key line is "type base64 comment"; section 1 is the Base64 part. The fingerprint
    // covers the decoded bytes, not their text form.
    return QCryptographicHash::hash(QByteArray::fromBase64(zeile.section(u' ', 1, 1).toLatin1()),
                                    QCryptographicHash::Sha256);
}

// Compared with FtpFehler::code(), to see that the server's status reaches the caller unchanged.
constexpr int kKeineBerechtigung = 3; // SSH_FX_PERMISSION_DENIED

// The path follows the home folder of the process, which must be one the tests may change: init
// deletes this file and several tests rewrite it.
QString KnownHosts() {
    return QDir::homePath() + QStringLiteral("/.ssh/known_hosts");
}

} // namespace

// The server outlives the single slots, so what they change on it stays: a key allowed by
// anmeldung is not withdrawn, and uploaded files remain. The listing, management and transfer
// tests therefore each use a folder or file name of their own below the server's root.
class TestSftpMaschine : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<SshdTestServer> server;
    QString fremderSchluessel; // public line of a key that is not the server's

    // The pin as lower-case hex, worked out from the public key line, so the engine's own digest
    // is checked against an independent one.
    QString hex() const { return QString::fromLatin1(Digest(server->hostSchluessel()).toHex()); }
    // Connected with the pinned key and logged in with the fixture's key file.
    std::unique_ptr<SftpMaschine> angemeldet() {
        // Nothing is caught here: if connecting or logging in fails, the FtpFehler passes through
        // to the calling test.
        auto m = std::make_unique<SftpMaschine>();
        m->setTimeout(10000);
        m->setHostSchluesselPin(hex());
        m->setSchluesseldatei(server->schluesseldatei());
        m->verbinden(QStringLiteral("127.0.0.1"), server->port());
        // The empty password leaves the key file as the only way in.
        m->anmelden(server->benutzer(), {});
        return m;
    }

private slots:
    void initTestCase() {
        // The agent is tried before the key file, so one inherited from the environment would
        // change the login way that the tests compare.
        qunsetenv("SSH_AUTH_SOCK");
        server = std::make_unique<SshdTestServer>();
        // A skip in initTestCase skips the whole test class, so no later slot runs without a
        // server.
        if (!server->laeuft())
            QSKIP(qPrintable(server->fehler()));
        // The process id keeps test runs at the same time from using the same file.
        const QString pfad = QDir::tempPath() + QStringLiteral("/tarvik-fremd-") +
                             QString::number(QCoreApplication::applicationPid());
        QString fehler;
        QVERIFY2(SshdTestServer::SchluesselErzeugen(pfad, {}, &fehler), qPrintable(fehler));
        // Only the public line is needed, as a host key that doesn't match; nobody logs in with
        // this key, so both files go at once.
        fremderSchluessel = tarvik::test::TextLesen(pfad + QStringLiteral(".pub")).trimmed();
        QFile::remove(pfad);
        QFile::remove(pfad + QStringLiteral(".pub"));
    }
    void init() {
        // Runs before every data row, not just every slot. Since known_hosts is asked before the
        // pin, a line left by an earlier row would decide the trust in the next.
        QFile::remove(KnownHosts());
        // The folder has to exist for the tests that write the file themselves.
        QDir().mkpath(QFileInfo(KnownHosts()).path());
    }

    void vertrauen_data() {
        // Holds a keyword that vertrauen turns into the real pin: "pin" for the server's digest,
        // "pin:" for the same with colons, "fremd" for that of the other key, empty for none.
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("knownHostsEigener");
        QTest::newRow("Pin") << QStringLiteral("pin") << false;
        QTest::newRow("Pin mit Doppelpunkten, gross") << QStringLiteral("pin:") << false;
        QTest::newRow("known_hosts") << QString() << true;
        // known_hosts comes first; the pin is only asked when they don't know the host.
        QTest::newRow("known_hosts vor anderem Pin") << QStringLiteral("fremd") << true;
    }
    void vertrauen() {
        QFETCH(QString, pin);
        QFETCH(bool, knownHostsEigener);
        SftpMaschine m;
        m.setTimeout(10000);
        // Both spellings must be taken for the same digest: the bytes ab 12 are "ab12" in the
        // first form and "AB:12" in the second.
        if (pin == QLatin1String("pin"))
            m.setHostSchluesselPin(hex());
        else if (pin == QLatin1String("pin:"))
            m.setHostSchluesselPin(
                QString::fromLatin1(Digest(server->hostSchluessel()).toHex(':')).toUpper());
        else if (pin == QLatin1String("fremd"))
            m.setHostSchluesselPin(QString::fromLatin1(Digest(fremderSchluessel).toHex()));
        // A port other than 22 needs the form [host]:port in known_hosts; the plain address would
        // not match this server.
        if (knownHostsEigener)
            QVERIFY(BytesSchreiben(KnownHosts(), QStringLiteral("[127.0.0.1]:%1 %2\n")
                                                     .arg(server->port())
                                                     .arg(server->hostSchluessel())
                                                     .toUtf8()));
        // Accepting the key shows only by verbinden not throwing. No login follows, as trust is
        // decided before it.
        m.verbinden(QStringLiteral("127.0.0.1"), server->port());
        QVERIFY2(m.serverVersion().startsWith(QLatin1String("SSH-2.0-OpenSSH")),
                 qPrintable(m.serverVersion()));
    }

    void geaendertAbgelehnt_data() {
        QTest::addColumn<bool>("perPin");
        QTest::newRow("anderer Pin") << true;
        QTest::newRow("known_hosts mit anderem Schlüssel") << false;
    }
    // Both rows expect the same other key, once from the pin and once from known_hosts, and must
    // end in the same error with the same two fingerprints.
    void geaendertAbgelehnt() {
        QFETCH(bool, perPin);
        const QByteArray fremd = Digest(fremderSchluessel);
        SftpMaschine m;
        m.setTimeout(10000);
        // For known_hosts, sections 0 to 1 keep the key's type and Base64 and drop its comment.
        if (perPin)
            m.setHostSchluesselPin(QString::fromLatin1(fremd.toHex()));
        else
            QVERIFY(BytesSchreiben(KnownHosts(), QStringLiteral("[127.0.0.1]:%1 %2\n")
                                                     .arg(server->port())
                                                     .arg(fremderSchluessel.section(u' ', 0, 1))
                                                     .toUtf8()));
        // The way OpenSSH prints fingerprints: 32 digest bytes make 44 Base64 characters, of which
        // the last is a "=" that is left out, so 43 follow the prefix.
        const QString erwartet =
            QStringLiteral("SHA256:") +
            QString::fromLatin1(fremd.toBase64(QByteArray::OmitTrailingEquals));
        const QString jetzt =
            QStringLiteral("SHA256:") +
            QString::fromLatin1(
                Digest(server->hostSchluessel()).toBase64(QByteArray::OmitTrailingEquals));
        try {
            m.verbinden(QStringLiteral("127.0.0.1"), server->port());
            // QFAIL records the failure and returns; it is not caught below.
            QFAIL("Ein geänderter Hostschlüssel wurde angenommen.");
        } catch (const SftpHostSchluesselFehler& e) {
            // This tells a changed key from one never seen, which the next test covers. Only a
            // changed one has an expected fingerprint to show beside the current one.
            QVERIFY(!e.unbekannt());
            QCOMPARE(e.erwartet(), erwartet);
            QCOMPARE(e.server().openssh, jetzt);
            QVERIFY2(e.text().contains(erwartet) && e.text().contains(jetzt), qPrintable(e.text()));
        }
        // The refusal must also end the connection, so that no login can follow on it.
        QVERIFY(!m.verbunden());
    }

    // With no pin, and known_hosts removed by init, nothing vouches for the server. The error has
    // to carry the key's type and both fingerprint forms, since the decision is left to the
    // caller.
    void unbekannterSchluessel() {
        SftpMaschine m;
        m.setTimeout(10000);
        try {
            m.verbinden(QStringLiteral("127.0.0.1"), server->port());
            QFAIL("Ein unbekannter Hostschlüssel wurde angenommen.");
        } catch (const SftpHostSchluesselFehler& e) {
            const QByteArray d = Digest(server->hostSchluessel());
            QVERIFY(e.unbekannt());
            QCOMPARE(e.server().typ, QStringLiteral("ssh-ed25519"));
            // This hex form is what setHostSchluesselPin takes, so a caller can keep it as the pin
            // once the key is accepted.
            QCOMPARE(e.server().hex, QString::fromLatin1(d.toHex()));
            const QString openssh = QStringLiteral("SHA256:") +
                                    QString::fromLatin1(d.toBase64(QByteArray::OmitTrailingEquals));
            QCOMPARE(e.server().openssh, openssh);
            QVERIFY2(e.text().contains(openssh), qPrintable(e.text()));
        }
    }

    void schluesselTypen_data() {
        QTest::addColumn<QString>("typ");     // ssh-keygen -t
        // This is the type of the key, not of the signature: an RSA key stays ssh-rsa even when it
        // signs with SHA-2.
        QTest::addColumn<QString>("hostTyp"); // as the trust question shows it
        QTest::addColumn<QString>("logTyp");  // as sshd logs the accepted user key
        QTest::newRow("Ed25519") << QStringLiteral("ed25519") << QStringLiteral("ssh-ed25519")
                                 << QStringLiteral("ED25519");
        // The 256-bit curve is the default of ssh-keygen for ECDSA.
        QTest::newRow("ECDSA") << QStringLiteral("ecdsa") << QStringLiteral("ecdsa-sha2-nistp256")
                               << QStringLiteral("ECDSA");
        // This OpenSSH takes RSA only with SHA-2 signatures, for the host key and the user key.
        QTest::newRow("RSA") << QStringLiteral("rsa") << QStringLiteral("ssh-rsa")
                             << QStringLiteral("RSA");
    }
    void schluesselTypen() {
        QFETCH(QString, typ);
        QFETCH(QString, hostTyp);
        QFETCH(QString, logTyp);
        // A server whose host key and user key are of that type.
        SshdTestServer s(typ);
        QVERIFY2(s.laeuft(), qPrintable(s.fehler()));
        const QByteArray d = Digest(s.hostSchluessel());
        // The first contact has nothing to trust and must be refused. Its engine lives only inside
        // the try block, so it is gone before the trusted rounds begin.
        try {
            SftpMaschine m;
            m.setTimeout(10000);
            m.verbinden(QStringLiteral("127.0.0.1"), s.port());
            QFAIL("Ein unbekannter Hostschlüssel wurde angenommen.");
        } catch (const SftpHostSchluesselFehler& e) {
            QVERIFY(e.unbekannt());
            QCOMPARE(e.server().typ, hostTyp);
            QCOMPARE(e.server().hex, QString::fromLatin1(d.toHex()));
        }
        // Trusted by known_hosts, then by the pin; each logs in with the user key and uploads.
        QTemporaryDir lokal;
        const QByteArray inhalt = ZufallsBytes(300000, 5);
        QVERIFY(BytesSchreiben(lokal.filePath(QStringLiteral("hin")), inhalt));
        // Each round starts without known_hosts. If the line of the first round stayed, it would
        // be trusted before the pin and the second round would prove nothing.
        for (const bool perPin : {false, true}) {
            QFile::remove(KnownHosts());
            if (!perPin)
                QVERIFY(BytesSchreiben(KnownHosts(), QStringLiteral("[127.0.0.1]:%1 %2\n")
                                                         .arg(s.port())
                                                         .arg(s.hostSchluessel())
                                                         .toUtf8()));
            SftpMaschine m;
            m.setTimeout(10000);
            if (perPin)
                m.setHostSchluesselPin(QString::fromLatin1(d.toHex()));
            m.setSchluesseldatei(s.schluesseldatei());
            m.verbinden(QStringLiteral("127.0.0.1"), s.port());
            m.anmelden(s.benutzer(), {});
            QCOMPARE(m.anmeldeweg(), QStringLiteral("Schlüsseldatei"));
            // The flag becomes 0 or 1, as in ed25519-0.bin and ed25519-1.bin, so the second round
            // can't pass on the file the first one uploaded.
            const QString ziel = s.wurzel() + QStringLiteral("/%1-%2.bin").arg(typ).arg(perPin);
            m.hochladen(lokal.filePath(QStringLiteral("hin")), ziel);
            QVERIFY(Lesen(ziel) == inhalt);
        }
        // Exactly two accepted logins are expected, one for each way of trust; the contact refused
        // over the host key never got as far as a login. The key type in the log shows that sshd
        // saw the intended key.
        const QString log = s.protokoll();
        QVERIFY2(log.count(QStringLiteral("Accepted publickey for %1 from 127.0.0.1")
                               .arg(s.benutzer())) == 2 &&
                     log.contains(QStringLiteral("ssh2: %1 SHA256:").arg(logTyp)),
                 qPrintable(log));
    }

    void chroot_data() {
        QTest::addColumn<QString>("weg"); // the expected login, empty when refused
        QTest::addColumn<bool>("mitSchluessel");
        QTest::addColumn<QString>("kennwort"); // "richtig" for the account's password
        QTest::newRow("Schlüssel") << QStringLiteral("Schlüsseldatei") << true << QString();
        QTest::newRow("Passwort") << QStringLiteral("Passwort") << false
                                  << QStringLiteral("richtig");
        QTest::newRow("falsches Passwort") << QString() << false << QStringLiteral("falsch");
    }
    // Covers the account that is locked into its folder: login, what it sees as its root, an
    // upload into htdocs, and refusals in the root above it.
    void chroot() {
        QFETCH(QString, weg);
        QFETCH(bool, mitSchluessel);
        QFETCH(QString, kennwort);
        // The chrooted account may be unavailable while the server itself runs, so only this test
        // is skipped.
        if (!server->chrootFehler().isEmpty())
            QSKIP(qPrintable(server->chrootFehler()));
        SftpMaschine m;
        m.setTimeout(10000);
        m.setHostSchluesselPin(hex());
        if (mitSchluessel)
            m.setSchluesseldatei(server->schluesseldatei());
        m.verbinden(QStringLiteral("127.0.0.1"), server->port());
        const QString benutzer = SshdTestServer::chrootBenutzer();
        // The refused row ends here, since everything after this block needs a session.
        if (weg.isEmpty()) {
            try {
                m.anmelden(benutzer, kennwort);
                QFAIL("Ein falsches Passwort wurde angenommen.");
            } catch (const FtpFehler& e) {
                QVERIFY2(e.text().contains(QLatin1String("abgelehnt")), qPrintable(e.text()));
            }
            QVERIFY(!m.verbunden());
            return;
        }
        m.anmelden(benutzer,
                   kennwort == QLatin1String("richtig") ? server->chrootKennwort() : kennwort);
        QCOMPARE(m.anmeldeweg(), weg);
        // The root of the account is the server's chroot folder; that "/" is reported and not the
        // path on disk shows that the lock is in force.
        QCOMPARE(m.pwd(), QStringLiteral("/"));
        QStringList namen;
        for (const SftpListenEintrag& e : m.list())
            namen << e.name;
        // The entries "." and ".." must not appear in a listing.
        QCOMPARE(namen, QStringList{QStringLiteral("htdocs")});
        QTemporaryDir lokal;
        const QByteArray inhalt = ZufallsBytes(100000, 9);
        QVERIFY(BytesSchreiben(lokal.filePath(QStringLiteral("hin")), inhalt));
        m.cwd(QStringLiteral("htdocs"));
        QCOMPARE(m.pwd(), QStringLiteral("/htdocs"));
        // The relative name is resolved against the folder entered above: for the server it is
        // /htdocs/index.html, on disk the same path below chrootOrdner().
        m.hochladen(lokal.filePath(QStringLiteral("hin")), QStringLiteral("index.html"));
        const QString angekommen = server->chrootOrdner() + QStringLiteral("/htdocs/index.html");
        QVERIFY(Lesen(angekommen) == inhalt);
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(angekommen), &st) == 0);
        const passwd* pw = getpwnam(benutzer.toLocal8Bit().constData());
        QVERIFY(pw);
        // The owner shows that the file was written under the account's own user id and not under
        // that of the server process.
        QCOMPARE(st.st_uid, pw->pw_uid);
        // Outside htdocs, in the root that belongs to root, nothing may be written.
        try {
            m.hochladen(lokal.filePath(QStringLiteral("hin")), QStringLiteral("/draussen.html"));
            QFAIL("Eine Datei außerhalb von htdocs wurde angelegt.");
        } catch (const FtpFehler& e) {
            QVERIFY2(e.text().contains(QLatin1String("kann nicht angelegt werden")),
                     qPrintable(e.text()));
            QCOMPARE(e.code(), kKeineBerechtigung);
        }
        try {
            m.mkd(QStringLiteral("/neu"));
            QFAIL("Ein Ordner außerhalb von htdocs wurde angelegt.");
        } catch (const FtpFehler& e) {
            QVERIFY2(e.text().contains(QLatin1String("keine Berechtigung")), qPrintable(e.text()));
        }
        // Looks at the disk itself, so neither refused attempt may have left a file or folder
        // behind.
        QCOMPARE(QDir(server->chrootOrdner()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{QStringLiteral("htdocs")});
        // A refused operation is no connection error; the session has to stay usable.
        QVERIFY(m.verbunden());
    }

    void zeitueberschreitung() {
        // Accepts the connection but never sends the SSH version line.
        QTcpServer stumm;
        // Port 0 lets the system pick a free one. The system completes the TCP connection for a
        // listening socket by itself, so connecting succeeds without an event loop and only the
        // SSH greeting is missing.
        QVERIFY(stumm.listen(QHostAddress::LocalHost, 0));
        SftpMaschine m;
        m.setTimeout(700);
        QElapsedTimer uhr;
        uhr.start();
        QVERIFY_THROWS_EXCEPTION(FtpFehler,
                                 m.verbinden(QStringLiteral("127.0.0.1"), stumm.serverPort()));
        // The bound lies far above the 700 ms timeout, so a busy machine passes but a missing
        // timeout does not.
        QVERIFY2(uhr.elapsed() < 5000, QByteArray::number(uhr.elapsed()));
        QVERIFY(!m.verbunden());
    }

    void anmeldung_data() {
        // Key file: 0 none, 1 the fixture's, 2 one sshd does not know, 3 an allowed one with
        // the passphrase "geheim".
        QTest::addColumn<int>("schluessel");
        QTest::addColumn<QString>("passphrase");
        QTest::addColumn<QString>("passwort");
        QTest::addColumn<bool>("agent"); // the fixture's key in a running ssh-agent
        // The login way expected, or empty when the login must be refused.
        QTest::addColumn<QString>("weg");
        QTest::newRow("Schlüsseldatei")
            << 1 << QString() << QString() << false << QStringLiteral("Schlüsseldatei");
        QTest::newRow("Passphrase") << 3 << QStringLiteral("geheim") << QString() << false
                                    << QStringLiteral("Schlüsseldatei");
        // Key 2 is unknown to sshd, so this row can succeed only through the agent.
        QTest::newRow("Agent vor Schlüsseldatei")
            << 2 << QString() << QString() << true << QStringLiteral("Agent");
        QTest::newRow("falsche Passphrase")
            << 3 << QStringLiteral("falsch") << QString() << false << QString();
        QTest::newRow("falsches Passwort")
            << 0 << QString() << QStringLiteral("falsch") << false << QString();
        QTest::newRow("fremder Schlüssel") << 2 << QString() << QString() << false << QString();
        QTest::newRow("nichts") << 0 << QString() << QString() << false << QString();
    }
    // Sets up the key file and, for one row, an agent, then makes one login attempt; the same try
    // block judges both the accepted and the refused rows.
    void anmeldung() {
        QFETCH(int, schluessel);
        QFETCH(QString, passphrase);
        QFETCH(QString, passwort);
        QFETCH(bool, agent);
        QFETCH(QString, weg);
        QTemporaryDir tmp;
        const QString eigen = tmp.filePath(QStringLiteral("eigen"));
        QString fehler;
        // Keys 2 and 3 are made fresh in the temporary folder. Only 3 is allowed at the server, so
        // with a wrong passphrase it is the passphrase that fails and not an unknown key.
        if (schluessel >= 2) {
            QVERIFY2(SshdTestServer::SchluesselErzeugen(
                         eigen, schluessel == 3 ? QStringLiteral("geheim") : QString(), &fehler),
                     qPrintable(fehler));
            if (schluessel == 3)
                QVERIFY(server->schluesselZulassen(eigen + QStringLiteral(".pub")));
        }
        QProcess agentProzess;
        const QString sock = tmp.filePath(QStringLiteral("agent.sock"));
        // Runs on every way out, including the return from a failed check. The variable must go,
        // or later rows would look for an agent that is dead. Being declared after the process and
        // the folder, the guard runs before either is destroyed. Without a started agent, kill and
        // the wait have nothing to do.
        auto agentEnde = qScopeGuard([&] {
            qunsetenv("SSH_AUTH_SOCK");
            agentProzess.kill();
            agentProzess.waitForFinished(3000);
        });
        if (agent) {
            // With -D the agent stays in the foreground, so the process started here is the agent
            // itself and kill reaches it; otherwise it would fork and live on.
            agentProzess.start(QStringLiteral("ssh-agent"),
                               {QStringLiteral("-D"), QStringLiteral("-a"), sock});
            QVERIFY(agentProzess.waitForStarted(5000));
            // A started process has not necessarily created its socket yet, so this polls until
            // the file is there.
            QTRY_VERIFY(QFileInfo::exists(sock));
            // Set in this process, the variable reaches both the engine and ssh-add, which
            // inherits it.
            qputenv("SSH_AUTH_SOCK", QFile::encodeName(sock));
            QProcess hinzu;
            hinzu.start(QStringLiteral("ssh-add"), {server->schluesseldatei()});
            QVERIFY(hinzu.waitForFinished(10000) && hinzu.exitCode() == 0);
        }
        SftpMaschine m;
        m.setTimeout(10000);
        m.setHostSchluesselPin(hex());
        // For key 0 the path is empty, which means no key file. The passphrase is passed along in
        // every row and is empty where the row has none.
        m.setSchluesseldatei(schluessel == 1   ? server->schluesseldatei()
                             : schluessel >= 2 ? eigen
                                               : QString(),
                             passphrase);
        m.verbinden(QStringLiteral("127.0.0.1"), server->port());
        try {
            m.anmelden(server->benutzer(), passwort);
            // A login that gets this far in a row meant to be refused fails here; in the other
            // direction, the catch block fails an error in a row that names a login way.
            QVERIFY(!weg.isEmpty());
            QCOMPARE(m.anmeldeweg(), weg);
            QVERIFY(m.verbunden());
            QVERIFY(m.pwd().startsWith(u'/'));
        } catch (const FtpFehler& e) {
            QVERIFY2(weg.isEmpty(), qPrintable(e.text()));
            // An unreadable key file must be reported as a passphrase problem, while the other
            // rows report a refused login.
            QVERIFY2(e.text().contains(QLatin1String(schluessel == 3 ? "Passphrase" : "abgelehnt")),
                     qPrintable(e.text()));
            QVERIFY(!m.verbunden());
        }
    }

    void liste() {
        const QString w = server->wurzel() + QStringLiteral("/liste");
        QVERIFY(QDir().mkpath(w + QStringLiteral("/ordner")));
        QVERIFY(BytesSchreiben(w + QStringLiteral("/datei.txt"), ZufallsBytes(1234, 1)));
        // Modes are set explicitly because those of new files and folders depend on the umask.
        QVERIFY(::chmod(QFile::encodeName(w + QStringLiteral("/datei.txt")), 0640) == 0);
        QVERIFY(::chmod(QFile::encodeName(w + QStringLiteral("/ordner")), 0750) == 0);
        // The target is stored as the relative name given here, and linkZiel is expected to return
        // it unresolved.
        QVERIFY(QFile::link(QStringLiteral("datei.txt"), w + QStringLiteral("/verweis")));
        QVERIFY(QFile::link(QStringLiteral("ordner"), w + QStringLiteral("/ordnerverweis")));
        auto m = angemeldet();
        m->cwd(w);
        QCOMPARE(m->pwd(), w);
        QList<SftpListenEintrag> liste = m->list();
        // Two real entries and two links; "." and ".." are not counted.
        QCOMPARE(liste.size(), 4);
        for (const SftpListenEintrag& e : liste) {
            const QString p = w + u'/' + e.name;
            struct stat st {};
            // lstat describes the link itself, as the listing does. The size of "verweis", for
            // example, is 9, the length of "datei.txt".
            QVERIFY(::lstat(QFile::encodeName(p), &st) == 0);
            QCOMPARE(e.modus, quint32(st.st_mode));
            QCOMPARE(e.groesse, qint64(st.st_size));
            QCOMPARE(e.zeit, QDateTime::fromSecsSinceEpoch(st.st_mtime, Qt::UTC));
            // Comparing two QDateTime values compares only the moment, so the time spec needs a
            // check of its own.
            QCOMPARE(e.zeit.timeSpec(), Qt::UTC);
            QCOMPARE(e.link, S_ISLNK(st.st_mode));
        }
        // An unknown name gives a default entry, whose empty rights text then fails the
        // comparison.
        auto eintrag = [&](const QString& name) {
            for (const SftpListenEintrag& e : liste)
                if (e.name == name)
                    return e;
            return SftpListenEintrag{};
        };
        QCOMPARE(eintrag(QStringLiteral("datei.txt")).rechte, QStringLiteral("-rw-r-----"));
        QCOMPARE(eintrag(QStringLiteral("datei.txt")).groesse, 1234);
        QVERIFY(!eintrag(QStringLiteral("datei.txt")).ordner);
        QCOMPARE(eintrag(QStringLiteral("ordner")).rechte, QStringLiteral("drwxr-x---"));
        QVERIFY(eintrag(QStringLiteral("ordner")).ordner);
        QCOMPARE(eintrag(QStringLiteral("verweis")).rechte, QStringLiteral("lrwxrwxrwx"));
        QCOMPARE(eintrag(QStringLiteral("verweis")).linkZiel, QStringLiteral("datei.txt"));
        QVERIFY(!eintrag(QStringLiteral("verweis")).ordner);
        // link describes the entry, ordner what it leads to: this one is both a link and a folder,
        // while "verweis" is only a link. The rights text stays that of the link.
        QVERIFY(eintrag(QStringLiteral("ordnerverweis")).ordner);
        // A folder by a relative name, and a file is no folder.
        m->cwd(server->wurzel());
        // The name has two parts and is resolved against the current folder, here the server's
        // root.
        m->cwd(QStringLiteral("liste/ordner"));
        QCOMPARE(m->pwd(), w + QStringLiteral("/ordner"));
        QVERIFY_THROWS_EXCEPTION(FtpFehler, m->cwd(w + QStringLiteral("/datei.txt")));
        QVERIFY_THROWS_EXCEPTION(FtpFehler, m->cwd(w + QStringLiteral("/fehlt")));
        // Neither failed change of folder may have moved the current one.
        QCOMPARE(m->pwd(), w + QStringLiteral("/ordner"));
    }

    // A folder whose listing is longer than an FTP listing may be ends with the same error;
    // the session lists on.
    void listeZuGross() {
        const QString w = server->wurzel() + QStringLiteral("/gross");
        QVERIFY(QDir().mkpath(w + QStringLiteral("/klein")));
        // Names and long forms of about 540 bytes each: 130,000 make more than 64 MiB.
        const QByteArray basis = QFile::encodeName(w) + '/' + QByteArray(240, 'n');
        // 130,000 entries of 540 bytes are 70,200,000 bytes, a little over the limit of
        // 67,108,864.
        for (int i = 0; i < 130000; ++i) {
            // 240 letters and 8 padded digits make names of 248 bytes, close to the usual limit of
            // 255: number 42 ends in 00000042.
            const QByteArray pfad = basis + QByteArray::number(i).rightJustified(8, '0');
            const int fd = ::open(pfad.constData(), O_CREAT | O_WRONLY, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        auto m = angemeldet();
        try {
            m->list(w);
            QFAIL("Die Liste kam ganz.");
        } catch (const FtpFehler& e) {
            QCOMPARE(e.text(), QStringLiteral("Verzeichnisliste zu groß: mehr als 64 MiB."));
        }
        // The same session lists another folder after the error, so giving up on a listing must
        // leave the connection in order.
        QCOMPARE(m->list(w + QStringLiteral("/klein")).size(), 0);
        QDir(w).removeRecursively();
    }

    void dateiverwaltung() {
        const QString w = server->wurzel() + QStringLiteral("/verwaltung");
        QVERIFY(QDir().mkpath(w));
        // The contents tell afterwards which file is under the target name: "neu" if it was
        // replaced, "vorher" if it was left alone.
        QVERIFY(BytesSchreiben(w + QStringLiteral("/alt.txt"), "neu"));
        QVERIFY(BytesSchreiben(w + QStringLiteral("/ziel.txt"), "vorher"));
        QVERIFY(BytesSchreiben(w + QStringLiteral("/weg.txt"), "x"));
        auto m = angemeldet();
        m->cwd(w);
        m->mkd(QStringLiteral("neu"));
        QVERIFY(QFileInfo(w + QStringLiteral("/neu")).isDir());
        m->rmd(QStringLiteral("neu"));
        QVERIFY(!QFileInfo::exists(w + QStringLiteral("/neu")));
        m->dele(QStringLiteral("weg.txt"));
        QVERIFY(!QFileInfo::exists(w + QStringLiteral("/weg.txt")));
        // A rename that must not replace refuses an existing target and leaves it as it was.
        try {
            m->umbenennen(QStringLiteral("alt.txt"), QStringLiteral("ziel.txt"), false);
            QFAIL("Umbenennen über eine vorhandene Datei gelang.");
        } catch (const FtpFehler& e) {
            QCOMPARE(e.art(), tarvik::FehlerArt::Existiert);
        }
        QCOMPARE(Lesen(w + QStringLiteral("/ziel.txt")), QByteArray("vorher"));
        // The last argument now allows replacing, so the rename that was just refused must
        // succeed.
        m->umbenennen(QStringLiteral("alt.txt"), QStringLiteral("ziel.txt"), true);
        QCOMPARE(Lesen(w + QStringLiteral("/ziel.txt")), QByteArray("neu"));
        // Whole seconds, as fractions might not survive the way to the server. Both sides are
        // compared in UTC, so a mix-up with local time would show as a shift.
        const QDateTime zeit(QDate(2020, 2, 29), QTime(12, 34, 56), Qt::UTC);
        m->zeitSetzen(QStringLiteral("ziel.txt"), zeit);
        QCOMPARE(QFileInfo(w + QStringLiteral("/ziel.txt")).lastModified().toUTC(), zeit);
        // The source name is gone, and replacing left no helper file under a visible name.
        QCOMPARE(QDir(w).entryList(QDir::Files), QStringList{QStringLiteral("ziel.txt")});
        m->chmod(QStringLiteral("ziel.txt"), 0604);
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(w + QStringLiteral("/ziel.txt")), &st) == 0);
        // The mask removes the file type bits. 0604 is no usual default, so a call without effect
        // would not pass.
        QCOMPARE(st.st_mode & 07777, 0604u);
        // The three bytes of "neu", the content that came with the rename.
        QCOMPARE(m->groesse(QStringLiteral("ziel.txt")), 3);
        try {
            m->dele(QStringLiteral("fehlt.txt"));
            QFAIL("Löschen einer fehlenden Datei gelang.");
        } catch (const FtpFehler& e) {
            QVERIFY2(e.text().contains(QLatin1String("nicht vorhanden")), qPrintable(e.text()));
        }
        QVERIFY(m->verbunden());
    }

    void uebertragung() {
        const QString w = server->wurzel() + QStringLiteral("/uebertragung");
        QVERIFY(QDir().mkpath(w));
        QTemporaryDir lokal;
        // Not a multiple of either chunk size, so the last short request is covered too.
        const QByteArray inhalt = ZufallsBytes(5 * 1024 * 1024 + 12345, 7);
        // 5,255,225 bytes are 80 blocks of 64 KiB and a rest of 12,345 bytes.
        QVERIFY(BytesSchreiben(lokal.filePath(QStringLiteral("hin")), inhalt));
        auto m = angemeldet();
        qint64 zuletzt = -1;
        m->hochladen(lokal.filePath(QStringLiteral("hin")), w + QStringLiteral("/datei.bin"),
                     [&](qint64 erledigt, qint64 gesamt) {
                         // Progress may repeat a value but never go back, and the total stays the
                         // file size. A failed check returns only from the callback; the transfer
                         // runs on, but the test counts as failed.
                         QVERIFY(erledigt >= zuletzt && gesamt == inhalt.size());
                         zuletzt = erledigt;
                     });
        // The last report has to be the full size; had the callback never run, the value would
        // still be -1.
        QCOMPARE(zuletzt, inhalt.size());
        QVERIFY(Lesen(w + QStringLiteral("/datei.bin")) == inhalt);
        // Without the reset, the final value of the upload would satisfy the check after the
        // download.
        zuletzt = -1;
        m->herunterladen(w + QStringLiteral("/datei.bin"), lokal.filePath(QStringLiteral("her")),
                         [&](qint64 erledigt, qint64) { zuletzt = erledigt; });
        QCOMPARE(zuletzt, inhalt.size());
        QVERIFY(Lesen(lokal.filePath(QStringLiteral("her"))) == inhalt);
        // An empty file both ways.
        QVERIFY(BytesSchreiben(lokal.filePath(QStringLiteral("leer")), {}));
        m->hochladen(lokal.filePath(QStringLiteral("leer")), w + QStringLiteral("/leer"));
        m->herunterladen(w + QStringLiteral("/leer"), lokal.filePath(QStringLiteral("leer2")));
        QCOMPARE(QFileInfo(lokal.filePath(QStringLiteral("leer2"))).size(), 0);
    }

    // A small file costs two round trips on a slow line: the open, then its writes with the
    // size and the close right behind them, whose replies come back together.
    void kleineDateiInZweiUmlaeufen() {
        const QString w = server->wurzel() + QStringLiteral("/umlaeufe");
        QVERIFY(QDir().mkpath(w));
        QTemporaryDir lokal;
        const QByteArray inhalt = ZufallsBytes(10000, 3);
        QVERIFY(BytesSchreiben(lokal.filePath(QStringLiteral("a")), inhalt));
        // The relay passes the bytes on between engine and server and can delay them. Its port
        // differs from the server's, which a pin doesn't mind, as it names only the key.
        tarvik::test::FtpRelais relais(server->port());
        SftpMaschine m;
        m.setTimeout(10000);
        m.setHostSchluesselPin(hex());
        m.setSchluesseldatei(server->schluesseldatei());
        m.verbinden(QStringLiteral("127.0.0.1"), relais.port());
        m.anmelden(server->benutzer(), {});
        // The transfer channel is opened by the first upload.
        m.hochladen(lokal.filePath(QStringLiteral("a")), w + QStringLiteral("/erst.bin"));
        constexpr int kVerzoegerung = 150; // ms each way
        // Set only now, so connecting, login and the opening of the transfer channel neither
        // suffer the delay nor count in the time measured.
        relais.setVerzoegerung(kVerzoegerung);
        QFile quelle(lokal.filePath(QStringLiteral("a")));
        QVERIFY(quelle.open(QIODevice::ReadOnly));
        QElapsedTimer uhr;
        uhr.start();
        // This overload reads from an open device and is told the size; the empty last argument
        // means no progress callback.
        const qint64 groesse = m.hochladen(quelle, inhalt.size(), w + QStringLiteral("/a.bin"), {});
        // Taken before the file is compared, so only the upload counts. Two round trips at 150 ms
        // each way take 600 ms and three would take 900; the limit is 750.
        const qint64 dauer = uhr.elapsed();
        QCOMPARE(groesse, inhalt.size());
        QVERIFY(Lesen(w + QStringLiteral("/a.bin")) == inhalt);
        // Two round trips are four delays; a third would make six.
        QVERIFY2(dauer < 5 * kVerzoegerung, QByteArray::number(dauer));
    }

    // Many reads in flight: 4 MiB through a line with 100 ms round trip take a few round trips,
    // where one read at a time would wait one for every 64 KiB.
    void herunterladenMitVielenAnfragen() {
        const QString w = server->wurzel() + QStringLiteral("/fenster");
        QVERIFY(QDir().mkpath(w));
        const QByteArray inhalt = ZufallsBytes(4 * 1024 * 1024, 9);
        QVERIFY(BytesSchreiben(w + QStringLiteral("/gross.bin"), inhalt));
        QVERIFY(BytesSchreiben(w + QStringLiteral("/klein.bin"), "x"));
        QTemporaryDir lokal;
        tarvik::test::FtpRelais relais(server->port());
        SftpMaschine m;
        m.setTimeout(10000);
        m.setHostSchluesselPin(hex());
        m.setSchluesseldatei(server->schluesseldatei());
        m.verbinden(QStringLiteral("127.0.0.1"), relais.port());
        m.anmelden(server->benutzer(), {});
        // The transfer channel is opened by the first transfer.
        m.herunterladen(w + QStringLiteral("/klein.bin"), lokal.filePath(QStringLiteral("k")));
        constexpr int kVerzoegerung = 50; // ms each way
        // As in the upload test, the delay starts only when login and channel are done.
        relais.setVerzoegerung(kVerzoegerung);
        QElapsedTimer uhr;
        uhr.start();
        try {
            // The time covers everything the download needs, including opening the file, not only
            // the reads.
            m.herunterladen(w + QStringLiteral("/gross.bin"), lokal.filePath(QStringLiteral("g")));
        } catch (const FtpFehler& e) {
            QFAIL(qPrintable(e.text()));
        }
        const qint64 dauer = uhr.elapsed();
        QVERIFY(Lesen(lokal.filePath(QStringLiteral("g"))) == inhalt);
        // One 64 KiB read per round trip would need 64 of them.
        const qint64 einzeln = inhalt.size() / (64 * 1024) * 2 * kVerzoegerung;
        // 4 MiB are 64 reads of 64 KiB; at 100 ms a round trip, one by one they take 6400 ms. The
        // limit is a third, 2133 ms, or about 21 round trips.
        QVERIFY2(dauer < einzeln / 3, qPrintable(QStringLiteral("%1 ms").arg(dauer)));
    }

    void abbruch_data() {
        QTest::addColumn<bool>("hoch");
        QTest::newRow("Hochladen") << true;
        QTest::newRow("Herunterladen") << false;
    }
    // The transfer blocks this thread, so the abort comes from a second one. It must end the
    // transfer soon, leave no partial download and keep the session usable once the abort is
    // reset.
    void abbruch() {
        QFETCH(bool, hoch);
        // 4 GiB without using disk space: a sparse file sent to /dev/null; the download is slowed
        // down by its progress callback.
        QTemporaryDir lokal;
        const QString gross = lokal.filePath(QStringLiteral("gross"));
        {
            QFile f(gross);
            // Resizing without writing leaves a hole that takes up no blocks. The cast comes
            // before the shift because 4 << 30 doesn't fit an int.
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(qint64(4) << 30));
        }
        const QString quelle = server->wurzel() + QStringLiteral("/abbruch.bin");
        QVERIFY(BytesSchreiben(quelle, ZufallsBytes(5 * 1024 * 1024, 3)));
        auto m = angemeldet();
        QElapsedTimer uhr;
        qint64 erledigt = 0;
        // The thread holds m by reference and must be joined on both ways out, before m goes away;
        // destroying a std::thread that was not joined ends the program.
        std::thread abbrecher([&m] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            m->abbrechen();
        });
        uhr.start();
        try {
            if (hoch)
                m->hochladen(gross, QStringLiteral("/dev/null"),
                             [&](qint64 e, qint64) { erledigt = e; });
            else
                m->herunterladen(quelle, lokal.filePath(QStringLiteral("her")),
                                 [&](qint64 e, qint64) {
                                     erledigt = e;
                                     // At one call for every 64 KiB, 5 MiB make 80 calls and at
                                     // least 800 ms, so the abort after 300 ms meets a running
                                     // transfer.
                                     std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                 });
            // Joined before QFAIL, which returns from the test at once.
            abbrecher.join();
            QFAIL("Die Übertragung lief trotz Abbruch zu Ende.");
        } catch (const FtpFehler& e) {
            abbrecher.join();
            QVERIFY2(e.text().contains(QLatin1String("abgebrochen")), qPrintable(e.text()));
        }
        // The time includes the 300 ms before the abort, which leaves about 1.7 seconds to react
        // to it.
        QVERIFY2(uhr.elapsed() < 2000, QByteArray::number(uhr.elapsed()));
        // Some data had already moved, so the abort hit the transfer itself and not its start.
        QVERIFY(erledigt > 0);
        QVERIFY(!QFileInfo::exists(lokal.filePath(QStringLiteral("her"))));
        // The connection goes on.
        m->abbruchZuruecksetzen();
        QVERIFY(m->verbunden());
        // A request with an answer of its own proves more than the connected flag: the session
        // still matches replies to requests after the abort.
        QCOMPARE(m->groesse(quelle), 5 * 1024 * 1024);
    }

    void cleanupTestCase() {
        if (server && QTest::currentTestFailed())
            qWarning("%s", qPrintable(server->protokoll()));
    }
};

// As the Q_OBJECT class is defined in this .cpp file, its moc output has to be included at the
// end.
TARVIK_TEST_MAIN(TestSftpMaschine)
#include "tst_sftpmaschine.moc"
