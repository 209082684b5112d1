// Folder listings: MLSD where offered, else LIST, with options and patterns handled here.
#include "net/ftpmaschine.h"

#include "net/ftp/ftpintern.h"
#include "net/ftpliste.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace tarvik {

namespace {

bool IstWildcard(const QString& s) {
    return s.contains(u'*') || s.contains(u'?') || s.contains(u'[');
}

} // namespace

// Runs one listing command over its own data connection and returns the raw bytes. list passes
// false for fehlerMelden while it still has another command to try.
QByteArray FtpMaschine::listeHolen(const QString& zeile, bool fehlerMelden) {
    Datenkanal kanal;
    datenStarten(zeile, kanal, fehlerMelden);
    QByteArray daten;
    datenEmpfangen(kanal, [&](const char* d, qint64 n) {
        daten.append(d, n);
        // datenEmpfangen catches this throw, aborts the transfer and throws the same text again,
        // so the replies on the control connection are used up before the next command.
        if (daten.size() > qsizetype(512) * 1024 * 1024)
            throw FtpFehler(QStringLiteral("Die Verzeichnisliste ist zu groß."));
    });
    datenAbschliessen(kanal);
    return daten;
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
    QByteArray daten;
    FtpListenArt art = FtpListenArt::List;
    // MLSD lists hidden entries without options and takes no pattern; where it fails, LIST.
    if (m_mlsd) {
        try {
            daten = listeHolen(ordner.isEmpty() ? QStringLiteral("MLSD")
                                                : QStringLiteral("MLSD ") + ordner,
                               false);
            art = FtpListenArt::Mlsd;
        } catch (const FtpFehler& e) {
            // Only a 5xx refusal leads on to LIST; any other error ends the listing here.
            if (e.code() / 100 != 5)
                throw;
            // Later listings then skip MLSD until the next login reads the features again. Other
            // refusals, such as 550 for one folder, leave it on.
            if (e.code() == 500 || e.code() == 502)
                m_mlsd = false; // the server announced what it does not understand
        }
    }
    if (art == FtpListenArt::List) {
        try {
            // The first LIST carries options and pattern just as given.
            daten =
                listeHolen(spez.isEmpty() ? QStringLiteral("LIST") : QStringLiteral("LIST ") + spez,
                           !ersatzMoeglich);
            // The server has applied the pattern itself, so the filter below is switched off.
            // After the plain LIST or an MLSD the pattern is still set and the filter runs.
            muster.clear();
        } catch (const FtpFehler& e) {
            if (!ersatzMoeglich || e.code() / 100 != 5)
                throw;
            daten = listeHolen(
                ordner.isEmpty() ? QStringLiteral("LIST") : QStringLiteral("LIST ") + ordner, true);
        }
    }
    if (melden && m_rueck.listeErstellt)
        m_rueck.listeErstellt();
    QList<FtpListenEintrag> eintraege =
        FtpListeLesen(daten, QDateTime::currentDateTime(), &m_abbruch, art);
    // The flag also goes to the parser; if it is set by now, the list may be cut short and is
    // thrown away.
    if (m_abbruch)
        throw FtpFehler(QStringLiteral("Übertragung abgebrochen."));
    achtBitNamenMerken(eintraege);
    if (!muster.isEmpty()) {
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(
            muster, QRegularExpression::UnanchoredWildcardConversion));
        // The pattern must fit the whole name: "*.txt" keeps "a.txt" but drops "a.txt.bak".
        const QRegularExpression ganz(QRegularExpression::anchoredPattern(re.pattern()));
        eintraege.removeIf(
            [&](const FtpListenEintrag& e) { return !ganz.match(e.name).hasMatch(); });
    }
    return eintraege;
}

} // namespace tarvik
