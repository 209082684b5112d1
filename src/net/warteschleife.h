#pragma once
// The wait of a dispatcher on the window's thread while its further connections work: it
// returns when one of them reports back (wecken), at the latest after a short while, and
// window messages are processed meanwhile.
#include <QEventLoop>
#include <QTimer>

namespace tarvik {

class WarteSchleife {
public:
    void warten(int hoechstensMs = 100) {
        QEventLoop schleife;
        m_schleife = &schleife;
        QTimer::singleShot(hoechstensMs, &schleife, &QEventLoop::quit);
        schleife.exec();
        m_schleife = nullptr;
    }
    void wecken() {
        if (m_schleife)
            m_schleife->quit();
    }

private:
    QEventLoop* m_schleife = nullptr;
};

} // namespace tarvik
