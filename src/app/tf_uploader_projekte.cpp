// The main window's project editor: shown modally, then settings, project list and the current
// project are read again from the file it wrote.
#include "app/tf_uploader.h"

#include "dialogs/tf_projekte.h"

namespace tarvik {

void TF_Uploader::ProjektVerwaltung() {
    QStringList hinweise;
    {
        TF_Projekte dialog(this);
        dialog.exec();
        hinweise = dialog.KennwortHinweise;
    }
    IniLesen(0);
    // Where saving put a password, once, in the status list.
    for (const QString& zeile : std::as_const(hinweise))
        DetailStatus(zeile);
}

} // namespace tarvik
