// Only one instance of the program runs, unless the second one is started with "nolimit"
// after "-" or "/"; a lock left behind by a killed instance is taken over.
#include "support/testumgebung.h"

#include "config/verzeichnisse.h"
#include "platform/einzelinstanz.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>

#include <memory>

class TestEinzelInstanz : public QObject {
    Q_OBJECT

    // A long countdown keeps a started program waiting without doing anything else.
    static void iniSchreiben() {
        QDir().mkpath(tarvik::UserVerzeichnisErmitteln());
        QFile f(tarvik::UserVerzeichnisErmitteln() + QStringLiteral("tarvik.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Einstellungen]\r\nAbbruch-Zeit=600\r\n");
    }

    static void starten(QProcess& p, const QStringList& argumente,
                        QProcess::ProcessChannelMode kanaele = QProcess::ForwardedErrorChannel) {
        p.setProgram(QStringLiteral(TARVIK_EXECUTABLE));
        p.setArguments(argumente);
        p.setProcessChannelMode(kanaele);
        p.start();
        QVERIFY(p.waitForStarted(10000));
    }

    static void beenden(QProcess& p) {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(10000);
        }
    }

    const QString sperrDatei = tarvik::EinzelInstanzOrdner() + QStringLiteral("/tarvik.exe.lock");

private slots:
    void initTestCase() { iniSchreiben(); }

    void zweiteInstanz_data() {
        QTest::addColumn<QStringList>("argumente");
        QTest::addColumn<bool>("zweiteLaeuft");
        QTest::newRow("ohne Schalter") << QStringList{} << false;
        QTest::newRow("-nolimit") << QStringList{QStringLiteral("-nolimit")} << true;
        QTest::newRow("/NOLIMIT") << QStringList{QStringLiteral("/NOLIMIT")} << true;
        QTest::newRow("-NoLimit nach anderem")
            << QStringList{QStringLiteral("x"), QStringLiteral("-NoLimit")} << true;
        QTest::newRow("ohne Einleitung") << QStringList{QStringLiteral("nolimit")} << false;
        QTest::newRow("anderer Schalter") << QStringList{QStringLiteral("-nolimits")} << false;
    }

    void zweiteInstanz() {
        QFETCH(QStringList, argumente);
        QFETCH(bool, zweiteLaeuft);
        QProcess erste;
        QProcess zweite;
        starten(erste, {});
        // The first instance holds the lock once its window code runs.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sperrDatei), 15000);
        QTest::qWait(300);
        starten(zweite, argumente, QProcess::SeparateChannels);
        if (zweiteLaeuft) {
            QVERIFY(!zweite.waitForFinished(2500));
        } else {
            QVERIFY(zweite.waitForFinished(15000));
            QCOMPARE(zweite.exitStatus(), QProcess::NormalExit);
            QCOMPARE(zweite.exitCode(), 2); // it did nothing
            // and says why, for a cron mail
            const QString fehler = QString::fromLocal8Bit(zweite.readAllStandardError());
            QVERIFY2(fehler.contains(QStringLiteral("Tarvik läuft bereits")), qPrintable(fehler));
            QVERIFY2(fehler.contains(QStringLiteral("\"-nolimit\"")), qPrintable(fehler));
        }
        QCOMPARE(erste.state(), QProcess::Running);
        beenden(zweite);
        beenden(erste);
    }

    // Every running instance holds a share of the lock, so it stays while any instance runs:
    // once the first instance ends, one started with "nolimit" still holds it.
    void sperreBleibtSolangeEineInstanzLaeuft() {
        const QString name = QStringLiteral("anteil.exe");
        auto erste = std::make_unique<tarvik::EinzelInstanz>(name);
        QVERIFY(erste->istErste());
        tarvik::EinzelInstanz nolimit(name);
        QVERIFY(!nolimit.istErste());
        erste.reset();
        tarvik::EinzelInstanz dritte(name);
        QVERIFY(!dritte.istErste());
    }

    // A lock file that can't be made is no other instance: the program runs.
    void ohneSperrdateiLaeuftDasProgramm_data() {
        QTest::addColumn<bool>("nurLesbar");
        QTest::newRow("Ordner ist eine Datei") << false;
        QTest::newRow("Ordner nur lesbar") << true;
    }
    void ohneSperrdateiLaeuftDasProgramm() {
        QFETCH(bool, nurLesbar);
        const QString ordner = tarvik::EinzelInstanzOrdner() + QStringLiteral("/kein-ordner");
        QFile::remove(ordner);
        QDir(ordner).removeRecursively();
        if (nurLesbar) {
            QVERIFY(QDir().mkpath(ordner));
            QVERIFY(QFile::setPermissions(ordner, QFile::ReadOwner | QFile::ExeOwner));
        } else {
            QFile f(ordner);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        auto aufraeumen = qScopeGuard([&] {
            QFile::setPermissions(ordner, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QFile::remove(ordner);
            QDir(ordner).removeRecursively();
        });
        if (nurLesbar && QFileInfo(ordner).isWritable())
            QSKIP("this user writes into read-only folders");
        tarvik::EinzelInstanz sperre(QStringLiteral("kein-ordner/tarvik.exe"));
        QVERIFY(sperre.istErste());
        tarvik::EinzelInstanz zweite(QStringLiteral("kein-ordner/tarvik.exe"));
        QVERIFY(zweite.istErste());
    }

    // The program itself: the first instance ends, the "nolimit" instance keeps running and
    // holds the lock, so a plain start still ends.
    void nolimitInstanzUebernimmtDieSperre() {
        QProcess erste;
        QProcess nolimit;
        QProcess dritte;
        starten(erste, {});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sperrDatei), 15000);
        QTest::qWait(300);
        starten(nolimit, {QStringLiteral("-nolimit")});
        QVERIFY(!nolimit.waitForFinished(2500));
        beenden(erste);
        starten(dritte, {});
        QVERIFY(dritte.waitForFinished(15000));
        QCOMPARE(dritte.exitStatus(), QProcess::NormalExit);
        QCOMPARE(nolimit.state(), QProcess::Running);
        beenden(nolimit);
    }

    void verwaisteSperreWirdUebernommen() {
        QProcess erste;
        starten(erste, {});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sperrDatei), 15000);
        erste.kill(); // no chance to release the lock
        QVERIFY(erste.waitForFinished(10000));
        QVERIFY(QFile::exists(sperrDatei));

        QProcess naechste;
        starten(naechste, {});
        QVERIFY(!naechste.waitForFinished(2500));
        beenden(naechste);
    }
};

TARVIK_TEST_MAIN(TestEinzelInstanz)
#include "tst_einzelinstanz.moc"
