#include "app/programm.h"

#include "app/tarvikanwendung.h"
#include "app/tf_uploader.h"
#include "platform/einzelinstanz.h"

namespace tarvik {

int ProgrammStarten(int argc, char** argv) {
    QStringList argumente;
    for (int i = 1; i < argc; ++i)
        argumente << QString::fromLocal8Bit(argv[i]);
    // A second instance ends silently, before any window exists, unless "nolimit" is given.
    EinzelInstanz sperre;
    if (!sperre.istErste() && !NolimitSchalter(argumente))
        return 0;

    TarvikAnwendung app(argc, argv);
    TF_Uploader F_Uploader;
    F_Uploader.show();
    return app.exec();
}

} // namespace tarvik
