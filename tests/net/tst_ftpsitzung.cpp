/*
 * Runs FtpSitzung against live FTP servers and checks each step from two sides: what the session
 * reports through return values, exceptions and signals, and what then lies in the server's folder
 * on disk. Two servers share one root and differ only in whether they offer MLST, so the same
 * files can be listed in both ways; tests that need a slow line, TLS or another server program
 * start their own. Each test makes its own session, but the shared root keeps its files from one
 * test to the next, so later tests see what earlier ones left there. The local folder, by
 * contrast, is emptied before each test function and data row. Many tests end with another
 * command, which shows that an error or abort left the session usable.
 */
#include "support/testumgebung.h"

#include "support/ftptestserver.h"
#include "support/testzertifikate.h"
#include "support/vsftpdtestserver.h"

#include "net/ftpherunterladen.h"
#include "net/ftpsitzung.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using tarvik::FtpFehler;
using tarvik::FtpSitzung;
using tarvik::FtpStatus;
using tarvik::FtpTransferType;
using tarvik::FtpWorkMode;
using tarvik::test::FtpTestServer;

namespace {

// The fixed seed makes the generated words the same in each run, so a failing transfer can be
// repeated. The bytes are filled four at a time; memcpy stores each word without asking for an
// aligned address.
QByteArray Zufall(qsizetype n) {
    QByteArray d(n, Qt::Uninitialized);
    QRandomGenerator gen(4711);
    for (qsizetype i = 0; i + 4 <= n; i += 4) {
        const quint32 z = gen.generate();
        memcpy(d.data() + i, &z, 4);
    }
    return d;
}

// Returns void because QVERIFY leaves its function with a plain return. If the file cannot be
// opened, the test is marked as failed, but the caller still runs on. The file is closed on
// return, so a transfer started next finds the whole content.
void Schreiben(const QString& pfad, const QByteArray& inhalt) {
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(inhalt);
}

// A file that cannot be opened gives a marker text, not an empty array. Otherwise a missing file
// would pass as an empty one, for instance in asciiWandeltZeilenenden, which expects the
// downloaded empty file to equal QByteArray().
QByteArray Lesen(const QString& pfad) {
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

// Reads the file through the hash as a stream, so large files are compared without loading them.
// An unreadable file gives an empty result, which differs from the 32 hex digits of a file that
// was read, even of an empty one.
QByteArray Pruefsumme(const QString& pfad) {
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(&f);
    return h.result().toHex();
}

// Records the session's events.
struct Protokoll {
    // The lambdas write into this very object, so a copy would get no events. Only what happens
    // after construction is recorded: anmelden creates it before the login to see the connection
    // steps, binaerRundreise after it to see the transfer alone.
    explicit Protokoll(FtpSitzung& s) {
        QObject::connect(&s, &FtpSitzung::Status, &s, [this](FtpStatus st, const QString& t) {
            status.append(st);
            texte.append(t);
        });
        QObject::connect(&s, &FtpSitzung::WorkBegin, &s, [this](FtpWorkMode, qint64 m) {
            maximum = m;
            ++beginn;
        });
        QObject::connect(&s, &FtpSitzung::Work, &s,
                         [this](FtpWorkMode, qint64 n) { werte.append(n); });
        QObject::connect(&s, &FtpSitzung::WorkEnd, &s, [this](FtpWorkMode) { ++ende; });
        QObject::connect(&s, &FtpSitzung::Disconnected, &s, [this] { ++getrennt; });
        QObject::connect(&s, &FtpSitzung::CreateFTPList, &s, [this] { ++listeErstellt; });
        QObject::connect(&s, &FtpSitzung::RetrievedDir, &s, [this] { ++listeGelesen; });
    }
    QList<FtpStatus> status;
    QStringList texte;
    QList<qint64> werte;
    // -1 means that no WorkBegin has come yet. The upload of an empty file is compared with 0,
    // which this start value cannot satisfy by itself.
    qint64 maximum = -1;
    int beginn = 0, ende = 0, getrennt = 0, listeErstellt = 0, listeGelesen = 0;
};

} // namespace

// Qt Test calls the private slots in the order of their declaration, initTestCase once at the
// start and init before each function and again for each data row. A slot whose name ends in _data
// supplies the rows for the function of the same name.
class TestFtpSitzung : public QObject {
    Q_OBJECT
private:
    // Members are destroyed in reverse order, so nurList goes before server, in whose root it
    // works. Keep server declared first.
    std::unique_ptr<FtpTestServer> server;  // lists by MLSD
    std::unique_ptr<FtpTestServer> nurList; // the same root, listed by LIST
    // Ends with a slash, so the tests append file names directly.
    QString lokal;                          // local folder of the current test

    // Logs in to one of the two shared servers. Settings such as passive mode are left alone, so a
    // test sets them before this call. As both servers have the same root, server->pfad() finds
    // the files on disk whichever of them the session talks to.
    void verbinden(FtpSitzung& ftp, bool leser = false, bool mlst = true) {
        (mlst ? server : nurList)->anmeldedatenSetzen(ftp, leser);
        ftp.setTimeout(10000);
        ftp.Verbinden();
    }

private slots:
    // The first server has to run before the second is set up, because the second takes its root
    // from it.
    void initTestCase() {
        server = std::make_unique<FtpTestServer>();
        QVERIFY2(server->laeuft(), qPrintable(server->fehler()));
        FtpTestServer::Optionen ohneMlst;
        ohneMlst.wurzel = server->wurzel();
        ohneMlst.mlst = false;
        nurList = std::make_unique<FtpTestServer>(ohneMlst);
        QVERIFY2(nurList->laeuft(), qPrintable(nurList->fehler()));
    }
    // The folder is named after the test function, not the row, so the rows of one function share
    // it and it has to be cleared each time. A zurueck.bin left by the first row of
    // binaerRundreise would make the next row's download fail, since that one may not overwrite.
    void init() {
        lokal = tarvik::test::TestWurzel() + QStringLiteral("/lokal-") +
                QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('/');
        QDir(lokal).removeRecursively();
        QVERIFY(QDir().mkpath(lokal));
    }

    void anmelden_data() {
        QTest::addColumn<QString>("passwort");
        QTest::addColumn<bool>("gelingt");
        QTest::newRow("richtig") << QString::fromLatin1(FtpTestServer::kPasswort) << true;
        // The leak checks below search the messages for this string, so it has to be one that no
        // message contains by itself.
        QTest::newRow("falsch") << QStringLiteral("falsch-XYZ") << false;
    }
    void anmelden() {
        QFETCH(QString, passwort);
        QFETCH(bool, gelingt);
        FtpSitzung ftp;
        Protokoll p(ftp);
        server->anmeldedatenSetzen(ftp);
        ftp.setPassword(passwort);
        // 0 stays if Verbinden throws nothing; a refused login has to bring the server's 530.
        int code = 0;
        try {
            ftp.Verbinden();
        } catch (const FtpFehler& e) {
            code = e.code();
            QVERIFY(!e.text().contains(passwort));
        }
        QCOMPARE(code, gelingt ? 0 : 530);
        QCOMPARE(ftp.Verbunden(), gelingt);
        // The first three steps are the same in both rows, because the password is judged only
        // once the connection stands. Only the step to Angemeldet depends on it.
        QCOMPARE(p.status.mid(0, 3), QList<FtpStatus>({FtpStatus::Aufloesen, FtpStatus::Verbinden,
                                                       FtpStatus::Verbunden}));
        QCOMPARE(p.status.contains(FtpStatus::Angemeldet), gelingt);
        // The status texts are a second way for a password to get out, besides the text of the
        // exception, so they are searched too.
        for (const QString& t : p.texte)
            QVERIFY2(!t.contains(passwort), qPrintable(t));
        if (gelingt) {
            QCOMPARE(ftp.SystemBeschreibung(), QStringLiteral("UNIX Type: L8"));
            QVERIFY(ftp.Features().contains(QStringLiteral("UTF8")));
            ftp.Trennen();
            QCOMPARE(p.getrennt, 1);
            QCOMPARE(p.status.last(), FtpStatus::Getrennt);
        } else {
            QCOMPARE(p.getrennt, 1); // the failed login closed the connection again
        }
        QVERIFY(!ftp.Verbunden());
        ftp.Trennen(); // closing without a connection is no error
    }

    void ordnerBefehle() {
        FtpSitzung ftp;
        Protokoll p(ftp);
        verbinden(ftp);
        QCOMPARE(ftp.Pwd(), QStringLiteral("/"));
        // Space, quotes and an umlaut in one name test both quoting and encoding. In the reply to
        // PWD a quote inside the path is doubled, as in 257 "/Neuer Ordner ""ä""", and the client
        // has to undo that for the comparison below to hold.
        const QString ordner = QString::fromUtf8("Neuer Ordner \"ä\"");
        ftp.Mkd(ordner);
        QVERIFY(QFileInfo(server->pfad(ordner)).isDir());
        ftp.Cwd(ordner);
        QCOMPARE(ftp.Pwd(), QLatin1Char('/') + ordner);
        ftp.Cdup();
        QCOMPARE(ftp.Pwd(), QStringLiteral("/"));
        ftp.Cwd(QLatin1Char('/') + ordner); // absolute
        ftp.Cwd(QStringLiteral("/"));
        // The folder must go again: dateiBefehle counts the entries of the same root and expects
        // to find only its own file.
        ftp.Rmd(ordner);
        QVERIFY(!QFileInfo::exists(server->pfad(ordner)));

        try {
            ftp.Cwd(QStringLiteral("gibtsnicht"));
            QFAIL("CWD in einen fehlenden Ordner muss scheitern");
        } catch (const FtpFehler& e) {
            // The failure arrives twice, as an exception and as a status event, and both must
            // carry the same text. A 550 refuses the one command only, so the connection has to
            // stay open.
            QCOMPARE(e.code(), 550);
            QCOMPARE(p.status.last(), FtpStatus::Serverfehler);
            QCOMPARE(p.texte.last(), e.text());
        }
        QVERIFY(ftp.Verbunden());
    }

    void dateiBefehle() {
        FtpSitzung ftp;
        verbinden(ftp);
        Schreiben(lokal + QStringLiteral("quelle.txt"), "Inhalt\n");
        ftp.Stor(lokal + QStringLiteral("quelle.txt"), QString::fromUtf8("über alles.txt"));
        QCOMPARE(Lesen(server->pfad(QString::fromUtf8("über alles.txt"))), QByteArray("Inhalt\n"));
        ftp.Umbenennen(QString::fromUtf8("über alles.txt"), QStringLiteral("neu.txt"));
        QVERIFY(QFileInfo::exists(server->pfad(QStringLiteral("neu.txt"))));
        // 600 gives the owner read and write and nobody else anything, which the listing below has
        // to show as -rw-------.
        ftp.Site(QStringLiteral("CHMOD 600 neu.txt"));
        ftp.List();
        // Exactly one entry holds only while the shared root is otherwise empty. Tests that leave
        // files there, such as binaerRundreise with rund.bin, therefore have to come after this
        // one.
        QCOMPARE(ftp.Liste().size(), 1);
        QCOMPARE(ftp.Liste().first().rechte, QStringLiteral("-rw-------"));
        ftp.Dele(QStringLiteral("neu.txt"));
        QVERIFY(!QFileInfo::exists(server->pfad(QStringLiteral("neu.txt"))));
        QVERIFY_THROWS_EXCEPTION(FtpFehler, ftp.Dele(QStringLiteral("neu.txt")));
        QVERIFY_THROWS_EXCEPTION(FtpFehler,
                                 ftp.Umbenennen(QStringLiteral("x"), QStringLiteral("y")));
        QVERIFY_THROWS_EXCEPTION(FtpFehler, ftp.Site(QStringLiteral("CHMOD 999 fehlt")));
        QVERIFY(ftp.Verbunden());
    }

    // A rename never replaces by surprise: a file or folder of the new name is refused and
    // stays as it was; only a rename that asks to replace does.
    void umbenennenUeberVorhandenes_data() {
        QTest::addColumn<bool>("mlst");
        QTest::newRow("MLST") << true;
        QTest::newRow("nur SIZE") << false;
    }
    void umbenennenUeberVorhandenes() {
        QFETCH(bool, mlst);
        FtpTestServer::Optionen o;
        o.mlst = mlst;
        // Whether MLST is offered is fixed when a server starts, so each row starts its own.
        FtpTestServer eigener(o);
        QVERIFY2(eigener.laeuft(), qPrintable(eigener.fehler()));
        Schreiben(eigener.pfad(QStringLiteral("a.txt")), "neu");
        Schreiben(eigener.pfad(QStringLiteral("b.txt")), "wertvoll");
        QVERIFY(QDir(eigener.wurzel()).mkdir(QStringLiteral("ordner")));
        FtpSitzung ftp;
        eigener.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        for (const QString& ziel : {QStringLiteral("b.txt"), QStringLiteral("ordner")}) {
            try {
                ftp.Umbenennen(QStringLiteral("a.txt"), ziel);
                QFAIL("renamed over an existing entry");
            } catch (const FtpFehler& e) {
                // Without MLST only a file is found beforehand; the server refuses the folder.
                if (mlst || ziel == QStringLiteral("b.txt"))
                    QCOMPARE(e.art(), tarvik::FehlerArt::Existiert);
            }
        }
        QCOMPARE(Lesen(eigener.pfad(QStringLiteral("b.txt"))), QByteArray("wertvoll"));
        QVERIFY(QFileInfo(eigener.pfad(QStringLiteral("ordner"))).isDir());
        // This works only because both refused renames left a.txt in its place. The third argument
        // asks for the replacement, and b.txt then holds the content of a.txt.
        ftp.Umbenennen(QStringLiteral("a.txt"), QStringLiteral("b.txt"), true);
        QCOMPARE(Lesen(eigener.pfad(QStringLiteral("b.txt"))), QByteArray("neu"));
    }

    void leserDarfNichtSchreiben() {
        FtpSitzung ftp;
        verbinden(ftp, true);
        Schreiben(lokal + QStringLiteral("x"), "x");
        try {
            ftp.Stor(lokal + QStringLiteral("x"), QStringLiteral("x"));
            QFAIL("STOR muss abgelehnt werden");
        } catch (const FtpFehler& e) {
            QCOMPARE(e.code(), 550);
        }
        // The refusal must leave nothing on the server, not even an empty file. The Pwd after it
        // shows that the replies are still in step: a leftover reply to STOR would be taken for
        // its answer.
        QVERIFY(!QFileInfo::exists(server->pfad(QStringLiteral("x"))));
        QCOMPARE(ftp.Pwd(), QStringLiteral("/"));
    }

    void listeDesServers_data() {
        QTest::addColumn<QString>("angabe");
        QTest::addColumn<bool>("passiv");
        QTest::addColumn<bool>("mlst");
        for (const bool mlst : {false, true}) {
            const char* art = mlst ? "MLSD " : "LIST ";
            // The text in art ends with a space, so the row names read "LIST ohne", "LIST -a" and
            // so on. Five rows for each kind of listing make ten.
            QTest::addRow("%sohne", art) << QString() << true << mlst;
            QTest::addRow("%s-a", art) << QStringLiteral("-a") << true << mlst;
            QTest::addRow("%s*", art) << QStringLiteral("*") << true << mlst;
            QTest::addRow("%s* aktiv", art) << QStringLiteral("*") << false << mlst;
            QTest::addRow("%s-a Ordner", art) << QStringLiteral("-a liste") << true << mlst;
        }
    }
    void listeDesServers() {
        QFETCH(QString, angabe);
        QFETCH(bool, passiv);
        QFETCH(bool, mlst);
        const QString basis = server->pfad(QStringLiteral("liste/"));
        QDir(basis).removeRecursively();
        QVERIFY(QDir().mkpath(basis + QStringLiteral("Unterordner")));
        // The double space here and the leading space in the next name would be lost by a parser
        // that splits a LIST line at every run of blanks or trims the name.
        Schreiben(basis + QStringLiteral("Datei mit  Leerzeichen.txt"), "12345");
        Schreiben(basis + QStringLiteral(" führend"), "1");
        Schreiben(basis + QStringLiteral("alt.bin"), "123");
        {
            QFile alt(basis + QStringLiteral("alt.bin"));
            QVERIFY(alt.open(QIODevice::ReadWrite));
            QVERIFY(alt.setFileTime(QDateTime(QDate(2019, 3, 4), QTime(10, 0)),
                                    QFileDevice::FileModificationTime));
        }
        // The link is made with a relative target, and that is the text LIST shows after the
        // arrow, so linkZiel is compared with the bare name.
        QVERIFY(QFile::link(QStringLiteral("alt.bin"), basis + QStringLiteral("verweis")));

        FtpSitzung ftp;
        Protokoll p(ftp);
        ftp.setPassive(passiv);
        verbinden(ftp, false, mlst);
        // The row "-a liste" names the folder in the specifier itself and is listed from the root.
        // The other rows first change into the folder.
        if (!angabe.endsWith(QLatin1String("liste")))
            ftp.Cwd(QStringLiteral("liste"));
        ftp.List(angabe);
        // One event of each kind per call, even where a refused specifier makes the session ask a
        // second time.
        QCOMPARE(p.listeErstellt, 1);
        QCOMPARE(p.listeGelesen, 1);
        // The map sorts by name, so the comparison does not depend on the order in which the
        // server lists. Sorting goes by character code: the leading space first, then capitals,
        // then small letters.
        QMap<QString, tarvik::FtpListenEintrag> nachName;
        for (const auto& e : ftp.Liste())
            nachName.insert(e.name, e);
        QCOMPARE(
            nachName.keys(),
            QStringList({QStringLiteral(" führend"), QStringLiteral("Datei mit  Leerzeichen.txt"),
                         QStringLiteral("Unterordner"), QStringLiteral("alt.bin"),
                         QStringLiteral("verweis")}));
        QCOMPARE(nachName[QStringLiteral("Datei mit  Leerzeichen.txt")].groesse, 5);
        QVERIFY(nachName[QStringLiteral("Unterordner")].ordner);
        QVERIFY(nachName[QStringLiteral("Unterordner")].rechte.startsWith(u'd'));
        // LIST shows only the day of an old file; MLSD its time. pyftpdlib's MLSD describes
        // the target of a link, its LIST the link.
        QCOMPARE(nachName[QStringLiteral("alt.bin")].zeit,
                 QDateTime(QDate(2019, 3, 4), QTime(mlst ? 10 : 0, 0)));
        QCOMPARE(nachName[QStringLiteral("verweis")].linkZiel,
                 mlst ? QString() : QStringLiteral("alt.bin"));
        const qint64 abstand =
            nachName[QStringLiteral(" führend")].zeit.secsTo(QDateTime::currentDateTime());
        // The bound has to allow for LIST showing whole minutes only. A file written at 10:05:58
        // is listed as 10:05:00, so three seconds later it already seems 61 seconds old. A
        // negative value would mean a time in the future, as a wrong time zone could give.
        QVERIFY2(abstand >= 0 && abstand < 120, qPrintable(QString::number(abstand)));
        // The fallback for a refused specifier reports no server error.
        QVERIFY(!p.status.contains(FtpStatus::Serverfehler));
    }

    // The same folder listed by MLSD and by LIST: folder flag, size, time and rights agree,
    // hidden entries included; MLSD adds the mode bits.
    void mlsdWieList() {
        const QString basis = server->pfad(QStringLiteral("vergleich/"));
        QDir(basis).removeRecursively();
        QVERIFY(QDir().mkpath(basis + QStringLiteral("Unter ordner")));
        QVERIFY(QDir().mkpath(basis + QStringLiteral(".well-known")));
        Schreiben(basis + QStringLiteral("skript.sh"), "#!/bin/sh\n");
        Schreiben(basis + QStringLiteral("privat.ini"), "geheim=1\n");
        Schreiben(basis + QStringLiteral(".htaccess"), "Deny from all\n");
        Schreiben(basis + QStringLiteral("zwei  Leer.txt"), "12345");
        // These rights are 0755 and those of privat.ini 0600. The fixed values at the end of the
        // test rest on them.
        QVERIFY(QFile::setPermissions(basis + QStringLiteral("skript.sh"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther));
        QVERIFY(QFile::setPermissions(basis + QStringLiteral("privat.ini"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // A whole minute an hour ago: LIST shows it to the minute.
        QDateTime zeit = QDateTime::currentDateTime().addSecs(-3600);
        zeit.setTime(QTime(zeit.time().hour(), zeit.time().minute()));
        // Has to come after the files are written, since a later write would set their time to now
        // again. Hidden entries are included, as they are compared too.
        for (const QString& name :
             QDir(basis).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            // Folders too, which QFile cannot open.
            const timespec t[2] = {{zeit.toSecsSinceEpoch(), 0}, {zeit.toSecsSinceEpoch(), 0}};
            QVERIFY(utimensat(AT_FDCWD, QFile::encodeName(basis + name).constData(), t, 0) == 0);
        }

        // Indexed by the flag of the loop below: 0 holds the LIST result, 1 the MLSD result.
        QMap<QString, tarvik::FtpListenEintrag> liste[2];
        for (const bool mlst : {false, true}) {
            FtpSitzung ftp;
            verbinden(ftp, false, mlst);
            ftp.Cwd(QStringLiteral("vergleich"));
            // LIST needs -a to show names that begin with a dot. It may then also bring the
            // entries . and .., which are dropped so that both maps hold the same names.
            ftp.List(QStringLiteral("-a"));
            for (const auto& e : ftp.Liste())
                if (e.name != QLatin1String(".") && e.name != QLatin1String(".."))
                    liste[mlst].insert(e.name, e);
        }
        QCOMPARE(liste[1].keys(), QStringList({".htaccess", ".well-known", "Unter ordner",
                                               "privat.ini", "skript.sh", "zwei  Leer.txt"}));
        QCOMPARE(liste[1].keys(), liste[0].keys());
        for (const QString& name : liste[1].keys()) {
            const auto& m = liste[1][name];
            const auto& l = liste[0][name];
            QVERIFY2(m.ordner == l.ordner, qPrintable(name));
            QVERIFY2(m.art == l.art, qPrintable(name));
            // Sizes are compared for files only; what a server gives as the size of a folder is no
            // content length.
            if (!m.ordner)
                QVERIFY2(m.groesse == l.groesse, qPrintable(name));
            QVERIFY2(m.zeit == l.zeit,
                     qPrintable(name + QLatin1Char(' ') + m.zeit.toString(Qt::ISODate) +
                                QLatin1Char(' ') + l.zeit.toString(Qt::ISODate)));
            QVERIFY2(m.rechte == l.rechte, qPrintable(name + QLatin1Char(' ') + m.rechte));
            QVERIFY2(m.modus == l.modus, qPrintable(name));
        }
        // Agreement alone would also hold if both parsers made the same mistake, so a few values
        // are checked against what was set on disk.
        QCOMPARE(liste[1][QStringLiteral("skript.sh")].modus, 0755);
        QCOMPARE(liste[1][QStringLiteral("privat.ini")].rechte, QStringLiteral("-rw-------"));
        QCOMPARE(liste[1][QStringLiteral("zwei  Leer.txt")].zeit, zeit);
    }

    void binaerRundreise_data() {
        QTest::addColumn<bool>("passiv");
        QTest::addColumn<qsizetype>("groesse");
        // The odd sizes make sure that the last block of a transfer is not a full one. The passive
        // and the active row differ in who opens the data connection: the client or the server.
        QTest::newRow("passiv 20 MB") << true << qsizetype(20'000'003);
        QTest::newRow("aktiv 3 MB") << false << qsizetype(3'000'001);
        QTest::newRow("leer") << true << qsizetype(0);
    }
    void binaerRundreise() {
        QFETCH(bool, passiv);
        QFETCH(qsizetype, groesse);
        // The replacement is exactly six bytes long (a, CR, LF, b, LF, c), so the content keeps
        // its length and the size checks below still hold. The empty row is left out, as replacing
        // would give it content.
        QByteArray inhalt = Zufall(groesse);
        if (groesse > 10)
            inhalt.replace(0, 6, "a\r\nb\nc"); // line ends must pass untouched
        Schreiben(lokal + QStringLiteral("hin.bin"), inhalt);
        FtpSitzung ftp;
        ftp.setPassive(passiv);
        verbinden(ftp);
        Protokoll p(ftp);
        QElapsedTimer uhr;
        uhr.start();
        ftp.Stor(lokal + QStringLiteral("hin.bin"), QStringLiteral("rund.bin"));
        const qint64 dauer = uhr.elapsed();
        QCOMPARE(Pruefsumme(server->pfad(QStringLiteral("rund.bin"))),
                 Pruefsumme(lokal + QStringLiteral("hin.bin")));
        QCOMPARE(p.beginn, 1);
        QCOMPARE(p.ende, 1);
        QCOMPARE(p.maximum, qint64(groesse));
        QVERIFY(std::is_sorted(p.werte.begin(), p.werte.end()));
        if (groesse > 0)
            QCOMPARE(p.werte.last(), qint64(groesse));
        // Progress is reported at most about every 50 ms, with two more reports allowed for the
        // beginning and the end. An upload of 400 ms may therefore give at most 10 values.
        QVERIFY2(p.werte.size() <= dauer / 50 + 2, qPrintable(QString::number(p.werte.size())));
        QVERIFY(p.status.contains(FtpStatus::Uebertragung));
        QCOMPARE(p.status.last(), FtpStatus::Uebertragen);

        // Only the progress values are cleared, so the download is checked for rising from its own
        // start. Without this its first value would follow the upload's last one and look like a
        // step back.
        p.werte.clear();
        ftp.Retr(QStringLiteral("rund.bin"), lokal + QStringLiteral("zurueck.bin"), false);
        QCOMPARE(Pruefsumme(lokal + QStringLiteral("zurueck.bin")),
                 Pruefsumme(lokal + QStringLiteral("hin.bin")));
        QVERIFY(p.maximum == 0 || p.maximum == groesse); // pyftpdlib does not name the size
        QVERIFY(std::is_sorted(p.werte.begin(), p.werte.end()));
        if (groesse > 0)
            QCOMPARE(p.werte.last(), qint64(groesse));
    }

    void asciiWandeltZeilenenden() {
        FtpSitzung ftp;
        verbinden(ftp);
        ftp.setTransferType(FtpTransferType::Ascii);
        QCOMPARE(ftp.TransferType(), FtpTransferType::Ascii);
        // The wire form (CR LF) is checked with the fake server; pyftpdlib stores Unix line ends.
        Schreiben(lokal + QStringLiteral("unix.txt"), "eins\nzwei\r\ndrei\n");
        // The source mixes both line ends. A line that already ends in CR LF must not get a second
        // CR, which would show as a stray byte in the stored file.
        ftp.Stor(lokal + QStringLiteral("unix.txt"), QStringLiteral("ascii.txt"));
        QCOMPARE(Lesen(server->pfad(QStringLiteral("ascii.txt"))),
                 QByteArray("eins\nzwei\ndrei\n"));
        Schreiben(server->pfad(QStringLiteral("dos.txt")), "a\r\nb\r\n\r\nc");
        // Each CR LF becomes LF, the blank line stays, and the last line without a line end gets
        // none added.
        ftp.Retr(QStringLiteral("dos.txt"), lokal + QStringLiteral("dos.txt"), false);
        QCOMPARE(Lesen(lokal + QStringLiteral("dos.txt")), QByteArray("a\nb\n\nc"));
        // An empty file: nothing received is the file, as its size is 0 (asked in binary mode,
        // which pyftpdlib needs for SIZE); the session stays in ASCII mode.
        Schreiben(server->pfad(QStringLiteral("leer.txt")), {});
        ftp.Retr(QStringLiteral("leer.txt"), lokal + QStringLiteral("leer.txt"), false);
        QCOMPARE(Lesen(lokal + QStringLiteral("leer.txt")), QByteArray());
        // Downloads the same file once more to prove that ASCII mode is in force again after the
        // size was asked in binary mode. Had the session stayed in binary mode, the CRs would
        // still be there.
        ftp.Retr(QStringLiteral("dos.txt"), lokal + QStringLiteral("dos2.txt"), false);
        QCOMPARE(Lesen(lokal + QStringLiteral("dos2.txt")), QByteArray("a\nb\n\nc"));
        ftp.setTransferType(FtpTransferType::Binaer);
        ftp.Retr(QStringLiteral("dos.txt"), lokal + QStringLiteral("dos.txt"), true);
        QCOMPARE(Lesen(lokal + QStringLiteral("dos.txt")), QByteArray("a\r\nb\r\n\r\nc"));
    }

    void retrUeberschreiben() {
        FtpSitzung ftp;
        verbinden(ftp);
        Schreiben(server->pfad(QStringLiteral("neu.txt")), "vom Server");
        const QString ziel = lokal + QStringLiteral("da.txt");
        Schreiben(ziel, "lokal");
        QVERIFY_THROWS_EXCEPTION(FtpFehler, ftp.Retr(QStringLiteral("neu.txt"), ziel, false));
        QCOMPARE(Lesen(ziel), QByteArray("lokal"));
        ftp.Retr(QStringLiteral("neu.txt"), ziel, true);
        QCOMPARE(Lesen(ziel), QByteArray("vom Server"));
        // A failed download leaves the existing file alone and no temporary file behind.
        QVERIFY_THROWS_EXCEPTION(FtpFehler, ftp.Retr(QStringLiteral("fehlt.txt"), ziel, true));
        QCOMPARE(Lesen(ziel), QByteArray("vom Server"));
        // Here the target did not exist before, so the failed download must not create it. The
        // listing includes hidden files, so that a partial file with a leading dot would be found
        // too.
        QVERIFY_THROWS_EXCEPTION(
            FtpFehler, ftp.Retr(QStringLiteral("fehlt.txt"), lokal + QStringLiteral("x"), true));
        QCOMPARE(QDir(lokal).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("da.txt")});
        QVERIFY(ftp.Verbunden());
    }

    // vsftpd names the file and its size in the reply to RETR ("... for bericht (3 bytes).txt
    // (5 bytes)."): the size is SIZE's, and a count in the name never decides it.
    void zahlImNamenBeiVsftpd() {
        // This local server hides the member of the same name, so everything in this test goes to
        // vsftpd. The test is skipped where that server does not run.
        tarvik::test::VsftpdTestServer server({});
        if (!server.laeuft())
            QSKIP(qPrintable(server.fehler()));
        FtpSitzung ftp;
        ftp.setHost(QStringLiteral("127.0.0.1"));
        ftp.setPort(server.port());
        ftp.setUsername(QLatin1String(tarvik::test::VsftpdTestServer::kBenutzer));
        ftp.setPassword(QStringLiteral("tarvik@example.org"));
        ftp.setTimeout(10000);
        ftp.Verbinden();
        const QString name = QStringLiteral("bericht (3 bytes).txt");
        // Five bytes, while the name speaks of three. A client that took the first count in the
        // reply would expect 3 and misjudge a complete file.
        Schreiben(lokal + QStringLiteral("hoch.txt"), "12345");
        ftp.Cwd(QLatin1String(tarvik::test::VsftpdTestServer::kSchreibordner));
        ftp.Stor(lokal + QStringLiteral("hoch.txt"), name);
        try {
            ftp.Retr(name, lokal + name, false);
            // The second way to download is checked with the same name, as it goes through
            // HerunterladenWiederholt instead of calling Retr directly.
            tarvik::HerunterladenWiederholt(ftp, name, lokal + QStringLiteral("wieder.txt"), false,
                                            {}, {});
        } catch (const FtpFehler& e) {
            QFAIL(qPrintable(e.text() + u'\n' + server.protokoll()));
        }
        QCOMPARE(Lesen(lokal + name), QByteArray("12345"));
        QCOMPARE(Lesen(lokal + QStringLiteral("wieder.txt")), QByteArray("12345"));
        // Makes sure that the server really sent the reply with both counts. If its wording were
        // different, the comparisons above would pass without having tested anything.
        QVERIFY2(server.protokoll().contains(QStringLiteral("(3 bytes).txt (5 bytes)")),
                 qPrintable(server.protokoll()));
    }

    // The partial file of a download lies where others may write: a link planted at the name
    // it once had is never followed (the file it points to stays as it was), and the engine
    // never writes into a link or another name of a file.
    void teildateiFolgtKeinemLink() {
        FtpSitzung ftp;
        verbinden(ftp);
        Schreiben(server->pfad(QStringLiteral("a.bin")), "vom Server");
        const QString opfer = lokal + QStringLiteral("opfer.txt");
        Schreiben(opfer, "fremd und wertvoll");
        const QString alterName = lokal + QStringLiteral(".a.bin.tarvik-teil");
        QVERIFY(QFile::link(opfer, alterName));
        const QString ziel = lokal + QStringLiteral("a.bin");
        tarvik::HerunterladenWiederholt(ftp, QStringLiteral("a.bin"), ziel, false, {}, {});
        QCOMPARE(Lesen(ziel), QByteArray("vom Server"));
        QVERIFY(!QFileInfo(ziel).isSymLink());
        QCOMPARE(Lesen(opfer), QByteArray("fremd und wertvoll"));
        // The planted link itself must be untouched as well: neither followed nor removed nor
        // replaced.
        QCOMPARE(QFileInfo(alterName).symLinkTarget(), opfer);
        QCOMPARE(QDir(lokal).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 (QStringList{".a.bin.tarvik-teil", "a.bin", "opfer.txt"}));
        // A file the download made gets the mode a new file gets.
        const mode_t maske = ::umask(022);
        ::umask(maske);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(ziel).constData(), &st), 0);
        // A new file gets 0666 less the bits of the process mask, so a mask of 022 gives 0644. The
        // mask can only be read by setting one, hence the two calls above, the second of which
        // restores it.
        QCOMPARE(st.st_mode & 07777, 0666 & ~maske);

        const QString zweiterName = lokal + QStringLiteral("zweiter-name");
        // A hard link is an ordinary file under a second name, so a check for symbolic links does
        // not notice it. Writing through it would change opfer.txt all the same.
        QVERIFY(::link(QFile::encodeName(opfer).constData(),
                       QFile::encodeName(zweiterName).constData()) == 0);
        // Each of the two names is tried from the start (0) and as a continuation (4), because
        // beginning a file and appending to one both have to refuse.
        for (const QString& pfad : {alterName, zweiterName})
            for (const qint64 ab : {qint64(0), qint64(4)}) {
                QVERIFY_THROWS_EXCEPTION(FtpFehler, ftp.RetrAb(QStringLiteral("a.bin"), pfad, ab));
                QCOMPARE(Lesen(opfer), QByteArray("fremd und wertvoll"));
            }
        QVERIFY(ftp.Verbunden());
    }

    void abbruchMittenInDerUebertragung_data() {
        QTest::addColumn<bool>("senden");
        QTest::addColumn<bool>("passiv");
        QTest::addColumn<qint64>("groesse");
        const qint64 mib = 1024 * 1024;
        QTest::newRow("RETR passiv") << false << true << 8 * mib;
        QTest::newRow("RETR aktiv") << false << false << 8 * mib;
        QTest::newRow("STOR passiv") << true << true << 8 * mib;
        // The whole file fits into the socket at once: the abort comes while its bytes travel.
        QTest::newRow("STOR, Datei schon im Socket") << true << true << mib;
    }
    void abbruchMittenInDerUebertragung() {
        QFETCH(bool, senden);
        QFETCH(bool, passiv);
        QFETCH(qint64, groesse);
        // The second value limits the rate to 256 KiB per second, so the transfer is still running
        // when the handler below calls Abor.
        FtpTestServer langsam(FtpTestServer::Optionen{{}, 256 * 1024, {}});
        QVERIFY2(langsam.laeuft(), qPrintable(langsam.fehler()));
        const QByteArray inhalt = Zufall(groesse);
        Schreiben(langsam.pfad(QStringLiteral("gross.bin")), inhalt);
        Schreiben(lokal + QStringLiteral("gross.bin"), inhalt);
        Schreiben(lokal + QStringLiteral("ziel.bin"), "bleibt");

        FtpSitzung ftp;
        ftp.setPassive(passiv);
        langsam.anmeldedatenSetzen(ftp);
        ftp.setTimeout(10000);
        ftp.Verbinden();
        Protokoll p(ftp);
        QString zweiterAufruf;
        // The handler runs inside Stor or Retr, while the transfer is under way. It waits for 200
        // KiB so that data is really flowing, and the text it stores keeps it from acting a second
        // time.
        QObject::connect(&ftp, &FtpSitzung::Work, &ftp, [&](FtpWorkMode, qint64 n) {
            if (n < 200 * 1024 || !zweiterAufruf.isEmpty())
                return;
            // The exception has to be caught here, because Qt does not support exceptions that
            // leave a slot and pass through the signal that called it.
            try {
                ftp.Pwd(); // refused while the transfer runs
            } catch (const FtpFehler& e) {
                zweiterAufruf = e.text();
            }
            ftp.Abor();
        });
        QElapsedTimer uhr;
        uhr.start();
        if (senden)
            QVERIFY_THROWS_EXCEPTION(FtpFehler, ftp.Stor(lokal + QStringLiteral("gross.bin"),
                                                         QStringLiteral("hoch.bin")));
        else
            QVERIFY_THROWS_EXCEPTION(FtpFehler, ftp.Retr(QStringLiteral("gross.bin"),
                                                         lokal + QStringLiteral("ziel.bin"), true));
        // At 256 KiB per second 8 MiB need about 32 seconds, so a return within 5 shows that the
        // call did not wait for the rest of the file.
        QVERIFY2(uhr.elapsed() < 5000, qPrintable(QString::number(uhr.elapsed())));
        QVERIFY(zweiterAufruf.contains(QString::fromUtf8("beschäftigt")));
        QVERIFY(p.status.contains(FtpStatus::Abgebrochen));
        QCOMPARE(p.ende, 1);
        // The download was allowed to overwrite, yet an aborted one must leave the old content:
        // the target may be replaced only once the new file is complete.
        QCOMPARE(Lesen(lokal + QStringLiteral("ziel.bin")), QByteArray("bleibt"));
        // The session goes on.
        QCOMPARE(ftp.Pwd(), QStringLiteral("/"));
        // Pwd tests only the control connection. The listing also needs a new data connection,
        // which shows that the aborted one does not stand in the way.
        ftp.List();
        QVERIFY(!ftp.Liste().isEmpty());
        QVERIFY(ftp.Verbunden());
    }

    // An upload's progress counts the bytes that have left the machine, not those handed to the
    // socket: over a slow line (200 KB/s) the gauge moves with the wire instead of standing at
    // the end while the last bytes still travel.
    void fortschrittFolgtDerLeitung_data() {
        // ASCII goes through the socket's own write buffer, TLS through Qt's encrypted one too.
        QTest::addColumn<bool>("ascii");
        QTest::addColumn<bool>("tls");
        QTest::newRow("binaer") << false << false;
        QTest::newRow("ascii") << true << false;
        QTest::newRow("tls") << false << true;
    }
    void fortschrittFolgtDerLeitung() {
        QFETCH(bool, ascii);
        QFETCH(bool, tls);
        tarvik::test::TestZertifikate zertifikate;
        FtpTestServer::TlsOptionen tlsOptionen;
        if (tls) {
            // The certificate is issued for the address the session connects to, and its CA has to
            // be trusted before Verbinden, or the TLS handshake would be refused.
            const auto paar =
                zertifikate.signiert(QStringLiteral("srv"), {QStringLiteral("IP:127.0.0.1")});
            QVERIFY2(zertifikate.ok(), qPrintable(zertifikate.fehler()));
            zertifikate.caVertrauen();
            tlsOptionen.tls = QStringLiteral("explicit");
            tlsOptionen.zertifikat = paar.zertifikat;
            tlsOptionen.schluessel = paar.schluessel;
        }
        FtpTestServer langsam(FtpTestServer::Optionen{{}, 200 * 1024, {}}, tlsOptionen);
        QVERIFY2(langsam.laeuft(), qPrintable(langsam.fehler()));
        const qint64 groesse = 1024 * 1024;
        // The line is 16 bytes long with its line end, so 65536 repeats give exactly the 1 MiB
        // that the random content has.
        const QByteArray inhalt =
            ascii ? QByteArray("Eine Zeile Text\n").repeated(groesse / 16) : Zufall(groesse);
        Schreiben(lokal + QStringLiteral("datei.bin"), inhalt);
        FtpSitzung ftp;
        langsam.anmeldedatenSetzen(ftp);
        ftp.setTimeout(10000);
        if (tls)
            ftp.setTLS(tarvik::FtpTls::Explizit);
        ftp.Verbinden();
        if (ascii)
            ftp.setTransferType(FtpTransferType::Ascii);
        QElapsedTimer uhr;
        QList<std::pair<qint64, qint64>> stand; // elapsed ms, bytes reported
        QObject::connect(&ftp, &FtpSitzung::Work, &ftp, [&](FtpWorkMode, qint64 n) {
            stand.append({uhr.elapsed(), n});
        });
        uhr.start();
        ftp.Stor(lokal + QStringLiteral("datei.bin"), QStringLiteral("datei.bin"));
        const qint64 dauer = uhr.elapsed();
        // 1 MiB at 200 KiB per second takes about 5.1 seconds. If the limit did not work, the
        // upload would end at once and the checks on the course of the gauge would mean nothing.
        QVERIFY2(dauer > 3000, qPrintable(QString::number(dauer))); // the line is slow
        QCOMPARE(Lesen(langsam.pfad(QStringLiteral("datei.bin"))), inhalt);
        QVERIFY(!stand.isEmpty());
        // Progress counts bytes of the file, not of the wire. In ASCII mode each of the 65536
        // lines travels with an additional CR, and the last value must still be the size of the
        // file.
        QCOMPARE(stand.last().second, groesse);
        qint64 haelfte = 0; // what was reported at half the time
        qint64 vorher = 0;
        for (const auto& [zeit, anzahl] : std::as_const(stand)) {
            QVERIFY(anzahl >= vorher); // never back
            vorher = anzahl;
            // Keeps overwriting until half the time is reached, so the last report up to then
            // remains.
            if (zeit <= dauer / 2)
                haelfte = anzahl;
        }
        // On a steady line about half of the bytes, some 524288, are out by then; the limit of
        // three quarters is 786432. A gauge that counted bytes handed to the socket would run
        // ahead of the line by whatever the buffers hold.
        QVERIFY2(haelfte > 0 && haelfte < groesse * 3 / 4,
                 qPrintable(QStringLiteral("%1 von %2 Bytes nach %3 von %4 ms")
                                .arg(haelfte)
                                .arg(groesse)
                                .arg(dauer / 2)
                                .arg(dauer)));
        // The gauge still moves while the last bytes travel, not only when the server confirms.
        QVERIFY(stand.size() >= 2);
        // The last report may come with the end of the transfer, so the one before it is examined.
        // In an upload of 5.1 seconds it has to be later than about 3.8 seconds.
        QVERIFY2(stand[stand.size() - 2].first > dauer * 3 / 4,
                 qPrintable(QString::number(stand[stand.size() - 2].first)));
    }

    // Files beyond 4 GiB: opt-in, it moves 8 GiB through pyftpdlib and needs about 13 GB of
    // /dev/shm.
    void ueberVierGiB() {
        if (qEnvironmentVariableIntValue("TARVIK_FTP_GROSS") != 1)
            QSKIP("nur mit TARVIK_FTP_GROSS=1");
        // Declared before the server, so the folder is removed only after the server object is
        // gone.
        QTemporaryDir shm(QStringLiteral("/dev/shm/tarvik-gross-XXXXXX"));
        QVERIFY(shm.isValid());
        FtpTestServer gross(FtpTestServer::Optionen{shm.filePath(QStringLiteral("server")), 0, {}});
        QVERIFY2(gross.laeuft(), qPrintable(gross.fehler()));
        // 4294979641 bytes. A size cut to 32 bits would come out as 12345, so a truncated counter
        // shows at once. The shift needs the 64-bit type, as it would overflow an int.
        const qint64 groesse = (qint64(4) << 30) + 12345;
        const QString quelle = shm.filePath(QStringLiteral("quelle.bin"));
        {
            QFile f(quelle);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Resizing sets the length without writing the content, so the source takes almost no
            // memory until the two marks are written.
            QVERIFY(f.resize(groesse));
            // The first mark lies beyond 2 GiB, where a signed 32-bit offset ends, and the second
            // beyond 4 GiB, where an unsigned one does. Finding both again after the round trip
            // shows that no part was dropped or shifted.
            QVERIFY(f.seek(qint64(3) << 30) && f.write("Mitte") == 5);
            QVERIFY(f.seek(groesse - 5) && f.write("Ende!") == 5);
        }
        FtpSitzung ftp;
        gross.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        Protokoll p(ftp);
        ftp.Stor(quelle, QStringLiteral("gross.bin"));
        QCOMPARE(p.maximum, groesse);
        QCOMPARE(p.werte.last(), groesse);
        QCOMPARE(QFileInfo(gross.pfad(QStringLiteral("gross.bin"))).size(), groesse);
        const QString zurueck = shm.filePath(QStringLiteral("zurueck.bin"));
        ftp.Retr(QStringLiteral("gross.bin"), zurueck, false);
        QCOMPARE(p.werte.last(), groesse);
        QFile f(zurueck);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.size(), groesse);
        QVERIFY(f.seek(qint64(3) << 30));
        QCOMPARE(f.read(5), QByteArray("Mitte"));
        QVERIFY(f.seek(groesse - 5));
        QCOMPARE(f.read(5), QByteArray("Ende!"));
    }

    void zeilenumbruchImNamen() {
        FtpSitzung ftp;
        verbinden(ftp);
        Schreiben(server->pfad(QStringLiteral("opfer.txt")), "x");
        // Sent as it stands, this name would reach the server as two commands, MKD a and DELE
        // opfer.txt. The session has to refuse it before anything goes out.
        QVERIFY_THROWS_EXCEPTION(FtpFehler, ftp.Mkd(QStringLiteral("a\r\nDELE opfer.txt")));
        // A bare LF is refused like CR LF, and in the second name of a rename as well as in a
        // single argument.
        QVERIFY_THROWS_EXCEPTION(
            FtpFehler, ftp.Umbenennen(QStringLiteral("opfer.txt"), QStringLiteral("b\nc")));
        QVERIFY(QFileInfo::exists(server->pfad(QStringLiteral("opfer.txt"))));
        // Had part of a refused name been sent, its reply would be waiting now and Pwd would read
        // that one instead of its own.
        QCOMPARE(ftp.Pwd(), QStringLiteral("/"));
    }
};

TARVIK_TEST_MAIN(TestFtpSitzung)
#include "tst_ftpsitzung.moc"
