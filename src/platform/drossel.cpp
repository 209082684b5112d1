#include "platform/drossel.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tarvik {

Drossel::Drossel(qint64 bytesProSekunde)
    : m_rate(std::max<qint64>(bytesProSekunde, 1)),
      m_stueck(std::clamp<qint64>(m_rate / 20, 4096, 1024 * 1024)), m_stand(Uhr::now()) {}

std::shared_ptr<Drossel> Drossel::Gemeinsam(int kbProSekunde) {
    if (kbProSekunde <= 0)
        return {};
    // Kept only while some session uses it: a limit set anew later starts with a fresh one.
    static std::mutex sperre;
    static std::map<int, std::weak_ptr<Drossel>> vorhanden;
    const std::lock_guard<std::mutex> halten(sperre);
    std::weak_ptr<Drossel>& eintrag = vorhanden[kbProSekunde];
    std::shared_ptr<Drossel> d = eintrag.lock();
    if (!d) {
        d = std::make_shared<Drossel>(qint64(kbProSekunde) * 1024);
        eintrag = d;
        std::erase_if(vorhanden, [](const auto& e) { return e.second.expired(); });
    }
    return d;
}

void Drossel::auffuellen() {
    const Uhr::time_point jetzt = Uhr::now();
    const double sekunden = std::chrono::duration<double>(jetzt - m_stand).count();
    m_stand = jetzt;
    // What a late wake-up left unused is saved for a while, so a busy machine still reaches
    // the limit; a long pause is not.
    m_guthaben = std::min(m_guthaben + sekunden * double(m_rate), double(kVorrat * m_stueck));
}

qint64 Drossel::frei(qint64 hoechstens) {
    const std::lock_guard<std::mutex> halten(m_sperre);
    auffuellen();
    if (m_guthaben < 0)
        return 0;
    return std::min(hoechstens, m_stueck);
}

void Drossel::buchen(qint64 n) {
    const std::lock_guard<std::mutex> halten(m_sperre);
    auffuellen();
    m_guthaben -= double(n);
}

int Drossel::wartezeit(int hoechstens) {
    const std::lock_guard<std::mutex> halten(m_sperre);
    auffuellen();
    if (m_guthaben >= 0)
        return 0;
    const double ms = std::ceil(-m_guthaben * 1000.0 / double(m_rate));
    return int(std::clamp(ms, 1.0, double(std::max(hoechstens, 1))));
}

} // namespace tarvik
