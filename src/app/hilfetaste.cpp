/*
 * Hands a help key press in any widget of the application to one stored handler, through an event
 * filter on the application object.
 */
#include "app/hilfetaste.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>

namespace tarvik {

HilfeTaste::HilfeTaste(QObject* besitzer, std::function<void()> handler)
    : QObject(besitzer), m_handler(std::move(handler)) {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool HilfeTaste::eventFilter(QObject* objekt, QEvent* event) {
    // A press passes the filter for the native window object first; the widget test skips that, so
    // the handler runs once.
    if (event->type() == QEvent::KeyPress && objekt->isWidgetType()) {
        auto* taste = static_cast<QKeyEvent*>(event);
        if (taste->matches(QKeySequence::HelpContents) && !taste->isAutoRepeat()) {
            if (m_handler)
                m_handler();
            return true; // answered here; no window acts on it any more
        }
    }
    return QObject::eventFilter(objekt, event);
}

} // namespace tarvik
