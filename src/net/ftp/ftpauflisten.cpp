// Folder listings: MLSD where offered, else LIST, with options and patterns handled here.
#include "net/ftp/ftpmaschine.h"

#include "net/ftp/ftpintern.h"
#include "net/ftp/ftpliste.h"
#include "net/ftplistenleser.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace tarvik {

namespace {

bool IstWildcard(const QString& s) {
    return s.contains(u'*') || s.contains(u'?') || s.contains(u'[');
}

} // namespace

// The listing is read as it arrives; one past a limit stops the transfer (the data connection
// is closed and the server's replies read), the session goes on.
QList<FtpListenEintrag> FtpMaschine::listeHolen(const QString& zeile, bool fehlerMelden,
                                                FtpListenArt art) {
    Datenkanal kanal;
    datenStarten(zeile, kanal, fehlerMelden);
    FtpListenLeser leser(art, QDateTime::currentDateTime(), m_listenGrenzen, &m_abbruch);
    datenEmpfangen(kanal, nullptr,
                   [&](const char* d, qint64 n) { leser.dazu(QByteArrayView(d, n)); });
    datenAbschliessen(kanal);
    return leser.ende();
}

QList<FtpListenEintrag> FtpMaschine::list(const QString& angabe, bool melden) {
    verbindungNoetig();
    pruefeText(angabe, QStringLiteral("Die Listenangabe"));
    const QString spez = angabe.trimmed();
    // Options ("-a") and patterns ("*") are not understood everywhere; if the server refuses
    // them, the folder is listed plainly and a pattern is applied here.
    QStringList teile = spez.split(u' ', Qt::SkipEmptyParts);
    bool optionen = false;
    while (!teile.isEmpty() && teile.first().startsWith(u'-')) {
        teile.removeFirst();
        optionen = true;
    }
    QString ordner = teile.join(u' ');
    QString muster;
    if (IstWildcard(ordner)) {
        const qsizetype schnitt = ordner.lastIndexOf(u'/');
        muster = ordner.mid(schnitt + 1);
        ordner = schnitt >= 0 ? ordner.left(std::max<qsizetype>(schnitt, 1)) : QString();
    }
    const bool ersatzMoeglich = optionen || !muster.isEmpty();
    std::optional<QList<FtpListenEintrag>> eintraege;
    // MLSD lists hidden entries without options and takes no pattern; where it fails, LIST.
    bool mlsdAbgelehnt = false;
    if (m_mlsd) {
        try {
            eintraege = listeHolen(ordner.isEmpty() ? QStringLiteral("MLSD")
                                                    : QStringLiteral("MLSD ") + ordner,
                                   false, FtpListenArt::Mlsd);
        } catch (const FtpFehler& e) {
            if (e.code() / 100 != 5)
                throw;
            if (e.code() == 500 || e.code() == 502)
                m_mlsd = false; // the server announced what it does not understand
            else
                mlsdAbgelehnt = true; // the folder may be missing, or MLSD not allowed here
        }
    }
    if (!eintraege) {
        try {
            eintraege =
                listeHolen(spez.isEmpty() ? QStringLiteral("LIST") : QStringLiteral("LIST ") + spez,
                           !ersatzMoeglich, FtpListenArt::List);
            muster.clear();
        } catch (const FtpFehler& e) {
            if (!ersatzMoeglich || e.code() / 100 != 5)
                throw;
            eintraege = listeHolen(ordner.isEmpty() ? QStringLiteral("LIST")
                                                    : QStringLiteral("LIST ") + ordner,
                                   true, FtpListenArt::List);
        }
        // The same folder lists by LIST where MLSD was refused: the refusal is the server's
        // rule, not the folder's, and MLSD is not asked again.
        if (mlsdAbgelehnt)
            m_mlsd = false;
    }
    if (melden && m_rueck.listeErstellt)
        m_rueck.listeErstellt();
    if (m_abbruch)
        throw FtpFehler(QStringLiteral("Übertragung abgebrochen."));
    achtBitNamenMerken(*eintraege);
    if (!muster.isEmpty()) {
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(
            muster, QRegularExpression::UnanchoredWildcardConversion));
        const QRegularExpression ganz(QRegularExpression::anchoredPattern(re.pattern()));
        eintraege->removeIf(
            [&](const FtpListenEintrag& e) { return !ganz.match(e.name).hasMatch(); });
    }
    return std::move(*eintraege);
}

} // namespace tarvik
