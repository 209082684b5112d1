// Ending the program while a server call waits: the server accepts and never answers, the user
// closes the window (end button, close box, menu) or the application is asked to quit. The
// program must end promptly, with its closing steps, instead of waiting for an answer that never
// comes. Each case runs the main window in a child process of this test, so a program that
// fails to end is seen (and killed) instead of hanging the test.
#include "support/testumgebung.h"

#include "tst_senden_aufbau.h"

#include "app/tarvikanwendung.h"
#include "app/tf_uploader.h"
#include "config/verzeichnisse.h"
#include "net/ftpsitzung.h"
#include "support/ftpfakeserver.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// The child: the main window on the configuration the parent wrote. Once the start-up run is
// over it presses "Server-Verzeichnis lesen"; once that call has waited a while it ends the
// program the way `art` says.
int Kind(int argc, char** argv) {
    TarvikAnwendung app(argc, argv);
    const QString art = QString::fromLocal8Bit(argv[2]);
    TF_Uploader w;
    w.show();

    QTimer bereit;
    bereit.setInterval(50);
    QObject::connect(&bereit, &QTimer::timeout, &w, [&] {
        // The start-up run is over when the abort button carries its transfer caption and
        // the project box is free again.
        if (w.BitBtn_Abbrechen->text() != QStringLiteral("Übertragung &abbrechen") ||
            !w.CBProjekte->isEnabled() || !w.BitBtn_ServerLesen->isEnabled())
            return;
        bereit.stop();
        QTimer::singleShot(0, &w, [&] { QTest::mouseClick(w.BitBtn_ServerLesen, Qt::LeftButton); });
    });
    bereit.start();

    QTimer beenden;
    beenden.setInterval(50);
    QElapsedTimer wartet;
    QObject::connect(&beenden, &QTimer::timeout, &w, [&] {
        if (!w.IdFTP1->Beschaeftigt()) {
            wartet.invalidate();
            return;
        }
        if (!wartet.isValid())
            wartet.start();
        if (wartet.elapsed() < 500)
            return;
        beenden.stop();
        if (art == QLatin1String("ende"))
            QTest::mouseClick(w.BitBtn_Ende, Qt::LeftButton);
        else if (art == QLatin1String("fenster"))
            w.close();
        else if (art == QLatin1String("menue"))
            w.Beenden->trigger();
        else
            QCoreApplication::quit();
    });
    beenden.start();
    return app.exec();
}

} // namespace

class TestProgrammende : public QObject {
    Q_OBJECT
private slots:
    void endeWaehrendServeraufruf_data() {
        QTest::addColumn<QString>("art");
        QTest::addColumn<bool>("angemeldet"); // else the greeting never comes
        QTest::addColumn<bool>("schliessschritte");
        QTest::newRow("Ende beim Verbinden") << "ende" << false << true;
        QTest::newRow("Schliessfeld beim Lesen") << "fenster" << true << true;
        QTest::newRow("Beenden beim Lesen") << "menue" << true << true;
        QTest::newRow("Anwendung endet beim Verbinden") << "quit" << false << false;
    }
    void endeWaehrendServeraufruf() {
        QFETCH(QString, art);
        QFETCH(bool, angemeldet);
        QFETCH(bool, schliessschritte);

        FtpFakeServer fake;
        if (angemeldet)
            fake.anmeldung(); // then silence, whatever comes
        // else: the connection is accepted and the greeting never comes

        static int nummer = 0;
        const QString wurzel = TestWurzel() + QStringLiteral("/kind-") + QString::number(++nummer);
        const QString config = wurzel + QStringLiteral("/config");
        const QString tarvik = config + QStringLiteral("/Tarvik/");
        QVERIFY(QDir().mkpath(tarvik));
        QVERIFY(QDir().mkpath(wurzel + QStringLiteral("/lokal")));
        TestProjekt projekt;
        projekt.port = fake.port();
        projekt.lokal = wurzel + QStringLiteral("/lokal/");
        QVERIFY(DateiSchreiben(tarvik + QStringLiteral("tarvik.ini"),
                               IniText({projekt}, {{QStringLiteral("Abbruch-Zeit"), "0"},
                                                   {QStringLiteral("Automatisch beenden"), "0"}})));
        QFile::remove(tarvik + QStringLiteral("tarvik.log"));

        QProcess kind;
        QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
        umgebung.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        kind.setProcessEnvironment(umgebung);
        kind.setProgram(QCoreApplication::applicationFilePath());
        kind.setArguments({QStringLiteral("--kind"), art});
        kind.setProcessChannelMode(QProcess::ForwardedChannels);
        kind.start();
        QVERIFY(kind.waitForStarted(10000));
        // Promptly means seconds; the generous bound only keeps a loaded machine from failing.
        const bool beendet = kind.waitForFinished(60000);
        if (!beendet) {
            kind.kill();
            kind.waitForFinished(10000);
        }
        QVERIFY2(beendet, "the program still runs after it was asked to end");
        QCOMPARE(kind.exitStatus(), QProcess::NormalExit);
        QCOMPARE(kind.exitCode(), 0);

        // The closing steps ran: the log file holds the session's lines of the ended call.
        const QByteArray log = DateiLesen(tarvik + QStringLiteral("tarvik.log"));
        if (schliessschritte)
            QVERIFY2(log.contains("Verbinde mit 127.0.0.1"), log.constData());
    }
};

int main(int argc, char** argv) {
    if (argc > 2 && qstrcmp(argv[1], "--kind") == 0)
        return Kind(argc, argv);
    tarvik::test::UmgebungEinrichten();
    TarvikAnwendung app(argc, argv);
    TestProgrammende tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_programmende.moc"
