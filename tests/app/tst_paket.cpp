// The installed program: "cmake --install" into a fresh prefix, and the Debian package built by
// CPack and installed with apt-get. Either way the program, started without a desktop with a
// configuration whose countdown is 0, sends its auto project, finds its installed sound file
// and ends by itself with exit status 0. The package test needs root (CI runs as root) and
// removes the package afterwards.
#include "support/testumgebung.h"

#include "support/ftptestserver.h"
#include "tst_senden_aufbau.h"

#include <QLockFile>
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
              "share/icons/hicolor/256x256/apps/tarvik.png",
              "lib/systemd/user/tarvik-beobachten.service"})
            QVERIFY2(QFileInfo(d.filePath(QString::fromLatin1(datei))).isFile(), datei);
        const QByteArray dienst =
            DateiLesen(d.filePath(QStringLiteral("lib/systemd/user/tarvik-beobachten.service")));
        for (const char* zeile :
             {"\nExecStart=tarvik -beobachten\n", "\nWantedBy=default.target\n"})
            QVERIFY2(dienst.contains(zeile), zeile);
        const QByteArray eintrag =
            DateiLesen(d.filePath(QStringLiteral("share/applications/tarvik.desktop")));
        for (const char* zeile : {"Exec=tarvik\n", "Icon=tarvik\n",
                                  "Categories=Network;FileTransfer;\n", "StartupWMClass=Tarvik\n"})
            QVERIFY2(eintrag.contains(zeile), zeile);
        const Ergebnis pruefung =
            Ausfuehren(QStringLiteral("desktop-file-validate"),
                       {d.filePath(QStringLiteral("share/applications/tarvik.desktop"))}, 30000);
        QVERIFY2(pruefung.status == 0 && pruefung.ausgabe.isEmpty(),
                 qPrintable(pruefung.ausgabe + pruefung.fehler));
        InstalliertesProgrammPruefen(d.filePath(QStringLiteral("bin/tarvik")),
                                     QDir::cleanPath(d.filePath(QStringLiteral("share/tarvik"))) +
                                         QStringLiteral("/ok.wav"));
    }

    // The package names no home page rather than an address that does not exist (the fields
    // CPack will write, read from its configuration without building a package).
    void keinPlatzhalterAlsHomepage() {
        QFile konfiguration(BauOrdner + QStringLiteral("/CPackConfig.cmake"));
        QVERIFY(konfiguration.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(konfiguration.readAll());
        QVERIFY(text.contains(QStringLiteral("CPACK_DEBIAN_PACKAGE_MAINTAINER")));
        QVERIFY2(!text.contains(QStringLiteral("HOMEPAGE")), qPrintable(text));
    }

    // The Debian package: built by CPack with its dependencies taken from the binary, installed
    // with apt-get, run, removed.
    void debianPaket() {
        if (::geteuid() != 0)
            QSKIP(
                "skipped: installing the Debian package with apt-get needs root (CI runs as root)");
        // Test runs of other build folders on the same machine install the same package: one
        // at a time.
        QLockFile maschinenSperre(QStringLiteral("/tmp/tarvik-pakettest.lock"));
        maschinenSperre.setStaleLockTime(0);
        QVERIFY2(maschinenSperre.tryLock(500000), "another package test holds the machine's lock");
        const QStringList status{QStringLiteral("-W"), QStringLiteral("-f=${Status}"),
                                 QStringLiteral("tarvik")};
        if (Ausfuehren(QStringLiteral("dpkg-query"), status, 30000)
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
        // No home page rather than an address that does not exist.
        QVERIFY2(!felder.contains(QLatin1String("Homepage:")), qPrintable(felder));

        // apt-get waits for the package manager's lock (someone else installing) instead of
        // failing; every dependency is there already (the build needs them), so nothing is
        // downloaded.
        auto apt = [](QStringList argumente) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DEBIAN_FRONTEND"), QStringLiteral("noninteractive"));
            argumente << QStringLiteral("-y") << QStringLiteral("-q")
                      << QStringLiteral("-oDPkg::Lock::Timeout=300");
            return Ausfuehren(QStringLiteral("apt-get"), argumente, 400000, env);
        };
        const QStringList entfernen{QStringLiteral("purge"), QStringLiteral("tarvik")};
        auto aufraeumen = qScopeGuard([&] { apt(entfernen); });
        const Ergebnis install =
            apt({QStringLiteral("install"), QStringLiteral("--no-install-recommends"), paket});
        QVERIFY2(install.status == 0, qPrintable(install.ausgabe + install.fehler));
        for (const char* datei :
             {"/usr/bin/tarvik", "/usr/share/applications/tarvik.desktop",
              "/usr/share/icons/hicolor/48x48/apps/tarvik.png", "/usr/share/tarvik/ok.wav",
              "/usr/share/tarvik/Tarvik.html", "/usr/lib/systemd/user/tarvik-beobachten.service"})
            QVERIFY2(QFileInfo(QString::fromLatin1(datei)).isFile(), datei);

        InstalliertesProgrammPruefen(QStringLiteral("/usr/bin/tarvik"),
                                     QStringLiteral("/usr/share/tarvik/ok.wav"));
        if (QTest::currentTestFailed())
            return;

        aufraeumen.dismiss();
        const Ergebnis weg = apt(entfernen);
        QVERIFY2(weg.status == 0, qPrintable(weg.ausgabe + weg.fehler));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/usr/bin/tarvik")));
    }
};

TARVIK_TEST_MAIN(TestPaket)
#include "tst_paket.moc"
