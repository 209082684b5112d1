// A series of renames in one go: every SITE CHMOD, RNFR and RNTO is sent without waiting for
// the reply of the one before, so a hundred renames take about one round trip instead of two
// hundred. The replies come in the order of the commands and are taken one by one.
#include "net/ftp/ftpmaschine.h"

#include <QTcpSocket>

#include <utility>

namespace tarvik {

namespace {

struct Schritt {
    enum Art { Rechte, Von, Nach } art;
    qsizetype eintrag;
};

} // namespace

void FtpMaschine::umbenennenReihe(const QList<Umbenennung>& reihe,
                                  QList<UmbenennenErgebnis>& ergebnisse) {
    verbindungNoetig();
    QList<QString> zeilen;
    QList<Schritt> schritte;
    for (qsizetype i = 0; i < reihe.size(); ++i) {
        const Umbenennung& u = reihe[i];
        pruefeText(u.alt, QStringLiteral("Der alte Name"));
        pruefeText(u.neu, QStringLiteral("Der neue Name"));
        if (u.modus >= 0) {
            zeilen.append(QStringLiteral("SITE CHMOD ") +
                          QString::number(u.modus, 8).rightJustified(3, u'0') + u' ' + u.alt);
            schritte.append({Schritt::Rechte, i});
        }
        zeilen.append(QStringLiteral("RNFR ") + u.alt);
        schritte.append({Schritt::Von, i});
        zeilen.append(QStringLiteral("RNTO ") + u.neu);
        schritte.append({Schritt::Nach, i});
    }
    pruefeAbbruch();
    // A complete reply waiting unasked (a 421 before closing) is read first, as before any
    // command.
    while (m_steuer->canReadLine()) {
        const FtpAntwort alt = antwortLesen();
        Q_UNUSED(alt);
    }
    qsizetype gesendet = 0;
    UmbenennenErgebnis laufend;
    bool vonAngenommen = false;
    for (qsizetype gelesen = 0; gelesen < zeilen.size(); ++gelesen) {
        // A window of commands ahead of the replies: neither side's buffers fill up while the
        // other waits.
        QByteArray roh;
        while (gesendet < zeilen.size() && gesendet - gelesen < kReihenFenster)
            roh += kodieren(zeilen[gesendet++]) + "\r\n";
        if (!roh.isEmpty())
            rohSenden(roh, zeilen[gesendet - 1]);
        const FtpAntwort a = antwortLesen();
        const Schritt& s = schritte[gelesen];
        switch (s.art) {
        case Schritt::Rechte:
            if (a.code / 100 != 2) {
                status(FtpStatus::Serverfehler, a.text);
                laufend.rechte = FtpFehler(a.text, a.code);
            }
            break;
        case Schritt::Von:
            vonAngenommen = a.code / 100 == 3;
            if (!vonAngenommen) {
                status(FtpStatus::Serverfehler, a.text);
                laufend.fehler = FtpFehler(a.text, a.code);
            }
            break;
        case Schritt::Nach:
            // After a refused RNFR the server answers this RNTO with "bad sequence": the
            // refusal of the RNFR is the one that counts.
            if (vonAngenommen && a.code / 100 != 2) {
                status(FtpStatus::Serverfehler, a.text);
                laufend.fehler = FtpFehler(a.text, a.code);
            }
            ergebnisse.append(std::exchange(laufend, {}));
            vonAngenommen = false;
            break;
        }
    }
}

} // namespace tarvik
