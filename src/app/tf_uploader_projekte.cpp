// The main window's project editor: shown modally, then settings, project list and the current
// project are read again from the file it wrote.
#include "app/tf_uploader.h"

#include "dialogs/tf_projekte.h"

namespace tarvik {

void TF_Uploader::ProjektVerwaltung() {
    {
        TF_Projekte dialog(this);
        dialog.exec();
    }
    IniLesen(0);
}

} // namespace tarvik
