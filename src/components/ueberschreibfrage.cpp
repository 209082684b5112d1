#include "components/ueberschreibfrage.h"

#include "components/meldungen.h"

#include <QThread>

namespace tarvik {

UeberschreibFrage::UeberschreibFrage(QWidget* fenster, bool unbeaufsichtigt)
    : m_fenster(fenster), m_unbeaufsichtigt(unbeaufsichtigt) {
    if (fenster)
        moveToThread(fenster->thread());
}

UeberschreibFrage::~UeberschreibFrage() {
    // A question nobody will ask any more is answered "no": nothing is overwritten unasked.
    const std::lock_guard<std::mutex> sperre(m_mutex);
    for (Offen* o : m_wartend)
        o->antwort.set_value(false);
    m_wartend.clear();
}

QString UeberschreibFrage::FrageText(const QString& pfad) {
    return QStringLiteral("Die Datei ") + pfad +
           QStringLiteral(" wurde auf dem Server geändert, seit Tarvik sie gesendet hat. "
                          "Überschreiben?");
}

bool UeberschreibFrage::Ueberschreiben(const QString& pfad) {
    if (m_unbeaufsichtigt)
        return false;
    if (QThread::currentThread() == thread())
        return hier(pfad);
    Offen offen{pfad, {}};
    std::future<bool> antwort = offen.antwort.get_future();
    {
        // Posted under the lock: the destructor, which takes it too, can't come in between.
        const std::lock_guard<std::mutex> sperre(m_mutex);
        m_wartend.push_back(&offen);
        QMetaObject::invokeMethod(
            this, [this] { abarbeiten(); }, Qt::QueuedConnection);
    }
    return antwort.get();
}

bool UeberschreibFrage::hier(const QString& pfad) {
    // A question while another box of this object is open can't be asked now; it is the
    // safe answer then.
    if (m_fragt || m_vorgabe == Vorgabe::Keine)
        return false;
    if (m_vorgabe == Vorgabe::Alle)
        return true;
    m_fragt = true;
    const QPointer<UeberschreibFrage> selbst(this);
    const Antwort a =
        FrageAlleKeine(FrageText(pfad), m_fenster, QStringLiteral("Auf dem Server geändert"));
    if (!selbst)
        return false;
    m_fragt = false;
    if (a == Antwort::Alle)
        m_vorgabe = Vorgabe::Alle;
    else if (a == Antwort::Keine)
        m_vorgabe = Vorgabe::Keine;
    // Uploads that asked meanwhile are answered next.
    QMetaObject::invokeMethod(
        this, [this] { abarbeiten(); }, Qt::QueuedConnection);
    return a == Antwort::Ja || a == Antwort::Alle;
}

void UeberschreibFrage::abarbeiten() {
    while (!m_fragt) {
        Offen* offen = nullptr;
        {
            const std::lock_guard<std::mutex> sperre(m_mutex);
            if (m_wartend.empty())
                return;
            offen = m_wartend.front();
            m_wartend.pop_front();
        }
        const QPointer<UeberschreibFrage> selbst(this);
        const bool ja = hier(offen->pfad);
        offen->antwort.set_value(ja);
        if (!selbst)
            return;
    }
}

} // namespace tarvik
