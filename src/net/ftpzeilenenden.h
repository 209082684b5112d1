#pragma once
// Line-end conversion of ASCII transfers, chunk by chunk: sending turns bare LF into CR LF,
// receiving turns CR LF into LF. A CR at the end of a chunk is carried over to the next one.
#include <QByteArray>

namespace tarvik {

class FtpNachCrLf {
public:
    void wandeln(const char* daten, qint64 laenge, QByteArray& aus);

private:
    bool m_letztesCr = false;
};

class FtpNachLf {
public:
    void wandeln(const char* daten, qint64 laenge, QByteArray& aus);
    void ende(QByteArray& aus); // flushes a CR held back at the very end

private:
    bool m_offenesCr = false;
};

} // namespace tarvik
