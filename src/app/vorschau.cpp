#include "app/vorschau.h"
#include "platform/schalter.h"

#include "config/sichtbar.h"

#include <QStringView>
#include <cstdio>

namespace tarvik {

namespace {
bool s_vorschau = false;
}

bool VorschauSchalter(const QStringList& argumente) {
    return SchalterGegeben(argumente, QLatin1StringView("vorschau"));
}

bool Vorschau() {
    return s_vorschau;
}

void VorschauSetzen(bool an) {
    s_vorschau = an;
}

void VorschauZeile(const QString& zeile) {
    const QByteArray text = Sichtbar(zeile).toLocal8Bit() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout); // a pipe sees the plan even when the run stops later
}

} // namespace tarvik
