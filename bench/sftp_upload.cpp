// Uploads one file with the SFTP engine (key login, host key trusted by its pin) and prints the
// seconds the transfer took. Usage:
// sftp_upload_bench HOST PORT USER KEY_FILE HOST_KEY_SHA256_HEX LOCAL_FILE REMOTE_PATH
#include "net/sftp/sftpmaschine.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 8) {
        std::fprintf(
            stderr,
            "usage: %s HOST PORT USER KEY_FILE HOST_KEY_SHA256_HEX LOCAL_FILE REMOTE_PATH\n",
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
        QElapsedTimer uhr;
        uhr.start();
        sftp.hochladen(a[6], a[7], [&](qint64, qint64) { ++meldungen; });
        const double sekunden = uhr.nsecsElapsed() / 1e9;
        sftp.trennen();
        std::printf("%.3f s, %lld progress events\n", sekunden, static_cast<long long>(meldungen));
    } catch (const tarvik::FtpFehler& e) {
        std::fprintf(stderr, "SFTP error: %s\n", e.what());
        return 1;
    }
    return 0;
}
