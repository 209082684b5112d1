/*
 * Turns byte counts and elapsed time into the figures and the text line of a progress display, and
 * finds the divisor that fits a total into an int.
 */
#include "ftpclient/fortschritt.h"

#include <climits>
#include <cmath>

namespace tarvik {

FortschrittWerte FortschrittBerechnen(qint64 maximum, qint64 position, double sekunden,
                                      double vorherigeRate, const QLocale& locale) {
    FortschrittWerte w;
    if (position < 0)
        position = 0;
    if (maximum > 0 && position > maximum)
        position = maximum;
    if (maximum > 0) {
        // With 50 of 200 bytes: 100 - 150 / 2 = 25. A maximum of 0 skips this and avoids the
        // division by zero.
        const double p = 100.0 - double(maximum - position) / (double(maximum) / 100.0);
        w.prozent = std::isfinite(p) ? int(std::trunc(p)) : 0;
    }
    // Without elapsed time the previous rate is carried on.
    w.rate = sekunden > 0 ? double(position) / 1024.0 / sekunden : vorherigeRate;
    double rest = 0;
    if (position > 0 && w.rate > 0 && maximum > position)
        rest = double(maximum - position) / (w.rate * 1000.0);
    w.restzeit = qint64(std::trunc(rest));
    QLocale ohneGruppen = locale;
    ohneGruppen.setNumberOptions(QLocale::OmitGroupSeparator);
    w.text = QString::number(w.prozent) + QStringLiteral("%   -   ") +
             ohneGruppen.toString(w.rate, 'f', 2) + QStringLiteral(" kB/sec   -   Restzeit: ") +
             QString::number(w.restzeit) + QStringLiteral(" sec");
    return w;
}

qint64 BalkenTeiler(qint64 maximum) {
    qint64 teiler = 1;
    // For 5,000,000,000 the divisor goes 1, 2, 4, as 1,250,000,000 is the first quotient within
    // INT_MAX.
    while (maximum / teiler > INT_MAX)
        teiler *= 2;
    return teiler;
}

} // namespace tarvik
