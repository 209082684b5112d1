#pragma once
// The program's own exception: the dial-up service answered in a form the program can't read.
// Nobody catches it on the way; the application's default error display shows its message.
#include <QString>

#include <stdexcept>

namespace tarvik {

class ERasError : public std::runtime_error {
public:
    explicit ERasError(const QString& meldung) : std::runtime_error(meldung.toStdString()) {}
    QString Meldung() const { return QString::fromUtf8(what()); }
};

} // namespace tarvik
