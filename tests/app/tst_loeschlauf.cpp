// Deleting on the server what was sent and is gone locally, end to end: the real program runs
// its auto project twice against pyftpdlib, whose log shows every command it received. The
// first run sends and records; the second runs after the local changes of each case.
#include "support/testumgebung.h"

#include "platform/loeschjournal.h"

#include "support/ftprelais.h"
#include "support/ftptestserver.h"
#include "support/programmlauf.h"
#include "support/sshdtestserver.h"
#include "support/vsftpdtestserver.h"
#include "tst_senden_aufbau.h"

#include <QTemporaryDir>

#include <sys/stat.h>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// The program, unattended without a window, in its private folders.
struct Programm : ProgrammLauf {
    Programm() : ProgrammLauf(QStringLiteral("tarvik-loeschen")) {}
    // An auto project that deletes, from the local folder to /web on the server at `port`.
    TestProjekt loeschProjekt(quint16 port) const {
        TestProjekt p;
        p.port = port;
        p.lokal = lokal();
        p.serverVerzeichnis = QStringLiteral("/web");
        p.autoProjekt = true;
        p.loeschen = true;
        return p;
    }
    void konfigurieren(const TestProjekt& projekt) { konfigurieren(QList<TestProjekt>{projekt}); }
    void konfigurieren(const QList<TestProjekt>& projekte) {
        DateiSchreiben(benutzer() + QStringLiteral("tarvik.ini"),
                       IniText(projekte, {{QStringLiteral("Abbruch-Zeit"), "0"},
                                          {QStringLiteral("Automatisch beenden"), "1"},
                                          {QStringLiteral("Kopie in Temp"), "0"}}));
    }
    int laufen(const QStringList& argumente = {}) {
        return ProgrammLauf::laufen(
            120000,
            QStringList{QStringLiteral("-ohnefenster"), QStringLiteral("-nolimit")} + argumente);
    }
};

// The commands of the server's log that start with one of the verbs, in order.
QStringList Befehle(const QString& log, const QStringList& verben) {
    QStringList b;
    for (const QString& zeile : TextLesen(log).split(u'\n'))
        for (const QString& v : verben)
            if (zeile.startsWith(v + u' '))
                b << zeile.trimmed();
    return b;
}

// A run that had nothing to do never connected, so it left no log.
void LogLeeren(const QString& log) {
    QFile::remove(log);
    QVERIFY(!QFileInfo::exists(log));
}

const QStringList Aendernd{QStringLiteral("STOR"), QStringLiteral("DELE"), QStringLiteral("RMD"),
                           QStringLiteral("RNFR"), QStringLiteral("MKD")};
const QStringList Loeschend{QStringLiteral("DELE"), QStringLiteral("RMD")};

} // namespace

class TestLoeschLauf : public QObject {
    Q_OBJECT
private slots:
    void loeschen_data() {
        QTest::addColumn<bool>("loeschen");
        QTest::addColumn<QString>("nieLoeschen");
        // Local paths removed before the second run; "*" empties the local folder, "!"
        // removes it.
        QTest::addColumn<QStringList>("entfernen");
        QTest::addColumn<bool>("vorschau");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("befehle"); // DELE and RMD of the second run
        QTest::addColumn<QStringList>("bleibt");  // still on the server afterwards
        QTest::addColumn<QStringList>("weg");     // gone from the server afterwards
        QTest::addColumn<int>("verbindungen");
        const QStringList keine;
        auto l = [](std::initializer_list<const char*> t) {
            QStringList r;
            for (const char* s : t)
                r << QString::fromUtf8(s);
            return r;
        };
        QStringList viele;
        for (int i = 1; i <= 11; ++i)
            viele << QStringLiteral("viel/f%1.htm").arg(i, 2, 10, QLatin1Char('0'));

        QTest::newRow("gesendet, lokal gelöscht")
            << true << QString() << l({"a.htm"}) << false << 0 << l({"DELE /web/a.htm"})
            << l({"web/c.pdf"}) << l({"web/a.htm"}) << 1;
        QTest::newRow("geschützt") << true << QStringLiteral("downloads/*;*.pdf") << l({"c.pdf"})
                                   << false << 0 << keine << l({"web/c.pdf"}) << keine << 1;
        QTest::newRow("ohne Loeschen")
            << false << QString() << l({"a.htm", "sub/b.htm"}) << false << 0 << keine
            << l({"web/a.htm", "web/sub/b.htm"}) << keine << 1;
        QTest::newRow("erstellter Ordner geleert")
            << true << QString() << l({"sub/b.htm"}) << false << 0
            << l({"DELE /web/sub/b.htm", "RMD /web/sub"}) << keine << l({"web/sub"}) << 1;
        QTest::newRow("vorgefundener Ordner bleibt")
            << true << QString() << l({"alt/d.htm"}) << false << 0 << l({"DELE /web/alt/d.htm"})
            << l({"web/alt"}) << l({"web/alt/d.htm"}) << 1;
        QTest::newRow("Vorschau") << true << QString() << l({"a.htm", "sub/b.htm"}) << true << 0
                                  << keine << l({"web/a.htm", "web/sub/b.htm"}) << keine << 1;
        QTest::newRow("lokaler Ordner leer") << true << QString() << l({"*"}) << false << 1 << keine
                                             << l({"web/a.htm", "web/sub/b.htm"}) << keine << 1;
        QTest::newRow("lokaler Ordner fehlt")
            << true << QString() << l({"!"}) << false << 1 << keine
            << l({"web/a.htm", "web/sub/b.htm"}) << keine << 1;
        QTest::newRow("mehr als 20 %") << true << QString() << viele << false << 1 << keine
                                       << l({"web/viel/f01.htm", "web/viel/f11.htm"}) << keine << 1;
        // Files sent by the run's further connections are recorded as well.
        QTest::newRow("mehrere Verbindungen")
            << true << QString() << l({"sub/b.htm", "a.htm"}) << false << 0
            << l({"DELE /web/a.htm", "DELE /web/sub/b.htm", "RMD /web/sub"}) << keine
            << l({"web/sub", "web/a.htm"}) << 4;
    }

    void loeschen() {
        QFETCH(bool, loeschen);
        QFETCH(QString, nieLoeschen);
        QFETCH(QStringList, entfernen);
        QFETCH(bool, vorschau);
        QFETCH(int, status);
        QFETCH(QStringList, befehle);
        QFETCH(QStringList, bleibt);
        QFETCH(QStringList, weg);
        QFETCH(int, verbindungen);

        QTemporaryDir logOrdner;
        const QString log = logOrdner.filePath(QStringLiteral("befehle.log"));
        FtpTestServer::TlsOptionen protokoll;
        protokoll.protokoll = log;
        FtpTestServer server({}, protokoll);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        // /web and /web/alt were there before Tarvik: it never removes them.
        QVERIFY(QDir().mkpath(server.pfad(QStringLiteral("web/alt"))));

        Programm prog;
        QStringList dateien{QStringLiteral("a.htm"), QStringLiteral("c.pdf"),
                            QStringLiteral("sub/b.htm"), QStringLiteral("alt/d.htm")};
        for (int i = 1; i <= 12; ++i)
            dateien << QStringLiteral("viel/f%1.htm").arg(i, 2, 10, QLatin1Char('0'));
        for (const QString& d : dateien)
            QVERIFY(DateiSchreiben(prog.lokal(d), d.toUtf8()));
        TestProjekt p;
        p.port = server.port();
        p.lokal = prog.lokal();
        p.serverVerzeichnis = QStringLiteral("/web");
        p.autoProjekt = true;
        p.loeschen = loeschen;
        p.nieLoeschen = nieLoeschen;
        p.verbindungen = verbindungen;
        prog.konfigurieren(p);
        QCOMPARE(prog.laufen(), 0);
        QCOMPARE(Befehle(log, {QStringLiteral("STOR")}).size(), dateien.size());
        QVERIFY(Befehle(log, {QStringLiteral("MKD")}).contains(QStringLiteral("MKD sub")));
        // A file Tarvik never sent, named like one it deletes.
        QVERIFY(DateiSchreiben(server.pfad(QStringLiteral("web/fremd.htm")), "fremd"));
        QVERIFY(DateiSchreiben(server.pfad(QStringLiteral("web/viel/a.htm")), "fremd"));

        LogLeeren(log);
        for (const QString& e : entfernen) {
            if (e == QLatin1String("!"))
                QVERIFY(QDir(prog.lokal()).removeRecursively());
            else if (e == QLatin1String("*"))
                for (const QString& d : dateien)
                    QVERIFY(QFile::remove(prog.lokal(d)));
            else
                QVERIFY(QFile::remove(prog.lokal(e)));
        }
        if (entfernen == QStringList{QStringLiteral("*")})
            for (const char* o : {"sub", "alt", "viel"})
                QVERIFY(QDir(prog.lokal()).rmdir(o));
        if (vorschau) // a new file shows in the plan as well
            QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("neu.htm")), "neu"));

        QCOMPARE(prog.laufen(vorschau ? QStringList{QStringLiteral("-vorschau")} : QStringList{}),
                 status);
        QCOMPARE(Befehle(log, Loeschend), befehle);
        for (const QString& b : bleibt + QStringList{QStringLiteral("web/fremd.htm"),
                                                     QStringLiteral("web/viel/a.htm")})
            QVERIFY2(QFileInfo::exists(server.pfad(b)), qPrintable(b));
        for (const QString& w : weg)
            QVERIFY2(!QFileInfo::exists(server.pfad(w)), qPrintable(w));
        if (status == 1)
            QVERIFY2(prog.ausgabe.contains(QStringLiteral("Sicherheitsbremse: ")) ||
                         prog.ausgabe.contains(QStringLiteral("Lokales Verzeichnis fehlt")),
                     qPrintable(prog.ausgabe));

        if (vorschau) {
            // Nothing changed on the server; the plan is on standard output.
            QCOMPARE(Befehle(log, Aendernd), QStringList());
            for (const QString& zeile : QStringList{
                     QStringLiteral("löschen: /web/a.htm"),
                     QStringLiteral("löschen: /web/sub/b.htm"),
                     QStringLiteral("Verzeichnis entfernen: /web/sub"),
                     QString(QStringLiteral("senden: ") + prog.lokal(QStringLiteral("neu.htm")) +
                             QStringLiteral(" -> /web/neu.htm"))})
                QVERIFY2(prog.ausgabe.contains(zeile + u'\n'), qPrintable(prog.ausgabe));
            // Nor in the record: the real run afterwards deletes what the preview showed.
            LogLeeren(log);
            QCOMPARE(prog.laufen(), 0);
            QCOMPARE(Befehle(log, Loeschend), QStringList({QStringLiteral("DELE /web/a.htm"),
                                                           QStringLiteral("DELE /web/sub/b.htm"),
                                                           QStringLiteral("RMD /web/sub")}));
        } else if (status == 0) {
            // The record follows the server: a third run has nothing left to delete.
            LogLeeren(log);
            QCOMPARE(prog.laufen(), 0);
            QCOMPARE(Befehle(log, Aendernd), QStringList());
        }
    }

    // The line breaks while the run deletes: it connects anew and goes on; everything that was
    // due is gone, the record with it, and the run ends with 0.
    void leitungBrichtBeimLoeschen_data() {
        QTest::addColumn<QByteArray>("befehl");
        QTest::newRow("Datei") << QByteArray("DELE");
        QTest::newRow("Verzeichnis") << QByteArray("RMD");
    }
    void leitungBrichtBeimLoeschen() {
        QFETCH(QByteArray, befehl);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QVERIFY(QDir().mkpath(server.pfad(QStringLiteral("web"))));
        FtpRelais relais(server.port());
        relais.kappenBei(befehl, 1);
        Programm prog;
        for (const QString& d :
             {QStringLiteral("a.htm"), QStringLiteral("b.htm"), QStringLiteral("sub/c.htm")})
            QVERIFY(DateiSchreiben(prog.lokal(d), d.toUtf8()));
        TestProjekt p = prog.loeschProjekt(relais.port());
        prog.konfigurieren(p);
        QCOMPARE(prog.laufen(), 0);
        QVERIFY(QFile::remove(prog.lokal(QStringLiteral("a.htm"))));
        QVERIFY(QDir(prog.lokal(QStringLiteral("sub"))).removeRecursively());

        QCOMPARE(prog.laufen(), 0);
        QVERIFY2(prog.ausgabe.contains(QStringLiteral("neuer Versuch 1 von 5")),
                 qPrintable(prog.ausgabe));
        for (const char* weg : {"web/a.htm", "web/sub/c.htm", "web/sub"})
            QVERIFY2(!QFileInfo::exists(server.pfad(QString::fromLatin1(weg))), weg);
        QVERIFY(QFileInfo::exists(server.pfad(QStringLiteral("web/b.htm"))));
        // Nothing is left to delete.
        QCOMPARE(prog.laufen(), 0);
        QVERIFY2(!prog.ausgabe.contains(QStringLiteral("Auf dem Server gelöscht")),
                 qPrintable(prog.ausgabe));
    }

    // A folder whose listing the server refuses shows nothing of its files: none is deleted,
    // the record stays and the run fails; a later run that can list it deletes them.
    void unlesbaresVerzeichnis() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QVERIFY(QDir().mkpath(server.pfad(QStringLiteral("web"))));
        FtpRelais relais(server.port());
        Programm prog;
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("a.htm")), "a"));
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("b.htm")), "b"));
        TestProjekt p = prog.loeschProjekt(relais.port());
        prog.konfigurieren(p);
        QCOMPARE(prog.laufen(), 0);
        QVERIFY(QFile::remove(prog.lokal(QStringLiteral("a.htm"))));

        relais.antwortenStatt("MLSD", "550 Zugriff verweigert.", 1);
        relais.antwortenStatt("LIST", "550 Zugriff verweigert.", 1, 2); // "LIST -a", "LIST"
        QVERIFY2(prog.laufen() == 1, qPrintable(prog.ausgabe));
        QVERIFY2(prog.ausgabe.contains(
                     QStringLiteral("Verzeichnis nicht lesbar, nicht gelöscht: /web/a.htm")),
                 qPrintable(prog.ausgabe));
        QVERIFY(QFileInfo::exists(server.pfad(QStringLiteral("web/a.htm"))));

        QVERIFY2(prog.laufen() == 0, qPrintable(prog.ausgabe));
        QVERIFY2(prog.ausgabe.contains(QStringLiteral("Auf dem Server gelöscht: /web/a.htm")),
                 qPrintable(prog.ausgabe));
        QVERIFY(!QFileInfo::exists(server.pfad(QStringLiteral("web/a.htm"))));
    }

    // vsftpd has no MLSD, its plain LIST hides dot files and it lists a folder it cannot read
    // as empty: a refused DELE is "gone" only when a listing that shows hidden entries lacks
    // the name. Otherwise the record stays, the run fails with the server's reason, and once
    // the server allows it a later run deletes the file.
    void verweigertesLoeschen_data() {
        QTest::addColumn<QString>("datei");
        QTest::addColumn<int>("rechte");     // of the server folder during the second run
        QTest::addColumn<bool>("serverWeg"); // removed on the server behind Tarvik's back
        QTest::newRow("versteckte Datei, Ordner schreibgeschützt")
            << QStringLiteral(".htaccess") << 0555 << false;
        QTest::newRow("Ordner nicht lesbar") << QStringLiteral("a.htm") << 0111 << false;
        QTest::newRow("versteckte Datei schon weg") << QStringLiteral(".htaccess") << 0755 << true;
    }
    void verweigertesLoeschen() {
        QFETCH(QString, datei);
        QFETCH(int, rechte);
        QFETCH(bool, serverWeg);
        VsftpdTestServer server({});
        if (!server.laeuft())
            QSKIP(qPrintable(server.fehler()));
        Programm prog;
        for (const QString& d :
             {QStringLiteral(".htaccess"), QStringLiteral("a.htm"), QStringLiteral("b.htm")})
            QVERIFY(DateiSchreiben(prog.lokal(d), d.toUtf8()));
        TestProjekt p;
        p.port = server.port();
        p.benutzer = QLatin1String(VsftpdTestServer::kBenutzer);
        p.lokal = prog.lokal();
        p.serverVerzeichnis =
            u'/' + QLatin1String(VsftpdTestServer::kSchreibordner) + QStringLiteral("/web");
        p.autoProjekt = true;
        p.loeschen = true;
        prog.konfigurieren(p);
        QCOMPARE(prog.laufen(), 0);
        const QString aufDemServer = server.pfad(QStringLiteral("web/") + datei);
        QVERIFY2(QFileInfo::exists(aufDemServer), qPrintable(prog.ausgabe));
        const QString pfad = p.serverVerzeichnis + u'/' + datei;

        QVERIFY(QFile::remove(prog.lokal(datei)));
        if (serverWeg)
            QVERIFY(QFile::remove(aufDemServer));
        const QByteArray web = QFile::encodeName(server.pfad(QStringLiteral("web")));
        QCOMPARE(::chmod(web.constData(), mode_t(rechte)), 0);
        const int status = prog.laufen();
        QCOMPARE(::chmod(web.constData(), 0755), 0);
        if (serverWeg) {
            QVERIFY2(status == 0, qPrintable(prog.ausgabe));
            QVERIFY2(prog.ausgabe.contains(QStringLiteral("Auf dem Server nicht mehr vorhanden: ") +
                                           pfad),
                     qPrintable(prog.ausgabe));
        } else {
            QVERIFY2(status == 1, qPrintable(prog.ausgabe));
            QVERIFY2(!prog.ausgabe.contains(QStringLiteral("nicht mehr vorhanden")),
                     qPrintable(prog.ausgabe));
            QVERIFY2(prog.ausgabe.contains(QStringLiteral("Fehler beim Löschen von: ") + pfad),
                     qPrintable(prog.ausgabe));
            QVERIFY(QFileInfo::exists(aufDemServer));
        }

        // The record followed what the server showed: deleted now, or nothing left to do.
        QVERIFY2(prog.laufen() == 0, qPrintable(prog.ausgabe));
        QCOMPARE(prog.ausgabe.contains(QStringLiteral("Auf dem Server gelöscht: ") + pfad),
                 !serverWeg);
        QVERIFY(!QFileInfo::exists(aufDemServer));
        QVERIFY(QFileInfo::exists(server.pfad(QStringLiteral("web/b.htm"))));
    }

    // The local file renamed to another letter case: the run sends it under the new name and
    // never deletes the old one, which on a server that folds case is the file just sent. The
    // old record goes, so later runs have nothing to delete. Both on a server that keeps the
    // two names apart and on one that folds case (and keeps the old spelling, as IIS does).
    void andereSchreibweise_data() {
        QTest::addColumn<bool>("faltend");
        QTest::newRow("Server trennt Schreibweisen") << false;
        QTest::newRow("Server faltet Schreibweisen") << true;
    }
    void andereSchreibweise() {
        QFETCH(bool, faltend);
        QTemporaryDir logOrdner;
        const QString log = logOrdner.filePath(QStringLiteral("befehle.log"));
        FtpTestServer::TlsOptionen protokoll;
        protokoll.protokoll = log;
        FtpTestServer::Optionen optionen;
        if (faltend)
            optionen.stoerungen = {QStringLiteral("--faltend")};
        FtpTestServer server(optionen, protokoll);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QVERIFY(QDir().mkpath(server.pfad(QStringLiteral("web"))));
        Programm prog;
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("Index.html")), "alt"));
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("b.htm")), "b"));
        TestProjekt p = prog.loeschProjekt(server.port());
        prog.konfigurieren(p);
        QCOMPARE(prog.laufen(), 0);
        QCOMPARE(DateiLesen(server.pfad(QStringLiteral("web/Index.html"))), QByteArray("alt"));

        QVERIFY(QFile::remove(prog.lokal(QStringLiteral("Index.html"))));
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("index.html")), "neu"));
        LogLeeren(log);
        QVERIFY2(prog.laufen() == 0, qPrintable(prog.ausgabe));
        QCOMPARE(Befehle(log, Loeschend), QStringList());
        QCOMPARE(DateiLesen(server.pfad(faltend ? QStringLiteral("web/Index.html")
                                                : QStringLiteral("web/index.html"))),
                 QByteArray("neu"));
        QCOMPARE(QDir(server.pfad(QStringLiteral("web"))).entryList(QDir::Files).size(),
                 faltend ? 2 : 3);
        QVERIFY2(prog.ausgabe.contains(
                     QStringLiteral("Gleicher Pfad in anderer Schreibweise, nicht gelöscht: "
                                    "/web/Index.html")),
                 qPrintable(prog.ausgabe));

        LogLeeren(log);
        QVERIFY2(prog.laufen() == 0, qPrintable(prog.ausgabe));
        QCOMPARE(Befehle(log, Aendernd), QStringList());
        QVERIFY2(!prog.ausgabe.contains(QStringLiteral("Index.html")), qPrintable(prog.ausgabe));
    }

    // Every deletion is kept in the store's journal; "-geloescht" prints the last 30 days,
    // newest first, and ends with 0 without connecting or sending anything.
    void journal() {
        QTemporaryDir logOrdner;
        const QString log = logOrdner.filePath(QStringLiteral("befehle.log"));
        FtpTestServer::TlsOptionen protokoll;
        protokoll.protokoll = log;
        FtpTestServer server({}, protokoll);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QVERIFY(QDir().mkpath(server.pfad(QStringLiteral("web"))));
        Programm prog;
        for (const QString& d : {QStringLiteral("a.htm"), QStringLiteral("sub/b.htm")})
            QVERIFY(DateiSchreiben(prog.lokal(d), d.toUtf8()));
        TestProjekt p = prog.loeschProjekt(server.port());
        prog.konfigurieren(p);
        QCOMPARE(prog.laufen(), 0);
        LoeschJournal frueher(prog.benutzer() + QStringLiteral("tarvik.db"));
        const QDateTime jetzt = QDateTime::currentDateTime();
        QVERIFY2(frueher.Vermerken({jetzt.addDays(-31), QStringLiteral("Alt"),
                                    QStringLiteral("/web/zu-alt.htm"), 5}),
                 qPrintable(frueher.fehler()));
        QVERIFY2(frueher.Vermerken({jetzt.addDays(-29), QStringLiteral("Alt"),
                                    QStringLiteral("/web/noch-drin.htm"), 5}),
                 qPrintable(frueher.fehler()));
        QVERIFY(QFile::remove(prog.lokal(QStringLiteral("a.htm"))));
        QVERIFY(QDir(prog.lokal(QStringLiteral("sub"))).removeRecursively());
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("c.htm")), "c"));
        QCOMPARE(prog.laufen(), 0);
        QVERIFY(!QFileInfo::exists(server.pfad(QStringLiteral("web/a.htm"))));

        // Not even a file waiting to be sent makes it connect.
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("d.htm")), "d"));
        LogLeeren(log);
        QCOMPARE(prog.laufen({QStringLiteral("/GELOESCHT")}), 0);
        QVERIFY(!QFileInfo::exists(log));
        QStringList pfade;
        for (const QString& zeile : prog.ausgabe.split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList teile = zeile.split(u'\t');
            QVERIFY2(teile.size() >= 3, qPrintable(prog.ausgabe));
            pfade << QStringList(teile.mid(1)).join(u' ');
        }
        // A file's size is the one recorded after its upload; a folder has none.
        QVERIFY2(pfade == (QStringList{QStringLiteral("Web /web/sub/"),
                                       QStringLiteral("Web /web/sub/b.htm 9 Bytes"),
                                       QStringLiteral("Web /web/a.htm 5 Bytes"),
                                       QStringLiteral("Alt /web/noch-drin.htm 5 Bytes")}),
                 qPrintable(prog.ausgabe));
    }

    // Over SFTP a file that someone else already removed from the server is known as gone
    // ("no such file", confirmed by the listing): the record goes and the run ends with 0, and
    // the next run has nothing left to do.
    void schonWegUeberSftp() {
        qunsetenv("SSH_AUTH_SOCK");
        SshdTestServer server;
        if (!server.laeuft())
            QSKIP(qPrintable(server.fehler()));
        const QString web = server.wurzel() + QStringLiteral("/web");
        Programm prog;
        for (const QString& d : {QStringLiteral("a.htm"), QStringLiteral("b.htm")})
            QVERIFY(DateiSchreiben(prog.lokal(d), d.toUtf8()));
        TestProjekt p;
        p.port = server.port();
        p.benutzer = server.benutzer();
        p.kennwort.clear();
        p.lokal = prog.lokal();
        p.serverVerzeichnis = web;
        p.autoProjekt = true;
        p.loeschen = true;
        p.zusatz = {{QStringLiteral("Protokoll"), QStringLiteral("1")},
                    {QStringLiteral("Schluesseldatei"), server.schluesseldatei()},
                    {QStringLiteral("Hostschluessel-SHA256"), server.hostSchluesselPin()}};
        prog.konfigurieren(p);
        QCOMPARE(prog.laufen(), 0);
        QVERIFY(QFileInfo::exists(web + QStringLiteral("/a.htm")));
        QVERIFY(QFile::remove(prog.lokal(QStringLiteral("a.htm"))));
        QVERIFY(QFile::remove(web + QStringLiteral("/a.htm"))); // gone behind Tarvik's back

        QVERIFY2(prog.laufen() == 0, qPrintable(prog.ausgabe));
        QVERIFY2(prog.ausgabe.contains(QStringLiteral("Auf dem Server nicht mehr vorhanden: ") +
                                       web + QStringLiteral("/a.htm")),
                 qPrintable(prog.ausgabe));
        QVERIFY2(prog.laufen() == 0, qPrintable(prog.ausgabe));
        QVERIFY2(!prog.ausgabe.contains(QStringLiteral("a.htm")), qPrintable(prog.ausgabe));
        QVERIFY(QFileInfo::exists(web + QStringLiteral("/b.htm")));
    }

    // A file that is no longer as Tarvik left it (a colleague put another of other size at its
    // path) is not deleted: the record goes, one line says so. A file that another project on
    // the same server folder still has locally is not deleted either; it is that project's now.
    void nurWasUnsIstWirdGeloescht_data() {
        QTest::addColumn<bool>("fremdeGroesse");
        // Changed with the same size: only its modification time tells (-1: left as it was).
        QTest::addColumn<int>("stundenVerschoben");
        QTest::addColumn<bool>("mlsd"); // false: the listing is LIST (minutes, local time)
        QTest::newRow("auf dem Server ersetzt") << true << -1 << true;
        QTest::newRow("anderes Projekt hat sie noch") << false << -1 << true;
        QTest::newRow("gleiche Größe, andere Zeit (MLSD)") << true << 0 << true;
        QTest::newRow("gleiche Größe, andere Zeit (LIST)") << true << 0 << false;
        // LIST shows the server's local time: an hour's difference may be its zone.
        QTest::newRow("eine Stunde daneben (LIST)") << false << 1 << false;
    }
    void nurWasUnsIstWirdGeloescht() {
        QFETCH(bool, fremdeGroesse);
        QFETCH(int, stundenVerschoben);
        QFETCH(bool, mlsd);
        FtpTestServer::Optionen optionen;
        optionen.mlst = mlsd;
        FtpTestServer server(optionen);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QVERIFY(QDir().mkpath(server.pfad(QStringLiteral("www"))));
        Programm prog;
        TestProjekt a;
        a.name = QStringLiteral("A");
        a.port = server.port();
        a.lokal = prog.lokal(QStringLiteral("a/"));
        a.serverVerzeichnis = QStringLiteral("/www");
        a.autoProjekt = true;
        a.loeschen = true;
        TestProjekt b = a;
        b.name = QStringLiteral("B");
        b.lokal = prog.lokal(QStringLiteral("b/"));
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("a/x.dat")), "gleich"));
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("b/x.dat")), "gleich"));
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("b/bleibt.dat")), "b")); // not empty
        const bool eigenes = fremdeGroesse || stundenVerschoben > 0;
        prog.konfigurieren(eigenes ? QList<TestProjekt>{b} : QList<TestProjekt>{a, b});
        QCOMPARE(prog.laufen(), 0);
        const QString x = server.pfad(QStringLiteral("www/x.dat"));
        QCOMPARE(DateiLesen(x), QByteArray("gleich"));
        const QDateTime gesendet = QFileInfo(x).lastModified();
        if (stundenVerschoben >= 0) {
            // A colleague's fix of the same length, days later; or the same file, an hour off.
            if (stundenVerschoben == 0)
                QVERIFY(DateiSchreiben(x, "GLEICH"));
            QFile f(x);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(
                f.setFileTime(stundenVerschoben == 0 ? gesendet.addDays(3) : gesendet.addSecs(3600),
                              QFileDevice::FileModificationTime));
        } else if (fremdeGroesse) { // a colleague's fix on the server
            QVERIFY(DateiSchreiben(x, "von Hand geändert"));
        }
        QVERIFY(QFile::remove(prog.lokal(QStringLiteral("b/x.dat"))));

        QVERIFY2(prog.laufen() == 0, qPrintable(prog.ausgabe));
        if (stundenVerschoben > 0) {
            QVERIFY2(!QFileInfo::exists(x), qPrintable(prog.ausgabe));
            return;
        }
        QVERIFY2(QFileInfo::exists(server.pfad(QStringLiteral("www/x.dat"))),
                 qPrintable(prog.ausgabe));
        QVERIFY2(prog.ausgabe.contains(fremdeGroesse
                                           ? QStringLiteral("Auf dem Server verändert, nicht "
                                                            "gelöscht: /www/x.dat")
                                           : QStringLiteral("Gehört zu einem anderen Projekt, "
                                                            "nicht gelöscht: /www/x.dat")),
                 qPrintable(prog.ausgabe));
        // Nothing is left to decide: the next run leaves the file alone without a word.
        QCOMPARE(prog.laufen(), 0);
        QVERIFY2(!prog.ausgabe.contains(QStringLiteral("x.dat")), qPrintable(prog.ausgabe));
        QVERIFY(QFileInfo::exists(server.pfad(QStringLiteral("www/x.dat"))));
    }
};

TARVIK_TEST_MAIN(TestLoeschLauf)
#include "tst_loeschlauf.moc"
