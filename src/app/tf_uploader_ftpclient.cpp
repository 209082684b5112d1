// Opening the FTP client window from the main window: the own connection is closed before and
// restored after, and the main window's project choice is written back and reloaded, whatever
// the other window chose.
#include "app/tf_uploader.h"

#include "ftpclient/tf_ftp.h"

#include <QComboBox>

#include <memory>

namespace tarvik {

void TF_Uploader::BitBtnFTPClick() {
    const int index = CBProjekte->currentIndex();
    const bool warVerbunden = IstVerbunden();
    if (warVerbunden)
        ServerTrennen(this, QStringLiteral("FTPWECHSEL"));
    {
        auto fenster = std::make_unique<TF_FTP>(this);
        fenster->setWindowModality(Qt::ApplicationModal);
        fenster->exec();
    } // destroyed here; its routing of unexpected errors ends with it
    CBProjekte->setCurrentIndex(index);
    CBProjekteClick(index);
    if (warVerbunden)
        BitBtn_ServerLesenClick();
}

} // namespace tarvik
