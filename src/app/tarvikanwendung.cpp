#include "app/tarvikanwendung.h"

#include "components/meldungen.h"

#include <exception>

namespace tarvik {

TarvikAnwendung::TarvikAnwendung(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Tarvik"));
    setApplicationDisplayName(QStringLiteral("Tarvik"));
    setApplicationVersion(QStringLiteral("1.42"));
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
    FehlerZiel alt = std::move(m_fehlerZiel);
    m_fehlerZiel = std::move(ziel);
    return alt;
}

void TarvikAnwendung::FehlerAnzeigen(const QString& text) {
    if (m_fehlerZiel) {
        m_fehlerZiel(text);
        return;
    }
    Fehlermeldung(text, activeWindow(), QStringLiteral("Fehler"));
}

} // namespace tarvik
