#include "platform/shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace tarvik {

bool ShellOeffnen(const QString& dateiOderAdresse) {
    if (dateiOderAdresse.isEmpty())
        return false;
    const QUrl adresse(dateiOderAdresse, QUrl::StrictMode);
    // A single letter before ":" would be a Windows drive, never a scheme.
    const bool istAdresse = adresse.isValid() && adresse.scheme().size() > 1;
    const QUrl ziel =
        istAdresse ? adresse : QUrl::fromLocalFile(QFileInfo(dateiOderAdresse).absoluteFilePath());
    return QDesktopServices::openUrl(ziel);
}

} // namespace tarvik
