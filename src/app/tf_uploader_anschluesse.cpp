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

// --- Upload run
// ----------------------------------------------------------------------------

// Will send every marked row to the server.
void TF_Uploader::NeueSenden(QObject * /*Sender*/) {}
// Will send one row of the local grid.
void TF_Uploader::EineDateiSenden(QObject * /*Sender*/, int /*zeile*/) {}
// Will send the current row of the local grid.
void TF_Uploader::DateisendenClick() {}
// Will tell the FTP session to abort the running transfer and write the detail
// line.
void TF_Uploader::UebertragungAbbrechen() {}
// Will set the gauges' maxima and arm the watchdog when a transfer begins.
void TF_Uploader::IdFTP1WorkBegin(qint64 /*maximum*/) {}
// Will move the gauges, show the speed and re-arm the watchdog.
void TF_Uploader::IdFTP1Work(qint64 /*anzahl*/) {}
// Will carry the finished bytes over and disarm the watchdog.
void TF_Uploader::IdFTP1WorkEnd() {}

// --- Auto run and program end
// --------------------------------------------------------------

// Will process every auto project in list order.
void TF_Uploader::AutoProjekte_Ausfuehren(QObject * /*Sender*/) {}
// Will close the main window.
void TF_Uploader::BeendenClick() {}
// Will run the closing steps (watchdog off, connection closed, hang-up, log
// file merged); until then nothing stands in the way of closing.
bool TF_Uploader::FormClose() { return true; }
// Will end the program at once when a transfer stalls.
void TF_Uploader::Timer_AbbruchTimer() {}

} // namespace tarvik
