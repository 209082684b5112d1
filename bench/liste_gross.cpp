// Lists the current folder of an FTP server through the session, as the program does, and
// prints how the listing ended, whether the session still answers, and the peak resident memory
// of the process (VmHWM). Usage: liste_gross_bench HOST PORT
#include "net/ftpsitzung.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

QByteArray Spitze() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return "?";
    for (const QByteArray& z : f.readAll().split('\n'))
        if (z.startsWith("VmHWM:"))
            return z.mid(6).trimmed();
    return "?";
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 3) {
        std::fprintf(stderr, "usage: %s HOST PORT\n", argv[0]);
        return 2;
    }
    tarvik::FtpSitzung ftp;
    ftp.setHost(a[1]);
    ftp.setPort(quint16(a[2].toUInt()));
    ftp.setUsername(QStringLiteral("bench"));
    ftp.setPassword(QStringLiteral("bench"));
    ftp.setPassive(true);
    int status = 0;
    try {
        ftp.Verbinden();
        QElapsedTimer uhr;
        uhr.start();
        try {
            ftp.List();
            std::printf("Liste: %lld Einträge (kein Fehler)\n", qlonglong(ftp.Liste().size()));
            status = 1;
        } catch (const tarvik::FtpFehler& e) {
            std::printf("Liste: %s\n", qPrintable(e.text()));
        }
        std::printf("Sekunden: %.2f\n", double(uhr.elapsed()) / 1000);
        ftp.List();
        std::printf("danach: %lld Einträge, Sitzung steht\n", qlonglong(ftp.Liste().size()));
        ftp.Trennen();
    } catch (const tarvik::FtpFehler& e) {
        std::printf("Fehler: %s\n", qPrintable(e.text()));
        status = 1;
    }
    std::printf("VmHWM: %s\n", Spitze().constData());
    return status;
}
