// The server's own hash of a file: HASH (its algorithm chosen with OPTS HASH where FEAT marks
// another), else the X commands a probe finds.
#include "net/ftp/ftpmaschine.h"

#include <QRandomGenerator>

namespace tarvik {

ServerHashArt FtpMaschine::hashArt() {
    verbindungNoetig();
    if (m_hashArt)
        return *m_hashArt;
    const FtpPruefung p = PruefungAusFeatures(m_features);
    ServerHashArt h{p.befehl, p.art, p.hashAuswaehlen};
    if (h.befehl == FtpHashBefehl::Keiner) {
        // Not in FEAT: a command the server knows answers a missing file with an error of its
        // own, one it does not know with "not understood".
        const QString niemand =
            QStringLiteral(".tarvik-") +
            QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0') +
            QStringLiteral(".probe");
        for (FtpHashBefehl b : ProbeBefehle()) {
            if (BefehlBekannt(ausfuehren(BefehlsName(b) + u' ' + niemand).code)) {
                h.befehl = b;
                h.art = ArtVon(b);
                break;
            }
        }
    }
    m_hashArt = h;
    return h;
}

std::optional<QByteArray> FtpMaschine::hash(const QString& pfad) {
    pruefeText(pfad, QStringLiteral("Der Dateiname"));
    ServerHashArt h = hashArt();
    if (h.befehl == FtpHashBefehl::Keiner)
        return std::nullopt;
    if (h.befehl == FtpHashBefehl::Hash && h.auswaehlen) {
        if (ausfuehren(QStringLiteral("OPTS HASH ") + ArtName(h.art)).code / 100 != 2) {
            m_hashArt->befehl = FtpHashBefehl::Keiner; // the algorithm cannot be chosen
            return std::nullopt;
        }
        m_hashArt->auswaehlen = false; // chosen for this connection
    }
    const FtpAntwort a = ausfuehren(BefehlsName(h.befehl) + u' ' + pfad);
    return HashAusAntwort(a.code, a.text, h.art);
}

} // namespace tarvik
