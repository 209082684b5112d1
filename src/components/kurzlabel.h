#pragma once
// A one-line label that shows as much of its text as fits, ending in "…", and the whole text as
// its tool tip when it is cut: a summary beside a button never runs under it.
#include <QLabel>

namespace tarvik {

class KurzLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* ereignis) override;
};

} // namespace tarvik
