// Publishing a whole update at once, the program itself against real servers: a watcher that
// reads the server's folder during the run sees every file old until the switch and every file
// new after it; a file the server refuses leaves the old site as it was; a run killed while it
// stages or while it switches is made up for by the next run.
#include "support/testumgebung.h"

#include "platform/uploadstatus.h"
#include "support/ftptestserver.h"
#include "support/programmlauf.h"
#include "support/sshdtestserver.h"
#include "tst_senden_aufbau.h"

#include <QDir>
#include <QRegularExpression>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// What the server's folder shows at one moment: how many targets hold their old bytes, how many
// their new ones, and how many temporary files of the program lie there.
struct Bild {
    int alt = 0;
    int neu = 0;
    int temp = 0;
    bool operator==(const Bild&) const = default;
};

struct Programm : ProgrammLauf {
    Programm() : ProgrammLauf(QStringLiteral("tarvik-aufeinmal")) {}

    QString web;                   // the project's folder on the server's disk
    QMap<QString, QByteArray> alt; // relative path -> old bytes (on the server before)
    QMap<QString, QByteArray> neu; // relative path -> new bytes (local)
    QList<Bild> bilder;            // what the watcher saw, in order

    // Files in four folders, the old version on the server, a new one of another size locally.
    void dateienAnlegen(int anzahl, qsizetype groesse) {
        for (int i = 0; i < anzahl; ++i) {
            const QString name = QStringLiteral("t%1/seite%2.htm").arg(i % 4).arg(i);
            alt.insert(name, QByteArray(groesse, char('a' + i % 20)));
            neu.insert(name, QByteArray(groesse + 7, char('A' + i % 20)));
            DateiSchreiben(web + u'/' + name, alt.value(name));
            DateiSchreiben(lokal(name), neu.value(name));
        }
    }
    void konfigurieren(TestProjekt p) {
        p.lokal = lokal();
        p.autoProjekt = true;
        p.sicher = true;
        p.zusatz.append({QStringLiteral("AllesAufEinmal"), QStringLiteral("1")});
        DateiSchreiben(benutzer() + QStringLiteral("tarvik.ini"),
                       IniText({p}, {{QStringLiteral("Abbruch-Zeit"), "0"},
                                     {QStringLiteral("Automatisch beenden"), "1"},
                                     {QStringLiteral("Kopie in Temp"), "0"}}));
        DateiSchreiben(benutzer() + QStringLiteral("tarvik.asc"), "");
    }
    Bild einmalSehen() const {
        Bild b;
        for (const QString& d : DateienUnter(web)) {
            if (d.section(u'/', -1).startsWith(QStringLiteral(".tarvik-")))
                ++b.temp;
            else if (alt.contains(d) && DateiLesen(web + u'/' + d) == alt.value(d))
                ++b.alt;
            else if (neu.contains(d) && DateiLesen(web + u'/' + d) == neu.value(d))
                ++b.neu;
        }
        return b;
    }
    // Two looks that agree: a rename between reading the targets and the temporary files
    // would count one file twice or not at all.
    Bild sehen() const {
        Bild b = einmalSehen();
        for (int i = 0; i < 5; ++i) {
            const Bild c = einmalSehen();
            if (c == b)
                break;
            b = c;
        }
        return b;
    }
    // Runs the program, looking at the server's folder every 50 ms; `toeten` decides from a
    // look and the standard output so far whether the program is killed (SIGKILL) now.
    int beobachten(const std::function<bool(const Bild&, const QByteArray&)>& toeten = {}) {
        bilder.clear();
        return ProgrammLauf::laufen(60000, {}, {}, [this, toeten](const QByteArray& aus) {
            bilder.append(sehen());
            return toeten && toeten(bilder.last(), aus);
        });
    }
    int markiert() {
        UploadStatus speicher(benutzer() + QStringLiteral("tarvik.db"));
        int n = 0;
        for (auto it = neu.begin(); it != neu.end(); ++it)
            n += speicher.ArchivBitGesetzt(lokal(it.key())) ? 1 : 0;
        return n;
    }
    QString bilderText() const {
        QStringList t;
        for (const Bild& b : bilder)
            t << QStringLiteral("%1/%2/%3").arg(b.alt).arg(b.neu).arg(b.temp);
        return t.join(u' ');
    }
};

// A pyftpdlib project: the server's root is the project's folder.
TestProjekt FtpProjekt(const FtpTestServer& server, int verbindungen) {
    TestProjekt p;
    p.port = server.port();
    p.verbindungen = verbindungen;
    return p;
}

} // namespace

class TestAllesAufEinmal : public QObject {
    Q_OBJECT
private slots:
    void altBisZurUmschaltungDannNeu_data() {
        QTest::addColumn<bool>("sftp");
        QTest::addColumn<int>("verbindungen");
        QTest::newRow("FTP, four connections") << false << 4;
        QTest::newRow("FTP, one connection") << false << 1;
        QTest::newRow("SFTP, four connections") << true << 4;
    }
    void altBisZurUmschaltungDannNeu() {
        QFETCH(bool, sftp);
        QFETCH(int, verbindungen);
        qunsetenv("SSH_AUTH_SOCK");
        Programm prog;
        std::unique_ptr<FtpTestServer> ftp;
        std::unique_ptr<SshdTestServer> ssh;
        TestProjekt p;
        if (sftp) {
            ssh = std::make_unique<SshdTestServer>();
            if (!ssh->laeuft())
                QSKIP(qPrintable(ssh->fehler()));
            prog.web = ssh->wurzel() + QStringLiteral("/web");
            p.port = ssh->port();
            p.benutzer = ssh->benutzer();
            p.kennwort.clear();
            p.serverVerzeichnis = prog.web;
            p.verbindungen = verbindungen;
            p.zusatz = {{QStringLiteral("Protokoll"), QStringLiteral("1")},
                        {QStringLiteral("Schluesseldatei"), ssh->schluesseldatei()},
                        {QStringLiteral("Hostschluessel-SHA256"), ssh->hostSchluesselPin()}};
        } else {
            // Throttled, so that staging takes long enough to be watched.
            FtpTestServer::Optionen o;
            o.drossel = 100 * 1024;
            ftp = std::make_unique<FtpTestServer>(o);
            QVERIFY2(ftp->laeuft(), qPrintable(ftp->fehler()));
            prog.web = ftp->wurzel();
            p = FtpProjekt(*ftp, verbindungen);
        }
        const int n = 24;
        prog.dateienAnlegen(n, sftp ? 200 * 1024 : 8 * 1024);
        prog.konfigurieren(p);

        QCOMPARE(prog.beobachten(), 0);

        const QString bilder = prog.bilderText();
        // Every look shows the old site or the new one; a look in the middle of the switch
        // (a few milliseconds, more on a busy machine) may show both, no more than twice.
        int gemischt = 0;
        bool staging = false;
        bool schonNeu = false;
        for (const Bild& b : prog.bilder) {
            QVERIFY2(b.alt + b.neu == n, qPrintable(bilder));
            if (b.alt > 0 && b.neu > 0)
                ++gemischt;
            if (b.alt == n && b.temp > 0)
                staging = true;
            if (b.neu == n)
                schonNeu = true;
            else
                QVERIFY2(!schonNeu, qPrintable(bilder)); // no way back
        }
        QVERIFY2(gemischt <= 2, qPrintable(bilder));
        if (!sftp) // the throttled transfers are watched under way
            QVERIFY2(staging, qPrintable(bilder));
        QCOMPARE(prog.sehen(), (Bild{0, n, 0}));
        QCOMPARE(prog.markiert(), 0);
        QVERIFY2(
            prog.ausgabe.contains(QString::number(n) + QStringLiteral(" Dateien bereitgestellt")),
            qPrintable(prog.ausgabe));
        const QRegularExpression fenster(
            QString::number(n) + QStringLiteral(" Dateien in (\\d+),(\\d) s veröffentlicht"));
        const auto m = fenster.match(prog.ausgabe);
        QVERIFY2(m.hasMatch(), qPrintable(prog.ausgabe));
        // Over loopback the whole switch takes far less than a second.
        QCOMPARE(m.captured(1), QStringLiteral("0"));
        // Staged before anything was switched.
        QVERIFY(prog.ausgabe.indexOf(QStringLiteral(" Dateien bereitgestellt")) <
                prog.ausgabe.indexOf(QStringLiteral(" erfolgreich gesendet")));
    }

    // The server refuses one file while they are staged: nothing visitors see has changed, no
    // temporary file is left, every file stays marked, and the project fails.
    void abgelehnteDateiLaesstAllesAlt() {
        FtpTestServer::Optionen o;
        o.stoerungen << QStringLiteral("--stor-ablehnen=15");
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Programm prog;
        prog.web = server.wurzel();
        const int n = 20;
        prog.dateienAnlegen(n, 4096);
        prog.konfigurieren(FtpProjekt(server, 4));

        QCOMPARE(prog.beobachten(), 1);

        QCOMPARE(prog.sehen(), (Bild{n, 0, 0}));
        for (const Bild& b : prog.bilder)
            QVERIFY2(b.neu == 0, qPrintable(prog.bilderText()));
        QCOMPARE(prog.markiert(), n);
        QVERIFY2(prog.ausgabe.contains(QStringLiteral("Kein Platz mehr")),
                 qPrintable(prog.ausgabe));
        QVERIFY2(prog.ausgabe.contains(QStringLiteral("bereitgestellte Dateien wieder entfernt")),
                 qPrintable(prog.ausgabe));
        QVERIFY(!prog.ausgabe.contains(QStringLiteral("veröffentlicht")));
    }

    // The server refuses one rename of the switch (also after the old file went aside): the
    // other files are switched, the refused one is named and stays old and marked, its staged
    // file is removed, and the project fails.
    void umschaltungAbgelehnt() {
        FtpTestServer::Optionen o;
        o.stoerungen << QStringLiteral("--rnto-ablehnen=seite5.htm");
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Programm prog;
        prog.web = server.wurzel();
        const int n = 12;
        prog.dateienAnlegen(n, 4096);
        prog.konfigurieren(FtpProjekt(server, 3));

        QCOMPARE(prog.beobachten(), 1);

        QVERIFY2(prog.sehen() == (Bild{1, n - 1, 0}),
                 qPrintable(DateienUnter(prog.web).join(u' ')));
        const QString abgelehnt = QStringLiteral("t1/seite5.htm");
        QCOMPARE(DateiLesen(prog.web + u'/' + abgelehnt), prog.alt.value(abgelehnt));
        QCOMPARE(prog.markiert(), 1);
        QVERIFY2(
            prog.ausgabe.contains(prog.lokal(abgelehnt) + QStringLiteral(" nicht veröffentlicht")),
            qPrintable(prog.ausgabe));
        QVERIFY2(prog.ausgabe.contains(QString::number(n - 1) + QStringLiteral(" Dateien in ")),
                 qPrintable(prog.ausgabe));
    }

    // SIGKILL while the files are staged and while they are switched (renames made slow by the
    // server); the next run sends every file and leaves nothing behind.
    void getoetetUndNachgeholt_data() {
        QTest::addColumn<bool>("beimUmschalten");
        QTest::newRow("while staging") << false;
        QTest::newRow("while switching") << true;
    }
    void getoetetUndNachgeholt() {
        QFETCH(bool, beimUmschalten);
        FtpTestServer::Optionen o;
        if (beimUmschalten)
            o.stoerungen << QStringLiteral("--rnto-pause=150");
        else
            o.drossel = 32 * 1024; // each file takes half a second: staging lasts seconds
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Programm prog;
        prog.web = server.wurzel();
        const int n = 16;
        prog.dateienAnlegen(n, beimUmschalten ? 8 * 1024 : 16 * 1024);
        prog.konfigurieren(FtpProjekt(server, 2));

        Bild beimToeten;
        QCOMPARE(prog.beobachten([&](const Bild& b, const QByteArray& aus) {
            // A quarter of the files staged, or in the middle of the switch.
            const bool jetzt =
                beimUmschalten ? b.neu > 0 && b.alt > 0 : aus.count(" bereitgestellt\n") >= n / 4;
            if (jetzt)
                beimToeten = b;
            return jetzt;
        }),
                 -1);
        QVERIFY2(prog.abgeschossen, qPrintable(prog.bilderText()));
        if (beimUmschalten) {
            // Every file not switched yet waits staged beside its target.
            QCOMPARE(beimToeten.neu + beimToeten.temp, n);
        } else {
            QCOMPARE(beimToeten.alt, n);
        }
        QCOMPARE(prog.markiert(), n); // nothing is recorded before the switch is done

        QCOMPARE(prog.beobachten(), 0);
        QCOMPARE(prog.sehen(), (Bild{0, n, 0}));
        QCOMPARE(prog.markiert(), 0);
        for (auto it = prog.neu.begin(); it != prog.neu.end(); ++it)
            QCOMPARE(DateiLesen(prog.web + u'/' + it.key()), it.value());
    }

    // A large file staged whole when the run is killed during the switch: the next run takes
    // its temporary file up where it is (the local file is unchanged) instead of sending it
    // again, and switches it with the rest.
    void getoetetGrosseDateiWirdFortgesetzt() {
        FtpTestServer::Optionen o;
        o.stoerungen << QStringLiteral("--rnto-pause=150");
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Programm prog;
        prog.web = server.wurzel();
        const int n = 8;
        prog.dateienAnlegen(n, 4096);
        // Last in the grid's order, so last in the one connection's series of renames.
        const QString gross = QStringLiteral("t9/gross.bin");
        prog.alt.insert(gross, QByteArray(1000, 'x'));
        prog.neu.insert(gross, ZufallsBytes(3 * 1024 * 1024, 43));
        QVERIFY(DateiSchreiben(prog.web + u'/' + gross, prog.alt.value(gross)));
        QVERIFY(DateiSchreiben(prog.lokal(gross), prog.neu.value(gross)));
        prog.konfigurieren(FtpProjekt(server, 1));

        Bild beimToeten;
        QCOMPARE(prog.beobachten([&](const Bild& b, const QByteArray&) {
            beimToeten = b;
            return b.neu >= 2;
        }),
                 -1);
        QCOMPARE(beimToeten.neu + beimToeten.temp, n + 1);
        QCOMPARE(DateiLesen(prog.web + u'/' + gross), prog.alt.value(gross));

        QCOMPARE(prog.beobachten(), 0);
        QVERIFY2(prog.ausgabe.contains(QStringLiteral("Übertragung wird bei 3145728 von 3145728 "
                                                      "Bytes fortgesetzt")),
                 qPrintable(prog.ausgabe));
        QCOMPARE(prog.sehen(), (Bild{0, n + 1, 0}));
        QCOMPARE(DateiLesen(prog.web + u'/' + gross), prog.neu.value(gross));
        QCOMPARE(prog.markiert(), 0);
    }
};

TARVIK_TEST_MAIN(TestAllesAufEinmal)
#include "tst_allesaufeinmal.moc"
