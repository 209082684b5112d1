// File transfers of the FTP client window: the transfer mode, one file up or down, the
// selected files of either list, drag and drop between the lists, and the progress display.
#include "ftpclient/tf_ftp.h"

#include "components/meldungen.h"
#include "components/ueberschreibfrage.h"
#include "config/einstellungen.h"
#include "ftpclient/dateiverwaltung.h"
#include "ftpclient/fortschritt.h"
#include "ftpclient/serverdateienmodell.h"
#include "ftpclient/transferverteiler.h"
#include "net/ftpherunterladen.h"
#include "net/ftphochladen.h"
#include "net/ftpsitzung.h"
#include "platform/aufgezeichneterstand.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace tarvik {

namespace {
constexpr qint64 AnzeigeAbstandMs = 50; // about 20 pictures a second
}

TransferWahl TF_FTP::Modus() const {
    if (rbASCII->isChecked())
        return TransferWahl::Ascii;
    if (rbBINAER->isChecked())
        return TransferWahl::Binaer;
    return TransferWahl::Auto;
}

void TF_FTP::TransferModus(const QString& name) {
    const bool ascii = IstAsciiUebertragung(name, Modus(), AsciiListe);
    const FtpTransferType soll = ascii ? FtpTransferType::Ascii : FtpTransferType::Binaer;
    if (IdFTP2->TransferType() == soll)
        return;
    try {
        IdFTP2->setTransferType(soll);
        StatusAusgabe(ascii ? QStringLiteral("Transfertyp: ftASCII")
                            : QStringLiteral("Transfertyp: ftBinary"),
                      Gruen());
    } catch (...) {
        // The transfer runs in the type the session has.
    }
}

bool TF_FTP::EineDateiUploaden(const QString& lokal, const QString& name) {
    TransferModus(lokal);
    const QString text =
        QStringLiteral("Upload:  ") + name + QStringLiteral("   ===>   ") + AktVerzeichnis;
    setzePanelText(1, text);
    StatusAusgabe(text, Gruen());
    if (Abgebrochen)
        return false;
    try {
        if (DateiGroesse(lokal) < 0)
            throw FtpFehler(QStringLiteral("Die Datei kann nicht gelesen werden."));
        // Checked after sending; with the project's SicherHochladen under a temporary name,
        // then renamed, so the server never shows a half-written file.
        const Uebertragung uebertragung(*this);
        // A file the upload run sent and someone changed on the server since is overwritten
        // only when the user says so.
        std::optional<UeberschreibFrage> eigene;
        UeberschreibFrage& frage = Verteiler                   ? Verteiler->Frage()
                                   : UeberschreibFrageTransfer ? *UeberschreibFrageTransfer
                                                               : eigene.emplace(this, false);
        const QString pfad = AktVerzeichnis +
                             (AktVerzeichnis.endsWith(u'/') ? QString() : QStringLiteral("/")) +
                             name;
        FtpHochladen& hochladen = FtpHochladen::Fuer(*IdFTP2);
        // The server's file gets the local file's time where the project keeps times.
        hochladen.setZeitBehalten(SitzungsProjekt.ZeitBehalten);
        hochladen.ErwartetSetzen(
            AufgezeichneterStand(IdFTP2->Host(), IdFTP2->Port(), IdFTP2->Username(), pfad),
            frage.Rueckruf());
        hochladen.SendenWiederholt(
            lokal, name, SitzungsProjekt.SicherHochladen,
            [this](const QString& meldung) { StatusAusgabe(meldung, Gruen()); },
            [this] { return Abgebrochen; });
        StatusAusgabe(QStringLiteral("Upload erfolgreich beendet"), Gruen());
        return true;
    } catch (const FtpFehler& fehler) {
        StatusAusgabe(fehler.text(), Rot()); // the reason: the server's reply or the check's
    } catch (...) {
        // Anything else fails the file just the same.
    }
    StatusAusgabe(QStringLiteral("Upload-Fehler"), Rot());
    return false;
}

bool TF_FTP::EineDateiDownloaden(const QString& server, const QString& lokal, bool ueberschreiben) {
    TransferModus(server);
    setzePanelText(1, server);
    StatusAusgabe(QStringLiteral("Download ") + server + QStringLiteral(" ===> ") + lokal, Gruen());
    if (Abgebrochen)
        return false;
    try {
        // Received into a temporary name, so a failure never harms a local file; a broken
        // line is tried again and the download continued.
        const Uebertragung uebertragung(*this);
        HerunterladenWiederholt(
            *IdFTP2, server, lokal, ueberschreiben,
            [this](const QString& meldung) { StatusAusgabe(meldung, Gruen()); },
            [this] { return Abgebrochen; });
        StatusAusgabe(QStringLiteral("Download erfolgreich"), Gruen());
        return true;
    } catch (const FtpFehler& fehler) {
        StatusAusgabe(fehler.text(), Rot()); // the reason: the server's reply or the check's
    } catch (...) {
        // Anything else fails the file just the same.
    }
    StatusAusgabe(QStringLiteral("Download-Fehler"), Rot());
    return false;
}

void TF_FTP::DateienSendenClick() {
    const QModelIndexList gewaehlt = MarkierteZeilen(ShellListViewLokalDateien);
    if (gewaehlt.isEmpty() || !Verbunden)
        return;
    QStringList pfade;
    for (const QModelIndex& i : gewaehlt)
        if (!LokalDateienModell->isDir(i)) // folders go by "Verzeichnis uploaden"
            pfade << LokalDateienModell->filePath(i);
    if (pfade.isEmpty())
        return;

    // The files go into the folder the server list shows.
    if (!ListenOrdner.isEmpty() && !VerzeichnisWechsel(ListenOrdner)) {
        StatusAusgabe(QStringLiteral("Upload-Fehler"), Rot());
        return;
    }
    Abgebrochen = false;
    UeberschreibFrageTransfer = std::make_shared<UeberschreibFrage>(this, false);
    const auto frageEnde = qScopeGuard([this] { UeberschreibFrageTransfer.reset(); });
    if (auto verteiler = VerteilerOeffnen(pfade.size())) {
        const QString ordner = ListenOrdner.isEmpty() ? AktVerzeichnis : ListenOrdner;
        for (const QString& pfad : pfade)
            verteiler->Hochladen(pfad, QFileInfo(pfad).fileName(), ordner, DateiGroesse(pfad));
        verteiler->Abschliessen();
        pfade.clear();
    }
    for (const QString& pfad : pfade) {
        if (!Verbunden)
            break;
        TransferStart = QDateTime::currentDateTime();
        TransferVortrag = 0;
        TransferGroesse = DateiGroesse(pfad);
        EineDateiUploaden(pfad, QFileInfo(pfad).fileName());
    }
    ServerDateienNeuLesen();
    TransferGroesse = 0;
    setzePanelText(1, QStringLiteral("Ende der Datenübertragung"));
    Panel1->clear();
}

void TF_FTP::DateiHerunterladen() {
    const QList<int> gewaehlt = MarkierteServerZeilen();
    if (!Verbunden || gewaehlt.isEmpty())
        return;
    const QString ordner = LokalesVerzeichnis();
    if (ordner.isEmpty()) {
        StatusAusgabe(QStringLiteral("Download-Fehler: kein lokales Verzeichnis ausgewählt"),
                      Rot());
        return;
    }
    const Antwort antwort =
        FrageMitAbbruch(QStringLiteral("Bestehende Dateien überschreiben"), this);
    if (antwort == Antwort::Abbrechen)
        return;
    const bool ueberschreiben = antwort == Antwort::Ja;

    QList<ServerDatei> dateien;
    for (const int zeile : gewaehlt)
        dateien << ServerDateien->datei(zeile);
    // The rows' folder by its full path: the server may be in another folder by now.
    const QString serverOrdner = ListenOrdner;
    if (serverOrdner.isEmpty())
        return;

    Abgebrochen = false;
    const std::unique_ptr<TransferVerteiler> verteiler = VerteilerOeffnen(dateien.size());
    for (const ServerDatei& d : dateien) {
        if (verteiler && ServerNameLokalErlaubt(d.name)) {
            verteiler->Herunterladen(PfadVerbinden(serverOrdner, d.name), ordner + d.name,
                                     ueberschreiben, d.groesse);
            continue;
        }
        TransferGroesse = d.groesse;
        TransferStart = QDateTime::currentDateTime();
        TransferVortrag = 0;
        if (Abgebrochen || !Verbunden)
            continue;
        if (!ServerNameLokalErlaubt(d.name)) {
            // A listed name that would leave the local folder is never written.
            StatusAusgabe(QStringLiteral("Download ") + d.name + QStringLiteral(" ===> ") + ordner,
                          Gruen());
            StatusAusgabe(QStringLiteral("Download-Fehler"), Rot());
            continue;
        }
        EineDateiDownloaden(PfadVerbinden(serverOrdner, d.name), ordner + d.name, ueberschreiben);
    }
    if (verteiler)
        verteiler->Abschliessen();
    LokaleDateienZaehlen();
    TransferGroesse = 0;
    setzePanelText(1, QStringLiteral("Ende der Datenübertragung"));
    Panel1->clear();
}

qint64 TF_FTP::DateiGroesse(const QString& pfad) {
    QFile f(pfad);
    if (!QFileInfo(pfad).isFile() || !f.open(QIODevice::ReadOnly))
        return -1;
    return f.size();
}

std::unique_ptr<TransferVerteiler> TF_FTP::VerteilerOeffnen(qint64 dateien) {
    const int verbindungen = std::clamp(ProjektDaten().Verbindungen, 1, 8);
    const qint64 weitere =
        dateien < 0 ? verbindungen - 1 : std::min<qint64>(verbindungen, dateien) - 1;
    if (weitere <= 0 || !Verbunden || Verteiler)
        return {};
    return std::make_unique<TransferVerteiler>(*this, int(weitere));
}

void TF_FTP::GesamtFortschrittZeigen(qint64 gesamt, qint64 position) {
    if (TransferGroesse != gesamt) {
        TransferGroesse = gesamt;
        m_balkenTeiler = BalkenTeiler(gesamt);
        ProgressBar->setMaximum(int(qMax<qint64>(0, gesamt) / m_balkenTeiler));
    }
    TransferPosition = position;
    FortschrittZeigen();
}

void TF_FTP::IdFTP2WorkBegin(qint64 maximum) {
    if (Verteiler) {
        Verteiler->Beginn(maximum);
        return;
    }
    // The caller set TransferGroesse for the file; it is the bar's maximum.
    m_balkenTeiler = BalkenTeiler(TransferGroesse);
    ProgressBar->setMaximum(int(qMax<qint64>(0, TransferGroesse) / m_balkenTeiler));
    ProgressBar->setValue(0);
    TransferPosition = TransferVortrag;
    if (TransferGroesse > 0 && !Abgebrochen)
        btAbbruch->show();
    m_letzteAnzeige.invalidate();
}

void TF_FTP::IdFTP2Work(qint64 anzahl) {
    if (Verteiler) {
        Verteiler->Fortschritt(anzahl);
        return;
    }
    TransferPosition = anzahl + TransferVortrag;
    // The transfer never waits for painting: at most about 20 pictures a second.
    if (m_letzteAnzeige.isValid() && m_letzteAnzeige.elapsed() < AnzeigeAbstandMs)
        return;
    m_letzteAnzeige.start();
    FortschrittZeigen();
}

void TF_FTP::FortschrittZeigen() {
    const qint64 maximum = qMax<qint64>(0, TransferGroesse);
    const qint64 position =
        maximum > 0 ? std::clamp<qint64>(TransferPosition, 0, maximum) : TransferPosition;
    ProgressBar->setValue(int((maximum > 0 ? position : 0) / m_balkenTeiler));
    ProgressBar->repaint();
    const qint64 ms = TransferStart.isValid()
                          ? TransferStart.msecsTo(QDateTime::currentDateTime()) % 86400000
                          : 0;
    const FortschrittWerte w =
        FortschrittBerechnen(maximum, position, double(ms) / 1000.0, TransferRate);
    TransferRate = w.rate;
    Panel1->setText(w.text);
    Panel1->repaint();
}

void TF_FTP::IdFTP2WorkEnd() {
    if (Verteiler) {
        Verteiler->Ende();
        return;
    }
    FortschrittZeigen(); // the last state of the file is always shown
    TransferVortrag =
        TransferGroesse > 0 ? std::clamp<qint64>(TransferPosition, 0, TransferGroesse) : 0;
    btAbbruch->hide();
    // An empty bar (a maximum of 0 would make it a busy indicator).
    ProgressBar->setMaximum(100);
    ProgressBar->setValue(0);
}

void TF_FTP::AblegenErlauben(QWidget* liste) {
    liste->setAcceptDrops(true);
    if (auto* sicht = qobject_cast<QAbstractItemView*>(liste))
        sicht->viewport()->installEventFilter(this);
}

} // namespace tarvik
