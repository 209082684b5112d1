// The session over SFTP, as the windows and the upload run use it, against a real OpenSSH
// sshd: the trust question for an unknown host key, the passphrase question, status lines,
// listings in the session's form, the FTP commands the program sends, the safe upload with its
// rename and mode, and ASCII line ends.
#include "support/testumgebung.h"

#include "support/sshdtestserver.h"

#include "net/ftphochladen.h"
#include "net/ftpsitzung.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using namespace tarvik;
using tarvik::test::BytesSchreiben;
using tarvik::test::SshdTestServer;
using tarvik::test::ZufallsBytes;

// The enum travels as a QVariant from addColumn to QFETCH in the hostSchluessel table, and this
// declares it to Qt's type system for that.
Q_DECLARE_METATYPE(tarvik::ZertifikatEntscheidung)

namespace {

// A file that can't be opened yields a marker instead of an empty array, so a missing file can't
// pass for an empty one in a comparison.
QByteArray Lesen(const QString& pfad) {
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky: a
// regular file's 0100640 becomes 0640. A failed stat gives -1, which no real mode equals.
int Modus(const QString& pfad) {
    struct stat st {};
    return ::stat(QFile::encodeName(pfad).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

// The tests share one server, while init gives each test, and each row of a data table, a session
// folder of its own. Server and test run on the same machine, so a path means the same to both: a
// test prepares files directly on disk, acts through the session and then checks the disk again,
// without relying on the session's own view of what it did.
class TestSftpSitzung : public QObject {
    Q_OBJECT
private:
    // Null until initTestCase has run, and kept for the whole run. Files that tests put directly
    // into its root stay there for later tests, unlike those in ordner.
    std::unique_ptr<SshdTestServer> server;
    // An absolute path, used unchanged both for Cwd on the server and for local file calls.
    QString ordner; // a fresh folder below the server's root per test

    QString hex() const { return server->hostSchluesselPin(); }
    // Sets up the session without connecting, so a test can still change the key file or add
    // callbacks before Verbinden. An empty pin stands for a host key not known yet and leads to
    // the trust question.
    void einrichten(FtpSitzung& s, const QString& pin) {
        s.setProtokoll(SitzungsProtokoll::Sftp);
        s.setHost(QStringLiteral("127.0.0.1"));
        s.setPort(server->port());
        s.setUsername(server->benutzer());
        s.setSchluesseldatei(server->schluesseldatei());
        s.setHostSchluesselSHA256(pin);
        // The pin is handed over together with the host and port it belongs to, written the same
        // way as the target that hostSchluessel expects.
        s.setHostSchluesselFuer(QStringLiteral("127.0.0.1:%1").arg(server->port()));
        s.setTimeout(10000);
    }
    // Returns a connected session already inside ordner, so tests can use bare names such as
    // "b.bin". The pin is the server's own, hence no trust question comes up and no callback is
    // set. An FtpFehler from connecting goes through to the calling test.
    std::unique_ptr<FtpSitzung> angemeldet() {
        auto s = std::make_unique<FtpSitzung>();
        einrichten(*s, hex());
        s->Verbinden();
        s->Cwd(ordner);
        return s;
    }

private slots:
    void initTestCase() {
        // With this variable an SSH client finds a running agent. Without it the agent's keys
        // can't log in instead of the key file a test has set.
        qunsetenv("SSH_AUTH_SOCK");
        server = std::make_unique<SshdTestServer>();
        // A skip in initTestCase makes Qt Test skip all the test functions, so none of them meets
        // a server that isn't running.
        if (!server->laeuft())
            QSKIP(qPrintable(server->fehler()));
    }
    void init() {
        // Qt Test calls init before each data row too, so the counter must outlive the call: the
        // rows of one test get t1, t2 and so on, and a seite.html from one row is not there in the
        // next.
        static int n = 0;
        ordner = server->wurzel() + QStringLiteral("/t") + QString::number(++n);
        QVERIFY(QDir().mkpath(ordner));
        // Host keys recorded by an earlier test must not make the key known to the next one, or
        // the trust question might not come up.
        QFile::remove(QDir::homePath() + QStringLiteral("/.ssh/known_hosts"));
    }

    void statusUndListe() {
        FtpSitzung s;
        einrichten(s, hex());
        QStringList zeilen;
        // Connected before Verbinden, because the first status lines are sent while connecting.
        connect(&s, &FtpSitzung::Status, this,
                [&](FtpStatus, const QString& text) { zeilen << text; });
        int getrennt = 0;
        connect(&s, &FtpSitzung::Disconnected, this, [&] { ++getrennt; });
        QVERIFY(BytesSchreiben(ordner + QStringLiteral("/a.txt"), "hallo"));
        QVERIFY(QDir().mkdir(ordner + QStringLiteral("/unter")));
        // The target is relative and is stored in the link as given, so the listing has to report
        // "a.txt" and not an absolute path.
        QVERIFY(QFile::link(QStringLiteral("a.txt"), ordner + QStringLiteral("/verweis")));
        // Set outright so that the umask has no say: 0400 + 0200 + 0040 gives the 0640 and
        // "-rw-r-----" expected below.
        QFile::setPermissions(ordner + QStringLiteral("/a.txt"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        s.Verbinden();
        QVERIFY(s.Verbunden());
        // An SSH server introduces itself with its protocol version, and this line takes the place
        // of an FTP greeting.
        QVERIFY2(s.Begruessung().startsWith(QLatin1String("SSH-2.0-")),
                 qPrintable(s.Begruessung()));
        QCOMPARE(s.Verschluesselung(), QStringLiteral("SSH"));
        QVERIFY(
            zeilen.contains(QStringLiteral("Verbinde mit 127.0.0.1:%1 ...").arg(server->port())));
        QVERIFY(zeilen.contains(QStringLiteral("Angemeldet als %1.").arg(server->benutzer())));

        s.Cwd(ordner);
        QCOMPARE(s.Pwd(), ordner);
        QSignalSpy liste(&s, &FtpSitzung::RetrievedDir);
        s.List();
        // Checked right after List returns, with no event loop in between: the listing must be
        // complete by then and announced exactly once.
        QCOMPARE(liste.size(), 1);
        // Keyed by name because a server's listing has no fixed order.
        QHash<QString, FtpListenEintrag> nachName;
        for (const FtpListenEintrag& e : s.Liste())
            nachName.insert(e.name, e);
        // Three are the file, the folder and the link, so "." and ".." must not appear as entries.
        QCOMPARE(nachName.size(), 3);
        QCOMPARE(nachName[QStringLiteral("a.txt")].art, FtpEintragArt::Datei);
        QCOMPARE(nachName[QStringLiteral("a.txt")].groesse, 5);
        QCOMPARE(nachName[QStringLiteral("a.txt")].modus, 0640);
        QCOMPARE(nachName[QStringLiteral("a.txt")].rechte, QStringLiteral("-rw-r-----"));
        // SFTP carries times as seconds since the epoch; the entry has to hold them as local time.
        QCOMPARE(nachName[QStringLiteral("a.txt")].zeit.timeSpec(), Qt::LocalTime);
        // The file was written moments ago. Two minutes leave room for a slow machine but would
        // still expose a time shifted by a zone's offset.
        QVERIFY(qAbs(nachName[QStringLiteral("a.txt")].zeit.secsTo(QDateTime::currentDateTime())) <
                120);
        QCOMPARE(nachName[QStringLiteral("unter")].art, FtpEintragArt::Ordner);
        QVERIFY(nachName[QStringLiteral("unter")].ordner);
        QCOMPARE(nachName[QStringLiteral("verweis")].art, FtpEintragArt::Link);
        QCOMPARE(nachName[QStringLiteral("verweis")].linkZiel, QStringLiteral("a.txt"));
        // Another folder by name, without changing to it.
        QCOMPARE(s.Auflisten(QStringLiteral("unter")).size(), 0);
        QCOMPARE(s.Pwd(), ordner);

        s.Trennen();
        QVERIFY(!s.Verbunden());
        QCOMPARE(getrennt, 1);
        QVERIFY(zeilen.contains(QStringLiteral("Verbindung getrennt.")));
    }

    // An unknown key is asked about; a pin that doesn't match is refused without a question.
    void hostSchluessel_data() {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<ZertifikatEntscheidung>("antwort");
        // How often the question must come up. Counting it separates a refusal by the user from
        // one made without asking.
        QTest::addColumn<int>("fragen");
        QTest::addColumn<bool>("verbunden");
        // Whether the session holds the server's key as its pin afterwards, which is more than
        // being connected: "nur dieses Mal" connects and stores nothing.
        QTest::addColumn<bool>("gespeichert");
        QTest::newRow("dauerhaft")
            << QString() << ZertifikatEntscheidung::Dauerhaft << 1 << true << true;
        QTest::newRow("nur dieses Mal")
            << QString() << ZertifikatEntscheidung::NurDiesesMal << 1 << true << false;
        QTest::newRow("abbrechen")
            << QString() << ZertifikatEntscheidung::Abbrechen << 1 << false << false;
        // The pin has the length of a SHA-256 in hex but isn't the server's. The answer would
        // accept the key if it were asked for, so no question and no connection together show that
        // the mismatch alone decides.
        QTest::newRow("geändert") << QStringLiteral("00").repeated(32)
                                  << ZertifikatEntscheidung::Dauerhaft << 0 << false << false;
    }
    void hostSchluessel() {
        QFETCH(QString, pin);
        QFETCH(ZertifikatEntscheidung, antwort);
        QFETCH(int, fragen);
        QFETCH(bool, verbunden);
        QFETCH(bool, gespeichert);
        FtpSitzung s;
        einrichten(s, pin);
        int gefragt = 0;
        QString ziel, typ, abdruck;
        // Called from inside Verbinden, so the recorded values are complete once that has returned
        // or thrown.
        s.setHostSchluesselFrage(
            [&](const QString& host, quint16 port, const SftpHostSchluesselFehler::Schluessel& k) {
                ++gefragt;
                ziel = host + u':' + QString::number(port);
                typ = k.typ;
                abdruck = k.openssh;
                return antwort;
            });
        QString fehler;
        // Rows that end without a connection are expected to throw. An error in one of the other
        // rows isn't lost either, since Verbunden is then false where the table says true.
        try {
            s.Verbinden();
        } catch (const FtpFehler& e) {
            fehler = e.text();
        }
        QCOMPARE(gefragt, fragen);
        QCOMPARE(s.Verbunden(), verbunden);
        // Unless the key is stored for good, the pin must be left as it was: empty after a
        // one-time yes or a cancel, and the old value after a mismatch.
        QCOMPARE(s.HostSchluesselSHA256(), gespeichert ? hex() : pin);
        if (fragen) {
            QCOMPARE(ziel, QStringLiteral("127.0.0.1:%1").arg(server->port()));
            QCOMPARE(typ, QStringLiteral("ssh-ed25519"));
            QVERIFY(abdruck.startsWith(QLatin1String("SHA256:")));
        }
        if (!pin.isEmpty()) // the warning names the stored key and the server's
            QVERIFY2(fehler.contains(QLatin1String("SHA256:")), qPrintable(fehler));
        if (gespeichert) { // the next connect trusts the stored key without asking
            s.Trennen();
            s.Verbinden();
            QCOMPARE(gefragt, 1);
        }
    }

    void passphrase() {
        const QString datei = server->wurzel() + QStringLiteral("/mitpass");
        QString fehler;
        // The passphrase has a letter outside ASCII, so the key tool and the session must turn it
        // into the same bytes for the key to open.
        QVERIFY2(SshdTestServer::SchluesselErzeugen(datei, QStringLiteral("sesam öffne"), &fehler),
                 qPrintable(fehler));
        // Opening the key isn't enough for a login; the server must also accept its public half.
        QVERIFY(server->schluesselZulassen(datei + QStringLiteral(".pub")));
        FtpSitzung s;
        einrichten(s, hex());
        // Replaces the key file from einrichten with the one that needs a passphrase.
        s.setSchluesseldatei(datei);
        QStringList gefragt;
        s.setPassphraseFrage([&](const QString& pfad) -> std::optional<QString> {
            gefragt << pfad;
            return QStringLiteral("sesam öffne");
        });
        s.Verbinden();
        QVERIFY(s.Verbunden());
        // The question names the key file, so the user can tell which passphrase is wanted.
        QCOMPARE(gefragt, QStringList{datei});
        s.Trennen();
        s.Verbinden(); // asked once for the session
        QCOMPARE(gefragt.size(), 1);
    }

    // A name that is not UTF-8 (Latin-1 from an old server) is listed readably and every
    // command about it sends its own bytes back: downloaded, replaced by an upload, deleted.
    void achtBitNamen() {
        // The byte E4 is "ä" in Latin-1. In UTF-8 it would begin a sequence of three bytes, but
        // "r" can't continue one, so the name is not valid UTF-8. The escape ends before "r"
        // because that is no hex digit. The path stays a QByteArray so that nothing encodes it
        // again.
        const QByteArray roh = ordner.toUtf8() + "/\xe4rger.txt";
        {
            // The file system keeps any bytes.
            const int fd = ::open(roh.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
            QVERIFY(fd >= 0);
            QVERIFY(::write(fd, "alt", 3) == 3);
            ::close(fd);
        }
        const auto s = angemeldet();
        s->List();
        QStringList namen;
        for (const FtpListenEintrag& e : s->Liste())
            namen << e.name;
        QCOMPARE(namen, QStringList{QString::fromUtf8("ärger.txt")});
        const QString name = QString::fromUtf8("ärger.txt");
        QTemporaryDir lokal;
        const QString geholt = lokal.filePath(QStringLiteral("geholt.txt"));
        s->Retr(name, geholt, true);
        QCOMPARE(Lesen(geholt), QByteArray("alt"));
        QVERIFY(BytesSchreiben(geholt, "neu!"));
        s->Stor(geholt, name);
        // No second file under a UTF-8 name.
        int dateien = 0;
        // Counted with readdir, which returns names as raw bytes, so a second file is counted
        // whatever its encoding. If the folder can't be opened the count stays 0 and the
        // comparison below fails.
        if (DIR* d = ::opendir(ordner.toUtf8().constData())) {
            while (const dirent* e = ::readdir(d))
                dateien += e->d_name[0] != '.' ? 1 : 0;
            ::closedir(d);
        }
        QCOMPARE(dateien, 1);
        struct stat st {};
        QVERIFY(::stat(roh.constData(), &st) == 0);
        // Four bytes are "neu!", where "alt" had three: the upload reached the file with the
        // original bytes in its name.
        QCOMPARE(qint64(st.st_size), qint64(4));
        s->Dele(name);
        QVERIFY(::stat(roh.constData(), &st) != 0);
    }

    // A download with a cap (the editor's size limit) asks for no more than that, whatever
    // size the server names.
    void herunterladenMitObergrenze() {
        QVERIFY(BytesSchreiben(ordner + QStringLiteral("/gross.txt"), ZufallsBytes(1 << 20, 5)));
        const auto s = angemeldet();
        QTemporaryDir lokal;
        const QString ziel = lokal.filePath(QStringLiteral("gross.txt"));
        // The file has 1048576 bytes and the cap is 4097, one past 4096, so a limit rounded to
        // blocks of 4 KiB would show in the size.
        s->Retr(QStringLiteral("gross.txt"), ziel, true, 4097);
        QCOMPARE(QFileInfo(ziel).size(), qint64(4097));
        // ZufallsBytes must give the same bytes for the same arguments, as the expected content is
        // generated a second time here.
        QCOMPARE(Lesen(ziel), ZufallsBytes(1 << 20, 5).left(4097));
        // Stopping before the end of the file must not cost the connection.
        QVERIFY(s->Verbunden());
    }

    void befehle() {
        const auto s = angemeldet();
        QVERIFY(BytesSchreiben(ordner + QStringLiteral("/b.bin"), ZufallsBytes(1000, 1)));
        QCOMPARE(s->Befehl(QStringLiteral("SIZE b.bin")).code, 213);
        // The text of a reply includes its code, as an FTP server's line would.
        QCOMPARE(s->Befehl(QStringLiteral("SIZE b.bin")).text, QStringLiteral("213 1000"));
        QCOMPARE(s->Befehl(QStringLiteral("SIZE fehlt")).code, 550);
        // 502 is FTP's reply for a command that is not implemented, so an unsupported command gets
        // an answer and doesn't throw.
        QCOMPARE(s->Befehl(QStringLiteral("XSHA256 b.bin")).code, 502);
        // The digits are octal, as in the FTP command: 604 becomes 0604 on disk.
        s->Site(QStringLiteral("CHMOD 604 b.bin"));
        QCOMPARE(Modus(ordner + QStringLiteral("/b.bin")), 0604);
        try {
            s->Dele(QStringLiteral("fehlt"));
            QFAIL("gelöscht, was es nicht gibt");
        } catch (const FtpFehler& e) {
            // Its kind, the operation and the path, and no reply code borrowed from FTP.
            QCOMPARE(e.art(), FehlerArt::NichtGefunden);
            QCOMPARE(e.code(), 0);
            QVERIFY2(!e.text().startsWith(QLatin1String("550")), qPrintable(e.text()));
            QVERIFY2(e.text().contains(QLatin1String("fehlt")), qPrintable(e.text()));
        }
        QVERIFY(s->Verbunden()); // a refusal leaves the connection standing
        s->Mkd(QStringLiteral("neu"));
        QVERIFY(QFileInfo(ordner + QStringLiteral("/neu")).isDir());
        // Both names are relative to the current folder, and the new one lies in another folder,
        // so this moves the file as well as renaming it.
        s->Umbenennen(QStringLiteral("b.bin"), QStringLiteral("neu/c.bin"));
        QCOMPARE(Lesen(ordner + QStringLiteral("/neu/c.bin")), ZufallsBytes(1000, 1));
        // The folder has to be emptied first, because Rmd removes only an empty one.
        s->Dele(QStringLiteral("neu/c.bin"));
        s->Rmd(QStringLiteral("neu"));
        QVERIFY(!QFileInfo::exists(ordner + QStringLiteral("/neu")));
        s->Cdup();
        // ordner lies directly below the root, so one step up ends there.
        QCOMPARE(s->Pwd(), server->wurzel());
    }

    // Over an existing file with its own mode: replaced whole, the mode kept, nothing left.
    void sicherHochladen_data() {
        QTest::addColumn<bool>("sicher");
        QTest::newRow("sicher") << true;
        QTest::newRow("direkt") << false;
    }
    void sicherHochladen() {
        QFETCH(bool, sicher);
        const auto s = angemeldet();
        const QString ziel = ordner + QStringLiteral("/seite.html");
        QVERIFY(BytesSchreiben(ziel, "alt"));
        // 0640 differs from the 0644 a new file gets under the common umask 022, so a mode that
        // wasn't carried over is noticed.
        QVERIFY(::chmod(QFile::encodeName(ziel).constData(), 0640) == 0);
        // Kept outside ordner, since the listing at the end must find nothing there but the
        // uploaded file.
        const QString lokal = server->wurzel() + QStringLiteral("/lokal.html");
        // 3145745 bytes: large enough to go out in many pieces, and the odd 17 make the last one
        // short.
        const QByteArray inhalt = ZufallsBytes(3 * 1024 * 1024 + 17, 7);
        QVERIFY(BytesSchreiben(lokal, inhalt));
        QStringList meldungen;
        FtpHochladen::Fuer(*s).Senden(lokal, QStringLiteral("seite.html"), sicher,
                                      [&](const QString& m) { meldungen << m; });
        QCOMPARE(Lesen(ziel), inhalt);
        // Asked only of the safe way, where a new file takes the old one's place by a rename and
        // the mode has to be carried over to it.
        if (sicher)
            QCOMPARE(Modus(ziel), 0640);
        // Hidden files are included, so a leftover temporary file is found even if its name starts
        // with a dot.
        QCOMPARE(QDir(ordner).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("seite.html")});
        // The size check must be reported for the safe upload; for the direct one the condition
        // holds whatever the messages say.
        QVERIFY2(meldungen.join(u'\n').contains(QStringLiteral("Größe (SIZE)")) || !sicher,
                 qPrintable(meldungen.join(u'\n')));
    }

    // The record of an upload gets the file's time on the server: the one set over setstat
    // where the upload keeps the local time, else the server's own from the attributes that
    // come with the close.
    void standNachDemSenden_data() {
        QTest::addColumn<bool>("sicher");
        QTest::addColumn<bool>("zeitBehalten");
        QTest::newRow("sicher, Zeit behalten") << true << true;
        QTest::newRow("sicher, Zeit des Servers") << true << false;
        QTest::newRow("direkt, Zeit des Servers") << false << false;
    }
    void standNachDemSenden() {
        {
            // OpenSSH offers no check-file: no hash of the server's, and nothing is sent.
            const auto s = angemeldet();
            QCOMPARE(int(s->HashArt().befehl), int(FtpHashBefehl::Keiner));
            // The folder is still empty here, so the call has to come back without a hash even for
            // a file that doesn't exist.
            QVERIFY(!s->Hash(QStringLiteral("seite.html")));
        }
        QFETCH(bool, sicher);
        QFETCH(bool, zeitBehalten);
        const auto s = angemeldet();
        const QString lokal = server->wurzel() + QStringLiteral("/lokal.html");
        QVERIFY(BytesSchreiben(lokal, "hallo"));
        // Given in UTC and in whole seconds, so the comparison depends neither on the machine's
        // time zone nor on fractions lost on the way.
        const QDateTime zeit(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC);
        {
            QFile f(lokal);
            // Setting a file's time through QFile needs the file to be open.
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(zeit, QFileDevice::FileModificationTime));
        }
        FtpHochladen& h = FtpHochladen::Fuer(*s);
        // Must be set before Senden; the result is read from the same object's Stand afterwards.
        h.setZeitBehalten(zeitBehalten);
        h.Senden(lokal, QStringLiteral("seite.html"), sicher, {});
        const QString ziel = ordner + QStringLiteral("/seite.html");
        QCOMPARE(h.Stand().groesse, qint64(5));
        // The record is compared with the file on disk, so it can't merely repeat what the upload
        // meant to set.
        QCOMPARE(h.Stand().mzeit, QFileInfo(ziel).lastModified().toSecsSinceEpoch());
        if (zeitBehalten)
            QCOMPARE(h.Stand().mzeit, zeit.toSecsSinceEpoch());
        else
            QVERIFY(h.Stand().mzeit > zeit.addDays(1).toSecsSinceEpoch());
    }

    // ASCII: stored as an FTP server on Unix stores text; downloads stay as they are.
    // An upload continued at an offset: the server's part stays, the rest is written after
    // it, and the listener still sees every byte from the start.
    void fortsetzenAbVersatz_data() {
        QTest::addColumn<qint64>("ab");
        QTest::newRow("ein Byte") << qint64(1);
        // 1572864 bytes, half of the 3145728. The row after it starts at the full size, where no
        // bytes are left to send and the size reply and the listener must still be right.
        QTest::newRow("Hälfte") << qint64(1536 * 1024);
        QTest::newRow("alles da") << qint64(3 * 1024 * 1024);
    }
    void fortsetzenAbVersatz() {
        QFETCH(qint64, ab);
        const QByteArray inhalt = ZufallsBytes(3 * 1024 * 1024, 11);
        const QString lokal = ordner + QStringLiteral("/quelle.bin");
        QVERIFY(BytesSchreiben(lokal, inhalt));
        // Plays the upload that broke off: the first ab bytes are already on the server.
        QVERIFY(BytesSchreiben(ordner + QStringLiteral("/teil.bin"), inhalt.left(ab)));
        auto s = angemeldet();
        QVERIFY(s->Fortsetzbar());
        QByteArray gelesen;
        // The command passed last is answered after the upload, and its reply is what StorAb
        // returns. For "213 3145728" the last field is the size, which must be that of the whole
        // file and not of the part just sent.
        const FtpAntwort groesse = s->StorAb(
            lokal, QStringLiteral("teil.bin"), ab,
            [&](const char* d, qint64 n) { gelesen.append(d, n); },
            QStringLiteral("SIZE teil.bin"));
        QCOMPARE(groesse.code, 213);
        QCOMPARE(groesse.text.section(u' ', -1).toLongLong(), qint64(inhalt.size()));
        QVERIFY(Lesen(ordner + QStringLiteral("/teil.bin")) == inhalt);
        QVERIFY(gelesen == inhalt);
    }

    // A download continued at an offset: the local part stays and the rest is appended.
    void herunterladenAbVersatz_data() {
        QTest::addColumn<qint64>("ab");
        QTest::newRow("von vorn") << qint64(0);
        // The 7 puts the start at 1572871, off any block boundary.
        QTest::newRow("Hälfte") << qint64(1536 * 1024 + 7);
    }
    void herunterladenAbVersatz() {
        QFETCH(qint64, ab);
        const QByteArray inhalt = ZufallsBytes(3 * 1024 * 1024, 12);
        QVERIFY(BytesSchreiben(ordner + QStringLiteral("/quelle.bin"), inhalt));
        QTemporaryDir lokal;
        const QString teil = lokal.filePath(QStringLiteral("teil.bin"));
        // At offset 0 the local file holds "alt", which must be gone afterwards. At a later offset
        // it holds exactly the bytes before that offset.
        QVERIFY(BytesSchreiben(teil, ab > 0 ? inhalt.left(ab) : QByteArray("alt")));
        auto s = angemeldet();
        s->RetrAb(QStringLiteral("quelle.bin"), teil, ab);
        QVERIFY(Lesen(teil) == inhalt);
    }

    // A download's partial file is never written through a link or another name of a file:
    // the file they point to stays as it was.
    void herunterladenNieDurchEinenLink_data() {
        QTest::addColumn<bool>("link"); // else a second name (hard link)
        QTest::addColumn<qint64>("ab");
        QTest::newRow("Link, von vorn") << true << qint64(0);
        // Offset 4 lies within the five bytes of "fremd", so the length of the local part gives no
        // reason to refuse; the link must be the reason.
        QTest::newRow("Link, fortgesetzt") << true << qint64(4);
        QTest::newRow("zweiter Name, von vorn") << false << qint64(0);
    }
    void herunterladenNieDurchEinenLink() {
        QFETCH(bool, link);
        QFETCH(qint64, ab);
        QVERIFY(BytesSchreiben(ordner + QStringLiteral("/quelle.bin"), "vom Server"));
        QTemporaryDir lokal;
        const QString opfer = lokal.filePath(QStringLiteral("opfer"));
        QVERIFY(BytesSchreiben(opfer, "fremd"));
        const QString teil = lokal.filePath(QStringLiteral("teil.bin"));
        // QFile::link makes a symbolic link and returns true on success, ::link a hard link and
        // returns 0. The comparison with 0 belongs to the second branch alone, and the leading
        // colons are needed because the local variable link hides the function.
        QVERIFY(link ? QFile::link(opfer, teil)
                     : ::link(QFile::encodeName(opfer).constData(),
                              QFile::encodeName(teil).constData()) == 0);
        auto s = angemeldet();
        QVERIFY_THROWS_EXCEPTION(FtpFehler, s->RetrAb(QStringLiteral("quelle.bin"), teil, ab));
        // Either kind of link leads to this file's content, so a write through teil.bin would show
        // up here.
        QCOMPARE(Lesen(opfer), QByteArray("fremd"));
    }

    void asciiZeilenenden() {
        const auto s = angemeldet();
        const QString lokal = server->wurzel() + QStringLiteral("/text.txt");
        // Covers a normal CR LF, an empty line, a lone CR in the middle and one as the very last
        // byte. Each CR LF becomes LF, while the two lone CRs stay, including the last, which has
        // no byte after it to decide by.
        QVERIFY(BytesSchreiben(lokal, "eins\r\nzwei\r\n\r\ndrei\rvier\r"));
        s->setTransferType(FtpTransferType::Ascii);
        QByteArray mitgelesen;
        s->Stor(lokal, QStringLiteral("text.txt"),
                [&](const char* d, qint64 n) { mitgelesen.append(d, n); });
        QCOMPARE(Lesen(ordner + QStringLiteral("/text.txt")),
                 QByteArray("eins\nzwei\n\ndrei\rvier\r"));
        QCOMPARE(mitgelesen, Lesen(lokal)); // the bytes as read, before the conversion
        const QString zurueck = server->wurzel() + QStringLiteral("/zurueck.txt");
        // Still in ASCII mode, yet the LFs must arrive as they are and not turn back into CR LF.
        s->Retr(QStringLiteral("text.txt"), zurueck, true);
        QCOMPARE(Lesen(zurueck), QByteArray("eins\nzwei\n\ndrei\rvier\r"));
        // The same file sent in binary mode must keep its CR LF pairs, so the change of mode takes
        // effect within a running session.
        s->setTransferType(FtpTransferType::Binaer);
        s->Stor(lokal, QStringLiteral("binaer.txt"));
        QCOMPARE(Lesen(ordner + QStringLiteral("/binaer.txt")), Lesen(lokal));
    }

    void herunterladen() {
        const auto s = angemeldet();
        const QByteArray inhalt = ZufallsBytes(5 * 1024 * 1024 + 3, 9);
        QVERIFY(BytesSchreiben(ordner + QStringLiteral("/gross.bin"), inhalt));
        // Starting at -1 tells a signal that never came from one that reported 0.
        qint64 maximum = -1, zuletzt = -1;
        connect(s.get(), &FtpSitzung::WorkBegin, this, [&](FtpWorkMode, qint64 m) { maximum = m; });
        connect(s.get(), &FtpSitzung::Work, this, [&](FtpWorkMode, qint64 n) { zuletzt = n; });
        const QString lokal = server->wurzel() + QStringLiteral("/gross-lokal.bin");
        QVERIFY(BytesSchreiben(lokal, "schon da"));
        // The last argument permits overwriting. Without it an existing local file makes Retr
        // throw, and its content must be untouched.
        QVERIFY_THROWS_EXCEPTION(FtpFehler, s->Retr(QStringLiteral("gross.bin"), lokal, false));
        QCOMPARE(Lesen(lokal), QByteArray("schon da"));
        s->Retr(QStringLiteral("gross.bin"), lokal, true);
        QCOMPARE(Lesen(lokal), inhalt);
        QCOMPARE(maximum, inhalt.size());
        // Work reports the running total and not the size of each piece, so its last value equals
        // the maximum given by WorkBegin.
        QCOMPARE(zuletzt, inhalt.size());
    }
};

TARVIK_TEST_MAIN(TestSftpSitzung)
#include "tst_sftpsitzung.moc"
