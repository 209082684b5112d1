// Opening the FTP client window from the main window. The window itself is not part of this
// version: everything around it runs (the connection is closed and restored, the project
// choice written back), and the user is told plainly that the window is missing.
#include "app/tf_uploader.h"

#include "components/meldungen.h"

#include <QComboBox>

namespace tarvik {

void TF_Uploader::BitBtnFTPClick() {
    const int index = CBProjekte->currentIndex();
    const bool warVerbunden = IstVerbunden();
    if (warVerbunden)
        ServerTrennen(this, QStringLiteral("FTPWECHSEL"));
    Meldung(QStringLiteral("Das FTP-Client-Fenster ist in dieser Version noch nicht enthalten."),
            this);
    // Whatever the other window chose, this window's choice is written back and reloaded.
    CBProjekte->setCurrentIndex(index);
    CBProjekteClick(index);
    if (warVerbunden)
        BitBtn_ServerLesenClick();
}

} // namespace tarvik
