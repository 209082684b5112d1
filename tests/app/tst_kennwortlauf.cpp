// The program itself with passwords outside "tarvik.ini": an unattended run that takes one
// project's password from the keyring and another's from its command and leaves it nowhere in
// clear (file, log, output, a child's environment); "-kennwort PROJEKT" from standard input,
// with a keyring and without one; and a locked keyring, which ends its project at once with the
// ways out while the others go on.
#include "support/testumgebung.h"

#include "app/statuslistbox.h"
#include "app/tarvikanwendung.h"
#include "app/tf_uploader.h"
#include "config/einstellungen.h"
#include "config/inidatei.h"
#include "config/inischluessel.h"
#include "config/kennwort.h"
#include "config/schluesselbund.h"
#include "config/textdatei.h"
#include "config/verzeichnisse.h"
#include "dialogs/tf_projekte.h"
#include "support/ftptestserver.h"
#include "support/programmlauf.h"
#include "support/schluesselbundtest.h"
#include "support/sshdtestserver.h"
#include "tst_senden_aufbau.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <memory>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// General section for the tests that send through ProgrammLauf::laufen with "-ohnefenster"; the
// tests of "-kennwort" hand IniText an empty set instead.
const Schluessel Unbeaufsichtigt = {{QStringLiteral("Abbruch-Zeit"), "0"},
                                    {QStringLiteral("Automatisch beenden"), "1"}};

// Runs the program with `eingabe` on its standard input; the exit status, -1 when it hung.
int mitEingabe(ProgrammLauf& prog, const QStringList& argumente, const QByteArray& eingabe,
               const QMap<QString, QString>& aenderungen = {}) {
    // The result is -1 for a program that did not start or that crashed too, so a test expecting
    // 0, 1 or 2 cannot mistake such an end for a regular one.
    QProcess p;
    // `aenderungen` applies to the child alone. That is how a test takes the session bus away from
    // the program while the keyring of this process stays reachable.
    p.setProcessEnvironment(prog.umgebung(aenderungen));
    p.start(QStringLiteral(TARVIK_EXECUTABLE), argumente);
    if (!p.waitForStarted(10000))
        return -1;
    p.write(eingabe);
    // Gives the child an end of file after the last byte of `eingabe`. Without it, a program that
    // reads on past the given lines would wait until the 30 seconds are over.
    p.closeWriteChannel();
    const bool geendet = p.waitForFinished(30000);
    if (!geendet)
        p.kill();
    // After kill() this waits for the process to be really gone, so that the output read next is
    // complete. For a process that has already ended it returns at once.
    p.waitForFinished(5000);
    prog.ausgabe = QString::fromLocal8Bit(p.readAllStandardOutput());
    prog.fehlerausgabe = QString::fromLocal8Bit(p.readAllStandardError());
    // exitCode() means something only after a normal exit, hence the check of exitStatus() first.
    return geendet && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Builds a new IniDatei for each check, since the file is changed by another process and not
// through an object held here.
IniDatei iniVon(const ProgrammLauf& prog) {
    return IniDatei(prog.benutzer() + QStringLiteral("tarvik.ini"));
}

} // namespace

// One keyring, m_bund, serves all tests, so each test uses a label of its own and none depends on
// an entry left by another. QTest runs the slots in the order they are declared, which matters for
// the last one: it locks the keyring and nothing after it could read from there.
class TestKennwortLauf : public QObject {
    Q_OBJECT

    std::unique_ptr<SchluesselbundTest> m_bund;

    // The name serves as local folder, server folder and file content at once: "bund" gives the
    // local folder bund/, the server directory /bund and a file seite.htm holding "bund". Projects
    // on the same server therefore never mix their files. The password stays empty until the
    // caller adds a source for it, in `zusatz` or `kennwort`, before the ini text is built. The
    // server must already be running, as its port is copied here.
    TestProjekt projekt(const FtpTestServer& server, ProgrammLauf& prog, const QString& name) {
        TestProjekt p;
        p.name = name;
        p.port = server.port();
        p.kennwort.clear(); // nothing in the file
        p.lokal = prog.lokal(name + u'/');
        p.serverVerzeichnis = u'/' + name;
        p.autoProjekt = true;
        DateiSchreiben(prog.lokal(name + QStringLiteral("/seite.htm")), name.toUtf8());
        return p;
    }

private slots:
    // When this check fails, QTest runs none of the tests, so a missing keyring shows up as one
    // clear failure with its reason.
    void initTestCase() {
        m_bund = std::make_unique<SchluesselbundTest>();
        QVERIFY2(m_bund->bereit(), qPrintable(m_bund->fehler()));
    }
    void cleanupTestCase() { m_bund.reset(); }

    void unbeaufsichtigtOhneKennwortImKlartext() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        ProgrammLauf prog(QStringLiteral("tarvik-kennwort"));
        QString fehler;
        // The program finds the entry by this label, made of project name, user and host. The name
        // must therefore equal that of the project below, and the entry must exist before the
        // program starts.
        QVERIFY2(SchluesselbundSchreiben(QStringLiteral("Tarvik: bund (tarvik@127.0.0.1)"),
                                         QString::fromLatin1(FtpTestServer::kPasswort), fehler),
                 qPrintable(fehler));
        TestProjekt ausBund = projekt(server, prog, QStringLiteral("bund"));
        ausBund.zusatz = {{QStringLiteral("KennwortOrt"), QStringLiteral("Schluesselbund")}};
        ausBund.verbindungen = 3; // the further connections log in with it too
        // With seite.htm from projekt() this makes three files for the three connections.
        DateiSchreiben(prog.lokal(QStringLiteral("bund/zwei.htm")), "2");
        DateiSchreiben(prog.lokal(QStringLiteral("bund/drei.htm")), "3");
        // The command sees the environment the program gives its children, after the first
        // project's password was fetched; it reads its password from a file of its own.
        const QString umgebungDatei = prog.wurzel.path() + QStringLiteral("/umgebung.txt");
        const QString kennwortDatei = prog.wurzel.path() + QStringLiteral("/kennwort.txt");
        // The newline makes the command's output end the way a text file does; it is not part of
        // the password.
        QVERIFY(DateiSchreiben(kennwortDatei, QByteArray(FtpTestServer::kPasswort) + '\n'));
        TestProjekt ausBefehl = projekt(server, prog, QStringLiteral("befehl"));
        // Only the output of cat reaches the program as password, because env is redirected into a
        // file. The single quotes keep paths with spaces together for the shell. Both paths go
        // into one call of arg(), so a "%1" inside the first path would not be replaced again.
        ausBefehl.zusatz = {
            {QStringLiteral("KennwortBefehl"),
             QStringLiteral("sh -c \"env > '%1'; cat '%2'\"").arg(umgebungDatei, kennwortDatei)}};
        // The order counts: "bund" comes first, so its password has already been fetched when the
        // command of "befehl" records its environment.
        QVERIFY(DateiSchreiben(prog.benutzer() + QStringLiteral("tarvik.ini"),
                               IniText({ausBund, ausBefehl}, Unbeaufsichtigt)));

        QCOMPARE(prog.laufen(60000, {QStringLiteral("-ohnefenster")}), 0);
        // Compares the whole listing, so a file too many in the folder fails the test just as a
        // missing one does.
        QCOMPARE(DateienUnter(server.pfad("bund")),
                 QStringList({QStringLiteral("drei.htm"), QStringLiteral("seite.htm"),
                              QStringLiteral("zwei.htm")}));
        QVERIFY(QFile::exists(server.pfad("befehl/seite.htm")));

        const QByteArray kennwort(FtpTestServer::kPasswort);
        // The scrambled form is searched for as well, since the program can turn it back into the
        // password. This works because the same password gives the same scrambled text each time.
        const QByteArray verschluesselt =
            KennwortVerschluesseln(QString::fromLatin1(kennwort)).toLatin1();
        const QByteArray umgebung = DateiLesen(umgebungDatei);
        // An empty or missing record would pass the searches below without proving anything;
        // content also shows that the command ran.
        QVERIFY(!umgebung.isEmpty());
        for (const QByteArray& text :
             {DateiLesen(prog.benutzer() + QStringLiteral("tarvik.ini")),
              DateiLesen(prog.benutzer() + QStringLiteral("tarvik.log")), prog.ausgabe.toUtf8(),
              prog.fehlerausgabe.toUtf8(), umgebung}) {
            QVERIFY(!text.contains(kennwort));
            QVERIFY(!text.contains(verschluesselt));
        }
    }

    void kennwortSetzenInDenSchluesselbund() {
        ProgrammLauf prog(QStringLiteral("tarvik-kennwort"));
        TestProjekt p;
        // The project starts with both an old password and a command. Storing the new one has to
        // empty the first, leave the second alone and add the place KennwortOrt.
        p.name = QStringLiteral("Setzen");
        p.kennwort = QStringLiteral("altes");
        p.zusatz = {{QStringLiteral("KennwortBefehl"), QStringLiteral("pass show web/ftp")}};
        QVERIFY(DateiSchreiben(prog.benutzer() + QStringLiteral("tarvik.ini"), IniText({p}, {})));
        // One line of input is enough here: with a keyring at hand there is no question to answer
        // after the password.
        QCOMPARE(mitEingabe(prog, {QStringLiteral("-kennwort"), QStringLiteral("Setzen")},
                            "neu geheim\n"),
                 0);
        QVERIFY2(prog.fehlerausgabe.contains(QStringLiteral("im Schlüsselbund gespeichert")),
                 qPrintable(prog.fehlerausgabe));
        QCOMPARE(m_bund->geheimMitLabel(QStringLiteral("Tarvik: Setzen (tarvik@127.0.0.1)")),
                 QStringLiteral("neu geheim"));
        // The default "fehlt" tells a missing key from an empty one: the key has to be still
        // there, with nothing in it.
        QCOMPARE(iniVon(prog).readString(p.name, ini::Kennwort, "fehlt"), QString());
        QCOMPARE(iniVon(prog).readString(p.name, ini::KennwortOrt, {}),
                 QStringLiteral("Schluesselbund"));
        // Searches the raw file, so the password would be found under whatever key it had been
        // written.
        QVERIFY(!DateiLesen(prog.benutzer() + QStringLiteral("tarvik.ini")).contains("neu geheim"));
        QVERIFY(!prog.fehlerausgabe.contains(QLatin1String("neu geheim")));
        // The command keeps coming first; the user is told so.
        QVERIFY2(
            prog.fehlerausgabe.contains(QStringLiteral("KennwortBefehl \"pass show web/ftp\"")),
            qPrintable(prog.fehlerausgabe));
    }

    // No keyring (no session bus): asked whether to store it scrambled; with "-ohnefenster"
    // refused, naming the key KennwortBefehl. An unknown project ends with 2.
    void kennwortSetzenOhneSchluesselbund_data() {
        QTest::addColumn<QStringList>("argumente");
        QTest::addColumn<QByteArray>("eingabe");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("gespeichert");
        QTest::addColumn<QString>("meldung");
        // What the file must still hold in the rows where nothing is stored.
        const QString alt = KennwortVerschluesseln(QStringLiteral("altes"));
        // The first input line is the password, the second the answer to the question: "pw 2",
        // then "j".
        QTest::newRow("ja") << QStringList{"-kennwort", "Ohne"} << QByteArray("pw 2\nj\n") << 0
                            << KennwortVerschluesseln(QStringLiteral("pw 2"))
                            << "verschlüsselt in tarvik.ini speichern? [j/N]";
        QTest::newRow("nein") << QStringList{"-kennwort", "Ohne"} << QByteArray("pw 2\nn\n") << 1
                              << alt << "Nichts gespeichert";
        // The input holds a "j" here too, yet the old password must remain: the refusal does not
        // depend on the answer.
        QTest::newRow("ohnefenster") << QStringList{"-ohnefenster", "-kennwort", "Ohne"}
                                     << QByteArray("pw 2\nj\n") << 1 << alt << "KennwortBefehl";
        // The run names "Keins" while the file knows only "Ohne", whose entry is then checked for
        // being unchanged.
        QTest::newRow("unbekannt") << QStringList{"-kennwort", "Keins"} << QByteArray("pw\n") << 2
                                   << alt << "gibt es nicht";
    }
    void kennwortSetzenOhneSchluesselbund() {
        QFETCH(QStringList, argumente);
        QFETCH(QByteArray, eingabe);
        QFETCH(int, status);
        QFETCH(QString, gespeichert);
        QFETCH(QString, meldung);
        ProgrammLauf prog(QStringLiteral("tarvik-kennwort"));
        TestProjekt p;
        p.name = QStringLiteral("Ohne");
        p.kennwort = QStringLiteral("altes");
        QVERIFY(DateiSchreiben(prog.benutzer() + QStringLiteral("tarvik.ini"), IniText({p}, {})));
        QCOMPARE(mitEingabe(prog, argumente, eingabe,
                            {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString()}}),
                 status);
        QVERIFY2(prog.fehlerausgabe.contains(meldung), qPrintable(prog.fehlerausgabe));
        QCOMPARE(iniVon(prog).readString(p.name, ini::Kennwort, {}), gespeichert);
        // Holds for all four rows: the password went either into the ini file or nowhere, so no
        // entry may point to the keyring.
        QVERIFY(!iniVon(prog).valueExists(p.name, ini::KennwortOrt));
    }

    // The project editor of the main window moves an old scrambled password into the keyring;
    // the status list says so once, after the editor has closed.
    void umzugInDerStatusliste() {
        // This test runs the window inside the test process, so the directories are set up first;
        // IniDateiPfad() below is used only after that.
        VerzeichnisseEinrichten();
        // Settings and project data are shared by the whole process. Both are set back to their
        // defaults so that the window starts from the ini file written here alone.
        ProgrammEinstellungen() = {};
        ProjektDaten() = {};
        QVERIFY(TextDateiSchreiben(
            IniDateiPfad(),
            QStringLiteral("[Einstellungen]\r\nAktuelles Projekt=1\r\nAbbruch-Zeit=0\r\n"
                           "[Projekte]\r\n1=Alt\r\n[Alt]\r\nServer=alt.example\r\n"
                           "Benutzer=u\r\nKennwort=") +
                KennwortVerschluesseln(QStringLiteral("vom Fenster")) + QStringLiteral("\r\n")));
        MeldungsAttrappe meldungen;
        TF_Uploader w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        bool gespeichert = false;
        // Has to be started before ProjektVerwaltung(), which does not return while the modal
        // editor is open. The timer fires inside the editor's own event loop, saves and closes it.
        QTimer::singleShot(100, &w, [&] {
            auto* editor = qobject_cast<TF_Projekte*>(QApplication::activeModalWidget());
            // Without an editor `gespeichert` stays false, and the check after the call reports
            // it.
            if (!editor)
                return;
            QTest::mouseClick(editor->BitBtnSpeichern, Qt::LeftButton);
            gespeichert = true;
            // Closes the editor after the save, so that ProjektVerwaltung() returns; what was
            // saved stays saved.
            editor->reject();
        });
        w.ProjektVerwaltung();
        QVERIFY(gespeichert);
        // User and host in the label come from the ini text above: Benutzer=u and
        // Server=alt.example.
        QCOMPARE(m_bund->geheimMitLabel(QStringLiteral("Tarvik: Alt (u@alt.example)")),
                 QStringLiteral("vom Fenster"));
        const QStringList zeilen = w.ListBox->Eintraege().filter(QStringLiteral("übertragen"));
        QCOMPARE(zeilen.size(), 1);
        QVERIFY2(zeilen.first().contains(QStringLiteral("Projekt \"Alt\"")),
                 qPrintable(zeilen.first()));
        // The project loaded again reads its password from the keyring when it is needed.
        QVERIFY(ProjektDaten().Kennwort.isEmpty());
        QCOMPARE(ProjektDaten().KennwortOrt, QStringLiteral("Schluesselbund"));
    }

    // On a terminal the password is asked for and not echoed; the question that follows is.
    void kennwortAmTerminal() {
        ProgrammLauf prog(QStringLiteral("tarvik-kennwort"));
        TestProjekt p;
        p.name = QStringLiteral("Ohne");
        p.kennwort = QStringLiteral("altes");
        QVERIFY(DateiSchreiben(prog.benutzer() + QStringLiteral("tarvik.ini"), IniText({p}, {})));
        QProcess terminal;
        terminal.setProcessEnvironment(
            prog.umgebung({{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString()}}));
        // The pipes of a QProcess are no terminal, so the script stands between test and program.
        // After "--" each argument pairs the end of a prompt with its reply, parted by "=": the
        // prompt ending in "Ohne": gets "tty geheim", and [j/N] gets "j".
        terminal.start(QStringLiteral("python3"),
                       {QStringLiteral(TARVIK_TEST_SUPPORT_DIR "/kennwortterminal.py"),
                        QStringLiteral(TARVIK_EXECUTABLE), QStringLiteral("-kennwort"), p.name,
                        QStringLiteral("--"), QStringLiteral("\"Ohne\": =tty geheim"),
                        QStringLiteral("[j/N]=j")});
        QVERIFY(terminal.waitForFinished(45000));
        const QString gezeigt = QString::fromUtf8(terminal.readAllStandardOutput());
        QCOMPARE(terminal.exitCode(), 0);
        QVERIFY2(gezeigt.contains(QStringLiteral("Kennwort für Projekt \"Ohne\": ")),
                 qPrintable(gezeigt));
        QVERIFY2(!gezeigt.contains(QLatin1String("tty geheim")), qPrintable(gezeigt));
        // The reply "j" right after the question shows that echo is on again once the password has
        // been read.
        QVERIFY2(gezeigt.contains(QLatin1String("[j/N] j")), qPrintable(gezeigt));
        QCOMPARE(iniVon(prog).readString(p.name, ini::Kennwort, {}),
                 KennwortVerschluesseln(QStringLiteral("tty geheim")));
    }

    // A key file's passphrase kept in the keyring serves an unattended SFTP run, which could
    // never ask for it.
    void passphraseAusDemSchluesselbund() {
        // A running SSH agent could offer keys of its own and let the login succeed without the
        // passphrase, so it is taken out before anything starts.
        qunsetenv("SSH_AUTH_SOCK");
        SshdTestServer server;
        // A machine without a usable SSH server skips this test rather than failing it.
        if (!server.laeuft())
            QSKIP(qPrintable(server.fehler()));
        ProgrammLauf prog(QStringLiteral("tarvik-kennwort"));
        const QString schluessel = prog.wurzel.path() + QStringLiteral("/id_passphrase");
        QString fehler;
        QVERIFY2(
            SshdTestServer::SchluesselErzeugen(schluessel, QStringLiteral("pp-geheim"), &fehler),
            qPrintable(fehler));
        QVERIFY(server.schluesselZulassen(schluessel + QStringLiteral(".pub")));
        // A passphrase is filed under the path of its key file, not under user and host, so the
        // label needs the same path that "Schluesseldatei" gets below.
        QVERIFY2(
            SchluesselbundSchreiben(QStringLiteral("Tarvik: Sftp (Passphrase %1)").arg(schluessel),
                                    QStringLiteral("pp-geheim"), fehler),
            qPrintable(fehler));
        const QString web = server.wurzel() + QStringLiteral("/web");
        TestProjekt p;
        p.name = QStringLiteral("Sftp");
        p.port = server.port();
        p.benutzer = server.benutzer();
        p.kennwort.clear();
        p.lokal = prog.lokal(QStringLiteral("s/"));
        p.serverVerzeichnis = web;
        p.autoProjekt = true;
        // The pin of the host key goes in beforehand, as nobody is there to confirm an unknown
        // server.
        p.zusatz = {{QStringLiteral("Protokoll"), QStringLiteral("1")},
                    {QStringLiteral("Schluesseldatei"), schluessel},
                    {QStringLiteral("Hostschluessel-SHA256"), server.hostSchluesselPin()},
                    {QStringLiteral("PassphraseOrt"), QStringLiteral("Schluesselbund")}};
        QVERIFY(DateiSchreiben(prog.lokal(QStringLiteral("s/index.htm")), "a"));
        QVERIFY(DateiSchreiben(prog.benutzer() + QStringLiteral("tarvik.ini"),
                               IniText({p}, Unbeaufsichtigt)));
        QCOMPARE(prog.laufen(60000, {QStringLiteral("-ohnefenster")}), 0);
        QCOMPARE(DateiLesen(web + QStringLiteral("/index.htm")), QByteArray("a"));
        QVERIFY(!prog.ausgabe.contains(QLatin1String("pp-geheim")));
        QVERIFY(!DateiLesen(prog.benutzer() + QStringLiteral("tarvik.log")).contains("pp-geheim"));
    }

    // Last: the keyring stays locked for the rest of this process. The project whose password
    // is there ends with the line naming it and the three ways out, at once and without a
    // prompt; the next project still goes through; the exit status says one failed.
    void gesperrterSchluesselbundUnbeaufsichtigt() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        ProgrammLauf prog(QStringLiteral("tarvik-kennwort"));
        QString fehler;
        // Must come before sperren(): the entry has to exist, so that the lock and not a missing
        // password ends the project.
        QVERIFY2(SchluesselbundSchreiben(QStringLiteral("Tarvik: zu (tarvik@127.0.0.1)"),
                                         QString::fromLatin1(FtpTestServer::kPasswort), fehler),
                 qPrintable(fehler));
        QVERIFY2(m_bund->sperren(fehler), qPrintable(fehler));
        TestProjekt zu = projekt(server, prog, QStringLiteral("zu"));
        zu.zusatz = {{QStringLiteral("KennwortOrt"), QStringLiteral("Schluesselbund")}};
        TestProjekt offen = projekt(server, prog, QStringLiteral("offen"));
        offen.kennwort = QString::fromLatin1(FtpTestServer::kPasswort);
        // "zu" stands before "offen", so the second upload shows that the run went on after the
        // failure.
        QVERIFY(DateiSchreiben(prog.benutzer() + QStringLiteral("tarvik.ini"),
                               IniText({zu, offen}, Unbeaufsichtigt)));
        QElapsedTimer uhr;
        uhr.start();
        QCOMPARE(prog.laufen(30000, {QStringLiteral("-ohnefenster")}), 1);
        // The limit lies well under the 30 seconds allowed to the run, so a program that waited
        // long for an unlock would fail here even if it ended by itself.
        QVERIFY2(uhr.elapsed() < 20000, qPrintable(QString::number(uhr.elapsed())));
        QVERIFY(!QFile::exists(server.pfad("zu/seite.htm")));
        QVERIFY(QFile::exists(server.pfad("offen/seite.htm")));
        const QStringList zeilen = prog.ausgabe.split(u'\n');
        // Takes the first output line naming the project; the four texts must all stand in this
        // one line, not scattered over the output.
        const auto zeile = std::find_if(zeilen.begin(), zeilen.end(), [](const QString& z) {
            return z.contains(QLatin1String("Projekt \"zu\""));
        });
        QVERIFY2(zeile != zeilen.end(), qPrintable(prog.ausgabe));
        for (const char* teil :
             {"gesperrt", "Schlüsselbund entsperren", "KennwortBefehl", "tarvik -kennwort"})
            QVERIFY2(zeile->contains(QString::fromUtf8(teil)), qPrintable(*zeile));
        QVERIFY(prog.fehlerausgabe.isEmpty() ||
                !prog.fehlerausgabe.contains(QLatin1String("Eingabe")));
    }
};

TARVIK_TEST_MAIN_MIT(tarvik::TarvikAnwendung, TestKennwortLauf)
#include "tst_kennwortlauf.moc"
