#include "net/ftpherunterladen.h"

#include "net/ftpsitzung.h"
#include "net/neuerversuch.h"
#include "platform/teildatei.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimeZone>

namespace tarvik {

namespace {

QString PfadVerbinden(const QString& ordner, const QString& name) {
    return ordner.endsWith(u'/') ? QString(ordner + name) : QString(ordner + u'/' + name);
}

// The time MDTM answers ("213 YYYYMMDDHHMMSS[.sss]", UTC); invalid when there is none.
QDateTime MdtmZeit(FtpSitzung& sitzung, const QString& entfernt) {
    if (!sitzung.Features().contains(QStringLiteral("MDTM"), Qt::CaseInsensitive))
        return {};
    const FtpAntwort a = sitzung.Befehl(QStringLiteral("MDTM ") + entfernt);
    if (a.code != 213)
        return {};
    QDateTime zeit = QDateTime::fromString(a.text.mid(4, 14), QStringLiteral("yyyyMMddHHmmss"));
    zeit.setTimeZone(QTimeZone::utc());
    return zeit;
}

// The time the listing of the file's folder shows (SFTP: the file's own, to the second).
QDateTime ListenZeit(FtpSitzung& sitzung, const QString& entfernt) {
    const qsizetype schnitt = entfernt.lastIndexOf(u'/');
    const QString ordner = schnitt < 0    ? QString()
                           : schnitt == 0 ? QStringLiteral("/")
                                          : entfernt.left(schnitt);
    const QString name = entfernt.mid(schnitt + 1);
    for (const FtpListenEintrag& e : sitzung.Auflisten(ordner))
        if (e.name == name && !e.ordner)
            return e.zeit;
    return {};
}

} // namespace

void ServerZeitUebernehmen(FtpSitzung& sitzung, const QString& entfernt, const QString& lokal,
                           const std::function<void(const QString&)>& melder) {
    QDateTime zeit;
    try {
        // Over FTP only MDTM: a listing's time is often only to the minute or the day.
        zeit = sitzung.Protokoll() == SitzungsProtokoll::Sftp ? ListenZeit(sitzung, entfernt)
                                                              : MdtmZeit(sitzung, entfernt);
    } catch (const FtpFehler& e) {
        if (melder)
            melder(QStringLiteral("Änderungszeit von ") + entfernt +
                   QStringLiteral(" nicht gelesen (") + e.text().section(u'\n', 0, 0) + u')');
        return;
    }
    if (!zeit.isValid())
        return; // the server gives none
    QFile f(lokal);
    if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(zeit, QFileDevice::FileModificationTime))
        if (melder)
            melder(QStringLiteral("Änderungszeit von ") + lokal +
                   QStringLiteral(" nicht gesetzt (") + f.errorString() + u')');
}

void HerunterladenWiederholt(FtpSitzung& sitzung, const QString& entfernt, const QString& lokal,
                             bool ueberschreiben, const std::function<void(const QString&)>& melder,
                             const std::function<bool()>& abgebrochen) {
    if (sitzung.TransferType() == FtpTransferType::Ascii) {
        sitzung.Retr(entfernt, lokal, ueberschreiben);
        ServerZeitUebernehmen(sitzung, entfernt, lokal, melder);
        return;
    }
    if (!ueberschreiben && QFileInfo::exists(lokal))
        throw FtpFehler(QStringLiteral("Die lokale Datei %1 existiert bereits.").arg(lokal));
    const QPointer<FtpSitzung> da(&sitzung); // the session may go while a call waits
    // Fetched by its full server path: a new connection needs no folder entered again, so no
    // try can fetch a file of the same name in the login folder. A folder the server names in
    // no such form is entered again instead, and a try that can't enter it is a failed try.
    QString pfad = entfernt;
    QString ordner;
    if (!entfernt.startsWith(u'/')) {
        const QString hier =
            !sitzung.BekannterOrdner().isEmpty() ? sitzung.BekannterOrdner() : sitzung.Pwd();
        if (hier.startsWith(u'/'))
            pfad = PfadVerbinden(hier, entfernt);
        else
            ordner = hier;
    }
    QString grund;
    const std::optional<TeilDatei> teil = TeilDateiAnlegen(lokal, grund);
    if (!teil)
        throw FtpFehler(
            QStringLiteral("Die lokale Datei %1 kann nicht angelegt werden: %2").arg(lokal, grund));
    qint64 ab = 0;
    for (int versuch = 0;; ++versuch) {
        bool ansetzen = versuch > 0; // connecting again, before the transfer
        try {
            if (ansetzen) {
                if (!sitzung.Verbunden())
                    sitzung.Verbinden();
                if (!ordner.isEmpty())
                    sitzung.Cwd(ordner);
                ansetzen = false;
                // Where the server can't continue, the file comes again from the start.
                // A continued file is checked against the server's size (SIZE).
                const bool fortsetzbar =
                    sitzung.Fortsetzbar() &&
                    sitzung.Features().contains(QStringLiteral("SIZE"), Qt::CaseInsensitive);
                const qint64 vorhanden = teil->groesse();
                if (vorhanden < 0)
                    throw FtpFehler(QStringLiteral("Die Teildatei %1 wurde ersetzt oder entfernt.")
                                        .arg(teil->pfad));
                ab = fortsetzbar ? vorhanden : 0;
                if (ab > 0 && melder)
                    melder(QStringLiteral("Übertragung wird bei %1 Bytes fortgesetzt").arg(ab));
            }
            sitzung.RetrAb(pfad, teil->pfad, ab);
            break;
        } catch (const FtpFehler& e) {
            // A new connection refused for good ends it, as does any fault of the transfer
            // that a new connection can't mend.
            const bool heilbar =
                da && (ansetzen ? e.leitung() || e.voruebergehend() : LeitungsFehler(sitzung, e));
            const bool weiter =
                heilbar && versuch < kNeueVersuche && !(abgebrochen && abgebrochen());
            if (weiter) {
                if (melder)
                    melder(NeuerVersuchText(versuch + 1));
                if (NeuerVersuchWarten(WarteSekunden(versuch + 1) * 1000, abgebrochen) && da)
                    continue;
            }
            teil->entfernen();
            throw;
        }
    }
    // Only the file received takes the target's place, in one step: the target is never
    // missing.
    if (!teil->anDieStelle(lokal)) {
        teil->entfernen();
        throw FtpFehler(
            QStringLiteral("Die lokale Datei %1 kann nicht gespeichert werden.").arg(lokal));
    }
    if (da)
        ServerZeitUebernehmen(sitzung, pfad, lokal, melder);
}

} // namespace tarvik
