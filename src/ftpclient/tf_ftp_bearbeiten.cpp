// Editing a server file in the text editor: the file comes into a temporary file in the user's
// temporary folder (never into the local pane's folder), is refused when it is no text or too
// large, and goes back through the window's upload. An edit is never lost: when the text does
// not fit the file's code page the user chooses UTF-8 or the editor again, and when the
// save-back fails the edited bytes are kept in the user folder.
#include "ftpclient/tf_ftp.h"

#include "components/meldungen.h"
#include "config/einstellungen.h"
#include "config/verzeichnisse.h"
#include "dialogs/dateitext.h"
#include "dialogs/tfedit.h"
#include "ftpclient/dateiverwaltung.h"
#include "ftpclient/serverdateienmodell.h"
#include "net/ftphochladen.h"
#include "net/ftpsitzung.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTableView>
#include <QTemporaryFile>

#include <limits>

namespace tarvik {

namespace {

// Sets the session's transfer type for one operation and puts the previous one back.
class TransferTypWaehlen {
public:
    TransferTypWaehlen(FtpSitzung& sitzung, FtpTransferType typ)
        : m_sitzung(sitzung), m_vorher(sitzung.TransferType()) {
        m_sitzung.setTransferType(typ);
    }
    ~TransferTypWaehlen() {
        try {
            m_sitzung.setTransferType(m_vorher);
        } catch (const FtpFehler&) {
            // The connection is gone; the next connect sets the type afresh.
        }
    }
    TransferTypWaehlen(const TransferTypWaehlen&) = delete;
    TransferTypWaehlen& operator=(const TransferTypWaehlen&) = delete;

private:
    FtpSitzung& m_sitzung;
    FtpTransferType m_vorher;
};

// Keeps the edited bytes of a save-back that failed in the user folder, private like the
// folder, as "Bearbeitet-<date>-<time>-<name>"; answers the path, empty when nothing could be
// written.
QString BearbeitungSichern(const QString& name, const QByteArray& bytes) {
    const QString ordner = UserVerzeichnisErmitteln();
    if (!PrivatenOrdnerAnlegen(ordner))
        return {};
    const QString basis = ServerNameLokalErlaubt(name) ? name : QStringLiteral("Datei");
    const QString stempel =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 0; n < 100; ++n) {
        const QString pfad = ordner + QStringLiteral("Bearbeitet-") + stempel +
                             (n > 0 ? QLatin1Char('-') + QString::number(n) : QString()) +
                             QLatin1Char('-') + basis;
        QFile f(pfad);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            if (QFile::exists(pfad))
                continue; // a second failure within the same second
            return {};
        }
        if (f.write(bytes) != bytes.size() || !f.flush()) {
            f.close();
            QFile::remove(pfad);
            return {};
        }
        return pfad;
    }
    return {};
}

} // namespace

void TF_FTP::DateiBearbeiten() {
    if (!Verbunden)
        return;
    const QModelIndex zeile = ListViewServerDateien->currentIndex();
    if (!zeile.isValid())
        return;
    const ServerDatei datei = ServerDateien->datei(zeile.row());
    const QString name = datei.name;
    const QString ordner = ListenOrdner;
    if (ordner.isEmpty())
        return;
    const QString lokal = LokalesVerzeichnis();
    if (lokal.isEmpty()) {
        StatusAusgabe(QStringLiteral("Datei ") + name +
                          QStringLiteral(" kann nicht bearbeitet werden: kein lokales "
                                         "Verzeichnis gewählt"),
                      Rot());
        return;
    }
    auto verweigern = [&](const QString& grund) {
        const QString text = QStringLiteral("Datei ") + name +
                             QStringLiteral(" kann nicht bearbeitet werden: ") + grund;
        StatusAusgabe(text, Rot());
        Fehlermeldung(text, this);
    };
    // A file that would not fit is not even fetched.
    if (const QString grund = NichtBearbeitbar(datei.groesse, BearbeitenGrenze); !grund.isEmpty()) {
        verweigern(grund);
        return;
    }
    TransferGroesse = datei.groesse <= std::numeric_limits<qint32>::max() ? datei.groesse : 0;
    const QString lesefehler = QStringLiteral("Fehler beim Lesen der Datei: ") + name;

    // In the user's temporary folder, created exclusively under a name of its own: the local
    // folder (a website's, often) never shows it, and another edit is never overwritten.
    // Removed in every outcome.
    QTemporaryFile temp(QDir::tempPath() + QStringLiteral("/tarvik-bearbeiten-XXXXXX.tmp"));
    if (!temp.open()) {
        setzePanelText(1, lesefehler);
        return;
    }
    temp.close();
    const QString tempName = temp.fileName();
    auto tempLoeschen = [&] {
        if (!QFile::remove(tempName) && QFile::exists(tempName))
            setzePanelText(1, QStringLiteral("Fehler beim Löschen der temporären Datei"));
    };

    setzePanelText(1, name + QStringLiteral(" wird gelesen ..."));
    QByteArray geladen;
    try {
        // Binary both ways: the file's bytes and line ends stay as they are.
        TransferTypWaehlen binaer(*IdFTP2, FtpTransferType::Binaer);
        // The listing (and SIZE) may say less than the server sends: one byte beyond the limit
        // tells enough, the rest is never fetched.
        IdFTP2->Retr(PfadVerbinden(ordner, name), tempName, true, BearbeitenGrenze + 1);
        QFile f(tempName);
        if (!f.open(QIODevice::ReadOnly))
            throw FtpFehler(f.errorString());
        geladen = f.read(BearbeitenGrenze + 1);
        if (f.error() != QFileDevice::NoError)
            throw FtpFehler(f.errorString());
    } catch (const FtpFehler&) {
        setzePanelText(1, lesefehler);
        tempLoeschen();
        return;
    }
    if (const QString grund = NichtBearbeitbar(geladen, BearbeitenGrenze); !grund.isEmpty()) {
        setzePanelText(1, QString());
        verweigern(grund);
        tempLoeschen();
        return;
    }

    TDateiText text = TDateiText::Lesen(geladen);
    geladen.clear();
    QString inhalt = text.Text;
    bool geaendert = false;
    // Every way out of the loop keeps the edit: the server has it, the user folder has it, or the
    // user threw it away in the editor.
    for (;;) {
        const std::optional<QString> bearbeitet =
            TfEdit::Bearbeiten(QStringLiteral("Bearbeiten - ") + name, inhalt, this, geaendert);
        if (!bearbeitet)
            break;
        inhalt = *bearbeitet;
        geaendert = true;
        std::optional<QByteArray> bytes = text.Schreiben(inhalt);
        if (!bytes) {
            if (!Frage(QStringLiteral("Der Text enthält Zeichen, die im Zeichensatz der Datei "
                                      "(Windows-1252) nicht vorkommen.\n\nJa: die Datei als "
                                      "UTF-8 speichern\nNein: zurück zum Editor"),
                       this))
                continue;
            text.Zeichensatz = TZeichensatz::Utf8;
            text.Bom = false;
            bytes = text.Schreiben(inhalt);
            if (!bytes)
                continue; // nothing the editor produces; the text goes back to it
        }

        bool gesendet = false;
        QFile f(tempName);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
            f.write(*bytes) == bytes->size() && f.flush()) {
            f.close();
            setzePanelText(1, lokal + name + QStringLiteral(" wird gesendet"));
            try {
                // Sent back into the file's own folder, whatever the server's current one is.
                if (!VerzeichnisWechsel(ordner))
                    throw FtpFehler(QStringLiteral("Wechsel auf Server-Verzeichnis ") + ordner +
                                    QStringLiteral(" fehlgeschlagen"));
                TransferTypWaehlen binaer(*IdFTP2, FtpTransferType::Binaer);
                // The window's upload: checked after sending and, with the project's
                // SicherHochladen, under a temporary name, then renamed.
                const Uebertragung uebertragung(*this);
                FtpHochladen::Fuer(*IdFTP2).SendenWiederholt(
                    tempName, name, SitzungsProjekt.SicherHochladen,
                    [this](const QString& meldung) { StatusAusgabe(meldung, Gruen()); },
                    [this] { return Abgebrochen; });
                setzePanelText(1, QString());
                gesendet = true;
            } catch (const FtpFehler& fehler) {
                StatusAusgabe(fehler.text(), Rot());
            } catch (const std::exception& fehler) {
                StatusAusgabe(QString::fromUtf8(fehler.what()), Rot());
            }
        } else {
            StatusAusgabe(QStringLiteral("Die temporäre Datei ") + tempName +
                              QStringLiteral(" kann nicht geschrieben werden: ") + f.errorString(),
                          Rot());
            f.close();
        }
        if (!gesendet) {
            setzePanelText(1, QStringLiteral("Fehler beim Rückspeichern"));
            const QString kopie = BearbeitungSichern(name, *bytes);
            if (kopie.isEmpty()) {
                const QString ohneSicherung =
                    QStringLiteral("Die Datei ") + name +
                    QStringLiteral(" wurde nicht zurückgespeichert, und die "
                                   "Änderungen konnten nicht gesichert "
                                   "werden. Der Editor zeigt sie wieder.");
                StatusAusgabe(ohneSicherung, Rot());
                Fehlermeldung(ohneSicherung, this);
                continue;
            }
            const QString hinweis =
                QStringLiteral("Die Datei ") + name +
                QStringLiteral(" wurde nicht zurückgespeichert. Die geänderte Datei ist "
                               "gesichert in: ") +
                kopie;
            StatusAusgabe(hinweis, Rot());
            Fehlermeldung(hinweis, this);
        }
        if (Frage(QStringLiteral("Geänderte Datei auch lokal speichern?"), this)) {
            QSaveFile ziel(lokal + name);
            const bool ok = ServerNameLokalErlaubt(name) && ziel.open(QIODevice::WriteOnly) &&
                            ziel.write(*bytes) == bytes->size() && ziel.commit();
            if (!ok)
                setzePanelText(1, QStringLiteral("Datei konnte lokal nicht gespeichert werden"));
        }
        // The file's size and date as the server has them now, also after a failed save-back.
        const QString panel = PanelText(1);
        ServerDateienNeuLesen();
        setzePanelText(1, panel);
        break;
    }
    tempLoeschen();
}

} // namespace tarvik
