#include "support/testumgebung.h"

#include "support/ftpfakeserver.h"

#include "net/ftpsitzung.h"

#include <QElapsedTimer>

using tarvik::FtpFehler;
using tarvik::FtpSitzung;
using tarvik::FtpStatus;
using tarvik::FtpTransferType;
using tarvik::test::FtpFakeServer;

// Broken and hostile servers, played by the scripted fake server with short timeouts.
class TestFtpStoerung : public QObject {
    Q_OBJECT
private:
    static constexpr int kTimeout = 500;
    QString lokal;

    static void einstellen(FtpSitzung& ftp, const FtpFakeServer& fake) {
        ftp.setHost(QStringLiteral("127.0.0.1"));
        ftp.setPort(fake.port());
        ftp.setUsername(QStringLiteral("benutzer"));
        ftp.setPassword(QStringLiteral("Geheimwort"));
        ftp.setTimeout(kTimeout);
    }

    // Runs `aufruf`, which must fail; answers the error text.
    template <class F> static QString Fehler(F aufruf) {
        try {
            aufruf();
        } catch (const FtpFehler& e) {
            return e.text();
        }
        return QStringLiteral("<kein Fehler>");
    }

    static void Schreiben(const QString& pfad, const QByteArray& inhalt) {
        QFile f(pfad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(inhalt);
    }
    static QByteArray Lesen(const QString& pfad) {
        QFile f(pfad);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
    }

private slots:
    void init() {
        lokal = tarvik::test::TestWurzel() + QStringLiteral("/stoerung-") +
                QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('/');
        QDir(lokal).removeRecursively();
        QVERIFY(QDir().mkpath(lokal));
    }

    void mehrzeiligeAntworten() {
        FtpFakeServer fake;
        fake.sende("220-Willkommen\r\n"
                   "220-auf dem Server\r\n"
                   "230 steht hier nur als Text\r\n"
                   "   eingerueckt\r\n"
                   "220-noch eine Zeile\r\n"
                   "220 Bereit.\r\n")
            .antworte("USER", "331 Passwort bitte.")
            .antworte("PASS", "230-Hallo\r\n200 mitten drin\r\n230 Angemeldet.")
            .antworte("SYST", "215 UNIX Type: L8")
            .antworte("FEAT", "211-Features:\r\n UTF8\r\n EPSV\r\n211 Ende")
            .antworte("OPTS UTF8 ON", "200 ok")
            .antworte("TYPE I", "200 ok")
            .antworte("PWD", "257-\"/erste\"\r\n257 \"/zweite\" nicht gemeint");
        FtpSitzung ftp;
        einstellen(ftp, fake);
        ftp.Verbinden();
        QCOMPARE(ftp.Begruessung().count(u'\n'), 5);
        QVERIFY(ftp.Begruessung().contains(QStringLiteral("eingerueckt")));
        QCOMPARE(ftp.Features(), QStringList({QStringLiteral("UTF8"), QStringLiteral("EPSV")}));
        QCOMPARE(ftp.Pwd(), QStringLiteral("/erste"));
        QVERIFY(fake.befehle().contains(QStringLiteral("OPTS UTF8 ON")));
    }

    void kaputteAntworten_data() {
        QTest::addColumn<QByteArray>("antwort");
        QTest::addColumn<QString>("fehler");
        QTest::newRow("kein Code")
            << QByteArray("hallo\r\n") << QStringLiteral("Ungültige Antwort");
        QTest::newRow("Code 999") << QByteArray("999 was\r\n")
                                  << QStringLiteral("Ungültige Antwort");
        QTest::newRow("vierstellig")
            << QByteArray("2570 x\r\n") << QStringLiteral("Ungültige Antwort");
        QTest::newRow("Leerzeile") << QByteArray("\r\n") << QStringLiteral("Ungültige Antwort");
        QTest::newRow("überlange Zeile") << QByteArray(100000, 'x') << QStringLiteral("zu lange");
        QByteArray viele = "257-Anfang\r\n";
        for (int i = 0; i < 3000; ++i)
            viele += " Zeile\r\n";
        QTest::newRow("überlange Antwort") << viele << QStringLiteral("zu lang");
        QTest::newRow("Abbruch mitten in der Antwort")
            << QByteArray("257-erste Zeile\r\n") << QStringLiteral("getrennt");
        QTest::newRow("421") << QByteArray("421 Zu viele Verbindungen.\r\n")
                             << QStringLiteral("421 Zu viele Verbindungen.");
        QTest::newRow("stumm") << QByteArray() << QStringLiteral("Zeitüberschreitung");
    }
    void kaputteAntworten() {
        QFETCH(QByteArray, antwort);
        QFETCH(QString, fehler);
        FtpFakeServer fake;
        fake.anmeldung().erwarte("PWD").sende(antwort);
        if (QByteArray(QTest::currentDataTag()).startsWith("Abbruch"))
            fake.schliesse();
        FtpSitzung ftp;
        int getrennt = 0;
        QStringList texte;
        connect(&ftp, &FtpSitzung::Disconnected, this, [&] { ++getrennt; });
        connect(&ftp, &FtpSitzung::Status, this,
                [&](FtpStatus, const QString& t) { texte.append(t); });
        einstellen(ftp, fake);
        ftp.Verbinden();
        QElapsedTimer uhr;
        uhr.start();
        const QString text = Fehler([&] { ftp.Pwd(); });
        QVERIFY2(text.contains(fehler), qPrintable(text));
        QVERIFY(uhr.elapsed() < kTimeout + 2000);
        QCOMPARE(getrennt, 1);
        QVERIFY(!ftp.Verbunden());
        QCOMPARE(texte.last(), QStringLiteral("Verbindung getrennt."));
        QVERIFY(Fehler([&] { ftp.Pwd(); }).contains(QStringLiteral("Keine Verbindung")));
    }

    void verbindenScheitert_data() {
        QTest::addColumn<QByteArray>("gruss");
        QTest::addColumn<QString>("fehler");
        QTest::newRow("421 beim Gruß")
            << QByteArray("421 Wartung.\r\n") << QStringLiteral("421 Wartung.");
        QTest::newRow("kein Gruß") << QByteArray() << QStringLiteral("Zeitüberschreitung");
        QTest::newRow("Unsinn") << QByteArray("SSH-2.0-OpenSSH\r\n") << QStringLiteral("Ungültige");
    }
    void verbindenScheitert() {
        QFETCH(QByteArray, gruss);
        QFETCH(QString, fehler);
        FtpFakeServer fake;
        fake.sende(gruss);
        FtpSitzung ftp;
        einstellen(ftp, fake);
        const QString text = Fehler([&] { ftp.Verbinden(); });
        QVERIFY2(text.contains(fehler), qPrintable(text));
        QVERIFY(!ftp.Verbunden());
    }

    void keinServer() {
        quint16 frei = 0;
        {
            FtpFakeServer fake; // a port that was free a moment ago
            frei = fake.port();
        }
        FtpSitzung ftp;
        ftp.setHost(QStringLiteral("127.0.0.1"));
        ftp.setPort(frei);
        QVERIFY(Fehler([&] { ftp.Verbinden(); }).contains(QStringLiteral("fehlgeschlagen")));
        QVERIFY(!ftp.Verbunden());
    }

    void passwortNieImKlartext() {
        FtpFakeServer fake;
        fake.sende("220 ok\r\n").antworte("USER", "331 Passwort?").erwarte("PASS");
        FtpSitzung ftp;
        QStringList texte;
        connect(&ftp, &FtpSitzung::Status, this,
                [&](FtpStatus, const QString& t) { texte.append(t); });
        einstellen(ftp, fake);
        texte.append(Fehler([&] { ftp.Verbinden(); }));
        QVERIFY(texte.last().contains(QStringLiteral("Zeitüberschreitung")));
        for (const QString& t : texte)
            QVERIFY2(!t.contains(QStringLiteral("Geheimwort")), qPrintable(t));
        QVERIFY(fake.befehle().contains(QStringLiteral("PASS Geheimwort")));
    }

    void unaufgefordertes421() {
        FtpFakeServer fake;
        fake.anmeldung().warte(100).sende("421 Zeit abgelaufen.\r\n").schliesse();
        FtpSitzung ftp;
        int getrennt = 0;
        connect(&ftp, &FtpSitzung::Disconnected, this, [&] { ++getrennt; });
        einstellen(ftp, fake);
        ftp.Verbinden();
        QTRY_VERIFY(!ftp.Verbunden());
        QCOMPARE(getrennt, 1);
    }

    void zeilenumbruchWirdNichtGesendet() {
        FtpFakeServer fake;
        fake.anmeldung();
        FtpSitzung ftp;
        einstellen(ftp, fake);
        ftp.Verbinden();
        QVERIFY(Fehler([&] {
                    ftp.Dele(QStringLiteral("a\r\nRMD /"));
                }).contains(QStringLiteral("Zeilenumbruch")));
        QVERIFY(Fehler([&] {
                    ftp.Cwd(QStringLiteral("x\ny"));
                }).contains(QStringLiteral("Zeilenumbruch")));
        QVERIFY(Fehler([&] {
                    ftp.Umbenennen(QStringLiteral("gut"), QStringLiteral("b\rs"));
                }).contains(QStringLiteral("Zeilenumbruch")));
        QTest::qWait(100);
        for (const QString& b : fake.befehle())
            QVERIFY2(!b.startsWith(QLatin1String("DELE")) && !b.startsWith(QLatin1String("CWD")) &&
                         !b.startsWith(QLatin1String("RNFR")) &&
                         !b.startsWith(QLatin1String("RMD")),
                     qPrintable(b));
        QVERIFY(ftp.Verbunden());
    }

    void typNurWennAnders() {
        FtpFakeServer fake;
        fake.anmeldung()
            .antworte("TYPE A", "200 Typ A.")
            .passiv()
            .antworte("STOR", "150 Los.")
            .datenLesen()
            .sende("226 Fertig.\r\n");
        FtpSitzung ftp;
        einstellen(ftp, fake);
        ftp.Verbinden();
        ftp.setTransferType(FtpTransferType::Binaer); // already binary: nothing sent
        ftp.setTransferType(FtpTransferType::Ascii);
        ftp.setTransferType(FtpTransferType::Ascii);
        Schreiben(lokal + QStringLiteral("t.txt"), "a\nb\r\nc\n");
        ftp.Stor(lokal + QStringLiteral("t.txt"), QStringLiteral("t.txt"));
        QCOMPARE(fake.empfangeneDaten(), QByteArray("a\r\nb\r\nc\r\n"));
        QCOMPARE(fake.befehle().filter(QStringLiteral("TYPE")),
                 QStringList({QStringLiteral("TYPE I"), QStringLiteral("TYPE A")}));
    }

    void pasvAdresseWirdIgnoriert() {
        FtpFakeServer fake;
        fake.anmeldung()
            .passiv(true)
            .antworte("LIST", "150 Liste folgt.")
            .daten("-rw-r--r-- 1 a b 3 Jan  1  2020 x.txt\r\n")
            .sende("226 Fertig.\r\n")
            .antworte("PASV", "227 Entering Passive Mode (127,0,0,1,0,1)."); // no EPSV again
        FtpSitzung ftp;
        einstellen(ftp, fake);
        ftp.Verbinden();
        ftp.List();
        QCOMPARE(ftp.Liste().size(), 1);
        QCOMPARE(ftp.Liste().first().name, QStringLiteral("x.txt"));
        QVERIFY(Fehler([&] { ftp.List(); }).contains(QStringLiteral("Datenverbindung")));
        QCOMPARE(fake.befehle().filter(QStringLiteral("EPSV")).size(), 1);
    }

    void abbruchDerDatenverbindung_data() {
        QTest::addColumn<bool>("datenAbbrechen");
        QTest::addColumn<QByteArray>("schluss");
        QTest::newRow("Verbindung weg") << true << QByteArray();
        QTest::newRow("426 nach den Daten") << false << QByteArray("426 Abgebrochen.\r\n");
    }
    void abbruchDerDatenverbindung() {
        QFETCH(bool, datenAbbrechen);
        QFETCH(QByteArray, schluss);
        FtpFakeServer fake;
        fake.anmeldung()
            .passiv()
            .antworte("RETR", "150 Datei folgt (1000000 bytes).")
            .daten(QByteArray(300000, 'n'), datenAbbrechen)
            .sende(schluss);
        if (schluss.isEmpty())
            fake.schliesse();
        const QString ziel = lokal + QStringLiteral("vorhanden.txt");
        Schreiben(ziel, "alt und wertvoll");
        FtpSitzung ftp;
        qint64 maximum = -1;
        connect(&ftp, &FtpSitzung::WorkBegin, this,
                [&](tarvik::FtpWorkMode, qint64 m) { maximum = m; });
        einstellen(ftp, fake);
        ftp.Verbinden();
        const QString text = Fehler([&] { ftp.Retr(QStringLiteral("neu.txt"), ziel, true); });
        QVERIFY2(text != QLatin1String("<kein Fehler>"), qPrintable(text));
        QCOMPARE(maximum, 1000000);
        QCOMPARE(Lesen(ziel), QByteArray("alt und wertvoll"));
        QCOMPARE(QDir(lokal).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("vorhanden.txt")});
        QCOMPARE(ftp.Verbunden(), !schluss.isEmpty());
    }

    void retrOhneUeberschreibenSendetNichts() {
        FtpFakeServer fake;
        fake.anmeldung();
        FtpSitzung ftp;
        einstellen(ftp, fake);
        ftp.Verbinden();
        Schreiben(lokal + QStringLiteral("da.txt"), "x");
        QVERIFY(Fehler([&] {
                    ftp.Retr(QStringLiteral("da.txt"), lokal + QStringLiteral("da.txt"), false);
                }).contains(QStringLiteral("existiert bereits")));
        QTest::qWait(100);
        QCOMPARE(fake.befehle().last(), QStringLiteral("TYPE I"));
    }

    void aktivOhneVerbindungDesServers() {
        FtpFakeServer fake;
        fake.anmeldung()
            .antworte("EPRT", "200 ok")
            .antworte("LIST", "150 Verbinde ...")
            .antworte("ABOR", "226 Abgebrochen.")
            .antworte("NOOP", "200 ok")
            .antworte("PWD", "257 \"/\"");
        FtpSitzung ftp;
        ftp.setPassive(false);
        einstellen(ftp, fake);
        ftp.Verbinden();
        QElapsedTimer uhr;
        uhr.start();
        QVERIFY(Fehler([&] { ftp.List(); }).contains(QStringLiteral("Datenverbindung")));
        QVERIFY(uhr.elapsed() < kTimeout + 2000);
        QCOMPARE(ftp.Pwd(), QStringLiteral("/"));
    }

    void sitzungEndetWaehrendEinesAufrufs() {
        FtpFakeServer fake;
        fake.anmeldung().erwarte("PWD"); // never answers
        auto ftp = std::make_unique<FtpSitzung>();
        einstellen(*ftp, fake);
        ftp->setTimeout(60000);
        ftp->Verbinden();
        QTimer::singleShot(200, this, [&] { ftp.reset(); });
        QElapsedTimer uhr;
        uhr.start();
        QVERIFY(Fehler([&] { ftp->Pwd(); }).contains(QStringLiteral("geschlossen")));
        QVERIFY(uhr.elapsed() < 2000);
        QVERIFY(!ftp);
    }
};

TARVIK_TEST_MAIN(TestFtpStoerung)
#include "tst_ftpstoerung.moc"
