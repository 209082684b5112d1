// Operations of the main window whose work is not built yet. Each stands here
// as its own function so that the callers are in place; it does nothing until
// its real body replaces it (each body then moves into the file of its
// concern).
#include "app/tf_uploader.h"

namespace tarvik {

// --- Dialogs and other windows
// -------------------------------------------------------------

// Will close the connection ("FTPWECHSEL"), open the FTP client window modally,
// then restore this window's project choice and reconnect if it had been
// connected.
void TF_Uploader::BitBtnFTPClick() {}

} // namespace tarvik
