#include "app/tarvikanwendung.h"

#include "components/meldungen.h"

#include <exception>

namespace tarvik {

TarvikAnwendung::TarvikAnwendung(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Tarvik"));
    // No display name: the platform would append it to every window caption, and the main
    // window's caption is fixed text. Message boxes fall back to the application name.
    setApplicationVersion(QStringLiteral("1.42"));
    // Ties the windows to the desktop entry "tarvik.desktop" (its icon in task bars).
    setDesktopFileName(QStringLiteral("tarvik"));
}

bool TarvikAnwendung::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        FehlerAnzeigen(QString::fromUtf8(e.what()));
    } catch (...) {
        FehlerAnzeigen(QStringLiteral("Unbekannter Fehler"));
    }
    return false;
}

TarvikAnwendung::FehlerZiel TarvikAnwendung::setzeFehlerZiel(FehlerZiel ziel) {
    return tarvik::setzeFehlerZiel(std::move(ziel));
}

void TarvikAnwendung::FehlerAnzeigen(const QString& text) {
    if (FehlerAnZielMelden(text))
        return;
    Fehlermeldung(text, activeWindow(), QStringLiteral("Fehler"));
}

} // namespace tarvik
