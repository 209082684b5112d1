// The project key "KennwortBefehl": a program started without a shell whose first line of
// output is the password, with its exit status, standard error and a time-out in the message
// when it fails; and a keyring project on a machine without any keyring.
#include "support/testumgebung.h"

#include "config/einstellungen.h"
#include "config/kennwortbefehl.h"
#include "config/kennwortquelle.h"
#include "config/projekte.h"
#include "config/textdatei.h"
#include "config/verzeichnisse.h"

#include <QElapsedTimer>

using namespace tarvik;

class TestKennwortBefehl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { VerzeichnisseEinrichten(); }

    void erfolg_data() {
        QTest::addColumn<QString>("befehl");
        QTest::addColumn<QString>("kennwort");
        QTest::newRow("erste Zeile") << "printf geheim\\nzweite\\n"
                                     << "geheim";
        QTest::newRow("Anführung") << "printf %s\\r\\n \"ge heim\""
                                   << "ge heim";
        // No shell: "$HOME" and ";" reach the program as they are written.
        QTest::newRow("keine Shell") << "echo $HOME;x"
                                     << "$HOME;x";
        QTest::newRow("Umgebung") << "printenv TARVIK_TEST_FTP_PASS"
                                  << "aus der Umgebung";
    }
    void erfolg() {
        QFETCH(QString, befehl);
        QFETCH(QString, kennwort);
        qputenv("TARVIK_TEST_FTP_PASS", "aus der Umgebung");
        QString gelesen;
        QString fehler;
        QVERIFY2(KennwortBefehlAusfuehren(befehl, gelesen, fehler), qPrintable(fehler));
        QCOMPARE(gelesen, kennwort);
    }

    void fehler_data() {
        QTest::addColumn<QString>("befehl");
        QTest::addColumn<QStringList>("teile");
        QTest::newRow("Status und Fehlerausgabe")
            << "sh -c \"echo kein Eintrag web/ftp >&2; exit 3\""
            << QStringList{"Kennwort-Befehl", "Status 3", "kein Eintrag web/ftp"};
        QTest::newRow("fehlt") << "/nicht/da/pass show x"
                               << QStringList{"/nicht/da/pass", "nicht gestartet"};
        QTest::newRow("leere Ausgabe") << "true" << QStringList{"kein Kennwort"};
        QTest::newRow("leer") << "  " << QStringList{"leer"};
    }
    void fehler() {
        QFETCH(QString, befehl);
        QFETCH(QStringList, teile);
        QString gelesen;
        QString meldung;
        QVERIFY(!KennwortBefehlAusfuehren(befehl, gelesen, meldung));
        QVERIFY(gelesen.isEmpty());
        for (const QString& teil : teile)
            QVERIFY2(meldung.contains(teil), qPrintable(meldung));
    }

    // The limit is 30 s; a shorter one shows that a command that never answers is ended.
    void zeitUeberschritten() {
        QCOMPARE(KennwortBefehlFrist, 30000);
        QElapsedTimer uhr;
        uhr.start();
        QString gelesen;
        QString meldung;
        QVERIFY(!KennwortBefehlAusfuehren(QStringLiteral("sleep 20"), gelesen, meldung, 300));
        QVERIFY2(uhr.elapsed() < 5000, qPrintable(QString::number(uhr.elapsed())));
        QVERIFY2(meldung.contains(QLatin1String("abgebrochen")), qPrintable(meldung));
        QVERIFY2(meldung.contains(QLatin1String("0.3 s")), qPrintable(meldung));
    }

    // The project's command comes first, also before a keyring; once fetched it is kept.
    void projektMitBefehl() {
        QVERIFY(TextDateiSchreiben(
            IniDateiPfad(), QStringLiteral("[Projekte]\r\n1=P\r\n[P]\r\nServer=s\r\nBenutzer=u\r\n"
                                           "KennwortOrt=Schluesselbund\r\n"
                                           "KennwortBefehl=printf \"aus Befehl\\n\"\r\n")));
        ProjektDaten() = {};
        QCOMPARE(ProjektLesenDatei(1), 1);
        QVERIFY(ProjektDaten().Kennwort.isEmpty());
        QString fehler;
        QVERIFY2(KennwortBeschaffen(QStringLiteral("P"), ProjektDaten(), fehler),
                 qPrintable(fehler));
        QCOMPARE(ProjektDaten().Kennwort, QStringLiteral("aus Befehl"));
    }

    // No session bus at all (cron): the project ends with the ways out, nothing is started.
    void ohneSchluesselbund() {
        QVERIFY(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
        QVERIFY(TextDateiSchreiben(
            IniDateiPfad(), QStringLiteral("[Projekte]\r\n1=P\r\n[P]\r\nServer=s\r\nBenutzer=u\r\n"
                                           "Kennwort=\r\nKennwortOrt=Schluesselbund\r\n")));
        ProjektDaten() = {};
        QCOMPARE(ProjektLesenDatei(1), 1);
        QString fehler;
        QVERIFY(!KennwortBeschaffen(QStringLiteral("P"), ProjektDaten(), fehler));
        for (const char* teil : {"Projekt \"P\"", "kein Schlüsselbund erreichbar",
                                 "Schlüsselbund entsperren", "KennwortBefehl", "tarvik -kennwort"})
            QVERIFY2(fehler.contains(QString::fromUtf8(teil)), qPrintable(fehler));
    }

    // A scrambled password of an older file needs neither keyring nor command.
    void verschluesseltInIni() {
        QVERIFY(TextDateiSchreiben(IniDateiPfad(),
                                   QStringLiteral("[Projekte]\r\n1=P\r\n[P]\r\nServer=s\r\n"
                                                  "Kennwort=") +
                                       KennwortVerschluesselnTest() + QStringLiteral("\r\n")));
        ProjektDaten() = {};
        QCOMPARE(ProjektLesenDatei(1), 1);
        QCOMPARE(ProjektDaten().Kennwort, QStringLiteral("alt"));
        QString fehler;
        QVERIFY(KennwortBeschaffen(QStringLiteral("P"), ProjektDaten(), fehler));
        QCOMPARE(ProjektDaten().Kennwort, QStringLiteral("alt"));
    }

private:
    static QString KennwortVerschluesselnTest();
};

#include "config/kennwort.h"
QString TestKennwortBefehl::KennwortVerschluesselnTest() {
    return KennwortVerschluesseln(QStringLiteral("alt"));
}

TARVIK_TEST_MAIN(TestKennwortBefehl)
#include "tst_kennwortbefehl.moc"
