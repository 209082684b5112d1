/*
 * Downloads into a partial file and loops until one RetrAb succeeds, then renames the result onto
 * the target. After a line failure the loop waits, reconnects, returns to the folder and picks the
 * offset for the next try. When no further try is due, the partial file is removed and the
 * FtpFehler goes on to the caller.
 */
#include "net/ftpherunterladen.h"

#include "net/ftpsitzung.h"
#include "net/neuerversuch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <cstdio>

namespace tarvik {

void HerunterladenWiederholt(FtpSitzung& sitzung, const QString& entfernt, const QString& lokal,
                             bool ueberschreiben, const std::function<void(const QString&)>& melder,
                             const std::function<bool()>& abgebrochen) {
    if (sitzung.TransferType() == FtpTransferType::Ascii) {
        sitzung.Retr(entfernt, lokal, ueberschreiben);
        return;
    }
    const QFileInfo info(lokal);
    if (!ueberschreiben && info.exists())
        throw FtpFehler(QStringLiteral("Die lokale Datei %1 existiert bereits.").arg(lokal));
    // In the target's own folder because rename cannot cross file systems: "a.txt" arrives as
    // ".a.txt.tarvik-teil".
    const QString teil =
        info.dir().filePath(u'.' + info.fileName() + QStringLiteral(".tarvik-teil"));
    const QPointer<FtpSitzung> da(&sitzung); // the session may go while a call waits
    // A path from the root needs no folder to be re-entered after a new connection.
    const QString ordner = entfernt.startsWith(u'/')              ? QString()
                           : !sitzung.BekannterOrdner().isEmpty() ? sitzung.BekannterOrdner()
                                                                  : sitzung.Pwd();
    qint64 ab = 0;
    for (int versuch = 1;; ++versuch) {
        try {
            sitzung.RetrAb(entfernt, teil, ab);
            break;
        } catch (const FtpFehler& e) {
            // The order matters: da guards the use of sitzung in LeitungsFehler. The first try is
            // number 1, so kNeueVersuche more can follow it.
            const bool weiter = da && versuch <= kNeueVersuche && !(abgebrochen && abgebrochen()) &&
                                LeitungsFehler(sitzung, e);
            if (weiter) {
                if (melder)
                    melder(NeuerVersuchText(versuch));
                if (NeuerVersuchWarten(WarteSekunden(versuch) * 1000, abgebrochen) && da) {
                    try {
                        if (!sitzung.Verbunden())
                            sitzung.Verbinden();
                        if (!ordner.isEmpty())
                            sitzung.Cwd(ordner);
                    } catch (const FtpFehler& neu) {
                        // A refusal from 500 up, or a failure before the last try, ends the
                        // download with this newer error. Other failures fall through and use up a
                        // try.
                        if (neu.code() >= 500 || versuch == kNeueVersuche) {
                            QFile::remove(teil);
                            throw;
                        }
                    }
                    // Where the server can't continue, the file comes again from the start.
                    // A continued file is checked against the server's size (SIZE).
                    const bool fortsetzbar =
                        sitzung.Fortsetzbar() &&
                        sitzung.Features().contains(QStringLiteral("SIZE"), Qt::CaseInsensitive);
                    // With 5000 bytes on disk the next RetrAb starts at 5000; a missing partial
                    // file has size 0 and so starts afresh.
                    ab = fortsetzbar ? QFileInfo(teil).size() : 0;
                    if (ab > 0 && melder)
                        melder(QStringLiteral("Übertragung wird bei %1 Bytes fortgesetzt").arg(ab));
                    continue;
                }
            }
            QFile::remove(teil);
            throw;
        }
    }
    // rename(2) replaces an existing file in one step: the target is never missing.
    if (std::rename(QFile::encodeName(teil).constData(), QFile::encodeName(lokal).constData()) !=
        0) {
        QFile::remove(teil);
        throw FtpFehler(
            QStringLiteral("Die lokale Datei %1 kann nicht gespeichert werden.").arg(lokal));
    }
}

} // namespace tarvik
