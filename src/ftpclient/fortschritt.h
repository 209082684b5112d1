#pragma once
// The progress arithmetic of the FTP client window's transfers: percent, speed in kB per
// second and remaining seconds, as shown beside the bar, and the scaling of 64-bit sizes onto
// a progress bar whose range is int.
#include <QLocale>
#include <QString>

namespace tarvik {

struct FortschrittWerte {
    int prozent = 0;
    double rate = 0;     // kB per second; keeps the previous value when no time has passed
    qint64 restzeit = 0; // whole seconds
    QString text;        // "50%   -   100,00 kB/sec   -   Restzeit: 10 sec"
};

// maximum and position in bytes, sekunden since the file began, vorherigeRate the last speed.
// The remaining time divides by rate × 1000, as the display always has.
FortschrittWerte FortschrittBerechnen(qint64 maximum, qint64 position, double sekunden,
                                      double vorherigeRate, const QLocale& locale = QLocale());

// A bar of int range shows a 64-bit value: both are divided by the same power of two until the
// maximum fits.
qint64 BalkenTeiler(qint64 maximum);

} // namespace tarvik
