// The speed limit of a project (key "Bandbreite"): the connections of a run draw on one
// allowance, so an upload and a download side by side move no more together than the limit,
// measured over real servers (pyftpdlib for FTP, also over TLS, and OpenSSH's sshd for SFTP).
#include "support/testumgebung.h"

#include "support/ftptestserver.h"
#include "support/sshdtestserver.h"
#include "support/testzertifikate.h"

#include "config/einstellungen.h"
#include "net/transferverbindung.h"
#include "platform/drossel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <memory>

using namespace tarvik;
using tarvik::test::BytesSchreiben;
using tarvik::test::FtpTestServer;
using tarvik::test::SshdTestServer;
using tarvik::test::TestZertifikate;
using tarvik::test::ZufallsBytes;

namespace {

// A file that can't be opened gives the marker "<fehlt>", so it differs from an empty file and
// fails the comparison visibly.
QByteArray Lesen(const QString& pfad) {
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

} // namespace

// The servers start once and serve all rows. The FTP servers have to run; a missing sshd skips
// just the SFTP row.
class TestBandbreite : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<FtpTestServer> ftp;
    std::unique_ptr<FtpTestServer> ftps; // explicit FTP over TLS
    std::unique_ptr<SshdTestServer> sshd;
    TestZertifikate zertifikate;
    // Taken from the self-signed certificate and pinned in the project of the TLS row.
    QString fingerabdruck;

private slots:
    void initTestCase() {
        // Without this variable libssh finds no SSH agent, so keys of the developer's own agent
        // play no part in the SFTP login.
        qunsetenv("SSH_AUTH_SOCK");
        ftp = std::make_unique<FtpTestServer>();
        QVERIFY2(ftp->laeuft(), qPrintable(ftp->fehler()));
        QVERIFY2(zertifikate.ok(), qPrintable(zertifikate.fehler()));
        const auto paar =
            zertifikate.selbstSigniert(QStringLiteral("srv"), {QStringLiteral("IP:127.0.0.1")});
        fingerabdruck = TestZertifikate::fingerabdruck(paar.zertifikat);
        FtpTestServer::TlsOptionen tls;
        tls.tls = QStringLiteral("explicit");
        tls.zertifikat = paar.zertifikat;
        tls.schluessel = paar.schluessel;
        ftps = std::make_unique<FtpTestServer>(FtpTestServer::Optionen{}, tls);
        QVERIFY2(ftps->laeuft(), qPrintable(ftps->fehler()));
        // Not checked here: a failure in initTestCase would stop the FTP rows too. The SFTP row
        // asks laeuft() itself.
        sshd = std::make_unique<SshdTestServer>();
    }

    // No limit, no allowance; one limit, one allowance for every session under it.
    void eineFuerAlle() {
        QVERIFY(!Drossel::Gemeinsam(0));
        QVERIFY(!Drossel::Gemeinsam(-3));
        const std::shared_ptr<Drossel> a = Drossel::Gemeinsam(300);
        QVERIFY(a);
        // A KB is 1024 bytes here: 300 gives 307200 bytes per second.
        QCOMPARE(a->bytesProSekunde(), 300 * 1024);
        // Compares pointers, not rates: the same limit has to give the very same object while `a`
        // keeps it alive.
        QCOMPARE(Drossel::Gemeinsam(300), a);
        QVERIFY(Drossel::Gemeinsam(301) != a);
    }

    // Two connections, one sending and one fetching a file at the same time for over three
    // seconds: together they move the limit, within a tenth.
    void zweiVerbindungenHaltenDieGrenze_data() {
        QTest::addColumn<QString>("art");
        QTest::newRow("FTP") << "ftp";
        QTest::newRow("FTP über TLS") << "tls";
        QTest::newRow("SFTP") << "sftp";
    }
    void zweiVerbindungenHaltenDieGrenze() {
        QFETCH(QString, art);
        const bool sftp = art == QLatin1String("sftp");
        constexpr int kGrenzeKb = 400;
        constexpr qint64 kJeDatei = 650 * 1024; // 1.6 s of the limit each
        TProjektDaten p;
        p.Server = QStringLiteral("127.0.0.1");
        p.Bandbreite = kGrenzeKb;
        QString ordner; // the server folder, as the server names it and as seen on disk
        QString aufPlatte;
        if (sftp) {
            if (!sshd->laeuft())
                QSKIP(qPrintable(sshd->fehler()));
            p.Protokoll = 1;
            p.Port = sshd->port();
            p.Benutzer = sshd->benutzer();
            p.Schluesseldatei = sshd->schluesseldatei();
            p.HostschluesselSHA256 = sshd->hostSchluesselPin();
            // sshd names files by their real path, so both names are one; the FTP servers see
            // their root as "/", so there the two differ.
            ordner = sshd->wurzel() + QStringLiteral("/grenze");
            aufPlatte = ordner;
        } else {
            const FtpTestServer& server = art == QLatin1String("tls") ? *ftps : *ftp;
            if (&server == ftps.get()) {
                p.TLS = 1;
                p.ZertifikatSHA256 = fingerabdruck;
            }
            p.Port = server.port();
            p.Benutzer = QString::fromLatin1(FtpTestServer::kBenutzer);
            p.Kennwort = QString::fromLatin1(FtpTestServer::kPasswort);
            ordner = QStringLiteral("/grenze");
            aufPlatte = server.pfad(QStringLiteral("grenze"));
        }
        QVERIFY(QDir().mkpath(aufPlatte));
        // A folder for each row, so a her.bin fetched by an earlier row can't pass for this one's.
        const QString lokal = tarvik::test::TestWurzel() + "/" + art;
        QVERIFY(QDir().mkpath(lokal));
        const QByteArray hoch = ZufallsBytes(kJeDatei, 1);
        const QByteArray her = ZufallsBytes(kJeDatei, 2);
        QVERIFY(BytesSchreiben(lokal + "/hoch.bin", hoch));
        QVERIFY(BytesSchreiben(aufPlatte + "/her.bin", her));

        TransferVerbindung senden(p, {}, {}, 10000);
        TransferVerbindung holen(p, {}, {}, 10000);
        int verbunden = 0;
        // A QVERIFY2 that fails in the callback leaves only the callback: the count stays below 2
        // and the wait below runs out.
        for (TransferVerbindung* v : {&senden, &holen})
            v->Verbinden([&](const VerbindenErgebnis& e) {
                QVERIFY2(e.verbunden, qPrintable(e.fehler));
                ++verbunden;
            });
        // Both logins are done before the clock starts, so their time doesn't lower the measured
        // rate.
        QTRY_COMPARE_WITH_TIMEOUT(verbunden, 2, 20000);

        SendeAuftrag s;
        s.quelle = lokal + "/hoch.bin";
        s.name = QStringLiteral("hoch.bin");
        s.ziel = ordner;
        HoleAuftrag h;
        h.entfernt = ordner + "/her.bin";
        h.lokal = lokal + "/her.bin";
        QList<TransferErgebnis> ergebnisse;
        const auto fertig = [&](const TransferErgebnis& e) { ergebnisse << e; };
        QElapsedTimer uhr;
        uhr.start();
        senden.Senden(s, fertig);
        // Started without waiting for the upload, so both transfers are under way in the same
        // event loop.
        holen.Holen(h, fertig);
        QTRY_COMPARE_WITH_TIMEOUT(ergebnisse.size(), 2, 30000);
        // Read before the files are compared, so that reading them back doesn't count as transfer
        // time.
        const double sekunden = double(uhr.elapsed()) / 1000.0;
        for (const TransferErgebnis& e : ergebnisse)
            QVERIFY2(e.erfolg, qPrintable(e.fehler));
        QCOMPARE(Lesen(aufPlatte + "/hoch.bin"), hoch);
        QCOMPARE(Lesen(lokal + "/her.bin"), her);

        // Both files together are 1300 KB, which at 400 KB/s takes 3.25 s. If each connection had
        // the limit to itself, they would need about 1.6 s and show 800 KB/s.
        const double kbProSekunde = 2.0 * double(kJeDatei) / 1024.0 / sekunden;
        // The bound holds both ways: 360 to 440 KB/s pass, that is about 2.95 to 3.61 s, so a
        // limit that slows too much fails as well.
        QVERIFY2(qAbs(kbProSekunde / kGrenzeKb - 1.0) <= 0.10,
                 qPrintable(QStringLiteral("%1 KB/s in %2 s bei einer Grenze von %3 KB/s")
                                .arg(kbProSekunde, 0, 'f', 1)
                                .arg(sekunden, 0, 'f', 2)
                                .arg(kGrenzeKb)));
    }
};

TARVIK_TEST_MAIN(TestBandbreite)
#include "tst_bandbreite.moc"
