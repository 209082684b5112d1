#pragma once
// Watching the local folder while you work: the check box "Ordner beobachten" of the main
// window (the current project) and the switch "beobachten" (every auto project, without a
// desktop, until SIGTERM or SIGINT). Changes are gathered until the folder has been quiet for
// "BeobachtenRuhe" ms; then exactly the changed files go out, and with "Loeschen" the
// deletions, by the window's upload run. The connection stays open between bursts; a server
// that is away is tried again with the waits of a broken line, and the changes wait for it.
#include "app/sendeverteiler.h"

#include <QCheckBox>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

namespace tarvik {

class TF_Uploader;

// True when an argument is "beobachten" introduced by "-" or "/", letter case ignored.
bool BeobachtenSchalter(const QStringList& argumente);
// The switch was given (set once at start).
bool BeobachtenModus();
void BeobachtenModusSetzen(bool an);

class Beobachter : public QObject {
    Q_OBJECT
public:
    // A child of the window; puts the check box below the local grid.
    explicit Beobachter(TF_Uploader& fenster);
    ~Beobachter() override;

    QCheckBox* Kasten() const { return m_kasten; }
    // The switch: after the auto-project run every auto project is watched.
    void AutoProjekteBeobachten();
    // The check box: watches the window's current project, or stops.
    void Umschalten(bool an);
    // Changed files (and deletions) not yet sent.
    int Wartend() const;
    // "Beobachtet: <Ordner> – zuletzt gesendet <Zeit>", with the count waiting.
    QString StatusZeile() const;
    // SIGTERM/SIGINT: the file in flight is aborted (its temporary files go), then the window
    // closes; exit status 0.
    void EndeAnfordern();
    bool EndeAngefordert() const { return m_ende; }
    // Places the check box after the window laid itself out.
    void Anordnen();

protected:
    bool eventFilter(QObject* objekt, QEvent* event) override;

private:
    struct Projekt;
    void projektStarten(int nummer);
    void alleBeenden();
    void faelligPruefen();
    void lauf(Projekt& pr);
    void auswahlSetzen(Projekt& pr, const QList<QByteArray>& pfade);
    void wachhalten();
    void statusZeigen(bool ausgeben);
    bool fensterFrei() const;
    void schliessen();

    TF_Uploader& m_fenster;
    QPointer<QCheckBox> m_kasten; // a child of the window's client area, which goes first
    std::vector<std::unique_ptr<Projekt>> m_projekte;
    bool m_imLauf = false;
    bool m_ende = false;
    QString m_letzterName;      // project of the last burst: its connection is the open one
    VerbindungsVorrat m_vorrat; // its further connections, kept between bursts
    QDateTime m_zuletzt;        // last time something went out
    QTimer m_nachsehen;         // a burst waits for the window to be free
    QTimer m_wachhalten;        // NOOP on an idle connection
    QTimer m_statusTakt;        // the waiting count, at most four times a second
};

// The exit status of a run with the switch: 0 after a clean end by a signal.
int BeobachtenBeendigungsstatus(const TF_Uploader& fenster);

} // namespace tarvik
