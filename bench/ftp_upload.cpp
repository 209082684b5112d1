// Uploads one file as the FTP client window does (straight onto the target, checked by its size
// afterwards, no content hash kept) and prints the seconds the transfer took. Usage:
// ftp_upload_bench HOST PORT USER PASSWORD LOCAL_FILE REMOTE_NAME [TLS FINGERPRINT] (TLS 1
// explicit, 2 implicit; the certificate trusted by its fingerprint)
#include "net/ftphochladen.h"
#include "net/ftpsitzung.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 7 && a.size() != 9) {
        std::fprintf(stderr,
                     "usage: %s HOST PORT USER PASSWORD LOCAL_FILE REMOTE_NAME [TLS FINGERPRINT]\n",
                     argv[0]);
        return 2;
    }
    tarvik::FtpSitzung ftp;
    ftp.setHost(a[1]);
    ftp.setPort(quint16(a[2].toUInt()));
    ftp.setUsername(a[3]);
    ftp.setPassword(a[4]);
    ftp.setPassive(true);
    if (a.size() == 9) {
        ftp.setTLS(tarvik::FtpTlsAusWert(a[7].toInt()));
        ftp.setZertifikatSHA256(a[8]);
        ftp.setZertifikatFuer(tarvik::ZertifikatZiel(a[1], int(a[2].toUInt())));
    }
    qint64 meldungen = 0;
    QObject::connect(&ftp, &tarvik::FtpSitzung::Work, &ftp,
                     [&](tarvik::FtpWorkMode, qint64) { ++meldungen; });
    try {
        ftp.Verbinden();
        QElapsedTimer uhr;
        uhr.start();
        auto& hochladen = tarvik::FtpHochladen::Fuer(ftp);
        hochladen.setInhaltMerken(false);
        hochladen.Senden(a[5], a[6], false, {});
        const double sekunden = uhr.nsecsElapsed() / 1e9;
        ftp.Trennen();
        std::printf("%.3f s, %lld progress events\n", sekunden, static_cast<long long>(meldungen));
    } catch (const tarvik::FtpFehler& e) {
        std::fprintf(stderr, "FTP error: %s\n", e.what());
        return 1;
    }
    return 0;
}
