#include "app/programm.h"

#include "app/beobachten.h"
#include "app/kennwortsetzen.h"
#include "app/ohnefenster.h"
#include "app/serverabgleich.h"
#include "app/tarvikanwendung.h"
#include "app/tf_uploader.h"
#include "app/vorschau.h"
#include "platform/einzelinstanz.h"
#include "platform/endesignal.h"
#include "platform/loeschjournal.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
#include <optional>
#include <sys/resource.h>

namespace tarvik {

int ProgrammStarten(int argc, char** argv) {
    // The program holds passwords in memory: a crash leaves no core file with them.
    const rlimit keinAbbild{0, 0};
    ::setrlimit(RLIMIT_CORE, &keinAbbild);
    // Without TZ the C library looks at /etc/localtime anew for every local time, a dozen
    // times per file sent; the same zone named once is read once.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QStringList argumente;
    for (int i = 1; i < argc; ++i)
        argumente << QString::fromLocal8Bit(argv[i]);
    // Without a desktop (a cron job, a server) the program runs on the offscreen platform
    // and never waits for a click.
    // Watching the folders of the auto projects runs without a desktop as well (a service).
    const bool beobachten = BeobachtenSchalter(argumente);
    BeobachtenModusSetzen(beobachten);
    if (OhneFensterSchalter(argumente) || KeinBildschirm() || beobachten)
        OhneFensterSetzen(true);
    VorschauSetzen(VorschauSchalter(argumente));
    AbgleichSetzen(AbgleichSchalter(argumente));
    // The journal of deletions only reads the store: it runs beside a running instance.
    if (GeloeschtSchalter(argumente))
        return GeloeschtAusgeben();
    // Setting a password touches one project's keys only: it runs beside a running instance.
    QString kennwortProjekt;
    if (KennwortSchalter(argumente, &kennwortProjekt)) {
        QCoreApplication app(argc, argv);
        return KennwortSetzen(kennwortProjekt, OhneFensterSchalter(argumente));
    }
    // A second instance ends before any window exists, unless "nolimit" is given; its exit
    // status 2 tells a scheduler that it did nothing, and the line on standard error tells a
    // cron mail why.
    EinzelInstanz sperre;
    if (!sperre.istErste() && !NolimitSchalter(argumente)) {
        const QByteArray text = QStringLiteral("Tarvik läuft bereits; dieser Aufruf tut nichts. "
                                               "Mit \"-nolimit\" startet eine weitere Instanz.\n")
                                    .toLocal8Bit();
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        return 2;
    }

    TarvikAnwendung app(argc, argv);
    // The program speaks German whatever the desktop's language, and so do Qt's own texts in
    // it (the unit of a file size, the edit fields' context menu); without the translation
    // package they stay English.
    QTranslator qtTexte;
    if (qtTexte.load(QStringLiteral("qtbase_de"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTexte);
    TF_Uploader F_Uploader;
    // A service manager stops the watching program with SIGTERM, a terminal with SIGINT: the
    // file in flight is aborted and the window closes by its own steps.
    std::optional<EndeSignal> ende;
    if (beobachten) {
        ende.emplace();
        QObject::connect(&*ende, &EndeSignal::Empfangen, &F_Uploader, [&F_Uploader] {
            if (F_Uploader.m_beobachter)
                F_Uploader.m_beobachter->EndeAnfordern();
        });
    }
    F_Uploader.show();
    const int ergebnis = app.exec();
    if (ergebnis != 0)
        return ergebnis;
    return beobachten ? BeobachtenBeendigungsstatus(F_Uploader) : F_Uploader.Beendigungsstatus();
}

} // namespace tarvik
