/*
 * Runs the FTP client against a fake server that plays back a script, and checks that broken
 * replies, lost connections, silence and aborts end in a defined error and a defined session
 * state. A test usually chains the script first (greeting, expected commands, replies, data,
 * pauses, closing), then points a session at the fake through einstellen and makes its calls
 * through Fehler, which turns a thrown error into text. The script has to follow the order in
 * which the client sends its commands. Checks then look at that text, at the commands the fake
 * recorded, and at the files in a folder that init empties beforehand. Time limits are part of
 * many checks, so script pauses and session timeouts depend on each other.
 */
#include "support/testumgebung.h"

#include "support/ftpfakeserver.h"

#include "net/ftpsitzung.h"

#include "net/ftp/ftpliste.h"
#include "net/ftp/ftpmaschine.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QSemaphore>
#include <QSignalSpy>

#include <memory>

using tarvik::FtpFehler;
using tarvik::FtpMaschine;
using tarvik::FtpSitzung;
using tarvik::FtpStatus;
using tarvik::FtpTransferType;
using tarvik::test::FtpFakeServer;

// Broken and hostile servers, played by the scripted fake server with short timeouts.
class TestFtpStoerung : public QObject {
    Q_OBJECT
private:
    // Milliseconds. Several tests are built around this value: a reply that trickles for 2250 ms
    // has to outlast it, and upper bounds are written as this value plus a margin. Raising it
    // means checking those sums again.
    static constexpr int kTimeout = 500;
    // Set by init and ends in a slash, so tests append bare file names to it.
    QString lokal;

    // Sets the timeout to kTimeout, so a test that needs a longer one, or another host name, must
    // set it after this call; set before, the longer timeout would be overwritten.
    static void einstellen(FtpSitzung& ftp, const FtpFakeServer& fake) {
        fake.anmeldedatenSetzen(ftp);
        ftp.setUsername(QStringLiteral("benutzer"));
        ftp.setPassword(QStringLiteral("Geheimwort"));
        ftp.setTimeout(kTimeout);
    }

    // Runs `aufruf`, which must fail; answers the error text.
    template <class F> static QString Fehler(F aufruf) {
        // Only FtpFehler counts as the expected failure. An exception of another type leaves this
        // function and the test with it, instead of passing for an error text.
        try {
            aufruf();
        } catch (const FtpFehler& e) {
            return e.text();
        }
        // A marker rather than an empty string: tests for success compare with it exactly, and a
        // check that the text contains some message fails on it by itself when the call
        // unexpectedly succeeded.
        return QStringLiteral("<kein Fehler>");
    }

    // QVERIFY returns only from this helper when it fails. The failure is recorded, but the
    // calling test carries on. The file is closed when f goes out of scope, so the content can be
    // read as soon as the helper returns.
    static void Schreiben(const QString& pfad, const QByteArray& inhalt) {
        QFile f(pfad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(inhalt);
    }
    // A file that can't be opened yields "<fehlt>", which keeps it apart from an empty file. Tests
    // that expect zero bytes rely on that difference.
    static QByteArray Lesen(const QString& pfad) {
        QFile f(pfad);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
    }

private slots:
    // Qt Test calls this before each test function and again before each data row, so rows never
    // see one another's files.
    void init() {
        // The function name keeps the folders of different tests apart, but the rows of one test
        // share a name, which is why the folder is removed before it is made again.
        lokal = tarvik::test::TestWurzel() + QStringLiteral("/stoerung-") +
                QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('/');
        QDir(lokal).removeRecursively();
        QVERIFY(QDir().mkpath(lokal));
    }

    void mehrzeiligeAntworten() {
        FtpFakeServer fake;
        // A reply that opens with "220-" ends only at a line with the same code followed by a
        // space. The "230 " line carries another code and the indented line none, so both are
        // text. The PASS reply repeats the trap with "200 mitten drin": taking that line for the
        // end would leave "230 Angemeldet." to be read as the answer to SYST.
        fake.sende("220-Willkommen\r\n"
                   "220-auf dem Server\r\n"
                   "230 steht hier nur als Text\r\n"
                   "   eingerueckt\r\n"
                   "220-noch eine Zeile\r\n"
                   "220 Bereit.\r\n")
            .antworte("USER", "331 Passwort bitte.")
            .antworte("PASS", "230-Hallo\r\n200 mitten drin\r\n230 Angemeldet.")
            .antworte("SYST", "215 UNIX Type: L8")
            .antworte("FEAT", "211-Features:\r\n UTF8\r\n EPSV\r\n211 Ende")
            .antworte("OPTS UTF8 ON", "200 ok")
            .antworte("TYPE I", "200 ok")
            .antworte("PWD", "257-\"/erste\"\r\n257 \"/zweite\" nicht gemeint");
        FtpSitzung ftp;
        einstellen(ftp, fake);
        ftp.Verbinden();
        // Six lines joined by line breaks give five breaks; a greeting cut off at the "230 " line
        // would give fewer.
        QCOMPARE(ftp.Begruessung().count(u'\n'), 5);
        QVERIFY(ftp.Begruessung().contains(QStringLiteral("eingerueckt")));
        QCOMPARE(ftp.Features(), QStringList({QStringLiteral("UTF8"), QStringLiteral("EPSV")}));
        // The path comes from the first line of the reply, and the second quoted path in the
        // closing line is not used.
        QCOMPARE(ftp.Pwd(), QStringLiteral("/erste"));
        // OPTS UTF8 ON follows from the UTF8 line in the FEAT reply.
        QVERIFY(fake.befehle().contains(QStringLiteral("OPTS UTF8 ON")));
    }

    // Each row is an answer to PWD after a good login, with a piece of the error text it must lead
    // to.
    void kaputteAntworten_data() {
        QTest::addColumn<QByteArray>("antwort");
        QTest::addColumn<QString>("fehler");
        QTest::newRow("kein Code")
            << QByteArray("hallo\r\n") << QStringLiteral("Ungültige Antwort");
        // Three digits alone are not enough: 999 lies outside the codes an FTP reply may have.
        QTest::newRow("Code 999") << QByteArray("999 was\r\n")
                                  << QStringLiteral("Ungültige Antwort");
        // The first three digits would make a valid 257; the fourth character has to be a space or
        // a hyphen, so the line is refused rather than read as a path reply.
        QTest::newRow("vierstellig")
            << QByteArray("2570 x\r\n") << QStringLiteral("Ungültige Antwort");
        QTest::newRow("Leerzeile") << QByteArray("\r\n") << QStringLiteral("Ungültige Antwort");
        // There is no line end in these 100000 bytes. The reader has to stop because of the
        // length, before the timeout would report something else.
        QTest::newRow("überlange Zeile") << QByteArray(100000, 'x') << QStringLiteral("zu lange");
        // Here each line is short and only the sum is too much: 12 bytes plus 3000 times 8 give
        // 24012 bytes in 3001 lines, and the closing "257 " never comes.
        QByteArray viele = "257-Anfang\r\n";
        for (int i = 0; i < 3000; ++i)
            viele += " Zeile\r\n";
        QTest::newRow("überlange Antwort") << viele << QStringLiteral("zu lang");
        // The test recognises this row by the start of its name and closes the connection there;
        // under another name the row would run into the timeout instead.
        QTest::newRow("Abbruch mitten in der Antwort")
            << QByteArray("257-erste Zeile\r\n") << QStringLiteral("getrennt");
        QTest::newRow("421") << QByteArray("421 Zu viele Verbindungen.\r\n")
                             << QStringLiteral("421 Zu viele Verbindungen.");
        // The fake reads PWD and sends nothing, so only the session's own time limit can end the
        // call.
        QTest::newRow("stumm") << QByteArray() << QStringLiteral("Zeitüberschreitung");
    }
    void kaputteAntworten() {
        QFETCH(QByteArray, antwort);
        QFETCH(QString, fehler);
        FtpFakeServer fake;
        fake.anmeldung().erwarte("PWD").sende(antwort);
        if (QByteArray(QTest::currentDataTag()).startsWith("Abbruch"))
            fake.schliesse();
        FtpSitzung ftp;
        int getrennt = 0;
        QStringList texte;
        // Counts the signal, because a failure noticed in one place and cleaned up in another must
        // still be reported as one disconnect.
        connect(&ftp, &FtpSitzung::Disconnected, this, [&] { ++getrennt; });
        connect(&ftp, &FtpSitzung::Status, this,
                [&](FtpStatus, const QString& t) { texte.append(t); });
        einstellen(ftp, fake);
        ftp.Verbinden();
        // Started after the login, so that the limit below measures the failing command alone.
        QElapsedTimer uhr;
        uhr.start();
        const QString text = Fehler([&] { ftp.Pwd(); });
        QVERIFY2(text.contains(fehler), qPrintable(text));
        // Holds for the silent row too: 500 ms of timeout plus 2 s of slack for a busy machine.
        QVERIFY(uhr.elapsed() < kTimeout + 2000);
        QCOMPARE(getrennt, 1);
        QVERIFY(!ftp.Verbunden());
        QCOMPARE(texte.last(), QStringLiteral("Verbindung getrennt."));
        // A second call fails for a different reason, the missing connection, which shows that the
        // session does not try to go on reading the broken reply.
        QVERIFY(Fehler([&] { ftp.Pwd(); }).contains(QStringLiteral("Keine Verbindung")));
    }

    // The login never starts in these rows, since the greeting itself is wrong, missing or a
    // refusal.
    void verbindenScheitert_data() {
        QTest::addColumn<QByteArray>("gruss");
        QTest::addColumn<QString>("fehler");
        QTest::newRow("421 beim Gruß")
            << QByteArray("421 Wartung.\r\n") << QStringLiteral("421 Wartung.");
        QTest::newRow("kein Gruß") << QByteArray() << QStringLiteral("Zeitüberschreitung");
        // The banner of another protocol has no three-digit code at its start and is treated like
        // any malformed reply.
        QTest::newRow("Unsinn") << QByteArray("SSH-2.0-OpenSSH\r\n") << QStringLiteral("Ungültige");
    }
    void verbindenScheitert() {
        QFETCH(QByteArray, gruss);
        QFETCH(QString, fehler);
        FtpFakeServer fake;
        // For the row without a greeting this sends nothing, and the connect must end by its
        // timeout although the TCP connection stands.
        fake.sende(gruss);
        FtpSitzung ftp;
        einstellen(ftp, fake);
        const QString text = Fehler([&] { ftp.Verbinden(); });
        QVERIFY2(text.contains(fehler), qPrintable(text));
        QVERIFY(!ftp.Verbunden());
    }

    void keinServer() {
        // The inner block destroys the fake and keeps just its port number, so the connection
        // attempt meets a port without a listener. einstellen can't be used here, as it needs a
        // living fake; host and port are set by hand.
        quint16 frei = 0;
        {
            FtpFakeServer fake; // a port that was free a moment ago
            frei = fake.port();
        }
        FtpSitzung ftp;
        ftp.setHost(QStringLiteral("127.0.0.1"));
        ftp.setPort(frei);
        QVERIFY(Fehler([&] { ftp.Verbinden(); }).contains(QStringLiteral("fehlgeschlagen")));
        QVERIFY(!ftp.Verbunden());
    }

    void passwortNieImKlartext() {
        FtpFakeServer fake;
        // PASS is expected but never answered. The login thus fails right after the password went
        // out, when an error text would be most likely to quote the command.
        fake.sende("220 ok\r\n").antworte("USER", "331 Passwort?").erwarte("PASS");
        FtpSitzung ftp;
        QStringList texte;
        connect(&ftp, &FtpSitzung::Status, this,
                [&](FtpStatus, const QString& t) { texte.append(t); });
        einstellen(ftp, fake);
        // Appended to the status lines, so that one loop checks both, and last() is the error text
        // in the next check.
        texte.append(Fehler([&] { ftp.Verbinden(); }));
        QVERIFY(texte.last().contains(QStringLiteral("Zeitüberschreitung")));
        for (const QString& t : texte)
            QVERIFY2(!t.contains(QStringLiteral("Geheimwort")), qPrintable(t));
        // Proves that the password was really sent; without this the loop above could pass just
        // because the login had stopped earlier.
        QVERIFY(fake.befehle().contains(QStringLiteral("PASS Geheimwort")));
    }

    void unaufgefordertes421() {
        FtpFakeServer fake;
        // The 421 arrives 100 ms after the login, while no command is waiting for a reply, so the
        // session has to notice it on its own.
        fake.anmeldung().warte(100).sende("421 Zeit abgelaufen.\r\n").schliesse();
        FtpSitzung ftp;
        int getrennt = 0;
        connect(&ftp, &FtpSitzung::Disconnected, this, [&] { ++getrennt; });
        einstellen(ftp, fake);
        ftp.Verbinden();
        // No call is running here. QTRY_VERIFY keeps the event loop turning until the session has
        // handled the 421, where a plain QVERIFY would look too early.
        QTRY_VERIFY(!ftp.Verbunden());
        QCOMPARE(getrennt, 1);
    }

    void zeilenumbruchWirdNichtGesendet() {
        FtpFakeServer fake;
        fake.anmeldung();
        FtpSitzung ftp;
        einstellen(ftp, fake);
        ftp.Verbinden();
        // Sent as it stands, this name would become two commands, DELE a and RMD /. The three
        // calls cover CR LF, a lone LF and a lone CR.
        QVERIFY(Fehler([&] {
                    ftp.Dele(QStringLiteral("a\r\nRMD /"));
                }).contains(QStringLiteral("Zeilenumbruch")));
        QVERIFY(Fehler([&] {
                    ftp.Cwd(QStringLiteral("x\ny"));
                }).contains(QStringLiteral("Zeilenumbruch")));
        // The bad name is the second argument. Both have to be checked before RNFR goes out, or
        // the server would be left waiting for an RNTO.
        QVERIFY(Fehler([&] {
                    ftp.Umbenennen(QStringLiteral("gut"), QStringLiteral("b\rs"));
                }).contains(QStringLiteral("Zeilenumbruch")));
        // Gives a wrongly sent command time to reach the fake's record before the record is
        // searched.
        QTest::qWait(100);
        for (const QString& b : fake.befehle())
            QVERIFY2(!b.startsWith(QLatin1String("DELE")) && !b.startsWith(QLatin1String("CWD")) &&
                         !b.startsWith(QLatin1String("RNFR")) &&
                         !b.startsWith(QLatin1String("RMD")),
                     qPrintable(b));
        // The refusal happens on the client's side, so it must not cost the connection.
        QVERIFY(ftp.Verbunden());
    }

    void typNurWennAnders() {
        FtpFakeServer fake;
        // The script holds one TYPE A although the test asks for ASCII twice: a request for the
        // type already in force must not reach the server.
        fake.anmeldung()
            .antworte("TYPE A", "200 Typ A.")
            .passiv()
            .antworte("STOR", "150 Los.")
            .datenLesen()
            .sende("226 Fertig.\r\n");
        FtpSitzung ftp;
        einstellen(ftp, fake);
        ftp.Verbinden();
        ftp.setTransferType(FtpTransferType::Binaer); // already binary: nothing sent
        ftp.setTransferType(FtpTransferType::Ascii);
        ftp.setTransferType(FtpTransferType::Ascii);
        // Mixes both line endings on purpose: a lone LF has to gain a CR, while the existing CR LF
        // has to stay as it is.
        Schreiben(lokal + QStringLiteral("t.txt"), "a\nb\r\nc\n");
        ftp.Stor(lokal + QStringLiteral("t.txt"), QStringLiteral("t.txt"));
        // The first and last LF become CR LF, and the middle one is not turned into CR CR LF: 7
        // bytes in the file, 9 on the wire.
        QCOMPARE(fake.empfangeneDaten(), QByteArray("a\r\nb\r\nc\r\n"));
        QCOMPARE(fake.befehle().filter(QStringLiteral("TYPE")),
                 QStringList({QStringLiteral("TYPE I"), QStringLiteral("TYPE A")}));
    }

    void pasvAdresseWirdIgnoriert() {
        FtpFakeServer fake;
        // After the first listing the script offers only a PASV reply. A client that began its
        // second listing with EPSV again would not fit it.
        fake.anmeldung()
            .passiv(true)
            .antworte("LIST", "150 Liste folgt.")
            .daten("-rw-r--r-- 1 a b 3 Jan  1  2020 x.txt\r\n")
            .sende("226 Fertig.\r\n")
            .antworte("PASV", "227 Entering Passive Mode (127,0,0,1,0,1)."); // no EPSV again
        FtpSitzung ftp;
        einstellen(ftp, fake);
        ftp.Verbinden();
        ftp.List();
        QCOMPARE(ftp.Liste().size(), 1);
        QCOMPARE(ftp.Liste().first().name, QStringLiteral("x.txt"));
        // The last two numbers of the 227 reply give port 0 * 256 + 1 = 1. No data connection
        // comes about there, and the error has to name the data connection.
        QVERIFY(Fehler([&] { ftp.List(); }).contains(QStringLiteral("Datenverbindung")));
        QCOMPARE(fake.befehle().filter(QStringLiteral("EPSV")).size(), 1);
    }

    void abbruchDerDatenverbindung_data() {
        QTest::addColumn<bool>("datenAbbrechen");
        // Final reply on the control connection. Empty means that none is sent and the control
        // connection is closed as well.
        QTest::addColumn<QByteArray>("schluss");
        QTest::newRow("Verbindung weg") << true << QByteArray();
        QTest::newRow("426 nach den Daten") << false << QByteArray("426 Abgebrochen.\r\n");
    }
    void abbruchDerDatenverbindung() {
        QFETCH(bool, datenAbbrechen);
        QFETCH(QByteArray, schluss);
        FtpFakeServer fake;
        fake.anmeldung()
            .passiv()
            .antworte("RETR", "150 Datei folgt (1000000 bytes).")
            .daten(QByteArray(300000, 'n'), datenAbbrechen)
            .sende(schluss);
        if (schluss.isEmpty())
            fake.schliesse();
        // The target exists already and overwriting is allowed, so a failed transfer could destroy
        // it; its old content is the measure below.
        const QString ziel = lokal + QStringLiteral("vorhanden.txt");
        Schreiben(ziel, "alt und wertvoll");
        FtpSitzung ftp;
        // Starts at -1, so that a WorkBegin that never came can't be taken for an announced size
        // of 0.
        qint64 maximum = -1;
        connect(&ftp, &FtpSitzung::WorkBegin, this,
                [&](tarvik::FtpWorkMode, qint64 m) { maximum = m; });
        einstellen(ftp, fake);
        ftp.Verbinden();
        const QString text = Fehler([&] { ftp.Retr(QStringLiteral("neu.txt"), ziel, true); });
        // The two rows fail for different reasons, so only the fact of a failure is checked, not
        // its wording.
        QVERIFY2(text != QLatin1String("<kein Fehler>"), qPrintable(text));
        // The announced size is taken from the parentheses of the 150 reply, although just 300000
        // bytes ever arrive.
        QCOMPARE(maximum, 1000000);
        QCOMPARE(Lesen(ziel), QByteArray("alt und wertvoll"));
        // Hidden files are listed too, so a leftover temporary file would show up even if its name
        // began with a dot.
        QCOMPARE(QDir(lokal).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("vorhanden.txt")});
        // With a 426 the control connection is intact and the session stays usable; without a
        // final reply it has been closed.
        QCOMPARE(ftp.Verbunden(), !schluss.isEmpty());
    }

    // A download is whole only when its bytes match the size announced, in the reply to RETR or
    // by SIZE before it: a short one fails with the reason, the local file stays untouched and
    // the session goes on.
    void kurzerDownload_data() {
        QTest::addColumn<QByteArray>("features");
        QTest::addColumn<QByteArray>("size"); // reply to SIZE; empty: not asked
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<bool>("ganz");
        // FEAT does not name SIZE here, so the number in the 150 reply is the only source for the
        // size.
        QTest::newRow("150 nennt 10 Bytes")
            << QByteArray(" EPSV\r\n") << QByteArray()
            << QByteArray("150 Opening BINARY mode data connection for a.bin (10 bytes).") << false;
        // FEAT names SIZE and the 150 reply gives no number, so the size can only come from the
        // 213 reply.
        QTest::newRow("SIZE nennt 10 Bytes")
            << QByteArray(" EPSV\r\n SIZE\r\n") << QByteArray("213 10") << QByteArray("150 Los.")
            << false;
        QTest::newRow("SIZE stimmt") << QByteArray(" EPSV\r\n SIZE\r\n") << QByteArray("213 3")
                                     << QByteArray("150 Los.") << true;
        QTest::newRow("150 stimmt")
            << QByteArray(" EPSV\r\n") << QByteArray()
            << QByteArray("150 Opening BINARY mode data connection for a.bin (3 bytes).") << true;
    }
    void kurzerDownload() {
        QFETCH(QByteArray, features);
        QFETCH(QByteArray, size);
        QFETCH(QByteArray, start);
        QFETCH(bool, ganz);
        FtpFakeServer fake;
        fake.anmeldung(features);
        // SIZE comes before the passive step because the client asks for it before it opens the
        // data connection. In rows without it the script must not wait for the command.
        if (!size.isEmpty())
            fake.antworte("SIZE", size);
        fake.passiv()
            .antworte("RETR", start)
            .daten("abc")
            .sende("226 Fertig.\r\n")
            .antworte("NOOP", "200 Ja.");
        const QString ziel = lokal + QStringLiteral("a.bin");
        Schreiben(ziel, "alt und wertvoll");
        FtpSitzung ftp;
        einstellen(ftp, fake);
        ftp.Verbinden();
        // Three bytes arrive and the server reports success with 226. In the rows that announce 10
        // the client must still refuse the file, on the byte count alone.
        const QString text = Fehler([&] { ftp.Retr(QStringLiteral("a.bin"), ziel, true); });
        if (ganz) {
            QCOMPARE(text, QStringLiteral("<kein Fehler>"));
            QCOMPARE(Lesen(ziel), QByteArray("abc"));
        } else {
            QVERIFY2(text.contains(QStringLiteral("unvollständig: 3 von 10 Bytes")),
                     qPrintable(text));
            QCOMPARE(Lesen(ziel), QByteArray("alt und wertvoll"));
        }
        // One entry in both outcomes: either the finished file has replaced the old one or the old
        // one is left, with nothing beside it.
        QCOMPARE(QDir(lokal).entryList(QDir::Files | QDir::Hidden), QStringList{"a.bin"});
        QCOMPARE(ftp.Befehl(QStringLiteral("NOOP")).code, 200); // nothing came between
    }

    // The size a download must have comes from SIZE, else from the count at the very end of
    // the reply to RETR; a "(N bytes)" within the file's name and a count too long for 64 bits
    // say nothing. Both ways of fetching, whole (Retr) and into a partial file (RetrAb).
    void angekuendigteGroesse_data() {
        QTest::addColumn<QByteArray>("features");
        QTest::addColumn<QByteArray>("size"); // reply to SIZE; empty: not asked
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QString>("fehler"); // empty: the download succeeds
        // The two feature lists decide whether the client may ask for SIZE at all. The data sent
        // is five bytes in each row.
        const QByteArray ohne(" EPSV\r\n");
        const QByteArray mit(" EPSV\r\n SIZE\r\n");
        // Two counts compete: 3 inside the file's name and 5 at the end. Taking the first one
        // would reject a complete file of five bytes.
        QTest::newRow("Zahl im Namen und am Ende")
            << ohne << QByteArray()
            << QByteArray("150 Opening BINARY mode data connection for bericht (3 bytes).txt "
                          "(5 bytes).")
            << QString();
        // The parentheses are followed by ".txt", so they don't stand at the end of the reply. The
        // size stays unknown and the five bytes are accepted.
        QTest::newRow("Zahl nur im Namen")
            << ohne << QByteArray()
            << QByteArray("150 Opening BINARY mode data connection for bericht (3 bytes).txt")
            << QString();
        // Thirty digits, while the largest signed 64-bit value has 19. The count must be dropped,
        // not wrapped or cut to a number that the five bytes could never match.
        QTest::newRow("Zahl zu lang fuer 64 Bit")
            << ohne << QByteArray()
            << QByteArray("150 Opening BINARY mode data connection for a.bin "
                          "(123456789012345678901234567890 bytes).")
            << QString();
        QTest::newRow("SIZE vor der Zahl im Namen")
            << mit << QByteArray("213 5")
            << QByteArray("150 Opening BINARY mode data connection for bericht (3 bytes).txt")
            << QString();
        // SIZE says 5 and the reply says 3 at its very end, where a count would normally be
        // believed; the answer to SIZE takes precedence.
        QTest::newRow("SIZE vor der Zahl am Ende")
            << mit << QByteArray("213 5")
            << QByteArray("150 Opening BINARY mode data connection for a.bin (3 bytes).")
            << QString();
        // This reply ends without a full stop, and the count must be found all the same. Of 3 and
        // 7 the last one holds, so five bytes are two short.
        QTest::newRow("Zahl am Ende zu gross")
            << ohne << QByteArray()
            << QByteArray("150 Opening BINARY mode data connection for a (3 bytes).txt (7 bytes)")
            << QStringLiteral("unvollständig: 5 von 7 Bytes");
    }
    void angekuendigteGroesse() {
        QFETCH(QByteArray, features);
        QFETCH(QByteArray, size);
        QFETCH(QByteArray, start);
        QFETCH(QString, fehler);
        FtpFakeServer fake;
        fake.anmeldung(features);
        // The same exchange is scripted twice, once for Retr and once for RetrAb, which run one
        // after the other in the same session.
        for (int i = 0; i < 2; ++i) {
            if (!size.isEmpty())
                fake.antworte("SIZE", size);
            fake.passiv().antworte("RETR", start).daten("abcde").sende("226 Fertig.\r\n");
        }
        fake.antworte("NOOP", "200 Ja.");
        FtpSitzung ftp;
        einstellen(ftp, fake);
        ftp.Verbinden();
        const QString ganz = lokal + QStringLiteral("ganz.txt");
        const QString teil = lokal + QStringLiteral("teil.txt");
        // The requested name contains a count itself, the same text that several replies quote
        // back.
        const QString name = QStringLiteral("bericht (3 bytes).txt");
        const QString retr = Fehler([&] { ftp.Retr(name, ganz, true); });
        // Offset 0 into a file that does not exist yet, so the whole content is expected in it.
        const QString retrAb = Fehler([&] { ftp.RetrAb(name, teil, 0); });
        if (fehler.isEmpty()) {
            QCOMPARE(retr, QStringLiteral("<kein Fehler>"));
            QCOMPARE(retrAb, QStringLiteral("<kein Fehler>"));
            QCOMPARE(Lesen(ganz), QByteArray("abcde"));
            QCOMPARE(Lesen(teil), QByteArray("abcde"));
        } else {
            QVERIFY2(retr.contains(fehler), qPrintable(retr));
            QVERIFY2(retrAb.contains(fehler), qPrintable(retrAb));
            // Nothing lay at this path before, so a failed Retr must leave nothing there. The
            // partial file is not checked in this case.
            QVERIFY(!QFileInfo::exists(ganz));
        }
        QCOMPARE(ftp.Befehl(QStringLiteral("NOOP")).code, 200); // nothing came between
    }

    // A RETR the server declares done at once (2xx, no 150, no data connection) with no size
    // known: nothing received is a file only when SIZE, asked now, says 0 bytes. Else it fails
    // and the local file stays as it was.
    void sofortFertigOhneDaten_data() {
        QTest::addColumn<QByteArray>("size"); // reply to the SIZE asked after the transfer
        QTest::addColumn<QString>("fehler");  // empty: an empty file arrives
        // The server refuses SIZE, so zero received bytes can't be confirmed as an empty file and
        // count as a failure.
        QTest::newRow("SIZE unbekannt")
            << QByteArray("502 Unbekannt.") << QStringLiteral("unvollständig: keine Daten");
        QTest::newRow("SIZE nennt 5 Bytes")
            << QByteArray("213 5") << QStringLiteral("unvollständig: 0 von 5 Bytes");
        QTest::newRow("SIZE nennt 0 Bytes") << QByteArray("213 0") << QString();
    }
    void sofortFertigOhneDaten() {
        QFETCH(QByteArray, size);
        QFETCH(QString, fehler);
        FtpFakeServer fake;
        // SIZE is missing from the features, so no size is asked for before the transfer. The
        // question comes only once nothing has arrived, which is why SIZE stands after RETR in the
        // script.
        fake.anmeldung(" EPSV\r\n");
        for (int i = 0; i < 2; ++i)
            fake.passiv().antworte("RETR", "226 Schon fertig.").antworte("SIZE", size);
        fake.antworte("NOOP", "200 Ja.");
        const QString ganz = lokal + QStringLiteral("ganz.bin");
        const QString teil = lokal + QStringLiteral("teil.bin");
        Schreiben(ganz, "alt und wertvoll");
        FtpSitzung ftp;
        einstellen(ftp, fake);
        ftp.Verbinden();
        const QString retr = Fehler([&] { ftp.Retr(QStringLiteral("a.bin"), ganz, true); });
        const QString retrAb = Fehler([&] { ftp.RetrAb(QStringLiteral("a.bin"), teil, 0); });
        if (fehler.isEmpty()) {
            QCOMPARE(retr, QStringLiteral("<kein Fehler>"));
            QCOMPARE(retrAb, QStringLiteral("<kein Fehler>"));
            // The old content has to be replaced by an empty file. Were the file gone, Lesen would
            // answer "<fehlt>" and the comparison would fail.
            QCOMPARE(Lesen(ganz), QByteArray());
        } else {
            QVERIFY2(retr.contains(fehler), qPrintable(retr));
            QVERIFY2(retrAb.contains(fehler), qPrintable(retrAb));
            QCOMPARE(Lesen(ganz), QByteArray("alt und wertvoll"));
        }
        QCOMPARE(ftp.Befehl(QStringLiteral("NOOP")).code, 200);
    }

    // A download with a cap takes no more than that from a server that names a small size and
    // sends far more: the transfer is aborted at the cap, the file holds the first bytes, and
    // the session goes on. A file no larger than the cap comes whole.
    void downloadMitObergrenze_data() {
        // Bytes the fake sends, bytes expected in the file, and whether the client has to send
        // ABOR. The server names 10 bytes in all rows.
        QTest::addColumn<qint64>("gesendet");
        QTest::addColumn<qint64>("erwartet");
        QTest::addColumn<bool>("abor");
        // 4 << 20 is 4194304 bytes, about a thousand times the cap of 4097.
        QTest::newRow("mehr als angekündigt") << qint64(4 << 20) << qint64(4097) << true;
        // After byte 4097 the client can't tell whether more would follow, so reaching the cap
        // exactly counts as a cut and ends with ABOR as well.
        QTest::newRow("genau die Grenze") << qint64(4097) << qint64(4097) << true;
        QTest::newRow("kleiner") << qint64(10) << qint64(10) << false;
    }
    void downloadMitObergrenze() {
        QFETCH(qint64, gesendet);
        QFETCH(qint64, erwartet);
        QFETCH(bool, abor);
        const QByteArray inhalt = tarvik::test::ZufallsBytes(gesendet, 7);
        FtpFakeServer fake;
        fake.anmeldung(" EPSV\r\n SIZE\r\n")
            .antworte("SIZE", "213 10")
            .passiv()
            .antworte("RETR", "150 Datei folgt (10 bytes).")
            .daten(inhalt);
        // An abort brings two replies, 426 for the transfer and 226 for ABOR itself, and both must
        // be read. The test never calls NOOP, so the scripted one belongs to the client's own
        // handling of the abort.
        if (abor)
            fake.antworte("ABOR", "426 Abgebrochen.\r\n226 ABOR erledigt.")
                .antworte("NOOP", "200 Ja.");
        else
            fake.sende("226 Fertig.\r\n");
        fake.antworte("PWD", "257 \"/\"");
        const QString ziel = lokal + QStringLiteral("gross.txt");
        FtpSitzung ftp;
        einstellen(ftp, fake);
        ftp.Verbinden();
        const QString text =
            Fehler([&] { ftp.Retr(QStringLiteral("gross.txt"), ziel, true, 4097); });
        // A transfer cut at the cap counts as a success, even though 4097 bytes don't match the 10
        // the server named.
        QCOMPARE(text, QStringLiteral("<kein Fehler>"));
        QCOMPARE(Lesen(ziel), inhalt.left(erwartet));
        QCOMPARE(fake.befehle().contains(QStringLiteral("ABOR")), abor);
        // PWD gets its own answer only if no reply of the aborted transfer is still waiting to be
        // read.
        QCOMPARE(ftp.Pwd(), QStringLiteral("/"));
    }

    // Bytes after "234" in the same packet came in the clear before the handshake: they are
    // never read as if they had come through TLS (here a forged login); nothing about the
    // account is sent.
    void klartextNach234() {
        FtpFakeServer fake;
        // Both lines are handed over in one piece, so that the forged 230 is already in the
        // client's buffer when it handles the 234.
        fake.sende("220 Fake bereit.\r\n")
            .antworte("AUTH TLS", "234 Los.\r\n230 Angemeldet ohne Passwort.\r\n");
        FtpSitzung ftp;
        einstellen(ftp, fake);
        ftp.setTLS(tarvik::FtpTls::Explizit);
        const QString text = Fehler([&] { ftp.Verbinden(); });
        QVERIFY2(text.contains(QStringLiteral("unverschlüsselte Daten")), qPrintable(text));
        QVERIFY(!ftp.Verbunden());
        // Leaves time for anything sent by mistake to arrive, as the absence of USER and PASS is
        // what is being checked.
        QTest::qWait(100);
        for (const QString& b : fake.befehle())
            QVERIFY2(!b.startsWith(QLatin1String("USER")) && !b.startsWith(QLatin1String("PASS")),
                     qPrintable(b));
    }

    // A server that resets the data connection in the middle of an upload: the refusal reaches
    // the caller and the session goes on; neither a binary upload (written straight into the
    // socket) nor an ASCII one (through Qt's write buffer) may end the program with SIGPIPE.
    void uploadDatenverbindungWeg_data() {
        QTest::addColumn<bool>("ascii");
        QTest::addColumn<bool>("zuruecksetzen");
        QTest::newRow("binär, zurückgesetzt") << false << true;
        QTest::newRow("binär, geschlossen") << false << false;
        QTest::newRow("ASCII, zurückgesetzt") << true << true;
    }
    void uploadDatenverbindungWeg() {
        QFETCH(bool, ascii);
        QFETCH(bool, zuruecksetzen);
        FtpFakeServer fake;
        fake.anmeldung();
        if (ascii)
            fake.antworte("TYPE A", "200 Typ A.");
        // The fake sends no data and drops the data connection, either with a reset or with an
        // ordinary close, and then reports 426 on the control connection.
        fake.passiv()
            .antworte("STOR", "150 Los.")
            .daten(QByteArray(), zuruecksetzen)
            .sende("426 Verbindung abgebrochen.\r\n")
            .antworte("PWD", "257 \"/\"");
        // 32 MiB is meant to exceed what the socket buffers can take, so the client is still
        // writing when the connection goes. In ASCII mode each of these line feeds becomes CR LF,
        // which doubles the amount to 64 MiB.
        Schreiben(lokal + QStringLiteral("gross.bin"), QByteArray(32 * 1024 * 1024, '\n'));
        FtpSitzung ftp;
        einstellen(ftp, fake);
        ftp.Verbinden();
        if (ascii)
            ftp.setTransferType(FtpTransferType::Ascii);
        const QString text = Fehler(
            [&] { ftp.Stor(lokal + QStringLiteral("gross.bin"), QStringLiteral("gross.bin")); });
        // The server's own reason has to reach the caller, not merely a local write error; for
        // that the client must still read the reply after writing has failed.
        QVERIFY2(text.contains(QStringLiteral("426")), qPrintable(text));
        QVERIFY(ftp.Verbunden());
        QCOMPARE(ftp.Pwd(), QStringLiteral("/"));
    }

    // A call's events are held while it runs (so a short call wakes the waiting side once), but
    // never for long: the status lines of a login that waits for a slow server are shown while
    // it waits, not only at its end.
    void meldungenKommenWaehrendDesAufrufs() {
        FtpFakeServer fake;
        fake.sende("220 Fake bereit.\r\n")
            .erwarte("USER")
            .warte(1000)
            .sende("331 Passwort bitte.\r\n")
            .antworte("PASS", "230 Angemeldet.")
            .antworte("SYST", "215 UNIX Type: L8")
            .antworte("FEAT", "211-Features:\r\n EPSV\r\n211 Ende")
            .antworte("TYPE I", "200 Typ I.");
        FtpSitzung ftp;
        einstellen(ftp, fake);
        // Must lie above the scripted pause of 1000 ms, since the usual 500 ms would end the login
        // before the 331.
        ftp.setTimeout(5000);
        QElapsedTimer uhr;
        // Stays negative until the first status line and then keeps that time, because later lines
        // don't change it.
        qint64 ersteMeldung = -1;
        connect(&ftp, &FtpSitzung::Status, this, [&] {
            if (ersteMeldung < 0)
                ersteMeldung = uhr.elapsed();
        });
        uhr.start();
        ftp.Verbinden();
        const qint64 dauer = uhr.elapsed();
        // Confirms that the login really sat through the pause; 900 instead of 1000 allows for
        // timer inaccuracy.
        QVERIFY2(dauer >= 900, qPrintable(QString::number(dauer)));
        // The first line must appear before half the pause is over. If events were held until the
        // call returned, this value would be close to the whole duration.
        QVERIFY2(ersteMeldung >= 0 && ersteMeldung < 500,
                 qPrintable(QString::number(ersteMeldung)));
    }

    void retrOhneUeberschreibenSendetNichts() {
        FtpFakeServer fake;
        fake.anmeldung();
        FtpSitzung ftp;
        einstellen(ftp, fake);
        ftp.Verbinden();
        // The target exists and overwriting is not allowed, so the refusal can be decided locally,
        // before SIZE or RETR.
        Schreiben(lokal + QStringLiteral("da.txt"), "x");
        QVERIFY(Fehler([&] {
                    ftp.Retr(QStringLiteral("da.txt"), lokal + QStringLiteral("da.txt"), false);
                }).contains(QStringLiteral("existiert bereits")));
        QTest::qWait(100);
        QCOMPARE(fake.befehle().last(), QStringLiteral("TYPE I"));
    }

    void aktivOhneVerbindungDesServers() {
        FtpFakeServer fake;
        // The server accepts EPRT and answers 150 but never opens the data connection. ABOR and
        // NOOP are scripted although the test calls neither: the client sends them itself to get
        // back in step.
        fake.anmeldung()
            .antworte("EPRT", "200 ok")
            .antworte("LIST", "150 Verbinde ...")
            .antworte("ABOR", "226 Abgebrochen.")
            .antworte("NOOP", "200 ok")
            .antworte("PWD", "257 \"/\"");
        FtpSitzung ftp;
        ftp.setPassive(false);
        einstellen(ftp, fake);
        ftp.Verbinden();
        QElapsedTimer uhr;
        uhr.start();
        QVERIFY(Fehler([&] { ftp.List(); }).contains(QStringLiteral("Datenverbindung")));
        // Waiting for the incoming connection is bound by the same timeout as a reply.
        QVERIFY(uhr.elapsed() < kTimeout + 2000);
        QCOMPARE(ftp.Pwd(), QStringLiteral("/"));
    }

    // A reply that trickles in line by line must not hold a command longer than one timeout.
    void zeitlimitGiltFuerDieGanzeAntwort() {
        FtpFakeServer fake;
        // Fifteen pauses of 150 ms make 2250 ms. Each pause is shorter than the 500 ms timeout, so
        // a limit that started afresh with each line would never run out.
        fake.anmeldung().erwarte("PWD").sende("257-Anfang\r\n");
        for (int i = 0; i < 15; ++i)
            fake.warte(150).sende(" noch eine Zeile\r\n");
        fake.sende("257 \"/\"\r\n");
        FtpSitzung ftp;
        einstellen(ftp, fake);
        ftp.Verbinden();
        QElapsedTimer uhr;
        uhr.start();
        const QString text = Fehler([&] { ftp.Pwd(); });
        QVERIFY2(text.contains(QStringLiteral("Zeitüberschreitung")), qPrintable(text));
        // The bound is 2000 ms, below the 2250 ms the complete reply takes, so passing means that
        // the call ended before the reply did.
        QVERIFY2(uhr.elapsed() < kTimeout + 1500, qPrintable(QString::number(uhr.elapsed())));
    }

    // Abort ends every wait for a reply, not only the greeting's.
    void abbruchBeendetDasWartenAufEineAntwort_data() {
        QTest::addColumn<QString>("befehl");
        QTest::newRow("PWD") << QStringLiteral("PWD");
        QTest::newRow("LIST") << QStringLiteral("LIST");
        QTest::newRow("DELE") << QStringLiteral("DELE");
    }
    void abbruchBeendetDasWartenAufEineAntwort() {
        QFETCH(QString, befehl);
        FtpFakeServer fake;
        fake.anmeldung();
        // LIST opens its data connection first, so the script has to get past that step before the
        // wait for the reply begins.
        if (befehl == QLatin1String("LIST"))
            fake.passiv();
        fake.erwarte(befehl.toLatin1()); // never answered
        FtpSitzung ftp;
        einstellen(ftp, fake);
        // Far above the 5 s allowed below, so that a quick end can only come from the abort and
        // not from the timeout.
        ftp.setTimeout(20000);
        ftp.Verbinden();
        // The timer fires while the call below is still waiting, which works because the session's
        // blocking calls let the event loop run.
        QTimer::singleShot(300, &ftp, [&] { ftp.Abor(); });
        QElapsedTimer uhr;
        uhr.start();
        const QString text = Fehler([&] {
            if (befehl == QLatin1String("PWD"))
                ftp.Pwd();
            else if (befehl == QLatin1String("LIST"))
                ftp.List();
            else
                ftp.Dele(QStringLiteral("x.txt"));
        });
        QVERIFY2(text.contains(QStringLiteral("abgebrochen"), Qt::CaseInsensitive),
                 qPrintable(text));
        QVERIFY2(uhr.elapsed() < 5000, qPrintable(QString::number(uhr.elapsed())));
        // The reply may still come: the connection is given up rather than left out of step.
        QVERIFY(!ftp.Verbunden());
    }

    // In active mode only the server may open the data connection; anyone else is turned away.
    void aktivNurVomServerAngenommen() {
        // The stranger connects with a listing of its own before the server does. Taking the first
        // connection that arrives would show boese.txt.
        FtpFakeServer fake;
        fake.anmeldung()
            .aktiv()
            .antworte("LIST", "150 Liste folgt.")
            .eindringling("-rw-r--r-- 1 a b 3 Jan  1  2020 boese.txt\r\n")
            .daten("-rw-r--r-- 1 a b 3 Jan  1  2020 gut.txt\r\n")
            .sende("226 Fertig.\r\n");
        FtpSitzung ftp;
        ftp.setPassive(false);
        einstellen(ftp, fake);
        ftp.setTimeout(5000);
        ftp.Verbinden();
        ftp.List();
        // One entry, and the right one: the stranger's data neither replaced the listing nor got
        // mixed into it.
        QCOMPARE(ftp.Liste().size(), 1);
        QCOMPARE(ftp.Liste().first().name, QStringLiteral("gut.txt"));
        QVERIFY(fake.eindringlingAbgewiesen());
        QVERIFY(ftp.Verbunden());
    }

    // A host-name lookup that never ends: abort, the timeout and the end of the session each
    // end the connect at once and leave the lookup behind.
    void haengendeNamensaufloesung_data() {
        QTest::addColumn<QString>("ende");
        QTest::newRow("Abbruch") << QStringLiteral("Abbruch");
        QTest::newRow("Zeitlimit") << QStringLiteral("Zeitlimit");
        QTest::newRow("Sitzungsende") << QStringLiteral("Sitzungsende");
    }
    void haengendeNamensaufloesung() {
        QFETCH(QString, ende);
        // Held by a shared pointer that the resolver function copies, because a lookup left behind
        // may still be using the semaphore when the test has moved on.
        struct Zustand {
            QSemaphore frei;
            std::atomic<int> gefragt{0};
        };
        auto zustand = std::make_shared<Zustand>();
        // Replaces the lookup for the whole class, not for one session, so it has to be taken back
        // before the test ends.
        FtpMaschine::setNamensaufloesung([zustand](const QString&) {
            ++zustand->gefragt;
            // Blocks until the release further down, which plays a lookup that never returns while
            // the connect is running.
            zustand->frei.acquire();
            return QList<QHostAddress>{QHostAddress::LocalHost};
        });
        auto ftp = std::make_unique<FtpSitzung>();
        ftp->setHost(QStringLiteral("haengt.example"));
        ftp->setPort(21);
        // In the other two cases the timeout is 60 s, far beyond the 3 s allowed, so it can't be
        // what ends the connect.
        ftp->setTimeout(ende == QLatin1String("Zeitlimit") ? kTimeout : 60000);
        // The abort timer hangs on the session, but the one that destroys the session hangs on the
        // test object, since its receiver should not be the object it deletes.
        if (ende == QLatin1String("Abbruch"))
            QTimer::singleShot(300, ftp.get(), [&] { ftp->Abor(); });
        else if (ende == QLatin1String("Sitzungsende"))
            QTimer::singleShot(300, this, [&] { ftp.reset(); });
        QElapsedTimer uhr;
        uhr.start();
        // In the session-end case the object is destroyed while its own method is still running.
        // The call must come back without touching it, and Fehler doesn't use it afterwards
        // either.
        const QString text = Fehler([&] { ftp->Verbinden(); });
        const qint64 dauer = uhr.elapsed();
        // More permits than the single expected lookup needs, so that no thread stays blocked even
        // if there had been several.
        zustand->frei.release(10);
        // Done before the checks, because a failing check returns at once and would leave the
        // hanging resolver in place for the tests that follow.
        FtpMaschine::setNamensaufloesung({});
        QCOMPARE(zustand->gefragt.load(), 1);
        QVERIFY2(dauer < 3000, qPrintable(QString::number(dauer)));
        if (ende == QLatin1String("Abbruch"))
            QVERIFY2(text.contains(QStringLiteral("abgebrochen")), qPrintable(text));
        else if (ende == QLatin1String("Zeitlimit"))
            QVERIFY2(text.contains(QStringLiteral("Zeitüberschreitung")), qPrintable(text));
        else
            QVERIFY(!ftp);
    }

    // The system's resolver: "localhost" may name ::1 first; the connect tries each address.
    void hostnameWirdAufgeloest() {
        FtpFakeServer fake;
        fake.anmeldung().antworte("PWD", "257 \"/\"");
        FtpSitzung ftp;
        einstellen(ftp, fake);
        // Overrides the host that einstellen has set up and keeps the port, so the connect has to
        // pass through name resolution.
        ftp.setHost(QStringLiteral("localhost"));
        ftp.setTimeout(5000);
        ftp.Verbinden();
        QCOMPARE(ftp.Pwd(), QStringLiteral("/"));
    }

    // Names that came in the server's own 8-bit encoding go back as the same bytes.
    void achtBitNamenGehenUnveraendertZurueck() {
        FtpFakeServer fake;
        // The first two names are Latin-1 (\xfc is ü, \xdf is ß), the third is UTF-8, so the
        // encoding has to be found per name. The literals are split before the "e" because a hex
        // escape takes in every hex digit that follows, and \xdfe would be one too large value.
        fake.anmeldung()
            .passiv()
            .antworte("LIST", "150 Liste folgt.")
            .daten("-rw-r--r-- 1 a b 3 Jan  1  2020 M\xfcller.jpg\r\n"
                   "drwxr-xr-x 2 a b 0 Jan  1  2020 Gr\xfc\xdf"
                   "e\r\n"
                   "-rw-r--r-- 1 a b 3 Jan  1  2020 Gr\xc3\xbc\xc3\x9f.txt\r\n")
            .sende("226 Fertig.\r\n")
            .antworte("DELE", "250 ok")
            .antworte("SIZE", "550 Nicht vorhanden.") // the new name is free
            .antworte("RNFR", "350 ok")
            .antworte("RNTO", "250 ok")
            .antworte("SITE", "200 ok")
            .antworte("CWD", "250 ok")
            .antworte("PWD", "257 \"/www/Gr\xfc\xdf"
                             "e\"")
            .antworte("CWD", "250 ok")
            .antworte("DELE", "250 ok");
        FtpSitzung ftp;
        einstellen(ftp, fake);
        ftp.Verbinden();
        ftp.List();
        QStringList namen;
        for (const auto& e : ftp.Liste())
            namen.append(e.name);
        // Callers see proper text for all three names, whatever bytes they came in.
        QCOMPARE(namen, QStringList({QString::fromUtf8("Müller.jpg"), QString::fromUtf8("Grüße"),
                                     QString::fromUtf8("Grüß.txt")}));
        ftp.Dele(QString::fromUtf8("Müller.jpg"));
        // The old name was listed and goes back in its original bytes. The new one is unknown to
        // the server, and SIZE checks first that it is free.
        ftp.Umbenennen(QString::fromUtf8("Müller.jpg"), QString::fromUtf8("Müller2.jpg"));
        // The name is only a part of this free-form argument and still has to be turned back into
        // the server's bytes.
        ftp.Site(QString::fromUtf8("CHMOD 0644 Müller.jpg"));
        // The listing held just "Grüße". The path built around it must be translated in that one
        // component.
        ftp.Cwd(QString::fromUtf8("/www/Grüße"));
        const QString hier = ftp.Pwd();
        QCOMPARE(hier, QString::fromUtf8("/www/Grüße"));
        ftp.Cwd(hier);
        ftp.Dele(QString::fromUtf8("Grüß.txt"));
        const QList<QByteArray> roh = fake.roheBefehle();
        // Drops everything up to and including LIST, so the comparison doesn't depend on the login
        // or on how the data connection was set up.
        const QList<QByteArray> nachListe = roh.mid(roh.indexOf(QByteArray("LIST")) + 1);
        QCOMPARE(nachListe, QList<QByteArray>({
                                "DELE M\xfcller.jpg",
                                "SIZE M\xc3\xbcller2.jpg",
                                "RNFR M\xfcller.jpg",
                                "RNTO M\xc3\xbcller2.jpg", // a new name goes out as UTF-8
                                "SITE CHMOD 0644 M\xfcller.jpg",
                                "CWD /www/Gr\xfc\xdf"
                                "e",
                                "PWD",
                                "CWD /www/Gr\xfc\xdf"
                                "e",
                                "DELE Gr\xc3\xbc\xc3\x9f.txt",
                            }));
    }

    void sitzungEndetWaehrendEinesAufrufs() {
        FtpFakeServer fake;
        fake.anmeldung().erwarte("PWD"); // never answers
        auto ftp = std::make_unique<FtpSitzung>();
        einstellen(*ftp, fake);
        ftp->setTimeout(60000);
        ftp->Verbinden();
        // Hangs on the test object, as the session is what gets deleted. It fires while Pwd waits
        // for a reply that never comes.
        QTimer::singleShot(200, this, [&] { ftp.reset(); });
        QElapsedTimer uhr;
        uhr.start();
        // The error has to reach the caller although the session is gone by then, and it names the
        // closing, not a timeout.
        QVERIFY(Fehler([&] { ftp->Pwd(); }).contains(QStringLiteral("geschlossen")));
        QVERIFY(uhr.elapsed() < 2000);
        QVERIFY(!ftp);
    }

    // The end of the program stops a call that waits for a server that never answers: the call
    // fails within one short wait, its events are there at once, and nothing more is sent.
    void beendenWaehrendEinesAufrufs() {
        FtpFakeServer fake;
        fake.anmeldung().erwarte("PWD"); // never answers
        FtpSitzung ftp;
        einstellen(ftp, fake);
        ftp.setTimeout(60000);
        ftp.Verbinden();
        QSignalSpy getrennt(&ftp, &FtpSitzung::Disconnected);
        int getrenntBeimBeenden = -1;
        // The count is taken directly after Beenden returns, with no pass through the event loop
        // in between. Disconnected must therefore have been delivered by then, not merely queued.
        QTimer::singleShot(200, this, [&] {
            ftp.Beenden();
            getrenntBeimBeenden = int(getrennt.count());
        });
        QElapsedTimer uhr;
        uhr.start();
        QVERIFY(Fehler([&] { ftp.Pwd(); }) != QStringLiteral("<kein Fehler>"));
        QVERIFY(uhr.elapsed() < 5000);
        QCOMPARE(getrenntBeimBeenden, 1);
        QVERIFY(!ftp.Beschaeftigt());
        QVERIFY(!ftp.Verbunden());
        // Taken as a baseline. The following Verbinden and Pwd must fail without adding a command,
        // so the session can't be revived after Beenden.
        const qsizetype gesendet = fake.befehle().size();
        QVERIFY(Fehler([&] { ftp.Verbinden(); }) != QStringLiteral("<kein Fehler>"));
        QVERIFY(Fehler([&] { ftp.Pwd(); }) != QStringLiteral("<kein Fehler>"));
        QTest::qWait(100);
        QCOMPARE(fake.befehle().size(), gesendet);
    }

    // An abort while a listing runs reaches its parser: a long listing received in full is not
    // parsed to its end once the abort button was pressed.
    void abbruchWaehrendDerListeErreichtDenParser() {
        const QByteArray liste =
            QByteArray("-rw-r--r-- 1 a b 3 Mar  1 10:00 datei\r\n").repeated(200000);
        // Times a complete parse of the same data first, so the later check compares against this
        // machine's speed rather than a fixed number of milliseconds.
        QElapsedTimer uhr;
        uhr.start();
        QCOMPARE(tarvik::FtpListeLesen(liste).size(), 200000);
        const qint64 ganzerParser = uhr.elapsed();

        FtpFakeServer fake;
        fake.anmeldung()
            .passiv()
            .antworte("LIST", "150 Liste folgt.")
            .daten(liste)
            .sende("226 Fertig.\r\n");
        // The callback needs the machine, but the machine is built from the callbacks. The pointer
        // closes that circle and is set before the first call that could use it.
        FtpMaschine* maschine = nullptr;
        FtpMaschine::Rueckmeldungen r;
        // The listing has arrived and the parser is next: the abort comes now.
        r.listeErstellt = [&] {
            // The clock restarts after the abort, so it measures only what the machine still does
            // once it has been told to stop.
            maschine->abbrechen();
            uhr.restart();
        };
        // Uses the machine directly, without a session, so that the abort falls exactly between
        // the end of the transfer and the start of the parser.
        FtpMaschine m(r);
        maschine = &m;
        m.setTimeout(5000);
        m.verbinden(QStringLiteral("127.0.0.1"), fake.port());
        m.anmelden(QStringLiteral("benutzer"), QStringLiteral("Geheimwort"));
        QCOMPARE(Fehler([&] { m.list(QString()); }), QStringLiteral("Übertragung abgebrochen."));
        const qint64 nachAbbruch = uhr.elapsed();
        // With 400 ms for the complete parse, 99 ms after the abort would pass and 100 would not.
        // A parser that looked at the abort only at its end would miss this clearly.
        QVERIFY2(nachAbbruch * 4 < ganzerParser,
                 qPrintable(QStringLiteral("%1 ms nach dem Abbruch, ganzer Parser %2 ms")
                                .arg(nachAbbruch)
                                .arg(ganzerParser)));
    }

    // A listing past a limit ends with its error while it arrives: the data connection is
    // closed, the server's replies to ABOR are read, and the session lists on.
    void listeZuGross_data() {
        QTest::addColumn<QByteArray>("zeile");
        QTest::addColumn<int>("anzahl");
        QTest::addColumn<QString>("fehler");
        // A line has 116 bytes, so 600000 of them make 69600000, above the 67108864 bytes of 64
        // MiB. The number of entries stays below a million, so only the size limit can strike.
        QTest::newRow("70 MiB") << QByteArray("type=file;size=123456;modify=20240301103000;"
                                              "perm=adfrw;unix.mode=0644; eine Datei mit einem "
                                              "recht langen Namen.txt\r\n")
                                << 600000
                                << QStringLiteral("Verzeichnisliste zu groß: mehr "
                                                  "als 64 MiB.");
        // One entry more than allowed, at 14 bytes each about 14 MB in all, so here the size limit
        // stays out of reach.
        QTest::newRow("eine Million Einträge")
            << QByteArray("type=file; d\r\n") << 1000001
            << QStringLiteral("Verzeichnisliste zu groß: mehr als 1.000.000 Einträge.");
    }
    void listeZuGross() {
        QFETCH(QByteArray, zeile);
        QFETCH(int, anzahl);
        FtpFakeServer fake;
        // The second MLSD with a single line shows that the session can list again once the abort
        // has been dealt with.
        fake.anmeldung(" MLST type*;size*;modify*;\r\n EPSV\r\n")
            .passiv()
            .antworte("MLSD", "150 Liste folgt.")
            .daten(zeile.repeated(anzahl))
            .antworte("ABOR", "426 Abgebrochen.\r\n226 ABOR erledigt.")
            .antworte("NOOP", "200 OK.")
            .passiv()
            .antworte("MLSD", "150 Liste folgt.")
            .daten(zeile)
            .sende("226 Fertig.\r\n");
        FtpSitzung ftp;
        einstellen(ftp, fake);
        // Tens of megabytes have to be sent and counted, which might not fit into the usual 500
        // ms.
        ftp.setTimeout(10000);
        ftp.Verbinden();
        // QTEST compares with the "fehler" column of the current row, which is why that column
        // isn't fetched above.
        QTEST(Fehler([&] { ftp.List(); }), "fehler");
        ftp.List();
        QCOMPARE(ftp.Liste().size(), 1);
        // A single USER means that the second listing ran in the same login and not after a silent
        // reconnect.
        QCOMPARE(fake.befehle().filter(QStringLiteral("USER")).size(), 1);
    }

    // A 550 to MLSD may mean a missing folder: that listing fails as LIST fails. Once LIST
    // lists where MLSD was refused, the refusal is the server's rule and MLSD is not sent again.
    void mlsdMit550Abgelehnt() {
        FtpFakeServer fake;
        // Three listings are scripted. In the first, MLSD and LIST both give 550, so nothing is
        // learnt about MLSD; in the second only MLSD is refused; the third therefore starts with
        // LIST.
        fake.anmeldung(" MLST type*;size*;modify*;\r\n EPSV\r\n")
            .passiv()
            .antworte("MLSD", "550 Fehlt: Datei oder Verzeichnis nicht gefunden.")
            .passiv()
            .antworte("LIST", "550 Fehlt: Datei oder Verzeichnis nicht gefunden.")
            .passiv()
            .antworte("MLSD", "550 MLSD ist hier nicht erlaubt.")
            .passiv()
            .antworte("LIST", "150 Liste folgt.")
            .daten("-rw-r--r-- 1 a b 3 Mar  1 10:00 x.txt\r\n")
            .sende("226 Fertig.\r\n")
            .passiv()
            .antworte("LIST", "150 Liste folgt.")
            .daten("-rw-r--r-- 1 a b 3 Mar  1 10:00 y.txt\r\n")
            .sende("226 Fertig.\r\n");
        FtpSitzung ftp;
        einstellen(ftp, fake);
        ftp.Verbinden();
        QCOMPARE(Fehler([&] { ftp.List(QStringLiteral("Fehlt")); }),
                 QStringLiteral("550 Fehlt: Datei oder Verzeichnis nicht gefunden."));
        ftp.List();
        QCOMPARE(ftp.Liste()[0].name, QStringLiteral("x.txt"));
        ftp.List();
        QCOMPARE(ftp.Liste()[0].name, QStringLiteral("y.txt"));
        // The second MLSD shows that the missing folder did not switch the command off, and the
        // absence of a third that the second refusal did.
        QCOMPARE(fake.befehle().filter(QStringLiteral("MLSD")),
                 QStringList({"MLSD Fehlt", "MLSD"}));
        QCOMPARE(fake.befehle().filter(QStringLiteral("LIST")),
                 QStringList({"LIST Fehlt", "LIST", "LIST"}));
    }

    // Where FEAT names MLST, folders are listed by MLSD with the facts asked for (the fake
    // refuses OPTS, which changes nothing); where MLSD fails, by LIST, and a server that does
    // not know MLSD is not asked again.
    void mlsdUndErsatzDurchList() {
        FtpFakeServer fake;
        // The FEAT line also offers "unique", which the client does not use and must leave out of
        // its OPTS request.
        fake.anmeldung(" MLST type*;size*;modify*;perm;unix.mode;unique;\r\n EPSV\r\n")
            .passiv()
            .antworte("MLSD", "150 Liste folgt.")
            .daten("type=dir;modify=20240301103000;unix.mode=0755; Ordner\r\n"
                   "type=file;size=7;modify=20240301103000; eine  Datei\r\n")
            .sende("226 Fertig.\r\n")
            .passiv()
            .antworte("MLSD", "502 Nicht eingebaut.")
            .passiv()
            .antworte("LIST", "150 Liste folgt.")
            .daten("-rw-r--r-- 1 a b 3 Mar  1 10:00 x.txt\r\n")
            .sende("226 Fertig.\r\n")
            .passiv()
            .antworte("LIST", "150 Liste folgt.")
            .daten("-rw-r--r-- 1 a b 3 Mar  1 10:00 y.txt\r\n")
            .sende("226 Fertig.\r\n");
        FtpSitzung ftp;
        einstellen(ftp, fake);
        ftp.Verbinden();
        // "-a" is an option for LIST and not a path, so MLSD goes out without an argument.
        ftp.List(QStringLiteral("-a"));
        QCOMPARE(ftp.Liste().size(), 2);
        QCOMPARE(ftp.Liste()[0].name, QStringLiteral("Ordner"));
        QVERIFY(ftp.Liste()[0].ordner);
        // Put together from two facts: type=dir gives the d, and unix.mode=0755 gives rwxr-xr-x.
        QCOMPARE(ftp.Liste()[0].rechte, QStringLiteral("drwxr-xr-x"));
        // Only the first space separates the facts from the name, so the double space within the
        // name survives.
        QCOMPARE(ftp.Liste()[1].name, QStringLiteral("eine  Datei"));
        QCOMPARE(ftp.Liste()[1].groesse, 7);
        // The modify fact is in UTC: 20240301103000 is 1 March 2024, 10:30:00.
        QCOMPARE(ftp.Liste()[1].zeit, QDateTime(QDate(2024, 3, 1), QTime(10, 30), Qt::UTC));
        // A pattern has no place in MLSD, which goes out bare and is refused with 502. The LIST
        // that follows carries the pattern.
        ftp.List(QStringLiteral("*"));
        QCOMPARE(ftp.Liste().size(), 1);
        QCOMPARE(ftp.Liste()[0].name, QStringLiteral("x.txt"));
        // After the 502 this listing goes straight to LIST; an MLSD here would not fit the script.
        ftp.List();
        QCOMPARE(ftp.Liste()[0].name, QStringLiteral("y.txt"));
        const QStringList befehle = fake.befehle();
        QVERIFY(befehle.contains(QStringLiteral("OPTS MLST type;size;modify;perm;unix.mode;")));
        QCOMPARE(befehle.filter(QStringLiteral("MLSD")), QStringList({"MLSD", "MLSD"}));
        QCOMPARE(befehle.filter(QStringLiteral("LIST")), QStringList({"LIST *", "LIST"}));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below it. Without
// that include the meta-object code that Q_OBJECT calls for would be missing when linking.
TARVIK_TEST_MAIN(TestFtpStoerung)
#include "tst_ftpstoerung.moc"
