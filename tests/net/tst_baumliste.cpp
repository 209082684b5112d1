// The listing of a whole server tree over several connections: every folder and file of a
// tree on pyftpdlib (MLSD and LIST only) and on OpenSSH's sshd, hidden entries included, links
// named but never entered, a missing top folder, and the progress.
#include "support/testumgebung.h"

#include "config/einstellungen.h"
#include "net/baumliste.h"

#include "support/ftpfakeserver.h"
#include "support/ftptestserver.h"
#include "support/sshdtestserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

using namespace tarvik;
using namespace tarvik::test;

namespace {

bool Schreiben(const QString& pfad, const QByteArray& inhalt) {
    QDir().mkpath(pfad.left(pfad.lastIndexOf(u'/')));
    return BytesSchreiben(pfad, inhalt);
}

// 12 folders of 5 files each below `wurzel`, one hidden file, a link to the top folder.
void BaumAnlegen(const QString& wurzel) {
    for (int o = 0; o < 12; ++o)
        for (int d = 0; d < 5; ++d)
            QVERIFY(Schreiben(wurzel + QStringLiteral("/web/o%1/u/d%2.htm").arg(o).arg(d),
                              QByteArray(o + d, 'x')));
    QVERIFY(Schreiben(wurzel + QStringLiteral("/web/.htaccess"), "Deny"));
    QVERIFY(QFile::link(wurzel + QStringLiteral("/web"), wurzel + QStringLiteral("/web/schleife")));
}

TProjektDaten FtpProjekt(quint16 port) {
    TProjektDaten p;
    p.Server = QStringLiteral("127.0.0.1");
    p.Port = port;
    p.Benutzer = QString::fromLatin1(FtpTestServer::kBenutzer);
    p.Kennwort = QString::fromLatin1(FtpTestServer::kPasswort);
    p.LanVerbindung = true;
    return p;
}

struct Gelesen {
    BaumErgebnis baum;
    qint64 letzteOrdner = 0;
    qint64 letzteEintraege = 0;
};

// Every folder but the link is entered (the comparison enters only the folders it needs).
Gelesen Lesen(const TProjektDaten& p, const QString& wurzel, int verbindungen,
              const QString& auslassen = QStringLiteral("/schleife")) {
    Gelesen g;
    BaumListe liste(p, {}, {}, 20000, verbindungen);
    g.baum = liste.Lesen(
        wurzel, [auslassen](const QString& ordner) { return !ordner.endsWith(auslassen); },
        [&](qint64 o, qint64 e) {
            g.letzteOrdner = o;
            g.letzteEintraege = e;
        },
        {});
    return g;
}

void BaumPruefen(const Gelesen& g, const QString& wurzel) {
    QVERIFY2(g.baum.erfolg, qPrintable(g.baum.fehler));
    QVERIFY(!g.baum.wurzelFehlt);
    // The top folder, 12 folders and their subfolders: 25 listed.
    QCOMPARE(g.baum.ordner.size(), 25);
    QVERIFY(g.baum.ordner.contains(wurzel + QStringLiteral("/o11/u")));
    QVERIFY(!g.baum.ordner.contains(wurzel + QStringLiteral("/schleife")));
    // 60 files, 24 folders, the hidden file and the link.
    QCOMPARE(g.baum.eintraege.size(), 60 + 24 + 2);
    QCOMPARE(g.baum.gesehen, 86);
    const FtpListenEintrag d = g.baum.eintraege.value(wurzel + QStringLiteral("/o7/u/d3.htm"));
    QCOMPARE(d.art, FtpEintragArt::Datei);
    QCOMPARE(d.groesse, 10);
    QVERIFY(d.zeit.isValid());
    QVERIFY(g.baum.eintraege.contains(wurzel + QStringLiteral("/.htaccess")));
    // LIST and SFTP show the link as one; pyftpdlib's MLSD shows it as the folder it leads to.
    QVERIFY(g.baum.eintraege.value(wurzel + QStringLiteral("/schleife")).art !=
            FtpEintragArt::Datei);
    QVERIFY(!g.baum.ordner.contains(wurzel + QStringLiteral("/schleife")));
    // The last progress names the whole tree.
    QCOMPARE(g.letzteOrdner, 25);
    QCOMPARE(g.letzteEintraege, 86);
}

} // namespace

class TestBaumListe : public QObject {
    Q_OBJECT
private slots:
    void ftp_data() {
        QTest::addColumn<bool>("mlsd");
        QTest::addColumn<int>("verbindungen");
        QTest::newRow("MLSD, 4 Verbindungen") << true << 4;
        QTest::newRow("LIST -a, 3 Verbindungen") << false << 3;
        QTest::newRow("MLSD, 1 Verbindung") << true << 1;
    }
    void ftp() {
        QFETCH(bool, mlsd);
        QFETCH(int, verbindungen);
        FtpTestServer::Optionen o;
        o.mlst = mlsd;
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        BaumAnlegen(server.wurzel());
        const Gelesen g = Lesen(FtpProjekt(server.port()), QStringLiteral("/web"), verbindungen);
        BaumPruefen(g, QStringLiteral("/web"));
        QCOMPARE(g.baum.sekundengenau, mlsd);
    }

    void sftp() {
        SshdTestServer server;
        if (!server.laeuft())
            QSKIP(qPrintable(server.fehler()));
        BaumAnlegen(server.wurzel());
        TProjektDaten p;
        p.Server = QStringLiteral("127.0.0.1");
        p.Port = server.port();
        p.Benutzer = server.benutzer();
        p.Protokoll = 1;
        p.Schluesseldatei = server.schluesseldatei();
        p.HostschluesselSHA256 = server.hostSchluesselPin();
        p.LanVerbindung = true;
        const Gelesen g = Lesen(p, server.wurzel() + QStringLiteral("/web"), 3);
        BaumPruefen(g, server.wurzel() + QStringLiteral("/web"));
        QVERIFY(g.baum.sekundengenau);
    }

    // A folder not asked for is named, not listed.
    void nurVerlangteOrdner() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        BaumAnlegen(server.wurzel());
        const Gelesen g =
            Lesen(FtpProjekt(server.port()), QStringLiteral("/web"), 2, QStringLiteral("/o3"));
        QVERIFY2(g.baum.erfolg, qPrintable(g.baum.fehler));
        QVERIFY(!g.baum.ordner.contains(QStringLiteral("/web/o3")));
        QCOMPARE(g.baum.eintraege.value(QStringLiteral("/web/o3")).art, FtpEintragArt::Ordner);
        QVERIFY(!g.baum.eintraege.contains(QStringLiteral("/web/o3/u")));
        QVERIFY(g.baum.eintraege.contains(QStringLiteral("/web/o4/u/d0.htm")));
    }

    // The hashes of files by the command the server's FEAT offers: HASH after choosing its
    // algorithm; a file it refuses has none.
    void pruefsummen() {
        FtpFakeServer fake;
        const QByteArray hex(64, 'a');
        fake.anmeldung(" SIZE\r\n HASH SHA-1;SHA-256\r\n")
            .passiv()
            .antworte("LIST -a /web", "150 Liste.")
            .daten("-rw-r--r-- 1 u g 4 Jan 01 12:00 a.htm\r\n"
                   "-rw-r--r-- 1 u g 4 Jan 01 12:00 b.htm\r\n")
            .sende("226 Fertig.\r\n")
            .antworte("OPTS HASH SHA-256", "200 SHA-256.")
            .antworte("HASH /web/a.htm", "213 SHA-256 0-3 " + hex + " /web/a.htm")
            .antworte("HASH /web/b.htm", "550 Nein.");
        TProjektDaten p = FtpProjekt(fake.port());
        BaumListe liste(p, {}, {}, 10000, 1);
        const BaumErgebnis baum = liste.Lesen(QStringLiteral("/web"), {}, {}, {});
        QVERIFY2(baum.erfolg, qPrintable(baum.fehler + u'\n' + fake.befehle().join(u'\n')));
        QCOMPARE(baum.eintraege.size(), 2);
        const QHash<QString, QByteArray> hashes =
            liste.Pruefsummen({QStringLiteral("/web/a.htm"), QStringLiteral("/web/b.htm")}, {});
        QCOMPARE(hashes.size(), 1);
        QCOMPARE(hashes.value(QStringLiteral("/web/a.htm")), "sha-256:" + hex);
    }

    // A top folder that is not there is no failure: nothing is there.
    void wurzelFehlt() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const Gelesen g = Lesen(FtpProjekt(server.port()), QStringLiteral("/gibtsnicht"), 2);
        QVERIFY(g.baum.erfolg);
        QVERIFY(g.baum.wurzelFehlt);
        QVERIFY(g.baum.eintraege.isEmpty());
    }

    // An abort ends the listing at once, without success.
    void abbruch() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        BaumAnlegen(server.wurzel());
        BaumListe liste(FtpProjekt(server.port()), {}, {}, 20000, 2);
        QElapsedTimer uhr;
        uhr.start();
        const BaumErgebnis baum = liste.Lesen(
            QStringLiteral("/web"), [](const QString&) { return true; }, {}, {},
            [] { return true; });
        QVERIFY(!baum.erfolg);
        QCOMPARE(baum.fehler, QStringLiteral("Abgleich abgebrochen"));
        QVERIFY(uhr.elapsed() < 5000);
    }

    // A login refused on every connection fails with the server's reason.
    void anmeldungAbgelehnt() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        TProjektDaten p = FtpProjekt(server.port());
        p.Kennwort = QStringLiteral("falsch");
        const Gelesen g = Lesen(p, QStringLiteral("/"), 2);
        QVERIFY(!g.baum.erfolg);
        QVERIFY2(g.baum.fehler.contains(QStringLiteral("530")), qPrintable(g.baum.fehler));
    }
};

TARVIK_TEST_MAIN(TestBaumListe)
#include "tst_baumliste.moc"
