// The installed program: "cmake --install" into a fresh prefix, and the Debian package built by
// CPack and installed with apt-get. Either way the program, started without a desktop with a
// configuration whose countdown is 0, sends its auto project, finds its installed sound file
// and ends by itself with exit status 0. The package test needs root (CI runs as root) and
// removes the package afterwards.
#include "support/testumgebung.h"

#include "support/ftptestserver.h"
#include "tst_senden_aufbau.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <unistd.h>

using namespace tarvik::test;

namespace {

const QString BauOrdner = QFileInfo(QStringLiteral(TARVIK_EXECUTABLE)).absolutePath();

struct Ergebnis {
    int status = -1; // -1: did not end in time, or crashed
    QString ausgabe;
    QString fehler;
};

Ergebnis Ausfuehren(const QString& programm, const QStringList& argumente, int frist,
                    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(programm, argumente);
    Ergebnis e;
    if (!p.waitForFinished(frist)) {
        p.kill();
        p.waitForFinished(5000);
    } else if (p.exitStatus() == QProcess::NormalExit) {
        e.status = p.exitCode();
    }
    e.ausgabe = QString::fromLocal8Bit(p.readAllStandardOutput());
    e.fehler = QString::fromLocal8Bit(p.readAllStandardError());
    return e;
}

// Starts an installed program without a desktop, with an auto project that sends one file
// and plays the sound, and checks what it did.
void InstalliertesProgrammPruefen(const QString& programm, const QString& klangDatei) {
    FtpTestServer server;
    QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
    QTemporaryDir wurzel(QDir::tempPath() + QStringLiteral("/tarvik-paket-XXXXXX"));
    QVERIFY(wurzel.isValid());
    const QString w = wurzel.path();
    QVERIFY(QDir().mkpath(w + QStringLiteral("/home")));
    QVERIFY(QDir().mkpath(w + QStringLiteral("/run")));
    QFile::setPermissions(w + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(DateiSchreiben(w + QStringLiteral("/lokal/seite.htm"), "<p>installiert</p>"));
    TestProjekt p;
    p.port = server.port();
    p.lokal = w + QStringLiteral("/lokal/");
    p.autoProjekt = true;
    p.sound = true;
    QVERIFY(DateiSchreiben(w + QStringLiteral("/config/Tarvik/tarvik.ini"),
                           IniText({p}, {{QStringLiteral("Abbruch-Zeit"), QStringLiteral("0")}})));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_DOCUMENTS_DIR"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), w + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), w + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), w + QStringLiteral("/run"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tarvik.daten.debug=true"));
    const Ergebnis e = Ausfuehren(programm, {}, 120000, env);
    QVERIFY2(e.status == 0, qPrintable(e.ausgabe + e.fehler));
    QCOMPARE(DateiLesen(server.pfad(QStringLiteral("seite.htm"))),
             QByteArray("<p>installiert</p>"));
    QVERIFY2(e.ausgabe.contains(QStringLiteral("seite.htm erfolgreich gesendet")),
             qPrintable(e.ausgabe));
    QVERIFY2(e.fehler.contains(QStringLiteral("ok.wav gefunden: ") + klangDatei),
             qPrintable(e.fehler));
}

} // namespace

class TestPaket : public QObject {
    Q_OBJECT
private slots:
    // An installation under any prefix finds its files in ../share/tarvik.
    void installationInPraefix() {
        QTemporaryDir praefix(QDir::tempPath() + QStringLiteral("/tarvik-praefix-XXXXXX"));
        QVERIFY(praefix.isValid());
        const Ergebnis e = Ausfuehren(
            QStringLiteral("cmake"),
            {QStringLiteral("--install"), BauOrdner, QStringLiteral("--prefix"), praefix.path()},
            300000);
        QVERIFY2(e.status == 0, qPrintable(e.ausgabe + e.fehler));
        const QDir d(praefix.path());
        for (const char* datei :
             {"bin/tarvik", "share/applications/tarvik.desktop", "share/tarvik/ok.wav",
              "share/tarvik/Tarvik.html", "share/icons/hicolor/16x16/apps/tarvik.png",
              "share/icons/hicolor/48x48/apps/tarvik.png",
              "share/icons/hicolor/256x256/apps/tarvik.png"})
            QVERIFY2(QFileInfo(d.filePath(QString::fromLatin1(datei))).isFile(), datei);
        const QByteArray eintrag =
            DateiLesen(d.filePath(QStringLiteral("share/applications/tarvik.desktop")));
        for (const char* zeile : {"Exec=tarvik\n", "Icon=tarvik\n",
                                  "Categories=Network;FileTransfer;\n", "StartupWMClass=Tarvik\n"})
            QVERIFY2(eintrag.contains(zeile), zeile);
        InstalliertesProgrammPruefen(d.filePath(QStringLiteral("bin/tarvik")),
                                     QDir::cleanPath(d.filePath(QStringLiteral("share/tarvik"))) +
                                         QStringLiteral("/ok.wav"));
    }

    // The Debian package: built by CPack with its dependencies taken from the binary, installed
    // with apt-get, run, removed.
    void debianPaket() {
        if (::geteuid() != 0)
            QSKIP(
                "skipped: installing the Debian package with apt-get needs root (CI runs as root)");
        if (Ausfuehren(
                QStringLiteral("dpkg-query"),
                {QStringLiteral("-W"), QStringLiteral("-f=${Status}"), QStringLiteral("tarvik")},
                30000)
                .ausgabe.contains(QStringLiteral("installed")))
            QSKIP("a package tarvik is installed on this machine already; it is left alone");

        QTemporaryDir ausgabe(QDir::tempPath() + QStringLiteral("/tarvik-deb-XXXXXX"));
        QVERIFY(ausgabe.isValid());
        const Ergebnis bau =
            Ausfuehren(QStringLiteral("cpack"),
                       {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                        BauOrdner + QStringLiteral("/CPackConfig.cmake"), QStringLiteral("-B"),
                        ausgabe.path()},
                       580000);
        QVERIFY2(bau.status == 0, qPrintable(bau.ausgabe + bau.fehler));
        const QStringList pakete =
            QDir(ausgabe.path()).entryList({QStringLiteral("tarvik_*_amd64.deb")}, QDir::Files);
        QCOMPARE(pakete, QStringList{QStringLiteral("tarvik_1.42_amd64.deb")});
        const QString paket = ausgabe.path() + QLatin1Char('/') + pakete.first();

        const QString felder =
            Ausfuehren(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), paket}, 30000).ausgabe;
        for (const char* feld : {"Package: tarvik\n", "Section: net\n",
                                 "Maintainer: ", "Description: ", "libqt6widgets6", "libsqlite3-0"})
            QVERIFY2(felder.contains(QLatin1String(feld)), qPrintable(felder));

        QProcessEnvironment apt = QProcessEnvironment::systemEnvironment();
        apt.insert(QStringLiteral("DEBIAN_FRONTEND"), QStringLiteral("noninteractive"));
        auto entfernen = qScopeGuard([&apt] {
            Ausfuehren(QStringLiteral("apt-get"),
                       {QStringLiteral("purge"), QStringLiteral("-y"), QStringLiteral("-q"),
                        QStringLiteral("tarvik")},
                       300000, apt);
        });
        // Every dependency is there already (the build needs them), so nothing is downloaded.
        const Ergebnis install =
            Ausfuehren(QStringLiteral("apt-get"),
                       {QStringLiteral("install"), QStringLiteral("-y"), QStringLiteral("-q"),
                        QStringLiteral("--no-install-recommends"), paket},
                       300000, apt);
        QVERIFY2(install.status == 0, qPrintable(install.ausgabe + install.fehler));
        for (const char* datei :
             {"/usr/bin/tarvik", "/usr/share/applications/tarvik.desktop",
              "/usr/share/icons/hicolor/48x48/apps/tarvik.png", "/usr/share/tarvik/ok.wav"})
            QVERIFY2(QFileInfo(QString::fromLatin1(datei)).isFile(), datei);

        InstalliertesProgrammPruefen(QStringLiteral("/usr/bin/tarvik"),
                                     QStringLiteral("/usr/share/tarvik/ok.wav"));
        if (QTest::currentTestFailed())
            return;

        entfernen.dismiss();
        const Ergebnis weg = Ausfuehren(QStringLiteral("apt-get"),
                                        {QStringLiteral("purge"), QStringLiteral("-y"),
                                         QStringLiteral("-q"), QStringLiteral("tarvik")},
                                        300000, apt);
        QVERIFY2(weg.status == 0, qPrintable(weg.ausgabe + weg.fehler));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/usr/bin/tarvik")));
    }
};

TARVIK_TEST_MAIN(TestPaket)
#include "tst_paket.moc"
