#pragma once
// The program itself in a process of its own, with a private home, configuration and runtime
// folder, for the tests that run it from its start to its end.
//
//   ProgrammLauf prog(QStringLiteral("tarvik-e2e"));
//   DateiSchreiben(prog.benutzer() + "tarvik.ini", ...);
//   QCOMPARE(prog.laufen(), 0);
#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

namespace tarvik::test {

class ProgrammLauf {
public:
    explicit ProgrammLauf(const QString& muster)
        : wurzel(QDir::tempPath() + u'/' + muster + QStringLiteral("-XXXXXX")) {
        for (const char* o : {"/home", "/config/Tarvik", "/run", "/lokal"})
            QDir().mkpath(wurzel.path() + QLatin1String(o));
        QFile::setPermissions(wurzel.path() + QStringLiteral("/run"), QFileDevice::ReadOwner |
                                                                          QFileDevice::WriteOwner |
                                                                          QFileDevice::ExeOwner);
    }

    QTemporaryDir wurzel;
    QString konfiguration = wurzel.path() + QStringLiteral("/config"); // XDG_CONFIG_HOME
    QString ausgabe;           // standard output of the last run
    QString fehlerausgabe;     // standard error of the last run
    bool abgeschossen = false; // the last run was killed because `abschiessen` held

    QString home() const { return wurzel.path() + QStringLiteral("/home"); }
    QString benutzer() const { return wurzel.path() + QStringLiteral("/config/Tarvik/"); }
    QString lokal(const QString& relativ = {}) const {
        return wurzel.path() + QStringLiteral("/lokal/") + relativ;
    }

    // Offscreen, with this test's private folders; `aenderungen` sets names (an empty value
    // removes the name).
    QProcessEnvironment umgebung(const QMap<QString, QString>& aenderungen = {}) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), konfiguration);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), wurzel.path() + QStringLiteral("/run"));
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        for (auto it = aenderungen.begin(); it != aenderungen.end(); ++it) {
            if (it.value().isEmpty())
                env.remove(it.key());
            else
                env.insert(it.key(), it.value());
        }
        return env;
    }

    // Runs the program until it ends by itself and answers its exit status; -1 when it did
    // not end within `frist` ms or was killed. `abschiessen` is asked every 50 ms with the
    // standard output so far: as soon as it holds, the program is killed (SIGKILL).
    int laufen(int frist = 120000, const QStringList& argumente = {},
               const QMap<QString, QString>& aenderungen = {},
               const std::function<bool(const QByteArray&)>& abschiessen = {}) {
        QProcess p;
        p.setProcessEnvironment(umgebung(aenderungen));
        p.start(QStringLiteral(TARVIK_EXECUTABLE), argumente);
        abgeschossen = false;
        ausgabe.clear();
        fehlerausgabe.clear();
        if (!p.waitForStarted(10000))
            return -1;
        QByteArray aus;
        QElapsedTimer uhr;
        uhr.start();
        bool geendet = false;
        while (uhr.elapsed() < frist) {
            if (p.waitForFinished(50) || p.state() == QProcess::NotRunning) {
                geendet = true;
                break;
            }
            aus += p.readAllStandardOutput();
            if (abschiessen && abschiessen(aus)) {
                abgeschossen = true;
                break;
            }
        }
        if (!geendet) {
            p.kill();
            p.waitForFinished(5000);
        }
        ausgabe = QString::fromLocal8Bit(aus + p.readAllStandardOutput());
        fehlerausgabe = QString::fromLocal8Bit(p.readAllStandardError());
        if (!fehlerausgabe.isEmpty())
            qDebug().noquote() << fehlerausgabe;
        if (!geendet)
            return -1;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};

} // namespace tarvik::test
