#pragma once
// The application object. An exception that escapes an event handler never ends the program:
// it is shown by the default error display (a German message box), or handed to the error
// target that a window installs (the FTP client window routes errors to its status list).
#include "components/fehlerziel.h"

#include <QApplication>
#include <functional>

namespace tarvik {

class TarvikAnwendung : public QApplication {
    Q_OBJECT
public:
    using FehlerZiel = tarvik::FehlerZiel;

    TarvikAnwendung(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Installs a target for unexpected errors; an empty target restores the message box.
    // Returns the previous target.
    FehlerZiel setzeFehlerZiel(FehlerZiel ziel);

    // Shows an unexpected error the way the program does (message box or installed target).
    void FehlerAnzeigen(const QString& text);
};

} // namespace tarvik
