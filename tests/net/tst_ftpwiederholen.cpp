// A broken line during an upload: new tries after a new connection and login, a safe upload
// continued where its temporary file ends, sent again from the start where it can't be, and
// the faults a new try can't mend. Against pyftpdlib cutting the line itself, and the scripted
// fake server.
#include "support/testumgebung.h"

#include "net/ftpherunterladen.h"
#include "net/ftphochladen.h"
#include "net/ftpsitzung.h"
#include "net/neuerversuch.h"
#include "platform/serverreste.h"
#include "support/ftpfakeserver.h"
#include "support/ftptestserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace tarvik;
using namespace tarvik::test;

namespace {

constexpr qint64 kGross = 20 * 1024 * 1024;
constexpr qint64 kHaelfte = kGross / 2;
const QString kNeuerVersuch =
    QStringLiteral("Verbindung unterbrochen – neuer Versuch 1 von 3 in 2 s");

QByteArray Lesen(const QString& pfad) {
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

// The bytes every upload's or download's data connection moved, as the server counted them.
qint64 Empfangen(const QString& zaehler) {
    qint64 summe = 0;
    for (const QByteArray& zeile : Lesen(zaehler).split('\n'))
        summe += zeile.trimmed().toLongLong();
    return summe;
}

QStringList Reste(const FtpTestServer& server) {
    return QDir(server.wurzel()).entryList({".tarvik-*"}, QDir::Files | QDir::Hidden);
}

} // namespace

class TestFtpWiederholen : public QObject {
    Q_OBJECT
private:
    QTemporaryDir lokal;
    QTemporaryDir protokolle;

    QString Datei(const QString& name, const QByteArray& inhalt) {
        const QString pfad = lokal.filePath(name);
        return BytesSchreiben(pfad, inhalt) ? pfad : QString();
    }

private slots:
    // A 20 MiB upload cut at half: it ends successfully, byte-exact, with no temporary file
    // left. Continued where the line broke when it can be (at most 1.25 x the file on the
    // wire), else sent again from the start.
    void gekappteUebertragung_data() {
        QTest::addColumn<QStringList>("stoerungen");
        QTest::addColumn<bool>("sicher");
        QTest::addColumn<bool>("fortgesetzt");
        QTest::addColumn<QString>("ordner"); // as the session enters it
        const QString abbruch = QStringLiteral("--abbruch-nach=%1").arg(kHaelfte);
        QTest::newRow("Verbindung getrennt, fortgesetzt")
            << QStringList{abbruch} << true << true << "www";
        QTest::newRow("nur Datenverbindung, fortgesetzt")
            << QStringList{abbruch, "--nur-daten"} << true << true << "www";
        QTest::newRow("ohne REST STREAM, neu gesendet")
            << QStringList{abbruch, "--ohne-rest"} << true << false << "www";
        QTest::newRow("direkt, neu gesendet") << QStringList{abbruch} << false << false << "www";
        // Re-entered by the path it was entered by, without asking the server where it was.
        QTest::newRow("direkt, Ordner mit ganzem Pfad")
            << QStringList{abbruch} << false << false << "/www";
    }
    void gekappteUebertragung() {
        QFETCH(QStringList, stoerungen);
        QFETCH(bool, sicher);
        QFETCH(bool, fortgesetzt);
        QFETCH(QString, ordner);
        const QString zaehler = protokolle.filePath(QString::fromLatin1(QTest::currentDataTag()));
        FtpTestServer::Optionen o;
        o.stoerungen = stoerungen << QStringLiteral("--zaehler=") + zaehler;
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QVERIFY(QDir(server.wurzel()).mkdir("www"));
        const QByteArray inhalt = ZufallsBytes(kGross, 29);
        const QString datei = Datei("gross.bin", inhalt);
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        ftp.Cwd(ordner);
        QStringList meldungen;
        FtpHochladen& h = FtpHochladen::Fuer(ftp);
        h.SendenWiederholt(
            datei, "gross.bin", sicher, [&](const QString& t) { meldungen << t; },
            [] { return false; });
        QVERIFY(Lesen(server.pfad("www/gross.bin")) == inhalt);
        QVERIFY(Reste(server).isEmpty());
        QVERIFY(QDir(server.pfad("www")).entryList(QDir::Files | QDir::Hidden) ==
                QStringList{"gross.bin"});
        QVERIFY(ServerReste::Liste(
                    ServerReste::Konto(server.host(), server.port(), FtpTestServer::kBenutzer))
                    .isEmpty());
        QCOMPARE(meldungen.filter(QStringLiteral("Verbindung unterbrochen")),
                 QStringList{kNeuerVersuch});
        QCOMPARE(meldungen.filter(QStringLiteral("fortgesetzt")).size(), fortgesetzt ? 1 : 0);
        const qint64 gesendet = Empfangen(zaehler);
        if (fortgesetzt)
            QVERIFY2(gesendet <= kGross * 5 / 4, qPrintable(QString::number(gesendet)));
        else
            QVERIFY2(gesendet >= kGross + kHaelfte, qPrintable(QString::number(gesendet)));
        // The session goes on in the folder it was in.
        QCOMPARE(ftp.Pwd(), "/www");
    }

    // A 20 MiB download cut at half arrives whole under its name, continued where the partial
    // file ends when the server can, and no partial file is left.
    void gekappterDownload_data() {
        QTest::addColumn<QStringList>("stoerungen");
        QTest::addColumn<bool>("fortgesetzt");
        const QString abbruch = QStringLiteral("--senden-abbruch-nach=%1").arg(kHaelfte);
        QTest::newRow("fortgesetzt") << QStringList{abbruch} << true;
        QTest::newRow("ohne REST STREAM, neu geholt")
            << QStringList{abbruch, "--ohne-rest"} << false;
    }
    void gekappterDownload() {
        QFETCH(QStringList, stoerungen);
        QFETCH(bool, fortgesetzt);
        const QString zaehler =
            protokolle.filePath(QStringLiteral("holen-") + QTest::currentDataTag());
        FtpTestServer::Optionen o;
        o.stoerungen = stoerungen << QStringLiteral("--zaehler=") + zaehler;
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QByteArray inhalt = ZufallsBytes(kGross, 31);
        QVERIFY(BytesSchreiben(server.pfad("gross.bin"), inhalt));
        QTemporaryDir ziel;
        const QString lokal = ziel.filePath("gross.bin");
        QVERIFY(BytesSchreiben(lokal, "alt"));
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        QStringList meldungen;
        HerunterladenWiederholt(ftp, "/gross.bin", lokal, true,
                                [&](const QString& t) { meldungen << t; }, {});
        QVERIFY(Lesen(lokal) == inhalt);
        QCOMPARE(QDir(ziel.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"gross.bin"});
        QCOMPARE(meldungen.filter(QStringLiteral("Verbindung unterbrochen")),
                 QStringList{kNeuerVersuch});
        QCOMPARE(meldungen.filter(QStringLiteral("fortgesetzt")).size(), fortgesetzt ? 1 : 0);
        const qint64 gesendet = Empfangen(zaehler);
        if (fortgesetzt)
            QVERIFY2(gesendet <= kGross * 5 / 4, qPrintable(QString::number(gesendet)));
        else
            QVERIFY2(gesendet >= kGross + kHaelfte, qPrintable(QString::number(gesendet)));
    }

    // A download by a name relative to the session's folder, cut at half, whose new connection
    // could not enter that folder at first (450): the rest still comes from that folder's file,
    // never from the login folder's file of the same name.
    void downloadBleibtImOrdner() {
        FtpTestServer::Optionen o;
        o.stoerungen = QStringList{QStringLiteral("--senden-abbruch-nach=%1").arg(kHaelfte),
                                   "--cwd-gesperrt-nach-abbruch"};
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QVERIFY(QDir(server.wurzel()).mkdir("www"));
        const QByteArray inhalt = ZufallsBytes(kGross, 37);
        QVERIFY(BytesSchreiben(server.pfad("www/gross.bin"), inhalt));
        QVERIFY(BytesSchreiben(server.pfad("gross.bin"), ZufallsBytes(kGross, 38)));
        QTemporaryDir ziel;
        const QString lokal = ziel.filePath("gross.bin");
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        ftp.Cwd("www");
        QStringList meldungen;
        HerunterladenWiederholt(ftp, "gross.bin", lokal, true,
                                [&](const QString& t) { meldungen << t; }, {});
        QVERIFY(Lesen(lokal) == inhalt);
        QCOMPARE(QDir(ziel.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"gross.bin"});
        QCOMPARE(meldungen.filter(QStringLiteral("Verbindung unterbrochen")),
                 QStringList{NeuerVersuchText(1)});
    }

    // The control connection dropped in the middle of many small files: every file arrives.
    void steuerungZwischenVielenDateienGekappt() {
        FtpTestServer::Optionen o;
        o.stoerungen = QStringList{"--steuerung-kappen=6"};
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        QStringList meldungen;
        for (int i = 0; i < 12; ++i) {
            const QByteArray inhalt = ZufallsBytes(3000 + i, quint32(i));
            FtpHochladen::Fuer(ftp).SendenWiederholt(
                Datei(QStringLiteral("d%1.htm").arg(i), inhalt), QStringLiteral("d%1.htm").arg(i),
                i % 2 == 0, [&](const QString& t) { meldungen << t; }, {});
        }
        for (int i = 0; i < 12; ++i)
            QVERIFY(Lesen(server.pfad(QStringLiteral("d%1.htm").arg(i))) ==
                    ZufallsBytes(3000 + i, quint32(i)));
        QVERIFY(Reste(server).isEmpty());
        QCOMPARE(meldungen.filter(QStringLiteral("Verbindung unterbrochen")),
                 QStringList{kNeuerVersuch});
    }

    // A server that drops the size check sent during the transfer: the upload gives the
    // connection up after a short wait, not after the timeout, sends again over a new one, and
    // from then on the check is asked after the transfer; every file arrives.
    void pruefungWaehrendDerUebertragungVerschluckt_data() {
        QTest::addColumn<bool>("sicher");
        QTest::newRow("direct") << false;
        QTest::newRow("safe upload") << true;
    }
    void pruefungWaehrendDerUebertragungVerschluckt() {
        QFETCH(bool, sicher);
        FtpTestServer::Optionen o;
        o.drossel = 1024 * 1024; // the data is still being read when the check comes
        o.stoerungen = QStringList{"--verschlucken"};
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.setTimeout(20000);
        ftp.Verbinden();
        QStringList meldungen;
        QElapsedTimer uhr;
        uhr.start();
        for (int i = 0; i < 2; ++i) {
            const QByteArray inhalt = ZufallsBytes(512 * 1024 + i, quint32(i));
            FtpHochladen::Fuer(ftp).SendenWiederholt(
                Datei(QStringLiteral("v%1.bin").arg(i), inhalt), QStringLiteral("v%1.bin").arg(i),
                sicher, [&](const QString& t) { meldungen << t; }, {});
        }
        // Not the timeout (20 s) for each try.
        QVERIFY2(uhr.elapsed() < 20000, qPrintable(QString::number(uhr.elapsed())));
        for (int i = 0; i < 2; ++i)
            QVERIFY(Lesen(server.pfad(QStringLiteral("v%1.bin").arg(i))) ==
                    ZufallsBytes(512 * 1024 + i, quint32(i)));
        QVERIFY(Reste(server).isEmpty());
        QCOMPARE(meldungen.filter(QStringLiteral("Verbindung unterbrochen")),
                 QStringList{kNeuerVersuch});
    }

    // A login refused on the new connection ends the upload with the server's reason, after
    // one wait.
    void anmeldungBeimNeuVerbindenVerweigert() {
        FtpTestServer::Optionen o;
        o.stoerungen =
            QStringList{QStringLiteral("--abbruch-nach=%1").arg(kHaelfte), "--einmal-anmelden"};
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QString datei = Datei("gross.bin", ZufallsBytes(kGross, 3));
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        QStringList meldungen;
        try {
            FtpHochladen::Fuer(ftp).SendenWiederholt(datei, "gross.bin", true,
                                                     [&](const QString& t) { meldungen << t; }, {});
            QFAIL("the upload counted as sent");
        } catch (const FtpFehler& e) {
            QCOMPARE(e.code(), 530);
            QVERIFY2(e.text().contains("Authentication failed"), qPrintable(e.text()));
        }
        QCOMPARE(meldungen.filter(QStringLiteral("Verbindung unterbrochen")),
                 QStringList{kNeuerVersuch});
        QVERIFY(!QFileInfo::exists(server.pfad("gross.bin")));
    }

    // The caller's abort ends the wait at once.
    void abbruchBeendetDasWarten() {
        FtpTestServer::Optionen o;
        o.stoerungen = QStringList{QStringLiteral("--abbruch-nach=%1").arg(kHaelfte)};
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QString datei = Datei("gross.bin", ZufallsBytes(kGross, 4));
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        bool abgebrochen = false;
        QElapsedTimer uhr;
        try {
            FtpHochladen::Fuer(ftp).SendenWiederholt(
                datei, "gross.bin", true,
                [&](const QString& t) {
                    if (t.startsWith(QStringLiteral("Verbindung unterbrochen"))) {
                        uhr.start();
                        QTimer::singleShot(200, [&] { abgebrochen = true; });
                    }
                },
                [&] { return abgebrochen; });
            QFAIL("the upload counted as sent");
        } catch (const FtpFehler&) {
        }
        QVERIFY(uhr.isValid());
        QVERIFY2(uhr.elapsed() < 1500, qPrintable(QString::number(uhr.elapsed())));
        QVERIFY(!ftp.Verbunden());
        QVERIFY(!QFileInfo::exists(server.pfad("gross.bin")));
    }

    // Faults a new try can't mend end at once, with one STOR and no wait.
    void serverFehlerOhneNeuenVersuch_data() {
        QTest::addColumn<QByteArray>("antwort");
        QTest::newRow("Platte voll") << QByteArray("552 Kein Platz mehr.");
        QTest::newRow("Platte voll 452") << QByteArray("452 Kein Platz mehr.");
        QTest::newRow("verweigert") << QByteArray("553 Name nicht erlaubt.");
    }
    void serverFehlerOhneNeuenVersuch() {
        QFETCH(QByteArray, antwort);
        FtpFakeServer fake;
        fake.anmeldung(" SIZE\r\n").antworte("PWD", "257 \"/\"");
        fake.keineXPruefsummen().passiv().antworte("STOR", antwort);
        const QString datei = Datei("a.htm", "hallo");
        FtpSitzung ftp;
        fake.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        QStringList meldungen;
        try {
            FtpHochladen::Fuer(ftp).SendenWiederholt(datei, "a.htm", false,
                                                     [&](const QString& t) { meldungen << t; }, {});
            QFAIL("the upload counted as sent");
        } catch (const FtpFehler& e) {
            QCOMPARE(e.code(), antwort.left(3).toInt());
        }
        QVERIFY(meldungen.filter(QStringLiteral("Verbindung unterbrochen")).isEmpty());
        QCOMPARE(fake.befehle().filter(QRegularExpression("^STOR ")).size(), 1);
    }
};

TARVIK_TEST_MAIN(TestFtpWiederholen)
#include "tst_ftpwiederholen.moc"
