#pragma once
// Whether a file that was changed on the server since Tarvik sent it is overwritten. Uploads
// ask from any thread; the question is asked on the window's thread, one at a time, and the
// asking upload waits for the answer. "Alle" and "Keine" answer every later question of the
// run. An unattended run never asks and never overwrites.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <future>
#include <mutex>

namespace tarvik {

class UeberschreibFrage : public QObject {
    Q_OBJECT
public:
    // Lives on the thread of `fenster`, the parent of its boxes.
    UeberschreibFrage(QWidget* fenster, bool unbeaufsichtigt);
    ~UeberschreibFrage() override;

    // Any thread; blocks the caller until answered. `pfad` is the server path.
    bool Ueberschreiben(const QString& pfad);
    // The same as a callback for FtpHochladen::ErwartetSetzen; the object must outlive the
    // uploads that use it.
    std::function<bool(const QString&)> Rueckruf() {
        return [this](const QString& pfad) { return Ueberschreiben(pfad); };
    }

    static QString FrageText(const QString& pfad);

private:
    struct Offen {
        QString pfad;
        std::promise<bool> antwort;
    };
    bool hier(const QString& pfad);
    void abarbeiten();

    QPointer<QWidget> m_fenster;
    const bool m_unbeaufsichtigt;
    enum class Vorgabe { Fragen, Alle, Keine } m_vorgabe = Vorgabe::Fragen;
    bool m_fragt = false; // a box is open
    std::mutex m_mutex;
    std::deque<Offen*> m_wartend; // guarded by m_mutex
};

} // namespace tarvik
