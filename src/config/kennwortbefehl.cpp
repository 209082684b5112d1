/*
 * Runs an external command in a local event loop and takes the first line it prints as the
 * password. Three events can end the wait: the process finishes, it fails to start, or the timer
 * runs out. Afterwards the causes are told apart in a fixed order (start failure, timeout, crash,
 * exit status, empty line), and kennwort is assigned only when none applies. Standard output that
 * was read is handed to GeheimVergessen on success and failure alike.
 */
#include "config/kennwortbefehl.h"

#include "config/schluesselbund.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace tarvik {

namespace {

// Standard error as one line, short enough for a status line.
QString fehlerausgabe(QProcess& prozess) {
    QString text = QString::fromLocal8Bit(prozess.readAllStandardError()).trimmed();
    text.replace(QLatin1Char('\n'), QStringLiteral(" / ")).remove(QLatin1Char('\r'));
    if (text.size() > 400)
        text = text.left(400) + QStringLiteral(" ...");
    return text.isEmpty() ? QString() : QStringLiteral(": ") + text;
}

} // namespace

bool KennwortBefehlAusfuehren(const QString& befehl, QString& kennwort, QString& fehler,
                              int fristMs) {
    const QString titel = QStringLiteral("Der Kennwort-Befehl \"%1\"").arg(befehl);
    QStringList argumente = QProcess::splitCommand(befehl);
    if (argumente.isEmpty()) {
        fehler = titel + QStringLiteral(" ist leer.");
        return false;
    }
    const QString programm = argumente.takeFirst();
    QProcess prozess;
    prozess.setProgram(programm);
    prozess.setArguments(argumente);
    prozess.setStandardInputFile(QProcess::nullDevice());
    QEventLoop schleife;
    bool zeitUm = false;
    QObject::connect(&prozess, &QProcess::finished, &schleife, &QEventLoop::quit);
    // A program that can't start never emits finished, so without this the loop would run until
    // the timer ends it. Other errors are left to the checks below.
    QObject::connect(&prozess, &QProcess::errorOccurred, &schleife, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            schleife.quit();
    });
    QTimer uhr;
    uhr.setSingleShot(true);
    QObject::connect(&uhr, &QTimer::timeout, &schleife, [&] {
        zeitUm = true;
        schleife.quit();
    });
    uhr.start(fristMs);
    // A start failure may be reported before the loop runs, when quit has no effect; the state is
    // therefore checked before entering it.
    prozess.start();
    // The window stays alive while a pinentry or a slow keyring answers.
    if (prozess.state() != QProcess::NotRunning || prozess.error() != QProcess::FailedToStart)
        schleife.exec();
    if (prozess.error() == QProcess::FailedToStart) {
        fehler = titel + QStringLiteral(" konnte nicht gestartet werden: ") + prozess.errorString();
        return false;
    }
    if (zeitUm) {
        // kill does not wait, so the process gets up to two seconds to end before its QProcess
        // object is destroyed.
        prozess.kill();
        prozess.waitForFinished(2000);
        fehler = titel + QStringLiteral(" hat nach %1 s kein Kennwort geliefert und wurde "
                                        "abgebrochen.")
                             .arg(fristMs / 1000.0, 0, 'g', 3);
        return false;
    }
    QByteArray ausgabe = prozess.readAllStandardOutput();
    if (prozess.exitStatus() != QProcess::NormalExit) {
        GeheimVergessen(ausgabe);
        fehler = titel + QStringLiteral(" ist abgestürzt") + fehlerausgabe(prozess);
        return false;
    }
    if (prozess.exitCode() != 0) {
        GeheimVergessen(ausgabe);
        fehler = titel + QStringLiteral(" endete mit Status %1").arg(prozess.exitCode()) +
                 fehlerausgabe(prozess);
        return false;
    }
    // Only the line ending is cut, blanks stay part of the password: "abc \r\nxyz" gives "abc "
    // with its trailing blank.
    const qsizetype ende = ausgabe.indexOf('\n');
    QByteArray zeile = ausgabe.left(ende < 0 ? ausgabe.size() : ende);
    if (zeile.endsWith('\r'))
        zeile.chop(1);
    GeheimVergessen(ausgabe);
    if (zeile.isEmpty()) {
        fehler = titel + QStringLiteral(" hat kein Kennwort ausgegeben (erste Zeile leer)") +
                 fehlerausgabe(prozess);
        return false;
    }
    kennwort = QString::fromLocal8Bit(zeile);
    GeheimVergessen(zeile);
    return true;
}

} // namespace tarvik
