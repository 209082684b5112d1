#pragma once
// The application's help request: F1 in any window of the program (the main window, a modal
// dialog, the FTP client window) reaches one handler, as every window's help context leads to
// the same help file.
#include <QObject>

#include <functional>

namespace tarvik {

class HilfeTaste : public QObject {
public:
    // Watches every key press of the application while it lives.
    HilfeTaste(QObject* besitzer, std::function<void()> handler);

protected:
    bool eventFilter(QObject* objekt, QEvent* event) override;

private:
    std::function<void()> m_handler;
};

} // namespace tarvik
