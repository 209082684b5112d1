#pragma once
// SIGTERM and SIGINT as a Qt signal on the thread that made the object: the handler only
// writes a byte into a socket pair, the event loop reads it. So a service manager's stop ends
// the program by its own closing steps, never in the middle of a write.
#include <QObject>

#include <memory>

class QSocketNotifier;

namespace tarvik {

class EndeSignal : public QObject {
    Q_OBJECT
public:
    explicit EndeSignal(QObject* parent = nullptr);
    ~EndeSignal() override; // the default handlers come back

signals:
    void Empfangen(int signal);

private:
    std::unique_ptr<QSocketNotifier> m_melder;
};

} // namespace tarvik
