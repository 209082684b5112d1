// FTP over TLS against real servers: pyftpdlib (explicit and implicit, TLS 1.2 and 1.3, a
// check that data connections resume the control connection's session) and vsftpd with
// require_ssl_reuse=YES; certificates made by the test with openssl.
#include "support/testumgebung.h"

#include "support/ftpfakeserver.h"
#include "support/ftptestserver.h"
#include "support/testzertifikate.h"
#include "support/vsftpdtestserver.h"

#include "net/ftpsitzung.h"
#include "net/ftptls.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QTimer>

#include <memory>

using tarvik::FtpFehler;
using tarvik::FtpSitzung;
using tarvik::FtpStatus;
using tarvik::FtpTls;
using tarvik::FtpWorkMode;
using tarvik::FtpZertifikat;
using tarvik::FtpZertifikatFehler;
using tarvik::ZertifikatEntscheidung;
using tarvik::test::BytesSchreiben;
using tarvik::test::FtpFakeServer;
using tarvik::test::FtpTestServer;
using tarvik::test::TestZertifikate;
using tarvik::test::TextLesen;
using tarvik::test::VsftpdTestServer;
using tarvik::test::ZufallsBytes;

namespace {

// Hashes through the open file, so the content never has to fit in memory. An unreadable file
// gives "<fehlt>", which can't equal a hex digest, but two unreadable files would compare equal.
// One side of each comparison must therefore be a file known to exist or a digest computed in
// memory.
QByteArray Pruefsumme(const QString& pfad) {
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<fehlt>");
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

} // namespace

// Drives FtpSitzung against TLS servers and checks both sides: what the session reports and,
// through the server's command log, what it sent. initTestCase makes the certificates once, and
// init gives each data row an empty folder in `lokal`. A test then starts its own server, fills in
// a session, calls Verbinden and inspects the result. Where a connection must fail, the command
// log proves that no login went out, since an exception alone wouldn't show it.
class TestFtpTls : public QObject {
    Q_OBJECT
private:
    // Made once in initTestCase and kept for the whole run. The three pairs below are filled from
    // it, and the tests pass on the paths of their certificate and key.
    std::unique_ptr<TestZertifikate> zert;
    TestZertifikate::Paar vertraut;    // signed by the trusted test authority, for 127.0.0.1
    TestZertifikate::Paar fremderName; // trusted authority, other host name
    TestZertifikate::Paar selbst;      // self-signed
    // Working folder of the current data row, set by init(). It ends in a slash, so file names are
    // appended directly.
    QString lokal;

    // The server writes its commands to befehle.log in `lokal`, so this may be called only after
    // init() has set the folder. A test that reads the log afterwards has to use the same name.
    FtpTestServer::TlsOptionen tlsOptionen(const TestZertifikate::Paar& paar, const QString& art,
                                           bool nurTls12 = false) {
        FtpTestServer::TlsOptionen o = FtpTestServer::TlsOptionen::Wiederaufnahme(
            art, paar.zertifikat, paar.schluessel, lokal + QStringLiteral("befehle.log"));
        o.nurTls12 = nurTls12;
        return o;
    }

    // Sends a file up three times, fetches it back and lists the folder, comparing checksums.
    void hinUndZurueck(FtpSitzung& ftp, const QString& ordner, const QString& serverPfad,
                       qsizetype groesse) {
        // The size doubles as the seed, so a given size yields the same bytes on every run and a
        // failure can be repeated.
        const QByteArray inhalt = ZufallsBytes(groesse, quint32(groesse));
        QVERIFY(BytesSchreiben(lokal + QStringLiteral("hin.bin"), inhalt));
        // An empty folder name means the transfer happens where the login ended. No CWD is sent
        // then.
        if (!ordner.isEmpty())
            ftp.Cwd(ordner);
        for (int i = 0; i < 3; ++i) // several data connections, each resuming the session
            ftp.Stor(lokal + QStringLiteral("hin.bin"), QStringLiteral("datei%1.bin").arg(i));
        // datei2.bin is the last of the three uploads, so it went over the third data connection.
        // The name is appended to serverPfad as it stands, so the caller has to pass a path that
        // ends in a slash.
        QCOMPARE(Pruefsumme(serverPfad + QStringLiteral("datei2.bin")),
                 Pruefsumme(lokal + QStringLiteral("hin.bin")));
        // Fetched under another name, so that hin.bin stays untouched as the reference for the
        // comparison.
        ftp.Retr(QStringLiteral("datei1.bin"), lokal + QStringLiteral("zurueck.bin"), true);
        QCOMPARE(Pruefsumme(lokal + QStringLiteral("zurueck.bin")),
                 Pruefsumme(lokal + QStringLiteral("hin.bin")));
        ftp.List();
        // Exactly the three uploads may be listed, so the target folder has to be empty
        // beforehand. All three have the same size, which makes the check of the first entry
        // independent of the server's sort order.
        QCOMPARE(ftp.Liste().size(), 3);
        QCOMPARE(ftp.Liste().first().groesse, groesse);
    }

private slots:
    void initTestCase() {
        zert = std::make_unique<TestZertifikate>();
        vertraut = zert->signiert(QStringLiteral("vertraut"), {QStringLiteral("IP:127.0.0.1"),
                                                               QStringLiteral("DNS:localhost")});
        fremderName =
            zert->signiert(QStringLiteral("fremd"), {QStringLiteral("DNS:anderer.example")});
        selbst = zert->selbstSigniert(QStringLiteral("selbst"), {QStringLiteral("IP:127.0.0.1")});
        // Asked once after all three pairs are made. If it fails here, QtTest runs none of the
        // tests, so none has to deal with missing certificates.
        QVERIFY2(zert->ok(), qPrintable(zert->fehler()));
        zert->caVertrauen();
    }
    // Runs before every data row. The folder name joins test function and row tag, for example
    // "/tls-vsftpd-explizit passiv/". For a test without rows the tag is null and simply adds
    // nothing after the hyphen.
    void init() {
        lokal = tarvik::test::TestWurzel() + QStringLiteral("/tls-") +
                QString::fromLatin1(QTest::currentTestFunction()) + u'-' +
                QString::fromLatin1(QTest::currentDataTag()) + u'/';
        // Clears what an earlier run left. An old befehle.log would falsify the checks on sent
        // commands, and ohneCloseNotify compares the folder's complete content.
        QDir(lokal).removeRecursively();
        QVERIFY(QDir().mkpath(lokal));
    }

    // A SHA-256 fingerprint has 64 hex digits. Whatever doesn't come to exactly that, once
    // separators are dropped, must give an empty string, which is the same result as for empty
    // input.
    void fingerabdruckLesen_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ergebnis");
        const QString hex = QStringLiteral("AB").repeated(32);
        QTest::newRow("gross") << hex << hex;
        QTest::newRow("klein") << hex.toLower() << hex;
        QTest::newRow("doppelpunkte") << tarvik::FingerabdruckAnzeige(hex) << hex;
        // Four digits per repetition, so 16 repetitions give the full 64. The blanks stand at the
        // edges as well as between the pairs.
        QTest::newRow("blanks") << QStringLiteral(" ab cd ").repeated(16)
                                << QStringLiteral("ABCD").repeated(16);
        QTest::newRow("leer") << QString() << QString();
        QTest::newRow("zu kurz") << hex.left(62) << QString();
        QTest::newRow("zu lang") << hex + QStringLiteral("AB") << QString();
        // The length is right here, 63 digits plus one letter, so only a check of the characters
        // themselves can reject it.
        QTest::newRow("kein hex") << hex.left(63) + u'G' << QString();
    }
    void fingerabdruckLesen() {
        QFETCH(QString, text);
        QFETCH(QString, ergebnis);
        QCOMPARE(tarvik::FingerabdruckNormalisieren(text), ergebnis);
    }

    // A selection, not every combination: both TLS versions and both data connection modes occur
    // with explicit as well as with implicit TLS.
    void pyftpdlib_data() {
        QTest::addColumn<QString>("art");
        QTest::addColumn<bool>("nurTls12");
        QTest::addColumn<bool>("passiv");
        QTest::newRow("explizit TLS 1.3 passiv") << "explicit" << false << true;
        QTest::newRow("explizit TLS 1.3 aktiv") << "explicit" << false << false;
        QTest::newRow("explizit TLS 1.2 passiv") << "explicit" << true << true;
        QTest::newRow("implizit TLS 1.3 passiv") << "implicit" << false << true;
        QTest::newRow("implizit TLS 1.2 aktiv") << "implicit" << true << false;
    }
    void pyftpdlib() {
        QFETCH(QString, art);
        QFETCH(bool, nurTls12);
        QFETCH(bool, passiv);
        FtpTestServer server({}, tlsOptionen(vertraut, art, nurTls12));
        // Unlike the vsftpd test, a server that doesn't start is a failure here and not a reason
        // to skip.
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.setTimeout(20000);
        ftp.setPassive(passiv);
        ftp.setTLS(art == QLatin1String("explicit") ? FtpTls::Explizit : FtpTls::Implizit);
        ftp.Verbinden();
        // The version must match exactly. Without the limit to TLS 1.2 both sides are expected to
        // agree on 1.3, so a silent fall back to the older version would be noticed.
        QCOMPARE(ftp.Verschluesselung(),
                 nurTls12 ? QStringLiteral("TLS 1.2") : QStringLiteral("TLS 1.3"));
        // No folder change: the login folder is the server's root, so the uploads are found
        // directly below wurzel(). The size of 307207 bytes is deliberately not a multiple of a
        // usual block size.
        hinUndZurueck(ftp, {}, server.wurzel() + u'/', 300 * 1024 + 7);
        ftp.Trennen();
        // Read after Trennen, so the log covers the whole session including all the data
        // connections.
        const QString befehle = TextLesen(lokal + QStringLiteral("befehle.log"));
        // The server notes a data connection that began a new TLS session instead of resuming the
        // one of the control connection. The transfers would succeed all the same, so the log is
        // the place where this shows.
        QVERIFY2(!befehle.contains(QLatin1String("not resumed")), qPrintable(befehle));
        // PROT P is what switches the data connections to TLS. It is expected with implicit TLS
        // too, where the control connection is encrypted from the start.
        QVERIFY2(befehle.contains(QLatin1String("PROT P")), qPrintable(befehle));
        // With explicit TLS the very first command has to be AUTH TLS, because anything sent
        // before it would travel in the clear. Implicit TLS has no such command.
        if (art == QLatin1String("explicit"))
            QVERIFY(befehle.startsWith(QLatin1String("AUTH TLS\n")));
    }

    void vsftpd_data() {
        QTest::addColumn<bool>("implizit");
        QTest::addColumn<bool>("passiv");
        QTest::newRow("explizit passiv") << false << true;
        QTest::newRow("explizit aktiv") << false << false;
        QTest::newRow("implizit passiv") << true << true;
        QTest::newRow("implizit aktiv") << true << false;
    }
    void vsftpd() {
        QFETCH(bool, implizit);
        QFETCH(bool, passiv);
        VsftpdTestServer server({vertraut.zertifikat, vertraut.schluessel, implizit});
        // vsftpd may not be usable on the machine. The row is then skipped, with the server's
        // error text as the reason.
        if (!server.laeuft())
            QSKIP(qPrintable(server.fehler()));
        FtpSitzung ftp;
        ftp.setHost(QStringLiteral("127.0.0.1"));
        ftp.setPort(server.port());
        ftp.setUsername(QLatin1String(VsftpdTestServer::kBenutzer));
        ftp.setPassword(QStringLiteral("tarvik@example.org"));
        ftp.setTimeout(20000);
        ftp.setPassive(passiv);
        ftp.setTLS(implizit ? FtpTls::Implizit : FtpTls::Explizit);
        ftp.Verbinden();
        QVERIFY(ftp.Verschluesselung().startsWith(QLatin1String("TLS 1.")));
        // A transfer refused by vsftpd reaches the client as a short reply. Catching the error
        // here adds the server's log to the failure message, which says more about the cause.
        try {
            hinUndZurueck(ftp, QLatin1String(VsftpdTestServer::kSchreibordner), server.pfad({}),
                          1024 * 1024 + 3);
        } catch (const FtpFehler& e) {
            QFAIL(qPrintable(e.text() + u'\n' + server.protokoll()));
        }
        ftp.Trennen();
        const QString log = server.protokoll();
        // vsftpd answers 522 when a data connection doesn't reuse the session, and 425 when none
        // comes about. The quote before the number ties the match to the start of a logged reply,
        // so the same digits elsewhere, in a size for instance, don't count.
        QVERIFY2(!log.contains(QLatin1String("\"522")) && !log.contains(QLatin1String("\"425")),
                 qPrintable(log));
    }

    // `gespeichert` is a small notation that zertifikat() resolves, since the fingerprint isn't
    // known while the rows are built. "=" stands for the server's real fingerprint and "=:" for
    // the same in lower case in the display form. A suffix "@Port" or "@Host" files it under
    // another target, and other text is stored as it is.
    void zertifikat_data() {
        QTest::addColumn<int>("welches"); // 0 trusted, 1 other host name, 2 self-signed
        QTest::addColumn<QString>("gespeichert");
        QTest::addColumn<bool>("gelingt");
        QTest::addColumn<QString>("grund");
        QTest::newRow("vertraut") << 0 << QString() << true << QString();
        // A certificate that passes the normal check is accepted even though a different
        // fingerprint is stored. The stored one matters when that check fails.
        QTest::newRow("vertraut, anderer Fingerabdruck gespeichert")
            << 0 << QStringLiteral("00").repeated(32) << true << QString();
        QTest::newRow("fremder Name")
            << 1 << QString() << false << QStringLiteral("nicht für diesen Servernamen");
        QTest::newRow("fremder Name, gespeichert") << 1 << QStringLiteral("=") << true << QString();
        QTest::newRow("selbst signiert")
            << 2 << QString() << false << QStringLiteral("selbst signiert");
        QTest::newRow("selbst signiert, gespeichert klein mit Doppelpunkten")
            << 2 << QStringLiteral("=:") << true << QString();
        QTest::newRow("selbst signiert, falscher Fingerabdruck")
            << 2 << QStringLiteral("AB").repeated(32) << false
            << QStringLiteral("Zertifikat des Servers hat sich geändert");
        // A fingerprint belongs to the host and port it was accepted for.
        QTest::newRow("selbst signiert, gespeichert für einen anderen Port")
            << 2 << QStringLiteral("=@Port") << false << QStringLiteral("selbst signiert");
        QTest::newRow("selbst signiert, gespeichert für einen anderen Host")
            << 2 << QStringLiteral("=@Host") << false << QStringLiteral("selbst signiert");
        QTest::newRow("fremder Name, gespeichert für einen anderen Host")
            << 1 << QStringLiteral("=@Host") << false
            << QStringLiteral("nicht für diesen Servernamen");
    }
    void zertifikat() {
        QFETCH(int, welches);
        QFETCH(QString, gespeichert);
        QFETCH(bool, gelingt);
        QFETCH(QString, grund);
        const TestZertifikate::Paar& paar = welches == 0   ? vertraut
                                            : welches == 1 ? fremderName
                                                           : selbst;
        const QString fp = TestZertifikate::fingerabdruck(paar.zertifikat);
        // Must be read before the next line cuts the suffix off. "=@Port" gives "Port" here and
        // leaves "=" in `gespeichert`; plain "=" has no second section and gives an empty string.
        const QString anderswo = gespeichert.section(u'@', 1);
        gespeichert = gespeichert.section(u'@', 0, 0);
        if (gespeichert == QLatin1String("="))
            gespeichert = fp;
        else if (gespeichert == QLatin1String("=:"))
            gespeichert = tarvik::FingerabdruckAnzeige(fp).toLower();
        FtpTestServer server({}, tlsOptionen(paar, QStringLiteral("explicit")));
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.setTimeout(20000);
        ftp.setTLS(FtpTls::Explizit);
        ftp.setZertifikatSHA256(gespeichert);
        // Three cases: the real host with the port one higher, "localhost" with the real port, or
        // the real target when there is no suffix. "localhost" may lead to the same machine, yet
        // as text it is another host, and the fingerprint must not apply.
        ftp.setZertifikatFuer(
            anderswo == QLatin1String("Port")
                ? tarvik::ZertifikatZiel(server.host(), server.port() + 1)
                : tarvik::ZertifikatZiel(anderswo.isEmpty() ? server.host() : "localhost",
                                         server.port()));
        try {
            ftp.Verbinden();
            // Reached only when Verbinden didn't throw, so a row that must be refused fails here.
            // The List after it opens a data connection, where the certificate has to be accepted
            // too.
            QVERIFY(gelingt);
            ftp.List();
        } catch (const FtpZertifikatFehler& e) {
            QVERIFY2(!gelingt, qPrintable(e.text()));
            QVERIFY2(e.text().contains(grund), qPrintable(e.text()));
            QVERIFY(e.text().contains(QStringLiteral("127.0.0.1")));
            QVERIFY(e.text().contains(tarvik::FingerabdruckAnzeige(fp)));
            QCOMPARE(e.zertifikat().fingerabdruck, fp);
            // "Changed" may be claimed only if a fingerprint was stored for this very target. The
            // row with the wrong fingerprint expects true; the "=@Port" row has a stored value as
            // well, but for another port, and expects false.
            QCOMPARE(e.zertifikat().geaendert, !gespeichert.isEmpty() && anderswo.isEmpty());
            QCOMPARE(e.zertifikat().port, server.port());
            QVERIFY(e.zertifikat().inhaber.contains(QFileInfo(paar.zertifikat).baseName()));
            QVERIFY(e.zertifikat().gueltigBis > QDateTime::currentDateTime());
        }
        QCOMPARE(ftp.Verbunden(), gelingt);
        const QString befehle = TextLesen(lokal + QStringLiteral("befehle.log"));
        // Refused before anything about the account went out.
        QCOMPARE(befehle.contains(QLatin1String("USER")), gelingt);
        QVERIFY(!befehle.contains(QLatin1String("PASS")) || gelingt);
    }

    // The interactive question: "Nur dieses Mal" and "dauerhaft" connect, "Abbrechen" fails;
    // only "dauerhaft" keeps the fingerprint for the next connect.
    void zertifikatFrage_data() {
        // The decision travels as int and is cast back in the test, because a column's type has to
        // be known to Qt's meta-type system.
        QTest::addColumn<int>("entscheidung");
        QTest::newRow("dauerhaft") << int(ZertifikatEntscheidung::Dauerhaft);
        QTest::newRow("nur dieses Mal") << int(ZertifikatEntscheidung::NurDiesesMal);
        QTest::newRow("abbrechen") << int(ZertifikatEntscheidung::Abbrechen);
    }
    void zertifikatFrage() {
        QFETCH(int, entscheidung);
        const auto antwort = ZertifikatEntscheidung(entscheidung);
        FtpTestServer server({}, tlsOptionen(selbst, QStringLiteral("implicit")));
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.setTimeout(20000);
        ftp.setTLS(FtpTls::Implizit);
        QList<FtpZertifikat> gefragt;
        // Called from within Verbinden, which waits for the answer. Collecting the certificates
        // allows checking afterwards that the question came exactly once.
        ftp.setZertifikatFrage([&](const FtpZertifikat& z) {
            gefragt.append(z);
            return antwort;
        });
        bool verbunden = true;
        try {
            ftp.Verbinden();
        } catch (const FtpZertifikatFehler&) {
            verbunden = false;
        }
        QCOMPARE(gefragt.size(), 1);
        QCOMPARE(gefragt.first().fingerabdruck, TestZertifikate::fingerabdruck(selbst.zertifikat));
        QCOMPARE(gefragt.first().host, QStringLiteral("127.0.0.1"));
        // Nothing was stored before, so the question must not present the certificate as a changed
        // one.
        QVERIFY(!gefragt.first().geaendert);
        QCOMPARE(verbunden, antwort != ZertifikatEntscheidung::Abbrechen);
        QCOMPARE(ftp.Verbunden(), verbunden);
        // Fingerprint and target belong together: both are set after "dauerhaft", and both stay
        // empty after the other two answers, even though "nur dieses Mal" does connect.
        QCOMPARE(ftp.ZertifikatSHA256(), antwort == ZertifikatEntscheidung::Dauerhaft
                                             ? gefragt.first().fingerabdruck
                                             : QString());
        QCOMPARE(ftp.ZertifikatFuer(), antwort == ZertifikatEntscheidung::Dauerhaft
                                           ? tarvik::ZertifikatZiel(server.host(), server.port())
                                           : QString());
        // A yes, even for this one time, has to cover the data connection that List opens.
        if (verbunden) {
            ftp.List();
            ftp.Trennen();
        }
    }

    // A server without TLS: with explicit TLS the connect fails and no account data is sent.
    void serverOhneTls() {
        // Only the log is set, so the server speaks plain FTP but still records what the client
        // sends.
        FtpTestServer::TlsOptionen o;
        o.protokoll = lokal + QStringLiteral("befehle.log");
        FtpTestServer server({}, o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.setTLS(FtpTls::Explizit);
        try {
            ftp.Verbinden();
            QFAIL("Die Verbindung ohne TLS muss scheitern");
        } catch (const FtpFehler& e) {
            QVERIFY2(e.text().contains(QStringLiteral("lehnt die Verschlüsselung ab")),
                     qPrintable(e.text()));
        }
        QVERIFY(!ftp.Verbunden());
        const QString befehle = TextLesen(lokal + QStringLiteral("befehle.log"));
        // The client has to have tried AUTH TLS first. Without this check an early failure, before
        // any command, would also satisfy the two checks below.
        QVERIFY2(befehle.startsWith(QLatin1String("AUTH TLS")), qPrintable(befehle));
        QVERIFY(!befehle.contains(QLatin1String("USER")));
        QVERIFY(!befehle.contains(QLatin1String("PASS")));
    }

    // A server that takes the connection but never answers the handshake: after about 5 s
    // the status says what is awaited, and the time-out still ends the wait.
    void stockendeAushandlung_data() {
        QTest::addColumn<bool>("implizit");
        QTest::newRow("AUTH TLS") << false;
        QTest::newRow("implizit") << true;
    }
    // For implicit TLS the fake server has no script at all, as the client starts the handshake
    // right after connecting. For explicit TLS it has to greet and accept AUTH TLS first, and
    // falls silent where the handshake should begin.
    void stockendeAushandlung() {
        QFETCH(bool, implizit);
        FtpFakeServer fake;
        if (!implizit)
            fake.sende("220 Hallo\r\n").antworte("AUTH TLS", "234 Bitte");
        FtpSitzung ftp;
        fake.anmeldedatenSetzen(ftp);
        // Longer than the roughly 5 s until the status message, so that message and time-out can
        // be told apart by their times.
        ftp.setTimeout(9000);
        ftp.setTLS(implizit ? FtpTls::Implizit : FtpTls::Explizit);
        const QString erwartet =
            QStringLiteral("TLS-Aushandlung mit 127.0.0.1:%1 dauert – Server oder Firewall prüfen")
                .arg(fake.port());
        QElapsedTimer uhr;
        qint64 gemeldet = -1;
        int anzahl = 0;
        connect(&ftp, &FtpSitzung::Status, this, [&](FtpStatus, const QString& text) {
            // Other status texts arrive during the connect as well; only the exact message with
            // host and port is timed and counted.
            if (text == erwartet) {
                gemeldet = uhr.elapsed();
                ++anzahl;
            }
        });
        uhr.start();
        try {
            ftp.Verbinden();
            QFAIL("Die Aushandlung muss an der Zeitüberschreitung scheitern");
        } catch (const FtpFehler& e) {
            QVERIFY2(
                e.text().contains(QStringLiteral("Zeitüberschreitung bei der TLS-Aushandlung")),
                qPrintable(e.text()));
        }
        const qint64 ende = uhr.elapsed();
        // The message may come once, not repeatedly while the wait goes on. The windows below
        // leave room on both sides for timer inaccuracy and a busy machine: 4.5 to 7 s for the
        // message, 8.5 to 12 s for the end.
        QCOMPARE(anzahl, 1);
        QVERIFY2(gemeldet >= 4500 && gemeldet < 7000, qPrintable(QString::number(gemeldet)));
        QVERIFY2(ende >= 8500 && ende < 12000, qPrintable(QString::number(ende)));
        QVERIFY(!ftp.Verbunden());
    }

    // Abort in the middle of an encrypted upload and download; the session stays usable.
    void abbruch_data() {
        QTest::addColumn<bool>("senden");
        QTest::newRow("STOR") << true;
        QTest::newRow("RETR") << false;
    }
    void abbruch() {
        QFETCH(bool, senden);
        FtpTestServer::Optionen langsam;
        // Slows the server down, so that the transfer is still running when the abort comes.
        langsam.drossel = 256 * 1024;
        FtpTestServer server(langsam, tlsOptionen(vertraut, QStringLiteral("explicit")));
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.setTimeout(20000);
        ftp.setTLS(FtpTls::Explizit);
        ftp.Verbinden();
        const QByteArray inhalt = ZufallsBytes(8 * 1024 * 1024, 7);
        QVERIFY(BytesSchreiben(lokal + QStringLiteral("gross.bin"), inhalt));
        // Needed on the server for the download, and in both rows it guarantees at least one entry
        // for the List at the end.
        QVERIFY(BytesSchreiben(server.pfad(QStringLiteral("gross.bin")), inhalt));
        qint64 bewegt = 0;
        // The handler runs inside Stor or Retr, so Abor is called while the transfer is still on
        // the stack. It fires at the first report above 307200 bytes, far below the 8388608 of the
        // whole file, and may be called again if further reports follow.
        connect(&ftp, &FtpSitzung::Work, &ftp, [&](FtpWorkMode, qint64 n) {
            bewegt = n;
            if (n > 300 * 1024)
                ftp.Abor();
        });
        try {
            if (senden)
                ftp.Stor(lokal + QStringLiteral("gross.bin"), QStringLiteral("hoch.bin"));
            else
                ftp.Retr(QStringLiteral("gross.bin"), lokal + QStringLiteral("runter.bin"), true);
            QFAIL("Die Übertragung muss abbrechen");
        } catch (const FtpFehler& e) {
            QVERIFY2(e.text().contains(QStringLiteral("abgebrochen")), qPrintable(e.text()));
        }
        QVERIFY(bewegt < inhalt.size());
        // An aborted download must not leave a partial file under the target name. In the STOR row
        // this name is never used.
        QVERIFY(!QFileInfo::exists(lokal + QStringLiteral("runter.bin")));
        // Works only if the replies to the aborted transfer were read completely; a left-over
        // reply would be taken for the answer to the next command. The count is open upwards
        // because the aborted upload may have left hoch.bin.
        ftp.List();
        QVERIFY(ftp.Liste().size() >= 1);
        QVERIFY(ftp.Verbunden());
    }

    // A data connection that ends without the server's close_notify may have been cut on the
    // way: the file or the listing is refused, however the server reports it, and the local
    // file stays as it was.
    void ohneCloseNotify_data() {
        QTest::addColumn<bool>("nurTls12");
        QTest::addColumn<bool>("liste");
        QTest::newRow("TLS 1.2 RETR") << true << false;
        QTest::newRow("TLS 1.3 RETR") << false << false;
        QTest::newRow("TLS 1.2 LIST") << true << true;
        QTest::newRow("TLS 1.3 LIST") << false << true;
    }
    void ohneCloseNotify() {
        QFETCH(bool, nurTls12);
        QFETCH(bool, liste);
        FtpTestServer::TlsOptionen o = tlsOptionen(vertraut, QStringLiteral("explicit"), nurTls12);
        // Makes the server end the data connections without the TLS closing message, which is the
        // condition under test.
        o.kappen = 2000;
        FtpTestServer server({}, o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        // The padded names, eintrag000.txt to eintrag199.txt, have 14 characters each, so the
        // names alone give a listing of 2800 bytes.
        for (int i = 0; i < 200; ++i)
            QVERIFY(BytesSchreiben(
                server.pfad(QStringLiteral("eintrag%1.txt").arg(i, 3, 10, QChar(u'0'))), "x"));
        QVERIFY(BytesSchreiben(server.pfad(QStringLiteral("gross.bin")), ZufallsBytes(100000, 3)));
        const QString ziel = lokal + QStringLiteral("gross.bin");
        // An older local file under the target's name. Its content must survive the refused
        // download, although overwriting is allowed in the Retr call.
        QVERIFY(BytesSchreiben(ziel, "alt und gut"));
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.setTimeout(20000);
        ftp.setTLS(FtpTls::Explizit);
        ftp.Verbinden();
        try {
            if (liste)
                ftp.List();
            else
                ftp.Retr(QStringLiteral("gross.bin"), ziel, true);
            QFAIL(qPrintable(QStringLiteral("accepted, %1 entries").arg(ftp.Liste().size())));
        } catch (const FtpFehler& e) {
            QVERIFY2(e.text().contains(QStringLiteral("close_notify")), qPrintable(e.text()));
        }
        // Entries that did arrive before the cut must not remain, since a caller could take them
        // for the complete folder.
        QVERIFY(ftp.Liste().isEmpty());
        QCOMPARE(Pruefsumme(ziel),
                 QCryptographicHash::hash("alt und gut", QCryptographicHash::Sha256).toHex());
        // Hidden files are included, so a temporary download file left behind would be found
        // whatever its name. befehle.log comes from the server, and entryList sorts by name.
        QCOMPARE(QDir(lokal).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"befehle.log", "gross.bin"}));
    }

    // TLS 1.2 is offered only with forward-secret AEAD suites (TLS 1.3 has no others).
    void angeboteneSuiten() {
        const QList<QSslCipher> angeboten = tarvik::FtpTlsKonfiguration().ciphers();
        QVERIFY(!angeboten.isEmpty());
        for (const QSslCipher& c : angeboten) {
            QVERIFY2(c.protocol() == QSsl::TlsV1_3 ||
                         ((c.keyExchangeMethod().startsWith(QLatin1String("ECDH")) ||
                           c.keyExchangeMethod().startsWith(QLatin1String("DH"))) &&
                          (c.encryptionMethod().contains(QLatin1String("GCM")) ||
                           c.encryptionMethod().contains(QLatin1String("CHACHA20"))) &&
                          !c.name().contains(QLatin1String("PSK"))),
                     qPrintable(c.name()));
            // OpenSSL names static-RSA suites by their cipher alone ("AES256-GCM-SHA384").
            QVERIFY2(!c.name().startsWith(QLatin1String("AES")), qPrintable(c.name()));
        }
    }

    // TLS 1.2 is spoken only with forward-secret AEAD suites; a server that offers nothing
    // else (CBC here) is refused, one with ECDHE and GCM or ChaCha20 is taken.
    void nurVorwaertssichereSuiten_data() {
        QTest::addColumn<QString>("suiten");
        QTest::addColumn<bool>("gelingt");
        QTest::newRow("ECDHE mit CBC")
            << "ECDHE-ECDSA-AES128-SHA:ECDHE-ECDSA-AES256-SHA384" << false;
        QTest::newRow("ECDHE mit GCM") << "ECDHE-ECDSA-AES256-GCM-SHA384" << true;
        QTest::newRow("ECDHE mit ChaCha20") << "ECDHE-ECDSA-CHACHA20-POLY1305" << true;
    }
    void nurVorwaertssichereSuiten() {
        QFETCH(QString, suiten);
        QFETCH(bool, gelingt);
        // The limit to TLS 1.2 is essential. OpenSSL's list of these suites doesn't govern TLS
        // 1.3, so without the limit both sides would agree on 1.3 and the CBC row would connect.
        FtpTestServer::TlsOptionen o = tlsOptionen(vertraut, QStringLiteral("explicit"), true);
        o.ciphers = suiten;
        FtpTestServer server({}, o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.setTimeout(20000);
        ftp.setTLS(FtpTls::Explizit);
        try {
            ftp.Verbinden();
            QVERIFY(gelingt);
            ftp.List();
        } catch (const FtpFehler& e) {
            QVERIFY2(!gelingt, qPrintable(e.text()));
        }
        // Also catches a session that reports itself connected after a failed handshake.
        QCOMPARE(ftp.Verbunden(), gelingt);
    }
};

// The class with Q_OBJECT is defined in this source file, not in a header, so moc's output has to
// be included after it.
TARVIK_TEST_MAIN(TestFtpTls)
#include "tst_ftptls.moc"
