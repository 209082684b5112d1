// Sending one file with care: the check after sending (what FEAT and a probe offer, the server's
// answers, the hashes), the temporary name renamed over the target, the fallback for servers
// that do not rename over a file, and the cleanup after any failure. Against pyftpdlib and the
// scripted fake server.
#include "support/testumgebung.h"

#include "net/ftp/ftpmaschine.h"
#include "net/ftphochladen.h"
#include "net/ftppruefung.h"
#include "net/ftpsitzung.h"
#include "platform/serverreste.h"
#include "support/ftpfakeserver.h"
#include "support/ftprelais.h"
#include "support/ftptestserver.h"
#include "support/vsftpdtestserver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

#include <sys/stat.h>

using namespace tarvik;
using namespace tarvik::test;

Q_DECLARE_METATYPE(tarvik::FtpHashBefehl)
Q_DECLARE_METATYPE(tarvik::FtpHashArt)

namespace {

QString Schreiben(const QTemporaryDir& dir, const QString& name, const QByteArray& inhalt) {
    const QString pfad = dir.filePath(name);
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(inhalt) != inhalt.size())
        return {};
    return pfad;
}

QByteArray Lesen(const QString& pfad) {
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A safe upload first learns the folder: its path and its listing (`liste`, LIST lines).
FtpFakeServer& OrdnerGelistet(FtpFakeServer& fake, const QByteArray& liste = {}) {
    return fake.antworte("PWD", "257 \"/www\"")
        .passiv()
        .antworte("LIST", "150 Liste folgt.")
        .daten(liste)
        .sende("226 Fertig.\r\n");
}

// The commands received, each cut after its first word.
QStringList Befehle(const FtpFakeServer& fake) {
    QStringList b;
    for (const QString& z : fake.befehle())
        b << z.section(u' ', 0, 0);
    return b;
}

} // namespace

class TestFtpHochladen : public QObject {
    Q_OBJECT
private slots:
    // --- Window-free pieces -------------------------------------------------------------------

    void pruefungAusFeatures_data() {
        QTest::addColumn<QStringList>("features");
        QTest::addColumn<bool>("groesse");
        QTest::addColumn<FtpHashBefehl>("befehl");
        QTest::addColumn<FtpHashArt>("art");
        QTest::addColumn<bool>("auswaehlen");
        QTest::newRow("nichts") << QStringList{"EPSV", "UTF8"} << false << FtpHashBefehl::Keiner
                                << FtpHashArt::Sha256 << false;
        QTest::newRow("SIZE") << QStringList{"MDTM", "SIZE", "REST STREAM"} << true
                              << FtpHashBefehl::Keiner << FtpHashArt::Sha256 << false;
        QTest::newRow("HASH, SHA-256 gewaehlt")
            << QStringList{"SIZE", "HASH SHA-1;SHA-256*;MD5"} << true << FtpHashBefehl::Hash
            << FtpHashArt::Sha256 << false;
        QTest::newRow("HASH, SHA-256 muss gewaehlt werden")
            << QStringList{"HASH SHA-1*;SHA-256;CRC32"} << false << FtpHashBefehl::Hash
            << FtpHashArt::Sha256 << true;
        QTest::newRow("HASH ohne SHA-256") << QStringList{"HASH CRC32;MD5*"} << false
                                           << FtpHashBefehl::Hash << FtpHashArt::Md5 << false;
        QTest::newRow("X-Befehle, der beste")
            << QStringList{"XCRC", "XMD5", "XSHA1", "size"} << true << FtpHashBefehl::XSha1
            << FtpHashArt::Sha1 << false;
        QTest::newRow("HASH vor X-Befehlen") << QStringList{"XSHA256", "HASH MD5*"} << false
                                             << FtpHashBefehl::Hash << FtpHashArt::Md5 << false;
    }
    void pruefungAusFeatures() {
        QFETCH(QStringList, features);
        QFETCH(bool, groesse);
        QFETCH(FtpHashBefehl, befehl);
        QFETCH(FtpHashArt, art);
        QFETCH(bool, auswaehlen);
        const FtpPruefung p = PruefungAusFeatures(features);
        QCOMPARE(p.groesse, groesse);
        QCOMPARE(p.befehl, befehl);
        if (befehl != FtpHashBefehl::Keiner) {
            QCOMPARE(p.art, art);
            QCOMPARE(p.hashAuswaehlen, auswaehlen);
        }
    }

    void antwortenLesen() {
        QCOMPARE(GroesseAusAntwort(213, "213 1234"), std::optional<qint64>(1234));
        QCOMPARE(GroesseAusAntwort(550, "550 Not a regular file"), std::nullopt);
        QCOMPARE(GroesseAusAntwort(213, "213 viel"), std::nullopt);
        const QString sha =
            QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        QCOMPARE(
            HashAusAntwort(213, "213 SHA-256 0-2 " + sha.toUpper() + " datei", FtpHashArt::Sha256),
            std::optional<QByteArray>(sha.toLatin1()));
        QCOMPARE(HashAusAntwort(250, "250 " + sha, FtpHashArt::Sha256),
                 std::optional<QByteArray>(sha.toLatin1()));
        QCOMPARE(HashAusAntwort(250, "250 " + sha, FtpHashArt::Md5), std::nullopt);
        QCOMPARE(HashAusAntwort(550, "550 " + sha, FtpHashArt::Sha256), std::nullopt);
        QCOMPARE(HashAusAntwort(250, "250 B4F43926", FtpHashArt::Crc32),
                 std::optional<QByteArray>("b4f43926"));
        QCOMPARE(HashAusAntwort(250, "250 4F43926", FtpHashArt::Crc32),
                 std::optional<QByteArray>("04f43926"));
        QVERIFY(BefehlBekannt(550));
        QVERIFY(BefehlBekannt(501));
        QVERIFY(!BefehlBekannt(500));
        QVERIFY(!BefehlBekannt(502));
    }

    void hashRechner_data() {
        QTest::addColumn<FtpHashArt>("art");
        QTest::addColumn<QByteArray>("erwartet");
        QTest::newRow("SHA-256")
            << FtpHashArt::Sha256
            << QByteArray("15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225");
        QTest::newRow("SHA-1") << FtpHashArt::Sha1
                               << QByteArray("f7c3bc1d808e04732adf679965ccc34ca7ae3441");
        QTest::newRow("MD5") << FtpHashArt::Md5 << QByteArray("25f9e794323b453885f5181f1b624d0b");
        QTest::newRow("CRC32") << FtpHashArt::Crc32 << QByteArray("cbf43926");
    }
    void hashRechner() {
        QFETCH(FtpHashArt, art);
        QFETCH(QByteArray, erwartet);
        FtpHashRechner r(art);
        r.dazu("1234", 4); // in pieces, as a transfer delivers them
        r.dazu("56789", 5);
        QCOMPARE(r.ergebnis(), erwartet);
    }

    void modusAusRechten_data() {
        QTest::addColumn<QString>("rechte");
        QTest::addColumn<int>("modus"); // -1: none
        QTest::newRow("Skript") << "-rwxr-xr-x" << 0755;
        QTest::newRow("privat") << "-rw-------" << 0600;
        QTest::newRow("set-user-id") << "-rwsr-xr-x" << 04755;
        QTest::newRow("set-user-id ohne x") << "-rwSr--r--" << 04644;
        QTest::newRow("sticky") << "drwxrwxrwt" << 01777;
        QTest::newRow("kaputt") << "-rwxr-xr-q" << -1;
        QTest::newRow("zu kurz") << "-rw-r--r" << -1;
        QTest::newRow("leer") << "" << -1;
    }
    void modusAusRechten() {
        QFETCH(QString, rechte);
        QFETCH(int, modus);
        QCOMPARE(ModusAusRechten(rechte).value_or(-1), modus);
    }

    void tempNamenSindVersteckt() {
        const QString a = FtpHochladen::TempName();
        QVERIFY(a.startsWith(".tarvik-") && a.endsWith(".part"));
        QCOMPARE(a.size(), 8 + 16 + 5);
        QVERIFY(a != FtpHochladen::TempName());
    }

    // --- A real server ------------------------------------------------------------------------

    // The file replaces the old one; nothing else is left in the folder; the check is named
    // once per connection.
    void sicherErsetztDasZiel_data() {
        QTest::addColumn<bool>("sicher");
        QTest::newRow("sicher") << true;
        QTest::newRow("direkt") << false;
    }
    void sicherErsetztDasZiel() {
        QFETCH(bool, sicher);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QVERIFY(QFile(server.pfad("index.htm")).open(QIODevice::WriteOnly));
        QTemporaryDir lokal;
        const QByteArray neu(70000, 'n');
        const QString datei = Schreiben(lokal, "index.htm", neu);
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        QStringList meldungen;
        const auto melder = [&](const QString& t) { meldungen << t; };
        FtpHochladen& h = FtpHochladen::Fuer(ftp);
        QCOMPARE(&FtpHochladen::Fuer(ftp), &h);
        h.Senden(datei, "index.htm", sicher, melder);
        h.Senden(datei, "zwei.htm", sicher, melder);
        QCOMPARE(Lesen(server.pfad("index.htm")), neu);
        QCOMPARE(Lesen(server.pfad("zwei.htm")), neu);
        QCOMPARE(QDir(server.wurzel()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"index.htm", "zwei.htm"}));
        InhaltsRechner r;
        r.dazu(neu.constData(), neu.size());
        QCOMPARE(h.Inhalt(), r.ergebnis());
        QCOMPARE(meldungen, QStringList{"Prüfung nach dem Senden: Größe (SIZE) (bei "
                                        "Binärübertragung)"});
        // A new connection finds out again.
        ftp.Trennen();
        ftp.Verbinden();
        h.Senden(datei, "drei.htm", sicher, melder);
        QCOMPARE(meldungen.size(), 2);
    }

    // A visitor reading the target through a second connection while a slow upload runs sees
    // the old file or the new one, never a part of it.
    void besucherSiehtNieEineHalbeDatei() {
        FtpTestServer::Optionen o;
        o.drossel = 256 * 1024; // bytes per second and transfer
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QByteArray alt = "alte Seite";
        {
            QFile f(server.pfad("seite.htm"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(alt);
        }
        QTemporaryDir lokal;
        const QByteArray neu(640 * 1024, 'n'); // a few seconds at the throttled rate
        const QString datei = Schreiben(lokal, "seite.htm", neu);

        std::atomic<bool> fertig{false};
        std::atomic<int> alteGesehen{0}, neueGesehen{0}, teileGesehen{0}, fehler{0};
        std::thread besucher([&] {
            FtpMaschine m;
            try {
                m.verbinden(server.host(), server.port());
                m.anmelden(FtpTestServer::kLeser, FtpTestServer::kLeserPasswort);
            } catch (const FtpFehler&) {
                ++fehler;
                return;
            }
            QTemporaryDir ablage;
            const QString ziel = ablage.filePath("gelesen");
            while (!fertig) {
                try {
                    m.retr("seite.htm", ziel, true);
                    const QByteArray gelesen = Lesen(ziel);
                    if (gelesen == alt)
                        ++alteGesehen;
                    else if (gelesen == neu)
                        ++neueGesehen;
                    else
                        ++teileGesehen;
                } catch (const FtpFehler&) {
                    ++fehler; // the moment of the rename may make the name missing
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });

        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        FtpHochladen::Fuer(ftp).Senden(datei, "seite.htm", true, {});
        // One more read after the upload must see the new file.
        const int neueVorher = neueGesehen;
        QTRY_VERIFY_WITH_TIMEOUT(neueGesehen > neueVorher, 30000);
        fertig = true;
        besucher.join();
        QCOMPARE(teileGesehen.load(), 0);
        QVERIFY2(alteGesehen > 0, "the visitor read nothing while the upload ran");
        QVERIFY(fehler <= 1);
        QCOMPARE(Lesen(server.pfad("seite.htm")), neu);
        QCOMPARE(QDir(server.wurzel()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"seite.htm"});
    }

    // A folder (or anything but a plain file) in the target's place is never moved aside or
    // replaced: the upload fails naming it, and nothing is left in the folder.
    void nurGewoehnlicheDateienWerdenErsetzt() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QVERIFY(QDir().mkpath(server.pfad("blog")));
        QVERIFY(QFile(server.pfad("blog/index.htm")).open(QIODevice::WriteOnly));
        QTemporaryDir lokal;
        const QString datei = Schreiben(lokal, "blog", "eine Datei namens blog");
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        try {
            FtpHochladen::Fuer(ftp).Senden(datei, "blog", true, {});
            QFAIL("the upload onto a folder counted as sent");
        } catch (const FtpFehler& e) {
            QVERIFY2(e.text().contains("blog") && e.text().contains("Ordner"),
                     qPrintable(e.text()));
        }
        QVERIFY(QFileInfo(server.pfad("blog/index.htm")).isFile());
        QCOMPARE(
            QDir(server.wurzel()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"blog"});
    }

    // The replaced file keeps its mode (SITE CHMOD on the temporary file before the rename);
    // a new file keeps the server's default.
    void rechteBleibenErhalten_data() {
        QTest::addColumn<int>("modus"); // -1: no target yet
        QTest::newRow("Skript 0755") << 0755;
        QTest::newRow("privat 0600") << 0600;
        QTest::newRow("Gruppe 0640") << 0640;
        QTest::newRow("neu") << -1;
    }
    void rechteBleibenErhalten() {
        QFETCH(int, modus);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QString ziel = server.pfad("datei.sh");
        const QString vergleich = server.pfad("vergleich");
        QVERIFY(QFile(vergleich).open(QIODevice::WriteOnly)); // the server's default mode
        if (modus >= 0) {
            QVERIFY(QFile(ziel).open(QIODevice::WriteOnly));
            QVERIFY(::chmod(QFile::encodeName(ziel).constData(), mode_t(modus)) == 0);
        }
        QTemporaryDir lokal;
        const QString datei = Schreiben(lokal, "datei.sh", "#!/bin/sh\necho neu\n");
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        FtpHochladen::Fuer(ftp).Senden(datei, "datei.sh", true, {});
        QCOMPARE(Lesen(ziel), QByteArray("#!/bin/sh\necho neu\n"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(ziel).constData(), &st), 0);
        struct stat standard {};
        QCOMPARE(::stat(QFile::encodeName(vergleich).constData(), &standard), 0);
        QCOMPARE(int(st.st_mode & 07777), modus >= 0 ? modus : int(standard.st_mode & 07777));
    }

    // A symbolic link in the target's place stays a link: the file is written through it.
    // Listed by LIST: pyftpdlib's MLSD describes a link as what it points to.
    void linkWirdDurchschrieben() {
        FtpTestServer::Optionen optionen;
        optionen.mlst = false;
        FtpTestServer server(optionen);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QVERIFY(QFile(server.pfad("echt.htm")).open(QIODevice::WriteOnly));
        QVERIFY(QFile::link("echt.htm", server.pfad("link.htm")));
        QTemporaryDir lokal;
        const QString datei = Schreiben(lokal, "link.htm", "durch den Link");
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        QStringList meldungen;
        FtpHochladen::Fuer(ftp).Senden(datei, "link.htm", true,
                                       [&](const QString& t) { meldungen << t; });
        QVERIFY(QFileInfo(server.pfad("link.htm")).isSymLink());
        QCOMPARE(Lesen(server.pfad("echt.htm")), QByteArray("durch den Link"));
        QVERIFY2(meldungen.join(u'\n').contains("symbolischer Link"),
                 qPrintable(meldungen.join(u'\n')));
    }

    // A connection lost in the middle of a safe upload (here: the session ends as a killed
    // process would) leaves its temporary file; the next connection to the same server and
    // account deletes it and says so when the local file changed, else keeps it for the next
    // upload of that file, which continues it. A recorded file that is already gone is
    // forgotten.
    void resteWerdenBeimNaechstenMalGeloescht_data() {
        QTest::addColumn<bool>("lokalGeaendert");
        QTest::newRow("lokal geaendert: geloescht") << true;
        QTest::newRow("unveraendert: fortgesetzt") << false;
    }
    void resteWerdenBeimNaechstenMalGeloescht() {
        QFETCH(bool, lokalGeaendert);
        FtpTestServer::Optionen o;
        o.drossel = 1024 * 1024;
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QTemporaryDir lokal;
        const QByteArray inhalt = ZufallsBytes(4 * 1024 * 1024, 5);
        const QString datei = Schreiben(lokal, "gross.bin", inhalt);
        const QString konto = ServerReste::Konto(server.host(), server.port(),
                                                 QString::fromLatin1(FtpTestServer::kBenutzer));
        QVERIFY(ServerReste::Merken(konto, "/.tarvik-0000000000000000.part")); // already gone
        {
            // Ends like a killed process: no command after the cut, no cleanup.
            FtpSitzung ftp;
            server.anmeldedatenSetzen(ftp);
            ftp.Verbinden();
            connect(&ftp, &FtpSitzung::Work, &ftp, [&](FtpWorkMode, qint64 n) {
                if (n > 2560 * 1024)
                    ftp.Beenden();
            });
            try {
                FtpHochladen::Fuer(ftp).Senden(datei, "gross.bin", true, {});
                QFAIL("the upload must not end");
            } catch (const FtpFehler&) {
            }
        }
        const auto reste = [&] {
            return QDir(server.wurzel()).entryList({".tarvik-*"}, QDir::Files | QDir::Hidden);
        };
        QTRY_COMPARE(reste().size(), 1);
        QCOMPARE(ServerReste::Liste(konto).size(), 1);
        if (lokalGeaendert)
            QVERIFY(Schreiben(lokal, "gross.bin", inhalt + "x") == datei);

        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        QStringList status;
        connect(&ftp, &FtpSitzung::Status, &ftp, [&](FtpStatus, const QString& t) { status << t; });
        ftp.Verbinden();
        QCOMPARE(reste().size(), lokalGeaendert ? 0 : 1);
        QCOMPARE(ServerReste::Liste(konto).size(), lokalGeaendert ? 0 : 1);
        QCOMPARE(status.filter("Übrig gebliebene temporäre Datei").size(), lokalGeaendert ? 1 : 0);
        QVERIFY(!QFileInfo::exists(server.pfad("gross.bin")));
        if (lokalGeaendert)
            return;
        // The next upload of the same file continues the leftover.
        qint64 gesendet = 0;
        connect(&ftp, &FtpSitzung::Work, &ftp,
                [&](FtpWorkMode, qint64 n) { gesendet = qMax(gesendet, n); });
        QStringList meldungen;
        FtpHochladen::Fuer(ftp).SendenWiederholt(datei, "gross.bin", true,
                                                 [&](const QString& t) { meldungen << t; }, {});
        QVERIFY(Lesen(server.pfad("gross.bin")) == inhalt);
        QVERIFY(reste().isEmpty());
        QVERIFY(ServerReste::Liste(konto).isEmpty());
        QCOMPARE(meldungen.filter("fortgesetzt").size(), 1);
        QVERIFY2(gesendet < inhalt.size() / 2, qPrintable(QString::number(gesendet)));
    }

    // --- Faults from the scripted fake server -------------------------------------------------

    // The size check goes out right behind the data, before the transfer's last reply: the
    // fake sends its 226 only once it has the SIZE. A server that answers the check before the
    // transfer's end is asked again; a failed transfer fails with its own reply. A straight
    // upload into a folder entered by its whole path never asks where it is.
    void pruefungHinterDenDaten_data() {
        QTest::addColumn<QByteArray>("antworten"); // to the first SIZE
        QTest::addColumn<QString>("fehler");       // empty: the upload counts as sent
        QTest::addColumn<QStringList>("befehle");  // from STOR on
        QTest::newRow("nach dem Ende beantwortet")
            << QByteArray("226 Fertig.\r\n213 5") << QString() << QStringList{"STOR", "SIZE"};
        QTest::newRow("vor dem Ende beantwortet") << QByteArray("213 2\r\n226 Fertig.") << QString()
                                                  << QStringList{"STOR", "SIZE", "SIZE"};
        QTest::newRow("vor dem Ende verweigert")
            << QByteArray("450 Beschaeftigt.\r\n226 Fertig.") << QString()
            << QStringList{"STOR", "SIZE", "SIZE"};
        QTest::newRow("Uebertragung fehlgeschlagen")
            << QByteArray("451 Abgebrochen.\r\n213 5") << QStringLiteral("451 Abgebrochen.")
            << QStringList{"STOR", "SIZE"};
        QTest::newRow("Uebertragung fehlgeschlagen, Pruefung vorher beantwortet")
            << QByteArray("213 2\r\n451 Abgebrochen.") << QStringLiteral("451 Abgebrochen.")
            << QStringList{"STOR", "SIZE"};
    }
    void pruefungHinterDenDaten() {
        QFETCH(QByteArray, antworten);
        QFETCH(QString, fehler);
        QFETCH(QStringList, befehle);
        FtpFakeServer fake;
        fake.anmeldung(" SIZE\r\n").antworte("CWD", "250 Gewechselt.").keineXPruefsummen();
        fake.passiv().antworte("STOR", "150 Los.").datenLesen().antworte("SIZE", antworten);
        if (befehle.size() > 2)
            fake.antworte("SIZE", "213 5");
        QTemporaryDir lokal;
        const QString datei = Schreiben(lokal, "a.bin", "hallo");
        FtpSitzung ftp;
        fake.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        ftp.Cwd("/www");
        try {
            FtpHochladen::Fuer(ftp).SendenWiederholt(datei, "a.bin", false, {}, {});
            QVERIFY2(fehler.isEmpty(), "the upload counted as sent");
        } catch (const FtpFehler& e) {
            QCOMPARE(e.text(), fehler);
        }
        const QStringList alle = Befehle(fake);
        QCOMPARE(alle.mid(alle.indexOf("STOR")), befehle);
        QVERIFY(!alle.contains("PWD"));
        QCOMPARE(fake.empfangeneDaten(), QByteArray("hallo"));
        QVERIFY(ftp.Verbunden());
    }

    // The server's hash is a call of the engine: HASH with its algorithm chosen once per
    // connection, or the X command a probe finds; a server whose algorithm can't be chosen
    // offers none from then on.
    void hashDerMaschine_data() {
        QTest::addColumn<QByteArray>("feat");
        QTest::addColumn<QList<QByteArray>>("antworten"); // command, reply, ...
        QTest::addColumn<int>("befehl");                  // FtpHashBefehl
        QTest::addColumn<bool>("hash");                   // both files hashed
        QTest::addColumn<QStringList>("befehle");
        const QByteArray sha1 = QCryptographicHash::hash("x", QCryptographicHash::Sha1).toHex();
        const QByteArray sha256 = QCryptographicHash::hash("x", QCryptographicHash::Sha256).toHex();
        QTest::newRow("HASH, gewählt")
            << QByteArray(" HASH SHA-1;SHA-256*\r\n")
            << QList<QByteArray>{"HASH", "213 SHA-256 0-1 " + sha256 + " a", "HASH",
                                 "213 SHA-256 0-1 " + sha256 + " b"}
            << int(FtpHashBefehl::Hash) << true << QStringList{"HASH a", "HASH b"};
        QTest::newRow("HASH, erst wählen")
            << QByteArray(" HASH SHA-1*;SHA-256\r\n")
            << QList<QByteArray>{"OPTS", "200 SHA-256",
                                 "HASH", "213 SHA-256 0-1 " + sha256 + " a",
                                 "HASH", "213 SHA-256 0-1 " + sha256 + " b"}
            << int(FtpHashBefehl::Hash) << true
            << QStringList{"OPTS HASH SHA-256", "HASH a", "HASH b"};
        QTest::newRow("HASH, Wahl verweigert")
            << QByteArray(" HASH SHA-1*;SHA-256\r\n") << QList<QByteArray>{"OPTS", "501 nein"}
            << int(FtpHashBefehl::Hash) << false << QStringList{"OPTS HASH SHA-256"};
        QTest::newRow("XSHA1 gefunden")
            << QByteArray(" SIZE\r\n")
            << QList<QByteArray>{"XSHA256", "500 ?",       "XSHA1", "550 keine Datei",
                                 "XSHA1",   "250 " + sha1, "XSHA1", "250 " + sha1}
            << int(FtpHashBefehl::XSha1) << true << QStringList{"XSHA1 a", "XSHA1 b"};
    }
    void hashDerMaschine() {
        QFETCH(QByteArray, feat);
        QFETCH(QList<QByteArray>, antworten);
        QFETCH(int, befehl);
        QFETCH(bool, hash);
        QFETCH(QStringList, befehle);
        FtpFakeServer fake;
        fake.anmeldung(feat);
        for (qsizetype i = 0; i + 1 < antworten.size(); i += 2)
            fake.antworte(antworten[i], antworten[i + 1]);
        FtpSitzung ftp;
        fake.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        QCOMPARE(int(ftp.HashArt().befehl), befehl);
        const std::optional<QByteArray> a = ftp.Hash("a");
        const std::optional<QByteArray> b = ftp.Hash("b");
        QCOMPARE(a.has_value() && b.has_value(), hash);
        if (hash)
            QCOMPARE(*a, *b);
        else
            QCOMPARE(int(ftp.HashArt().befehl), int(FtpHashBefehl::Keiner));
        QStringList gesendet = fake.befehle();
        gesendet.removeIf([](const QString& z) {
            return !z.startsWith("HASH") && !z.startsWith("OPTS HASH") &&
                   !z.startsWith("XSHA1 a") && !z.startsWith("XSHA1 b");
        });
        QCOMPARE(gesendet, befehle);
    }

    // What the server showed after the upload is kept: the size, its modification time (MDTM
    // asked behind the data, with SIZE) and its hash of the file.
    void standNachDemSenden() {
        FtpFakeServer fake;
        fake.anmeldung(" SIZE\r\n MDTM\r\n HASH SHA-256*\r\n").antworte("CWD", "250 Gewechselt.");
        const QByteArray hex =
            QCryptographicHash::hash("hallo", QCryptographicHash::Sha256).toHex();
        fake.passiv().antworte("STOR", "150 Los.").datenLesen().sende("226 Fertig.\r\n");
        fake.antworte("SIZE", "213 5").antworte("MDTM", "213 20210304050607");
        fake.antworte("HASH", "213 SHA-256 0-4 " + hex + " a.bin");
        QTemporaryDir lokal;
        const QString datei = Schreiben(lokal, "a.bin", "hallo");
        FtpSitzung ftp;
        fake.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        ftp.Cwd("/www");
        FtpHochladen& h = FtpHochladen::Fuer(ftp);
        h.Senden(datei, "a.bin", false, {});
        const QStringList alle = Befehle(fake);
        QCOMPARE(alle.mid(alle.indexOf("STOR")), (QStringList{"STOR", "SIZE", "MDTM", "HASH"}));
        QCOMPARE(h.Stand().groesse, qint64(5));
        QCOMPARE(h.Stand().mzeit,
                 QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC).toSecsSinceEpoch());
        QCOMPARE(h.Stand().hash, "sha-256:" + hex);
    }

    // Against a real server: the time recorded is the one the file has there, the local
    // file's where the upload keeps it, the server's own otherwise (vsftpd can't set it).
    void standZeitWieAufDemServer_data() {
        QTest::addColumn<bool>("vsftpd");
        QTest::addColumn<bool>("sicher");
        QTest::addColumn<bool>("zeitBehalten");
        QTest::newRow("sicher, Zeit behalten") << false << true << true;
        QTest::newRow("sicher, Zeit des Servers") << false << true << false;
        QTest::newRow("direkt, Zeit behalten") << false << false << true;
        QTest::newRow("direkt, Zeit des Servers") << false << false << false;
        QTest::newRow("vsftpd setzt keine Zeit") << true << true << true;
    }
    void standZeitWieAufDemServer() {
        QFETCH(bool, vsftpd);
        QFETCH(bool, sicher);
        QFETCH(bool, zeitBehalten);
        std::unique_ptr<FtpTestServer> py;
        std::unique_ptr<VsftpdTestServer> vs;
        FtpSitzung ftp;
        QString ziel;
        if (vsftpd) {
            vs = std::make_unique<VsftpdTestServer>(VsftpdTestServer::Optionen{});
            if (!vs->laeuft())
                QSKIP(qPrintable(vs->fehler()));
            ftp.setHost(QStringLiteral("127.0.0.1"));
            ftp.setPort(vs->port());
            ftp.setUsername(QLatin1String(VsftpdTestServer::kBenutzer));
            ftp.setPassword(QStringLiteral("tarvik@example.org"));
            ftp.setTimeout(10000);
            ftp.Verbinden();
            ftp.Cwd(QLatin1String(VsftpdTestServer::kSchreibordner));
            ziel = vs->pfad(QStringLiteral("a.htm"));
        } else {
            py = std::make_unique<FtpTestServer>();
            QVERIFY2(py->laeuft(), qPrintable(py->fehler()));
            py->anmeldedatenSetzen(ftp);
            ftp.Verbinden();
            ziel = py->pfad(QStringLiteral("a.htm"));
        }
        QTemporaryDir lokal;
        const QString datei = Schreiben(lokal, "a.htm", "hallo");
        const QDateTime zeit(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC);
        {
            QFile f(datei);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(zeit, QFileDevice::FileModificationTime));
        }
        FtpHochladen& h = FtpHochladen::Fuer(ftp);
        h.setZeitBehalten(zeitBehalten);
        h.Senden(datei, "a.htm", sicher, {});
        const qint64 aufDemServer = QFileInfo(ziel).lastModified().toSecsSinceEpoch();
        QCOMPARE(h.Stand().groesse, qint64(5));
        QCOMPARE(h.Stand().mzeit, aufDemServer);
        if (zeitBehalten && !vsftpd)
            QCOMPARE(h.Stand().mzeit, zeit.toSecsSinceEpoch());
        else
            QVERIFY(h.Stand().mzeit > zeit.addDays(1).toSecsSinceEpoch());
    }

    // A server that refuses to rename over an existing file: once SIZE shows the target is a
    // file, the old one goes aside, the new one (with the old one's mode) takes its name, the
    // old one is deleted.
    void umbenennenUeberVorhandeneVerweigert() {
        FtpFakeServer fake;
        fake.anmeldung(" SIZE\r\n").keineXPruefsummen();
        OrdnerGelistet(fake, "-rwxr-x--- 1 a b 3 Jan  1  2020 a.htm\r\n")
            .passiv()
            .antworte("STOR", "150 Los.")
            .datenLesen()
            .sende("226 Fertig.\r\n")
            .antworte("SIZE", "213 5")
            .antworte("SITE", "200 Rechte gesetzt.")
            .antworte("RNFR", "350 Weiter.")
            .antworte("RNTO", "553 Ziel existiert.")
            .antworte("SIZE", "213 3")
            .antworte("RNFR", "350 Weiter.")
            .antworte("RNTO", "250 Umbenannt.")
            .antworte("RNFR", "350 Weiter.")
            .antworte("RNTO", "250 Umbenannt.")
            .antworte("DELE", "250 Geloescht.");
        QTemporaryDir lokal;
        const QString datei = Schreiben(lokal, "a.htm", "hallo");
        FtpSitzung ftp;
        fake.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        FtpHochladen::Fuer(ftp).Senden(datei, "a.htm", true, {});
        QCOMPARE(fake.empfangeneDaten(), QByteArray("hallo"));
        const QStringList b = fake.befehle();
        const qsizetype s = Befehle(fake).indexOf("STOR");
        QCOMPARE(Befehle(fake).mid(s), (QStringList{"STOR", "SIZE", "SITE", "RNFR", "RNTO", "SIZE",
                                                    "RNFR", "RNTO", "RNFR", "RNTO", "DELE"}));
        const QString temp = b[s].mid(5);
        QVERIFY(temp.startsWith(".tarvik-") && temp.endsWith(".part"));
        QCOMPARE(b[s + 1], "SIZE " + temp);
        QCOMPARE(b[s + 2], "SITE CHMOD 750 " + temp);
        QCOMPARE(b[s + 3], "RNFR " + temp);
        QCOMPARE(b[s + 4], QStringLiteral("RNTO a.htm"));
        QCOMPARE(b[s + 5], QStringLiteral("SIZE a.htm"));
        QCOMPARE(b[s + 6], QStringLiteral("RNFR a.htm"));
        const QString beiseite = b[s + 7].mid(5);
        QVERIFY(beiseite.startsWith(".tarvik-") && beiseite.endsWith(".alt"));
        QCOMPARE(b[s + 8], "RNFR " + temp);
        QCOMPARE(b[s + 9], QStringLiteral("RNTO a.htm"));
        QCOMPARE(b[s + 10], "DELE " + beiseite);
    }

    // The line breaks between the two renames of a server that won't rename over a file: the
    // target is missing for a moment, but the old file put aside is recorded, and the next
    // connection puts it back; nothing hidden stays behind.
    void beiseitegelegteDateiKommtZurueck() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QVERIFY(QDir(server.wurzel()).mkdir("web"));
        QVERIFY(BytesSchreiben(server.pfad("web/index.html"), "alte Seite"));
        FtpRelais relais(server.port());
        relais.antwortenStatt("RNTO", "553 Ziel existiert.", 1);
        relais.kappenBei("RNTO", 3); // temp -> index.html, after index.html went aside
        QTemporaryDir lokal;
        const QString datei = Schreiben(lokal, "index.html", "neue Seite");
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.setPort(relais.port());
        ftp.Verbinden();
        ftp.Cwd("/web");
        QVERIFY_THROWS_EXCEPTION(FtpFehler,
                                 FtpHochladen::Fuer(ftp).Senden(datei, "index.html", true, {}));
        QVERIFY(!QFileInfo::exists(server.pfad("web/index.html")));

        FtpSitzung neu;
        server.anmeldedatenSetzen(neu);
        neu.setPort(relais.port());
        QStringList zeilen;
        connect(&neu, &FtpSitzung::Status, this, [&](FtpStatus, const QString& t) { zeilen << t; });
        neu.Verbinden();
        QCOMPARE(Lesen(server.pfad("web/index.html")), QByteArray("alte Seite"));
        QCOMPARE(QDir(server.pfad("web")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"index.html"});
        QVERIFY2(!zeilen.filter("wiederhergestellt").isEmpty(), qPrintable(zeilen.join('\n')));
        QVERIFY(ServerReste::Liste(
                    ServerReste::Konto(server.host(), relais.port(), FtpTestServer::kBenutzer))
                    .isEmpty());
    }

    // Failures of the transfer and after it: the upload fails with a German text (or the
    // server's reply), the temporary file is deleted, the target is left alone (a failed second
    // rename puts the old file back).
    void fehlerRaeumtAuf_data() {
        QTest::addColumn<QByteArray>("feat");
        QTest::addColumn<QList<QByteArray>>("nachStor"); // command, reply, command, reply ...
        QTest::addColumn<QString>("meldung");
        QTest::addColumn<QStringList>("danach");     // commands after STOR
        QTest::addColumn<QByteArray>("storSchluss"); // the server's last reply to STOR
        QTest::newRow("Uebertragung abgebrochen")
            << QByteArray(" SIZE\r\n") << QList<QByteArray>{"SIZE", "213 5", "DELE", "250 ok"}
            << "451 Transfer aborted" << QStringList{"SIZE", "DELE"}
            << QByteArray("451 Transfer aborted.");
        QTest::newRow("falsche Groesse")
            << QByteArray(" SIZE\r\n") << QList<QByteArray>{"SIZE", "213 4", "DELE", "250 ok"}
            << "Größe auf dem Server stimmt nicht: " << QStringList{"SIZE", "DELE"} << QByteArray();
        QTest::newRow("Groesse verweigert")
            << QByteArray(" SIZE\r\n")
            << QList<QByteArray>{"SIZE", "550 Keine Datei.", "DELE", "250 ok"}
            << "Größe auf dem Server stimmt nicht: " << QStringList{"SIZE", "DELE"} << QByteArray();
        QTest::newRow("falscher Hash")
            << QByteArray(" SIZE\r\n HASH SHA-256*\r\n")
            << QList<QByteArray>{"SIZE", "213 5",
                                 "HASH", "213 SHA-256 0-4 " + QByteArray(64, 'a') + " x",
                                 "DELE", "250 ok"}
            << "Prüfsumme auf dem Server stimmt nicht: " << QStringList{"SIZE", "HASH", "DELE"}
            << QByteArray();
        QTest::newRow("Umbenennen verweigert")
            << QByteArray(" SIZE\r\n")
            << QList<QByteArray>{"SIZE", "213 5", "RNFR", "350 weiter",     "RNTO", "553 nein",
                                 "SIZE", "213 3", "RNFR", "550 Ziel fehlt", "DELE", "250 ok"}
            << "Umbenennen auf dem Server fehlgeschlagen: "
            << QStringList{"SIZE", "RNFR", "RNTO", "SIZE", "RNFR", "DELE"} << QByteArray();
        // Listed as missing, but a folder by now (SIZE refuses): it never goes aside.
        QTest::newRow("Ziel inzwischen ein Ordner")
            << QByteArray(" SIZE\r\n")
            << QList<QByteArray>{"SIZE", "213 5",    "RNFR", "350 weiter",
                                 "RNTO", "553 nein", "SIZE", "550 Keine Datei.",
                                 "DELE", "250 ok"}
            << "Umbenennen auf dem Server fehlgeschlagen: "
            << QStringList{"SIZE", "RNFR", "RNTO", "SIZE", "DELE"} << QByteArray();
        QTest::newRow("zweites Umbenennen verweigert")
            << QByteArray(" SIZE\r\n")
            << QList<QByteArray>{"SIZE", "213 5",      "RNFR", "350 weiter", "RNTO", "553 nein",
                                 "SIZE", "213 3",      "RNFR", "350 weiter", "RNTO", "250 ok",
                                 "RNFR", "350 weiter", "RNTO", "553 nein",   "RNFR", "350 weiter",
                                 "RNTO", "250 ok",     "DELE", "250 ok"}
            << "Umbenennen auf dem Server fehlgeschlagen: "
            << QStringList{"SIZE", "RNFR", "RNTO", "SIZE", "RNFR", "RNTO",
                           "RNFR", "RNTO", "RNFR", "RNTO", "DELE"}
            << QByteArray();
    }
    void fehlerRaeumtAuf() {
        QFETCH(QByteArray, feat);
        QFETCH(QList<QByteArray>, nachStor);
        QFETCH(QString, meldung);
        QFETCH(QStringList, danach);
        QFETCH(QByteArray, storSchluss);
        if (storSchluss.isEmpty())
            storSchluss = "226 Fertig.";
        FtpFakeServer fake;
        fake.anmeldung(feat);
        if (!feat.contains("HASH"))
            fake.keineXPruefsummen();
        OrdnerGelistet(fake);
        fake.passiv().antworte("STOR", "150 Los.").datenLesen().sende(storSchluss + "\r\n");
        for (qsizetype i = 0; i + 1 < nachStor.size(); i += 2)
            fake.antworte(nachStor[i], nachStor[i + 1]);
        QTemporaryDir lokal;
        const QString datei = Schreiben(lokal, "a.htm", "hallo");
        FtpSitzung ftp;
        fake.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        QStringList meldungen;
        try {
            FtpHochladen::Fuer(ftp).Senden(datei, "a.htm", true,
                                           [&](const QString& t) { meldungen << t; });
            QFAIL("the upload counted as sent");
        } catch (const FtpFehler& e) {
            QVERIFY2(e.text().startsWith(meldung), qPrintable(e.text()));
        }
        const QStringList alle = Befehle(fake);
        const qsizetype stor = alle.indexOf("STOR");
        QCOMPARE(alle.mid(stor + 1), danach);
        // The temporary file is the one deleted, never the target.
        const QString temp = fake.befehle()[stor].mid(5);
        QCOMPARE(fake.befehle().constLast(), "DELE " + temp);
        QCOMPARE(meldungen.size(), 1); // only the line about the check in use
    }

    // A server that does not take SITE CHMOD: the file is replaced all the same, the status
    // list hears it once per connection, and the folder is listed only once.
    void rechteOhneSiteChmod() {
        FtpFakeServer fake;
        fake.anmeldung(" SIZE\r\n").keineXPruefsummen();
        OrdnerGelistet(fake, "-rwx------ 1 a b 3 Jan  1  2020 a.htm\r\n"
                             "-rwx------ 1 a b 3 Jan  1  2020 b.htm\r\n");
        for (const char* ziel : {"a.htm", "b.htm"}) {
            fake.passiv().antworte("STOR", "150 Los.").datenLesen().sende("226 Fertig.\r\n");
            fake.antworte("SIZE", "213 5");
            if (QByteArray(ziel) == "a.htm")
                fake.antworte("SITE", "502 SITE CHMOD nicht erlaubt.");
            fake.antworte("RNFR", "350 Weiter.").antworte("RNTO", "250 Umbenannt.");
        }
        QTemporaryDir lokal;
        const QString datei = Schreiben(lokal, "a.htm", "hallo");
        FtpSitzung ftp;
        fake.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        QStringList meldungen;
        const auto melder = [&](const QString& t) { meldungen << t; };
        FtpHochladen::Fuer(ftp).Senden(datei, "a.htm", true, melder);
        FtpHochladen::Fuer(ftp).Senden(datei, "b.htm", true, melder);
        QCOMPARE(meldungen.filter("SITE CHMOD").size(), 1);
        QCOMPARE(Befehle(fake).count("LIST"), 1);
        QCOMPARE(Befehle(fake).count("SITE"), 1);
        QCOMPARE(Befehle(fake).constLast(), QStringLiteral("RNTO"));
    }

    // The server's file gets the local file's modification time (MFMT on pyftpdlib), after the
    // rename as after the straight upload; switched off, it keeps the time of the upload.
    void zeitBleibtErhalten_data() {
        QTest::addColumn<bool>("sicher");
        QTest::newRow("sicher") << true;
        QTest::newRow("direkt") << false;
    }
    void zeitBleibtErhalten() {
        QFETCH(bool, sicher);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QTemporaryDir lokal;
        const QString datei = Schreiben(lokal, "a.htm", "hallo");
        const QDateTime zeit(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC);
        {
            QFile f(datei);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(zeit, QFileDevice::FileModificationTime));
        }
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        QStringList meldungen;
        const auto melder = [&](const QString& t) { meldungen << t; };
        FtpHochladen& h = FtpHochladen::Fuer(ftp);
        h.setZeitBehalten(true);
        h.Senden(datei, "a.htm", sicher, melder);
        QCOMPARE(Lesen(server.pfad("a.htm")), QByteArray("hallo"));
        QCOMPARE(QFileInfo(server.pfad("a.htm")).lastModified().toUTC(), zeit);
        QCOMPARE(meldungen.filter("Änderungszeit").size(), 0);
        h.setZeitBehalten(false);
        h.Senden(datei, "b.htm", sicher, melder);
        QVERIFY(QFileInfo(server.pfad("b.htm")).lastModified().toUTC() > zeit.addDays(1));
    }

    // A server with neither MFMT nor SITE UTIME (vsftpd) is named once per connection; the
    // files go out all the same.
    void zeitOhneMfmtEinmalJeVerbindung() {
        VsftpdTestServer server({});
        if (!server.laeuft())
            QSKIP(qPrintable(server.fehler()));
        QTemporaryDir lokal;
        const QString datei = Schreiben(lokal, "a.htm", "hallo");
        FtpSitzung ftp;
        ftp.setHost(QStringLiteral("127.0.0.1"));
        ftp.setPort(server.port());
        ftp.setUsername(QLatin1String(VsftpdTestServer::kBenutzer));
        ftp.setPassword(QStringLiteral("tarvik@example.org"));
        ftp.setTimeout(10000);
        QStringList meldungen;
        const auto melder = [&](const QString& t) { meldungen << t; };
        FtpHochladen& h = FtpHochladen::Fuer(ftp);
        h.setZeitBehalten(true);
        const QString ordner = QLatin1String(VsftpdTestServer::kSchreibordner);
        auto verbinden = [&] {
            ftp.Verbinden();
            ftp.Cwd(ordner);
        };
        verbinden();
        h.Senden(datei, "a.htm", true, melder);
        h.Senden(datei, "b.htm", false, melder);
        const QString zeile = QStringLiteral("Der Server behält die Änderungszeiten nicht");
        QCOMPARE(meldungen.filter(zeile).size(), 1);
        ftp.Trennen();
        verbinden();
        h.Senden(datei, "c.htm", true, melder);
        QCOMPARE(meldungen.filter(zeile).size(), 2);
        for (const char* n : {"a.htm", "b.htm", "c.htm"})
            QCOMPARE(Lesen(server.pfad(QLatin1String(n))), QByteArray("hallo"));
    }

    // Without MFMT, SITE UTIME: the short form first, then the one with five arguments; the
    // form that worked is used for the connection's further files.
    void zeitUeberSiteUtime() {
        FtpFakeServer fake;
        fake.anmeldung(" SIZE\r\n").keineXPruefsummen();
        fake.passiv().antworte("STOR", "150 Los.").datenLesen().sende("226 Fertig.\r\n");
        fake.antworte("SIZE", "213 5");
        fake.antworte("SITE", "501 Falsche Argumente.").antworte("SITE", "200 Zeit gesetzt.");
        fake.passiv().antworte("STOR", "150 Los.").datenLesen().sende("226 Fertig.\r\n");
        fake.antworte("SIZE", "213 5");
        fake.antworte("SITE", "200 Zeit gesetzt.");
        QTemporaryDir lokal;
        const QString datei = Schreiben(lokal, "a.htm", "hallo");
        {
            QFile f(datei);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC),
                                  QFileDevice::FileModificationTime));
        }
        FtpSitzung ftp;
        fake.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        QStringList meldungen;
        const auto melder = [&](const QString& t) { meldungen << t; };
        FtpHochladen& h = FtpHochladen::Fuer(ftp);
        h.setZeitBehalten(true);
        h.Senden(datei, "a.htm", false, melder);
        h.Senden(datei, "b.htm", false, melder);
        QCOMPARE(
            fake.befehle().filter("SITE"),
            QStringList({"SITE UTIME 20210304050607 a.htm",
                         "SITE UTIME a.htm 20210304050607 20210304050607 20210304050607 UTC",
                         "SITE UTIME b.htm 20210304050607 20210304050607 20210304050607 UTC"}));
        QCOMPARE(meldungen.filter("Änderungszeit").size(), 0);
    }

    // A STOR the server refuses outright made no file: the upload fails with the server's
    // reply, and no DELE goes after a temporary file that is not there.
    void verweigertesStorLoeschtNichts() {
        FtpFakeServer fake;
        fake.anmeldung(" SIZE\r\n").keineXPruefsummen();
        OrdnerGelistet(fake)
            .passiv()
            .antworte("STOR", "553 Nicht erlaubt.")
            .antworte("NOOP", "200 Ja.");
        QTemporaryDir lokal;
        const QString datei = Schreiben(lokal, "a.htm", "hallo");
        FtpSitzung ftp;
        fake.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        QStringList meldungen;
        try {
            FtpHochladen::Fuer(ftp).Senden(datei, "a.htm", true,
                                           [&](const QString& t) { meldungen << t; });
            QFAIL("the upload counted as sent");
        } catch (const FtpFehler& e) {
            QCOMPARE(e.code(), 553);
        }
        QVERIFY(ftp.Verbunden());
        QCOMPARE(ftp.Befehl("NOOP").code, 200); // nothing came between
        const QStringList alle = Befehle(fake);
        QCOMPARE(alle.mid(alle.indexOf("STOR") + 1), QStringList{"NOOP"});
        QCOMPARE(meldungen.size(), 1); // only the line about the check in use
    }
};

TARVIK_TEST_MAIN(TestFtpHochladen)
#include "tst_ftphochladen.moc"
