#include "platform/endesignal.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvik {

namespace {

int s_paar[2] = {-1, -1};

void Handler(int signal) {
    const unsigned char b = static_cast<unsigned char>(signal);
    // Nothing else is safe in a signal handler; a full pipe drops the byte, one is enough.
    [[maybe_unused]] const ssize_t n = ::write(s_paar[0], &b, 1);
}

void Setzen(void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

} // namespace

EndeSignal::EndeSignal(QObject* parent) : QObject(parent) {
    if (s_paar[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_paar) != 0)
        return; // without the pair the default handlers stay: the program still ends
    ::fcntl(s_paar[0], F_SETFL, O_NONBLOCK);
    ::fcntl(s_paar[1], F_SETFL, O_NONBLOCK);
    m_melder = std::make_unique<QSocketNotifier>(s_paar[1], QSocketNotifier::Read);
    connect(m_melder.get(), &QSocketNotifier::activated, this, [this] {
        unsigned char b = 0;
        while (::read(s_paar[1], &b, 1) == 1)
            emit Empfangen(int(b));
    });
    Setzen(Handler);
}

EndeSignal::~EndeSignal() {
    Setzen(SIG_DFL);
}

} // namespace tarvik
