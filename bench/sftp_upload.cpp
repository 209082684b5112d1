// Uploads one file with the SFTP engine (key login, host key trusted by its pin) and prints the
// seconds the transfer took; with --herunterladen it downloads REMOTE_PATH into LOCAL_FILE.
// Usage:
// sftp_upload_bench HOST PORT USER KEY_FILE HOST_KEY_SHA256_HEX LOCAL_FILE REMOTE_PATH
//                   [--herunterladen]
#include "net/sftp/sftpmaschine.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const bool herunter = a.size() == 9 && a[8] == QLatin1String("--herunterladen");
    if (a.size() != 8 && !herunter) {
        std::fprintf(stderr,
                     "usage: %s HOST PORT USER KEY_FILE HOST_KEY_SHA256_HEX LOCAL_FILE "
                     "REMOTE_PATH [--herunterladen]\n",
                     argv[0]);
        return 2;
    }
    tarvik::SftpMaschine sftp;
    sftp.setTimeout(60000);
    sftp.setHostSchluesselPin(a[5]);
    sftp.setSchluesseldatei(a[4]);
    qint64 meldungen = 0;
    try {
        sftp.verbinden(a[1], quint16(a[2].toUInt()));
        sftp.anmelden(a[3], {});
        const auto f = [&](qint64, qint64) { ++meldungen; };
        QElapsedTimer uhr;
        uhr.start();
        if (herunter)
            sftp.herunterladen(a[7], a[6], f);
        else
            sftp.hochladen(a[6], a[7], f);
        const double sekunden = uhr.nsecsElapsed() / 1e9;
        sftp.trennen();
        std::printf("%.3f s, %lld progress events\n", sekunden, static_cast<long long>(meldungen));
    } catch (const tarvik::FtpFehler& e) {
        std::fprintf(stderr, "SFTP error: %s\n", e.what());
        return 1;
    }
    return 0;
}
