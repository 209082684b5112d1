// Bringing the main window's FTP connection into a server folder (creating what is missing on
// the way) and choosing the transfer type by a file's extension. Both report through the status
// list and never throw.
#include "app/tf_uploader.h"

#include "app/serverloeschung.h"
#include "app/zielverzeichnis.h"
#include "config/einstellungen.h"
#include "net/ftpsitzung.h"
#include "net/neuerversuch.h"
#include "platform/uploadstatus.h"

namespace tarvik {

namespace {
const QString Wurzel = QStringLiteral("/");
}

bool TF_Uploader::AufZielVerzeichnisWechseln(QObject* /*Sender*/, const QString& ziel) {
    const QString projektOrdner = ProjektDaten().ServerVerzeichnis;
    auto gewechselt = [this](const QString& ordner) {
        DetailStatus(QStringLiteral("Auf Verzeichnis ") + ordner + QStringLiteral(" gewechselt"));
    };
    auto ordnerLesen = [this] {
        try {
            AktuellesServerVerzeichnis = IdFTP1->Pwd();
            return true;
        } catch (...) {
            return false; // the folder stays as it was
        }
    };
    // One level up and read where that led; false when either step failed.
    auto hoeher = [this] {
        try {
            IdFTP1->Cdup();
            AktuellesServerVerzeichnis = IdFTP1->Pwd();
            return true;
        } catch (...) {
            return false;
        }
    };

    bool direkt = false;
    try {
        IdFTP1->Cwd(ziel);
        gewechselt(ziel);
        direkt = true;
    } catch (...) {
    }

    if (!direkt) {
        bool imProjekt = false;
        try {
            IdFTP1->Cwd(projektOrdner);
            gewechselt(projektOrdner);
            imProjekt = true;
        } catch (...) {
        }
        if (!imProjekt) {
            // Climb towards the project's folder or the top. A server whose top folder is not
            // "/" may accept going up from there without moving: a folder read twice in a row
            // is the top as well.
            QString vorher;
            while (hoeher()) {
                gewechselt(AktuellesServerVerzeichnis);
                if (AktuellesServerVerzeichnis == projektOrdner ||
                    AktuellesServerVerzeichnis == Wurzel || AktuellesServerVerzeichnis == vorher)
                    break;
                vorher = AktuellesServerVerzeichnis;
            }
        }
    }

    ordnerLesen();
    if (AktuellesServerVerzeichnis != ziel) {
        // Up until the folder reached lies on the way to the target, so that only the target's
        // own levels are created below it.
        while (AktuellesServerVerzeichnis.size() > ziel.size() ||
               !LiegtAufWeg(AktuellesServerVerzeichnis, ziel)) {
            const QString vorher = AktuellesServerVerzeichnis;
            if (!hoeher() || AktuellesServerVerzeichnis == vorher)
                break;
        }

        QString weg = AktuellesServerVerzeichnis; // the full path of the level being entered
        QString rest = LiegtAufWeg(AktuellesServerVerzeichnis, ziel)
                           ? ziel.mid(AktuellesServerVerzeichnis.size())
                           : QString();
        while (!rest.isEmpty()) {
            if (rest.startsWith(QLatin1Char('/')))
                rest.remove(0, 1);
            const qsizetype schnitt = rest.indexOf(QLatin1Char('/'));
            const QString teil = schnitt < 0 ? rest : rest.left(schnitt);
            rest = schnitt < 0 ? QString() : rest.mid(schnitt + 1);
            if (teil.isEmpty())
                continue;
            weg = ServerPfadBilden(weg, teil);
            try {
                IdFTP1->Cwd(teil);
                gewechselt(teil);
                continue;
            } catch (...) {
            }
            try {
                IdFTP1->Mkd(teil);
                // A folder the run created may be removed again once nothing sent is in it.
                UploadStatus::Standard().OrdnerErstelltMerken(ProjektKonto(ProjektDaten()), weg);
                DetailStatus(QStringLiteral("Verzeichnis ") + teil +
                             QStringLiteral(" neu erstellt"));
                // Entered at once; only a server that needs a moment before a new folder can
                // be entered gets it, and one more try.
                try {
                    IdFTP1->Cwd(teil);
                } catch (const FtpFehler&) {
                    Pause(100);
                    IdFTP1->Cwd(teil);
                }
                gewechselt(teil);
            } catch (...) {
                DetailStatus(QStringLiteral("Fehler beim Wechsel auf Verzeichnis ") + teil);
                rest.clear();
            }
        }
        ordnerLesen();
    }

    if (AktuellesServerVerzeichnis == ziel) {
        DetailStatus(QStringLiteral("Aktuelles Verzeichnis: ") + ziel);
        return true;
    }
    DetailStatus(QStringLiteral("Fehler beim Wechseln auf Verzeichnis ") + ziel);
    return false;
}

bool TF_Uploader::ZielVerzeichnisErreichen(QObject* Sender, const QString& ziel) {
    const auto halt = [this] { return Abgebrochen || ProgrammBeendet; };
    int versuch = 0;
    for (;;) {
        if (AufZielVerzeichnisWechseln(Sender, ziel))
            return true;
        // Only the line's failure is mended by a new connection; a folder the server refuses
        // stays refused.
        if (halt() || IdFTP1->Verbunden())
            return false;
        try {
            for (;;) {
                if (++versuch > kNeueVersuche)
                    return false;
                if (NeuVerbinden(
                        *IdFTP1, versuch, [this](const QString& text) { DetailStatus(text); },
                        halt))
                    break;
                if (halt())
                    return false;
            }
        } catch (const FtpFehler& e) {
            DetailStatus(QString(e.text()).replace(u'\n', u' '));
            return false;
        }
    }
}

void TF_Uploader::TransferModus(QObject* /*Sender*/, const QString& dateiname) {
    if (IstTextDatei(dateiname, ProgrammEinstellungen().AsciiEndungen)) {
        if (IdFTP1->TransferType() == FtpTransferType::Ascii)
            return;
        try {
            IdFTP1->setTransferType(FtpTransferType::Ascii);
            DetailStatus(QStringLiteral("Übertragungs-Modus: ASCII"));
        } catch (...) {
            DetailStatus(QStringLiteral("Fehler beim Umschalten auf ASCII"));
        }
    } else {
        if (IdFTP1->TransferType() == FtpTransferType::Binaer)
            return;
        try {
            IdFTP1->setTransferType(FtpTransferType::Binaer);
            DetailStatus(QStringLiteral("Übertragungs-Modus: BINÄR"));
        } catch (...) {
            DetailStatus(QStringLiteral("Fehler beim Umschalten auf BINÄR"));
        }
    }
}

} // namespace tarvik
