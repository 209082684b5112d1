// Passwords in a real Secret Service (gnome-keyring-daemon on a private bus): storing and
// reading an item under the name a person finds in the keyring's window, a project whose
// password is there, and a locked keyring, which gives the ways out at once instead of a prompt.
#include "support/schluesselbundtest.h"
#include "support/testumgebung.h"

#include "config/einstellungen.h"
#include "config/kennwortquelle.h"
#include "config/projekte.h"
#include "config/schluesselbund.h"
#include "config/textdatei.h"
#include "config/verzeichnisse.h"

#include <QElapsedTimer>
#include <QFile>

#include <memory>

using namespace tarvik;

class TestSchluesselbund : public QObject {
    Q_OBJECT

    std::unique_ptr<test::SchluesselbundTest> m_bund;

    void projektSchreiben(const QString& ort) {
        QVERIFY(TextDateiSchreiben(IniDateiPfad(),
                                   QStringLiteral("[Projekte]\r\n1=Wetter\r\n[Wetter]\r\n"
                                                  "Server=ftp.example.org\r\nBenutzer=web1\r\n"
                                                  "Kennwort=\r\nKennwortOrt=%1\r\n")
                                       .arg(ort)));
    }

private slots:
    void initTestCase() {
        VerzeichnisseEinrichten();
        m_bund = std::make_unique<test::SchluesselbundTest>();
        QVERIFY2(m_bund->bereit(), qPrintable(m_bund->fehler()));
        SchluesselbundFristSetzen(10000);
    }

    void cleanupTestCase() { m_bund.reset(); }

    void init() { ProjektDaten() = {}; }

    void speichernLesenLoeschen() {
        const QString eintrag = SchluesselbundEintrag(
            QStringLiteral("Wetter"), QStringLiteral("web1"), QStringLiteral("ftp.example.org"));
        QCOMPARE(eintrag, QStringLiteral("Tarvik: Wetter (web1@ftp.example.org)"));
        QCOMPARE(SchluesselbundPruefen(eintrag), SchluesselbundZustand::Bereit);
        QString fehler;
        QVERIFY2(SchluesselbundSchreiben(eintrag, QStringLiteral("gëheim 1"), fehler),
                 qPrintable(fehler));
        // The keyring's own tool finds it under that label.
        QVERIFY(m_bund->labels().contains(eintrag));
        QCOMPARE(m_bund->geheimMitLabel(eintrag), QStringLiteral("gëheim 1"));
        QString gelesen;
        QVERIFY2(SchluesselbundLesen(eintrag, gelesen, fehler), qPrintable(fehler));
        QCOMPARE(gelesen, QStringLiteral("gëheim 1"));

        QVERIFY2(SchluesselbundLoeschen(eintrag, fehler), qPrintable(fehler));
        QVERIFY(!m_bund->labels().contains(eintrag));
        QVERIFY(!SchluesselbundLesen(eintrag, gelesen, fehler));
        QVERIFY2(fehler.contains(QLatin1String("keinen Eintrag")), qPrintable(fehler));
        // Deleting what is gone is no failure.
        QVERIFY2(SchluesselbundLoeschen(eintrag, fehler), qPrintable(fehler));
    }

    // Loading the project leaves the keyring alone; the connection's need fetches it once.
    void projektKennwortWennGebraucht() {
        projektSchreiben(QStringLiteral("Schluesselbund"));
        QString fehler;
        const QString eintrag = QStringLiteral("Tarvik: Wetter (web1@ftp.example.org)");
        QVERIFY2(SchluesselbundSchreiben(eintrag, QStringLiteral("s3cret"), fehler),
                 qPrintable(fehler));
        QCOMPARE(ProjektLesenDatei(1), 1);
        TProjektDaten& p = ProjektDaten();
        QCOMPARE(p.KennwortOrt, QStringLiteral("Schluesselbund"));
        QVERIFY(p.Kennwort.isEmpty());
        QVERIFY(!p.KennwortBeschafft);
        QVERIFY2(KennwortBeschaffen(p.Name, p, fehler), qPrintable(fehler));
        QCOMPARE(p.Kennwort, QStringLiteral("s3cret"));
        QVERIFY(p.KennwortBeschafft);
        // The FTP client window's reader knows the source too.
        ProjektDaten() = {};
        ProjektDatenLesen(QStringLiteral("Wetter"));
        QVERIFY(ProjektDaten().Kennwort.isEmpty());
        QVERIFY2(KennwortBeschaffen(QStringLiteral("Wetter"), ProjektDaten(), fehler),
                 qPrintable(fehler));
        QCOMPARE(ProjektDaten().Kennwort, QStringLiteral("s3cret"));
    }

    // Last: the keyring stays locked for the rest of this process.
    void gesperrterSchluesselbund() {
        projektSchreiben(QStringLiteral("Schluesselbund"));
        QString fehler;
        const QString eintrag = QStringLiteral("Tarvik: Wetter (web1@ftp.example.org)");
        QVERIFY2(SchluesselbundSchreiben(eintrag, QStringLiteral("s3cret"), fehler),
                 qPrintable(fehler));
        QVERIFY2(m_bund->sperren(fehler), qPrintable(fehler));
        QCOMPARE(SchluesselbundPruefen(eintrag), SchluesselbundZustand::Gesperrt);
        QCOMPARE(SchluesselbundPruefen(), SchluesselbundZustand::Gesperrt);

        QCOMPARE(ProjektLesenDatei(1), 1);
        QElapsedTimer uhr;
        uhr.start();
        QVERIFY(!KennwortBeschaffen(ProjektDaten().Name, ProjektDaten(), fehler));
        QVERIFY2(uhr.elapsed() < 5000, qPrintable(QString::number(uhr.elapsed())));
        QVERIFY(ProjektDaten().Kennwort.isEmpty());
        for (const char* teil : {"Projekt \"Wetter\"", "gesperrt", "Schlüsselbund entsperren",
                                 "KennwortBefehl", "tarvik -kennwort \"Wetter\""})
            QVERIFY2(fehler.contains(QString::fromUtf8(teil)), qPrintable(fehler));
        // Somebody at the desktop would get its unlock question; here no prompter answers, so
        // it ends, within its bound, still locked.
        uhr.restart();
        QVERIFY(!SchluesselbundEntsperren(eintrag, 3000, fehler));
        QVERIFY2(uhr.elapsed() < 6000, qPrintable(QString::number(uhr.elapsed())));
        QVERIFY2(fehler.contains(QStringLiteral("nicht entsperrt")), qPrintable(fehler));
        QVERIFY(!KennwortBeschaffen(ProjektDaten().Name, ProjektDaten(), fehler, true));
        QVERIFY2(fehler.contains(QStringLiteral("nicht entsperrt. Auswege:")), qPrintable(fehler));
        QCOMPARE(SchluesselbundPruefen(eintrag), SchluesselbundZustand::Gesperrt);
        // Nor can anything be stored there now.
        QVERIFY(!SchluesselbundSchreiben(eintrag, QStringLiteral("x"), fehler));
        QVERIFY2(fehler.contains(QLatin1String("gesperrt")), qPrintable(fehler));
    }
};

TARVIK_TEST_MAIN(TestSchluesselbund)
#include "tst_schluesselbund.moc"
