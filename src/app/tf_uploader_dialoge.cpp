// The main window's settings dialog and about box.
#include "app/tf_uploader.h"

#include "components/about.h"
#include "dialogs/tf_einstellungen.h"

namespace tarvik {

void TF_Uploader::EinstellungClick() {
    {
        TF_Einstellungen dialog(this);
        dialog.exec();
    }
    IniLesen(1);
}

void TF_Uploader::UeberClick() {
    // The window's one about-box instance, set up on first use.
    auto* about = findChild<TAbout*>(QStringLiteral("About"), Qt::FindDirectChildrenOnly);
    if (!about) {
        about = new TAbout(this);
        about->setObjectName(QStringLiteral("About"));
        TarvikAboutEinrichten(*about);
        about->URLAdresse = HomepageAdresse;
    }
    about->Execute();
}

} // namespace tarvik
