// A file that someone changed on the server since Tarvik sent it is not overwritten unasked:
// the unattended program leaves it, says so in red and ends with 1; the window asks (Ja, Nein,
// Alle, Keine). A file Tarvik never sent is replaced as always. Against pyftpdlib and OpenSSH.
#include "support/testumgebung.h"

#include "app/tarvikanwendung.h"
#include "components/meldungen.h"
#include "components/ueberschreibfrage.h"
#include "support/ftptestserver.h"
#include "support/programmlauf.h"
#include "support/sshdtestserver.h"
#include "tst_senden_lauf.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// Drives the unattended runs of this test. konfigurieren() has to come before laufen(), and once
// more after any change to the project, because the run sees only what was written to
// "tarvik.ini".
struct Programm : ProgrammLauf {
    Programm() : ProgrammLauf(QStringLiteral("tarvik-serveraenderung")) {}
    void konfigurieren(const TestProjekt& p) {
        DateiSchreiben(benutzer() + QStringLiteral("tarvik.ini"),
                       IniText({p}, {{QStringLiteral("Abbruch-Zeit"), "0"},
                                     {QStringLiteral("Automatisch beenden"), "1"},
                                     {QStringLiteral("Kopie in Temp"), "0"}}));
    }
    // This overload hides the inherited one, so the call inside has to name the base class.
    // Callers compare the returned exit code with 0 or 1.
    int laufen() {
        return ProgrammLauf::laufen(120000,
                                    {QStringLiteral("-ohnefenster"), QStringLiteral("-nolimit")});
    }
};

// A colleague's change on the server: other content of the same size, or another size.
bool Aendern(const QString& pfad, bool gleicheGroesse) {
    // Read before the write below, which sets the file's time to now.
    const QDateTime vorher = QFileInfo(pfad).lastModified();
    const QByteArray alt = DateiLesen(pfad);
    // The upper-case copy keeps the length but not the bytes: "eins" becomes "EINS", still 4
    // bytes, while "vom Kollegen" has 12. The old content therefore needs a lower-case letter, or
    // nothing would change.
    if (!DateiSchreiben(pfad, gleicheGroesse ? alt.toUpper() : QByteArray("vom Kollegen")))
        return false;
    QFile f(pfad);
    // ReadWrite keeps the content just written, where WriteOnly alone would cut the file to
    // nothing. Two days back is a gap that shows even in a listing that gives only minutes or the
    // day, and it makes the changed file older, so a check for newer files alone would miss it.
    return f.open(QIODevice::ReadWrite) &&
           f.setFileTime(vorher.addDays(-2), QFileDevice::FileModificationTime);
}

} // namespace

// Both tests take the same path: a first send puts the files on the server, one or two of them are
// then changed there, all local files get new content, and a second send has to tell the changed
// ones from the rest. Without the first send there would be nothing to compare the server's files
// with.
class TestServerAenderung : public QObject {
    Q_OBJECT
private slots:
    void unbeaufsichtigt_data() {
        QTest::addColumn<bool>("sftp");
        QTest::addColumn<bool>("sicher");
        QTest::addColumn<int>("verbindungen");
        QTest::addColumn<bool>("gleicheGroesse");
        QTest::newRow("sicher") << false << true << 1 << false;
        QTest::newRow("direkt") << false << false << 1 << false;
        QTest::newRow("gleiche Größe, andere Zeit") << false << true << 1 << true;
        QTest::newRow("mehrere Verbindungen") << false << true << 4 << false;
        QTest::newRow("SFTP") << true << true << 1 << true;
    }
    void unbeaufsichtigt() {
        QFETCH(bool, sftp);
        QFETCH(bool, sicher);
        QFETCH(int, verbindungen);
        QFETCH(bool, gleicheGroesse);
        // Keeps keys of a running SSH agent out of the login, so that it rests on the key file set
        // below.
        qunsetenv("SSH_AUTH_SOCK");
        std::unique_ptr<FtpTestServer> ftp;
        std::unique_ptr<SshdTestServer> ssh;
        TestProjekt p;
        QString web;
        if (sftp) {
            ssh = std::make_unique<SshdTestServer>();
            if (!ssh->laeuft())
                QSKIP(qPrintable(ssh->fehler()));
            // `web` is the folder on disk, which the test reads and writes directly. Over SFTP the
            // same path is also the server path; over FTP the server shows it as "/web".
            web = ssh->wurzel() + QStringLiteral("/web");
            p.port = ssh->port();
            p.benutzer = ssh->benutzer();
            p.kennwort.clear();
            p.zusatz = {{QStringLiteral("Protokoll"), QStringLiteral("1")},
                        {QStringLiteral("Schluesseldatei"), ssh->schluesseldatei()},
                        {QStringLiteral("Hostschluessel-SHA256"), ssh->hostSchluesselPin()}};
            p.serverVerzeichnis = web;
        } else {
            ftp = std::make_unique<FtpTestServer>();
            QVERIFY2(ftp->laeuft(), qPrintable(ftp->fehler()));
            web = ftp->pfad(QStringLiteral("web"));
            p.port = ftp->port();
            p.serverVerzeichnis = QStringLiteral("/web");
        }
        QVERIFY(QDir().mkpath(web));
        const QString x = web + QStringLiteral("/x.htm");
        const QString y = web + QStringLiteral("/y.htm");
        const QString z = web + QStringLiteral("/z.htm");
        // Not Tarvik's: replaced as always.
        QVERIFY(DateiSchreiben(z, "fremd, nie gesendet"));
        Programm prog;
        for (const char* n : {"x.htm", "y.htm", "z.htm"})
            QVERIFY(DateiSchreiben(prog.lokal(QLatin1String(n)), "eins"));
        p.lokal = prog.lokal();
        p.autoProjekt = true;
        p.sicher = sicher;
        p.verbindungen = verbindungen;
        // Writes the project as it stands now, so every field has to be set before.
        prog.konfigurieren(p);
        QVERIFY2(prog.laufen() == 0, qPrintable(prog.ausgabe));
        QCOMPARE(DateiLesen(z), QByteArray("eins"));

        QVERIFY(Aendern(x, gleicheGroesse));
        // Taken after the change, as the content that has to survive both later runs.
        const QByteArray kollege = DateiLesen(x);
        // All three files are due again. y and z show that leaving x alone does not stop the rest
        // of the run.
        for (const char* n : {"x.htm", "y.htm", "z.htm"})
            QVERIFY(DateiSchreiben(prog.lokal(QLatin1String(n)), "zwei, neu"));
        QCOMPARE(prog.laufen(), 1);
        QCOMPARE(DateiLesen(x), kollege);
        QCOMPARE(DateiLesen(y), QByteArray("zwei, neu"));
        QCOMPARE(DateiLesen(z), QByteArray("zwei, neu"));
        const QString pfad = sftp ? x : QStringLiteral("/web/x.htm");
        QVERIFY2(prog.ausgabe.contains(QStringLiteral("Auf dem Server geändert, nicht "
                                                      "überschrieben: ") +
                                       pfad),
                 qPrintable(prog.ausgabe));
        // Still not overwritten by the next run, which has only that file to send.
        QCOMPARE(prog.laufen(), 1);
        QCOMPARE(DateiLesen(x), kollege);
    }

    // The window asks, with the server path; "Alle" and "Keine" answer the rest of the run.
    void interaktiv_data() {
        QTest::addColumn<int>("antwort");
        QTest::addColumn<int>("verbindungen");
        QTest::addColumn<int>("fragen");
        QTest::addColumn<bool>("ueberschrieben");
        // Two files are changed on the server, so an answer for a single file leads to 2
        // questions, and one for the rest of the run to 1. With four connections the count stays
        // the same: "Alle" given once has to hold for all of them.
        QTest::newRow("Nein") << int(Antwort::Nein) << 1 << 2 << false;
        QTest::newRow("Ja") << int(Antwort::Ja) << 1 << 2 << true;
        QTest::newRow("Alle") << int(Antwort::Alle) << 1 << 1 << true;
        QTest::newRow("Keine") << int(Antwort::Keine) << 1 << 1 << false;
        QTest::newRow("Nein, mehrere Verbindungen") << int(Antwort::Nein) << 4 << 2 << false;
        QTest::newRow("Alle, mehrere Verbindungen") << int(Antwort::Alle) << 4 << 1 << true;
    }
    void interaktiv() {
        QFETCH(int, antwort);
        QFETCH(int, verbindungen);
        QFETCH(int, fragen);
        QFETCH(bool, ueberschrieben);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QVERIFY(QDir().mkpath(server.pfad(QStringLiteral("web"))));
        Lauf l;
        l.projekt.serverVerzeichnis = QStringLiteral("/web");
        l.projekt.sicher = true;
        l.projekt.verbindungen = verbindungen;
        const QStringList namen{QStringLiteral("a.htm"), QStringLiteral("b.htm"),
                                QStringLiteral("c.htm"), QStringLiteral("d.htm")};
        for (const QString& n : namen)
            QVERIFY(DateiSchreiben(l.datei(n), "eins"));
        l.starten(server.port(), {{QStringLiteral("Kopie in Temp"), "0"}});
        l.senden();
        QVERIFY(!l.fenster->LaufFehler);
        // a.htm gets another size (12 bytes instead of 4), c.htm keeps its size and differs in
        // time and content, so one run covers both kinds of change.
        QVERIFY(Aendern(server.pfad(QStringLiteral("web/a.htm")), false));
        QVERIFY(Aendern(server.pfad(QStringLiteral("web/c.htm")), true));
        for (const QString& n : namen)
            QVERIFY(DateiSchreiben(l.datei(n), "zwei, neu"));
        // Assigns the project again after the local files were rewritten, before the second send.
        l.fenster->Zuordnen(nullptr);

        QStringList gefragt;
        // Only the question with "Alle" and "Keine" is recorded and gets the row's answer; any
        // other message is cancelled and not counted. The lambda holds references to locals of
        // this test, so the previous handler is put back right after the send, before a failing
        // check can leave the function.
        const Beantworter vorher = setzeBeantworter([&](const Anfrage& a, QString*) {
            if (a.art != MeldungsArt::FrageAlleKeine)
                return Antwort::Abbrechen;
            gefragt << a.text;
            return Antwort(antwort);
        });
        l.senden();
        setzeBeantworter(vorher);

        QCOMPARE(gefragt.size(), fragen);
        // Spelled out in full to pin the wording for a.htm, while the text for c.htm comes from
        // FrageText().
        const QString a = QStringLiteral("Die Datei /web/a.htm wurde auf dem Server geändert, "
                                         "seit Tarvik sie gesendet hat. Überschreiben?");
        for (const QString& t : gefragt)
            QVERIFY2(t == a || t == UeberschreibFrage::FrageText(QStringLiteral("/web/c.htm")),
                     qPrintable(t));
        // With a single question either file may be the one asked about, so a.htm is required only
        // when both were.
        if (fragen == 2)
            QVERIFY(gefragt.contains(a));
        for (const char* n : {"web/a.htm", "web/c.htm"})
            QCOMPARE(DateiLesen(server.pfad(QLatin1String(n))) == "zwei, neu", ueberschrieben);
        // Unchanged on the server, so they are sent whatever the answer was.
        for (const char* n : {"web/b.htm", "web/d.htm"})
            QCOMPARE(DateiLesen(server.pfad(QLatin1String(n))), QByteArray("zwei, neu"));
        // A file that was not overwritten stays marked for the next send: a.htm and c.htm after
        // "Nein" or "Keine", none after "Ja" or "Alle".
        QCOMPARE(l.markiert().size(), ueberschrieben ? 0 : 2);
        // The summary counts what is still marked.
        QCOMPARE(l.fenster->AnzahlMarkiert, ueberschrieben ? 0 : 2);
    }
};

TARVIK_TEST_MAIN_MIT(tarvik::TarvikAnwendung, TestServerAenderung)
#include "tst_serveraenderung.moc"
