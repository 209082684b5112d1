// One server operation at a time: every entry point of the FTP client window that talks to the
// server runs through ServerAktion, which refuses it while another one runs. Only the abort,
// "&Trennen" and closing act during a call; the last two abort it first and are carried out
// once it has ended.
#include "ftpclient/tf_ftp.h"

#include "components/meldungen.h"
#include "net/ftpsitzung.h"

#include <QPointer>

#include <utility>

namespace tarvik {

bool TF_FTP::ServerBeschaeftigt() const {
    return m_serverAktion || IdFTP2->Beschaeftigt();
}

bool TF_FTP::Unterbrochen(int stand) const {
    return !Verbunden || m_trennenNachAktion || m_schliessenNachAktion || Abbrueche != stand;
}

void TF_FTP::ServerAktion(const std::function<void()>& handler) {
    if (ServerBeschaeftigt()) {
        setzePanelText(1, QStringLiteral("Bitte warten: Der Server ist noch beschäftigt"));
        return;
    }
    const QPointer<TF_FTP> selbst(this);
    m_serverAktion = true;
    struct Ende {
        const QPointer<TF_FTP>& fenster;
        ~Ende() {
            if (fenster)
                fenster->m_serverAktion = false;
        }
    } ende{selbst};
    handler();
    if (!selbst)
        return;
    m_serverAktion = false;
    if (m_markierungZurueck)
        MarkierungZurueck();
    if (m_trennenNachAktion) {
        m_trennenNachAktion = false;
        btDisconnectClick();
    }
    if (m_projektNachAktion >= 0) {
        // The project chosen during the operation, now that its session is closed.
        const int projekt = std::exchange(m_projektNachAktion, -1);
        if (!Verbunden)
            ProjektWechseln(projekt);
    }
    if (m_schliessenNachAktion) {
        m_schliessenNachAktion = false;
        close();
    }
}

bool TF_FTP::SchliessenErlaubt() {
    if (!ServerBeschaeftigt())
        return true;
    if (m_schliessenNachAktion)
        return false;
    // Keeping the window open is the default: a transfer never goes on unseen.
    if (!Frage(QStringLiteral("Eine Server-Aktion läuft noch.\r\nAbbrechen und das Fenster "
                              "schließen?"),
               this, {}, true))
        return false;
    m_schliessenNachAktion = true;
    Abbruch();
    setzePanelText(1, QStringLiteral("Das Fenster wird nach dem Abbruch geschlossen ..."));
    // Without an entry point of this window around the call nothing would close it later.
    if (!m_serverAktion) {
        m_schliessenNachAktion = false;
        return true;
    }
    return false;
}

} // namespace tarvik
