// Watching the local folder: the real program with -beobachten against a real FTP server sends
// each save, burst, new folder and deletion, waits out a server that is away and ends cleanly
// on SIGTERM; the main window's check box does the same for the current project.
#include "support/testumgebung.h"

#include "app/beobachten.h"
#include "support/ftprelais.h"
#include "support/ftptestserver.h"
#include "support/programmlauf.h"
#include "tst_senden_lauf.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <csignal>
#include <functional>

using namespace tarvik;
using namespace tarvik::test;

namespace {

constexpr int kRuhe = 300; // BeobachtenRuhe of these tests, ms

// The program with -beobachten in the background; its standard output as it comes.
struct Beobachtung : ProgrammLauf {
    Beobachtung() : ProgrammLauf(QStringLiteral("tarvik-beobachten")) {}
    QProcess p;
    QByteArray aus;

    void konfigurieren(const QList<TestProjekt>& projekte, const Schluessel& mehr = {}) {
        Schluessel e{{QStringLiteral("Abbruch-Zeit"), "0"},
                     {QStringLiteral("Automatisch beenden"), "1"}, // must not end it
                     {QStringLiteral("Verbindung trennen"), "2"},
                     {QStringLiteral("BeobachtenRuhe"), QString::number(kRuhe)}};
        e += mehr;
        DateiSchreiben(benutzer() + QStringLiteral("tarvik.ini"), IniText(projekte, e));
    }
    // `vorne`: a program that starts the real one (its last argument is the program).
    bool starten(const QStringList& vorne = {}) {
        p.setProcessEnvironment(umgebung());
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (vorne.isEmpty())
            p.start(QStringLiteral(TARVIK_EXECUTABLE), {QStringLiteral("-beobachten")});
        else
            p.start(vorne.first(), vorne.mid(1) + QStringList{QStringLiteral(TARVIK_EXECUTABLE),
                                                              QStringLiteral("-beobachten")});
        return p.waitForStarted(10000) &&
               bis([this] { return text().contains(u"\nBeobachtet: "); });
    }
    QString text() {
        aus += p.readAllStandardOutput();
        return QString::fromLocal8Bit(aus);
    }
    // Waits up to `ms` for `bedingung`; false when the program ended meanwhile or time ran out.
    bool bis(const std::function<bool()>& bedingung, int ms = 20000) {
        QElapsedTimer uhr;
        uhr.start();
        while (uhr.elapsed() < ms) {
            if (bedingung())
                return true;
            if (p.state() == QProcess::NotRunning)
                return bedingung();
            p.waitForReadyRead(20);
        }
        return bedingung();
    }
    // Sends the signal and answers the exit status (-1: it did not end within 15 s).
    int beenden(int signal = SIGTERM) {
        // Never pid 0: that would signal this test's whole process group.
        if (p.processId() > 0)
            ::kill(pid_t(p.processId()), signal);
        if (!p.waitForFinished(15000)) {
            p.kill();
            p.waitForFinished(5000);
            return -1;
        }
        text();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    ~Beobachtung() {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
    // How often the status list said that `relativ` (below the local folder "web/") went out.
    int gesendet(const QString& relativ) {
        return int(text().count(lokal(QStringLiteral("web/") + relativ) +
                                QStringLiteral(" erfolgreich gesendet\n")));
    }
};

TestProjekt Projekt(const Beobachtung& b, quint16 port) {
    TestProjekt p;
    p.port = port;
    p.lokal = b.lokal(QStringLiteral("web/"));
    p.serverVerzeichnis = QStringLiteral("/web");
    p.autoProjekt = true;
    return p;
}

bool Angekommen(const FtpTestServer& server, const QString& relativ, const QByteArray& inhalt,
                Beobachtung& b, int ms = 20000) {
    return b.bis(
        [&] {
            return DateiLesen(server.pfad(QStringLiteral("web/") + relativ)) == inhalt &&
                   QFileInfo::exists(server.pfad(QStringLiteral("web/") + relativ));
        },
        ms);
}

} // namespace

class TestBeobachten : public QObject {
    Q_OBJECT
private slots:
    void schalter() {
        QVERIFY(BeobachtenSchalter({QStringLiteral("-beobachten")}));
        QVERIFY(BeobachtenSchalter({QStringLiteral("-nolimit"), QStringLiteral("/BEOBACHTEN")}));
        QVERIFY(!BeobachtenSchalter({QStringLiteral("beobachten")}));
        QVERIFY(!BeobachtenSchalter({QStringLiteral("-beobachten2")}));
    }

    // A save, then a burst of 40 files in four folders: each goes out once, after the quiet
    // time; the program keeps running whatever "Automatisch beenden" says and ends on SIGINT.
    void speichernUndSchwall() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Beobachtung b;
        QVERIFY(DateiSchreiben(b.lokal(QStringLiteral("web/index.htm")), "start"));
        for (int o = 0; o < 4; ++o)
            QVERIFY(DateiSchreiben(b.lokal(QStringLiteral("web/o%1/alt.txt").arg(o)), "alt"));
        b.konfigurieren({Projekt(b, server.port())});
        QVERIFY2(b.starten(), qPrintable(b.text()));
        QVERIFY(Angekommen(server, QStringLiteral("index.htm"), "start", b));
        QVERIFY(b.text().contains(QStringLiteral("Beobachtet: ") + b.lokal(QStringLiteral("web/")) +
                                  QStringLiteral(" – zuletzt gesendet ")));

        QVERIFY(DateiSchreiben(b.lokal(QStringLiteral("web/index.htm")), "gespeichert"));
        QVERIFY(Angekommen(server, QStringLiteral("index.htm"), "gespeichert", b));
        QVERIFY(b.bis([&] { return b.gesendet(QStringLiteral("index.htm")) == 2; }));

        QStringList schwall;
        for (int o = 0; o < 4; ++o)
            for (int d = 0; d < 10; ++d) {
                schwall << QStringLiteral("o%1/d%2.txt").arg(o).arg(d);
                QVERIFY(DateiSchreiben(b.lokal(QStringLiteral("web/") + schwall.last()),
                                       schwall.last().toUtf8()));
            }
        for (const QString& d : std::as_const(schwall))
            QVERIFY2(Angekommen(server, d, d.toUtf8(), b), qPrintable(d));
        QTest::qWait(2 * kRuhe);
        for (const QString& d : std::as_const(schwall))
            QCOMPARE(b.gesendet(d), 1);
        QCOMPARE(b.gesendet(QStringLiteral("index.htm")), 2);
        QCOMPARE(b.gesendet(QStringLiteral("o0/alt.txt")), 1); // only the changes go out
        QVERIFY(QRegularExpression(QStringLiteral("\nBeobachtet: .* – zuletzt gesendet "
                                                  "\\d\\d:\\d\\d:\\d\\d\n"))
                    .match(b.text())
                    .hasMatch());
        QCOMPARE(b.beenden(SIGINT), 0);
    }

    // Over several connections: the second burst sends over the connections of the first, with
    // no new login.
    void verbindungenBleiben() {
        QTemporaryDir protokollOrdner;
        const QString protokoll = protokollOrdner.filePath(QStringLiteral("befehle.txt"));
        FtpTestServer::TlsOptionen t;
        t.protokoll = protokoll;
        FtpTestServer server(FtpTestServer::Optionen{}, t);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Beobachtung b;
        QVERIFY(QDir().mkpath(b.lokal(QStringLiteral("web"))));
        TestProjekt p = Projekt(b, server.port());
        p.verbindungen = 3;
        b.konfigurieren({p});
        QVERIFY2(b.starten(), qPrintable(b.text()));
        auto anmeldungen = [&] { return int(DateiLesen(protokoll).count("PASS ")); };
        for (int schwall = 1; schwall <= 2; ++schwall) {
            for (int d = 0; d < 6; ++d)
                QVERIFY(DateiSchreiben(
                    b.lokal(QStringLiteral("web/s%1/d%2.txt").arg(schwall).arg(d)), "x"));
            for (int d = 0; d < 6; ++d)
                QVERIFY(
                    Angekommen(server, QStringLiteral("s%1/d%2.txt").arg(schwall).arg(d), "x", b));
            QVERIFY(b.bis([&] {
                return b.text().count(QStringLiteral(" gesendet, 0 auf dem Server gelöscht")) ==
                       schwall;
            }));
            QCOMPARE(anmeldungen(), 3); // the window's connection and two further ones
        }
        QCOMPARE(b.beenden(), 0);
    }

    // A project whose folder holds the program's own folder (the home folder, say): the store,
    // log and temporary copy that a burst writes start no further burst.
    void eigeneDateienNicht() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Beobachtung b;
        TestProjekt p = Projekt(b, server.port());
        p.lokal = b.wurzel.path() + u'/';
        b.konfigurieren({p});
        QVERIFY2(b.starten(), qPrintable(b.text()));
        auto schwaelle = [&] {
            return int(b.text().count(QStringLiteral("geänderte Dateien in")));
        };
        const int vorher = schwaelle();
        QVERIFY(DateiSchreiben(b.lokal(QStringLiteral("neu.txt")), "neu"));
        QVERIFY(b.bis([&] { return DateiLesen(server.pfad("web/lokal/neu.txt")) == "neu"; }));
        QTest::qWait(4 * kRuhe);
        QCOMPARE(schwaelle(), vorher + 1);
        QCOMPARE(b.beenden(), 0);
    }

    // A folder made after the start, with files written into it at once, and a folder moved
    // into the tree: every file arrives in the mirrored server folder.
    void neuerOrdner() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Beobachtung b;
        QVERIFY(QDir().mkpath(b.lokal(QStringLiteral("web"))));
        b.konfigurieren({Projekt(b, server.port())});
        QVERIFY2(b.starten(), qPrintable(b.text()));
        QVERIFY(QDir().mkpath(b.lokal(QStringLiteral("web/neu/tief"))));
        QVERIFY(DateiSchreiben(b.lokal(QStringLiteral("web/neu/tief/a.txt")), "a"));
        QVERIFY(DateiSchreiben(b.lokal(QStringLiteral("web/neu/b.txt")), "b"));
        QVERIFY(DateiSchreiben(b.lokal(QStringLiteral("draussen/c/c.txt")), "c"));
        QVERIFY(QDir().rename(b.lokal(QStringLiteral("draussen/c")),
                              b.lokal(QStringLiteral("web/neu/c"))));
        QVERIFY(Angekommen(server, QStringLiteral("neu/tief/a.txt"), "a", b));
        QVERIFY(Angekommen(server, QStringLiteral("neu/b.txt"), "b", b));
        QVERIFY(Angekommen(server, QStringLiteral("neu/c/c.txt"), "c", b));
        // The new folder is watched itself.
        QVERIFY(DateiSchreiben(b.lokal(QStringLiteral("web/neu/tief/a.txt")), "a2"));
        QVERIFY(Angekommen(server, QStringLiteral("neu/tief/a.txt"), "a2", b));
        QCOMPARE(b.beenden(), 0);
    }

    // With "Loeschen=1" a file deleted locally and the files of a folder removed locally go on
    // the server too; what is still there stays.
    void loeschen() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Beobachtung b;
        for (const char* d : {"web/a.txt", "web/b.txt", "web/ordner/c.txt"})
            QVERIFY(DateiSchreiben(b.lokal(QString::fromLatin1(d)), d));
        TestProjekt p = Projekt(b, server.port());
        p.loeschen = true;
        b.konfigurieren({p});
        QVERIFY2(b.starten(), qPrintable(b.text()));
        QVERIFY(Angekommen(server, QStringLiteral("ordner/c.txt"), "web/ordner/c.txt", b));
        QVERIFY(QFile::remove(b.lokal(QStringLiteral("web/a.txt"))));
        QVERIFY(QDir(b.lokal(QStringLiteral("web/ordner"))).removeRecursively());
        QVERIFY(b.bis([&] {
            return !QFileInfo::exists(server.pfad("web/a.txt")) &&
                   !QFileInfo::exists(server.pfad("web/ordner/c.txt"));
        }));
        QVERIFY(QFileInfo::exists(server.pfad("web/b.txt")));
        QVERIFY(
            b.bis([&] { return b.text().contains(QStringLiteral("auf dem Server gelöscht")); }));
        QCOMPARE(b.beenden(), 0);
    }

    // A file written again while it is being sent goes out again after the next quiet time:
    // the server ends with the last bytes.
    void umschreibenWaehrendUpload() {
        FtpTestServer::Optionen o;
        o.drossel = 200 * 1024;
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Beobachtung b;
        QVERIFY(QDir().mkpath(b.lokal(QStringLiteral("web"))));
        b.konfigurieren({Projekt(b, server.port())}, {{QStringLiteral("Kopie in Temp"), "0"}});
        QVERIFY2(b.starten(), qPrintable(b.text()));
        const QByteArray eins(400 * 1024, 'a');
        QByteArray zwei(400 * 1024, 'b');
        zwei.append("ende");
        QVERIFY(DateiSchreiben(b.lokal(QStringLiteral("web/gross.bin")), eins));
        QVERIFY(b.bis([&] { return QFileInfo(server.pfad("web/gross.bin")).size() > 0; }));
        QVERIFY(QFileInfo(server.pfad("web/gross.bin")).size() < eins.size());
        QVERIFY(DateiSchreiben(b.lokal(QStringLiteral("web/gross.bin")), zwei));
        // It went out twice: the second time with the bytes it ended with.
        QVERIFY(b.bis([&] { return b.gesendet(QStringLiteral("gross.bin")) == 2; }, 30000));
        QCOMPARE(DateiLesen(server.pfad("web/gross.bin")), zwei);
        QTest::qWait(2 * kRuhe);
        QCOMPARE(b.gesendet(QStringLiteral("gross.bin")), 2);
        QCOMPARE(b.beenden(), 0);
    }

    // The server away for 10 s: the saves made meanwhile wait and go out when it is back.
    void serverWeg() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        FtpRelais relais(server.port());
        Beobachtung b;
        QVERIFY(DateiSchreiben(b.lokal(QStringLiteral("web/a.txt")), "a"));
        b.konfigurieren({Projekt(b, relais.port())});
        QVERIFY2(b.starten(), qPrintable(b.text()));
        QVERIFY(Angekommen(server, QStringLiteral("a.txt"), "a", b));
        QElapsedTimer uhr;
        uhr.start();
        relais.weg(10000);
        QVERIFY(DateiSchreiben(b.lokal(QStringLiteral("web/a.txt")), "a2"));
        QTest::qWait(3000);
        QVERIFY(DateiSchreiben(b.lokal(QStringLiteral("web/neu/b.txt")), "b"));
        QVERIFY(Angekommen(server, QStringLiteral("a.txt"), "a2", b, 60000));
        QVERIFY(Angekommen(server, QStringLiteral("neu/b.txt"), "b", b, 30000));
        QVERIFY2(uhr.elapsed() >= 9000, qPrintable(QString::number(uhr.elapsed())));
        QVERIFY(b.text().contains(QStringLiteral("neuer Versuch")));
        QCOMPARE(b.beenden(), 0);
    }

    // A file the server refuses for good (a folder of its name stands there) holds back none of
    // the others of its burst: the new try sends it last.
    void verweigerteDateiHaeltNichtsAuf() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QVERIFY(QDir().mkpath(server.pfad("web/a.txt")));
        Beobachtung b;
        QVERIFY(QDir().mkpath(b.lokal(QStringLiteral("web"))));
        b.konfigurieren({Projekt(b, server.port())});
        QVERIFY2(b.starten(), qPrintable(b.text()));
        QVERIFY(DateiSchreiben(b.lokal(QStringLiteral("web/a.txt")), "a"));
        QVERIFY(DateiSchreiben(b.lokal(QStringLiteral("web/b.txt")), "b"));
        QVERIFY(Angekommen(server, QStringLiteral("b.txt"), "b", b));
        QVERIFY(QFileInfo(server.pfad("web/a.txt")).isDir());
        QVERIFY(b.text().contains(QStringLiteral("Fehler beim Senden von: ") +
                                  b.lokal(QStringLiteral("web/a.txt"))));
        QCOMPARE(b.beenden(), 0);
    }

    // SIGTERM while the changes wait for a server that is away: the program ends at once, with
    // status 0.
    void sigtermWaehrendServerWeg() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        FtpRelais relais(server.port());
        Beobachtung b;
        QVERIFY(QDir().mkpath(b.lokal(QStringLiteral("web"))));
        b.konfigurieren({Projekt(b, relais.port())});
        QVERIFY2(b.starten(), qPrintable(b.text()));
        relais.weg(60000);
        QVERIFY(DateiSchreiben(b.lokal(QStringLiteral("web/a.txt")), "a"));
        QVERIFY(b.bis([&] { return b.text().contains(QStringLiteral("neuer Versuch")); }));
        QElapsedTimer uhr;
        uhr.start();
        QCOMPARE(b.beenden(), 0);
        QVERIFY2(uhr.elapsed() < 5000, qPrintable(QString::number(uhr.elapsed())));
    }

    // A watch limit lower than the tree's folders (in a user namespace of its own): said once,
    // with the limit and how to raise it, and the files of the folders that are not watched
    // still go out, by reading the whole selection.
    void grenze() {
        QProcess probe;
        probe.start(QStringLiteral("unshare"),
                    {QStringLiteral("-Ur"), QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("echo 3 > /proc/sys/user/max_inotify_watches")});
        if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit ||
            probe.exitCode() != 0)
            QSKIP("no user namespace of its own with a watch limit here");
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Beobachtung b;
        QVERIFY(DateiSchreiben(b.lokal(QStringLiteral("web/a/b/c/d/e/alt.txt")), "alt"));
        b.konfigurieren({Projekt(b, server.port())});
        QVERIFY2(b.starten({QStringLiteral("unshare"), QStringLiteral("-Ur"), QStringLiteral("sh"),
                            QStringLiteral("-c"),
                            QStringLiteral("echo 3 > /proc/sys/user/max_inotify_watches && "
                                           "exec \"$0\" \"$@\"")}),
                 qPrintable(b.text()));
        QVERIFY(b.bis([&] { return b.text().contains(QStringLiteral("max_user_watches = 3")); }));
        QVERIFY(DateiSchreiben(b.lokal(QStringLiteral("web/a/b/c/d/e/neu.txt")), "neu"));
        QVERIFY(Angekommen(server, QStringLiteral("a/b/c/d/e/neu.txt"), "neu", b));
        QVERIFY(DateiSchreiben(b.lokal(QStringLiteral("web/oben.txt")), "oben"));
        QVERIFY(Angekommen(server, QStringLiteral("oben.txt"), "oben", b));
        QCOMPARE(b.text().count(QStringLiteral("sudo sysctl fs.inotify.max_user_watches=")), 1);
        QCOMPARE(b.beenden(), 0);
    }

    // SIGTERM while a file is being sent: the transfer is aborted, its temporary files (on the
    // server and the local copy) are removed, the program ends with status 0.
    void sigtermWaehrendUebertragung() {
        FtpTestServer::Optionen o;
        o.drossel = 100 * 1024;
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Beobachtung b;
        QVERIFY(QDir().mkpath(b.lokal(QStringLiteral("web"))));
        TestProjekt p = Projekt(b, server.port());
        p.sicher = true;
        b.konfigurieren({p}, {{QStringLiteral("Kopie in Temp"), "1"}});
        QVERIFY2(b.starten(), qPrintable(b.text()));
        QVERIFY(DateiSchreiben(b.lokal(QStringLiteral("web/gross.bin")), QByteArray(2 << 20, 'x')));
        auto teile = [&] {
            return QDir(server.pfad("web"))
                .entryList({QStringLiteral(".tarvik-*")}, QDir::Files | QDir::Hidden);
        };
        QVERIFY(b.bis([&] {
            const QStringList t = teile();
            return !t.isEmpty() && QFileInfo(server.pfad("web/" + t.first())).size() > 0;
        }));
        QElapsedTimer uhr;
        uhr.start();
        QCOMPARE(b.beenden(SIGTERM), 0);
        QVERIFY(uhr.elapsed() < 10000);
        QVERIFY2(teile().isEmpty(), qPrintable(teile().join(u' ')));
        QVERIFY(!QFileInfo::exists(server.pfad("web/gross.bin")));
        QVERIFY(b.text().contains(QStringLiteral("Übertragung wurde abgebrochen")));
        QCOMPARE(DateienUnter(b.home()).filter(QStringLiteral("_temp")), QStringList());
    }

    // The check box of the main window watches the current project: a save goes out, the
    // status bar names the folder and the time; off, a save stays.
    void kastenImFenster() {
        MeldungsAttrappe meldungen;
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Lauf lauf;
        lauf.projekt.serverVerzeichnis = QStringLiteral("/");
        lauf.starten(server.port(), {{QStringLiteral("BeobachtenRuhe"), QString::number(kRuhe)}});
        auto* kasten = lauf.fenster->findChild<QCheckBox*>(QStringLiteral("CheckBox_Beobachten"));
        QVERIFY(kasten);
        QCOMPARE(kasten->text(), QStringLiteral("Ordner beobachten"));
        kasten->setChecked(true);
        QVERIFY(lauf.panel(0).startsWith(QStringLiteral("Beobachtet: ") + lauf.datei(QString())));
        QVERIFY(DateiSchreiben(lauf.datei(QStringLiteral("x.txt")), "x"));
        QTRY_COMPARE_WITH_TIMEOUT(DateiLesen(server.pfad("x.txt")), QByteArray("x"), 15000);
        QTRY_VERIFY(lauf.panel(0).contains(QStringLiteral(" – zuletzt gesendet ")) &&
                    !lauf.panel(0).contains(QStringLiteral("noch nichts")));
        QCOMPARE(lauf.modell()->AnzahlDateien(), 1); // the whole selection again
        kasten->setChecked(false);
        QVERIFY(DateiSchreiben(lauf.datei(QStringLiteral("y.txt")), "y"));
        QTest::qWait(3 * kRuhe);
        QVERIFY(!QFileInfo::exists(server.pfad("y.txt")));
    }
};

TARVIK_TEST_MAIN(TestBeobachten)
#include "tst_beobachten.moc"
