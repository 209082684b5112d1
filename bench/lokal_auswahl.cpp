// Reads the local selection of a folder tree the way the main window does (file search with
// the marks from the upload-state store) and prints the time in milliseconds, the row and mark
// counts and the peak resident memory. With "--alle-gesendet" it first marks every file as sent,
// with "--alle-gesendet-mit-inhalt" as sent with the hash of its bytes, as an upload stores it.
#include "app/lokaledateienmodell.h"
#include "platform/uploadstatus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

long spitzeKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& zeile : f.readAll().split('\n'))
        if (zeile.startsWith("VmHWM:"))
            return zeile.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "Aufruf: %s ORDNER DATENBANK [--alle-gesendet]\n", argv[0]);
        return 2;
    }
    tarvik::UploadStatus speicher(args.at(2));
    tarvik::LokaleDateienModell modell;
    if (args.contains(QStringLiteral("--alle-gesendet"))) {
        modell.Einlesen(args.at(1), QStringLiteral("*.*"), true, speicher);
        speicher.AlleAlsGesendetMarkieren(modell.AllePfade());
        modell.leeren();
    }
    if (args.contains(QStringLiteral("--alle-gesendet-mit-inhalt"))) {
        modell.Einlesen(args.at(1), QStringLiteral("*.*"), true, speicher);
        QList<tarvik::Auffrischung> zeilen;
        for (const QByteArray& pfad : modell.AllePfade()) {
            const int fd = ::open(pfad.constData(), O_RDONLY | O_CLOEXEC);
            const auto werte = tarvik::DateiWerteLesen(pfad);
            const auto hash = fd >= 0 ? tarvik::InhaltsHashLesen(fd) : std::nullopt;
            if (fd >= 0)
                ::close(fd);
            if (werte && hash)
                zeilen.append({pfad, *werte, *hash});
        }
        speicher.AlleAuffrischen(zeilen);
        modell.leeren();
    }
    QElapsedTimer uhr;
    uhr.start();
    modell.Einlesen(args.at(1), QStringLiteral("*.*"), true, speicher);
    const qint64 ms = uhr.nsecsElapsed() / 1000;
    std::printf("%.1f %lld %lld %ld\n", double(ms) / 1000.0,
                static_cast<long long>(modell.AnzahlDateien()),
                static_cast<long long>(modell.AnzahlMarkiert()), spitzeKb());
    return 0;
}
