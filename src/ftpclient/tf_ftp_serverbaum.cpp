// The server side of the FTP client window: the folder tree VST, filled lazily (a folder is
// listed on its first expansion), moving between server folders, the file list of the current
// folder and its sorting.
#include "ftpclient/tf_ftp.h"

#include "config/einstellungen.h"
#include "ftpclient/dateiverwaltung.h"
#include "ftpclient/serverdateienmodell.h"
#include "net/ftpsitzung.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

namespace tarvik {

const tTreeData* TF_FTP::KnotenDaten(const QModelIndex& knoten) const {
    return VSTModell->daten(knoten);
}

bool TF_FTP::AktDir() {
    setzePanelText(1, QStringLiteral("Aktuelles Server-Verzeichnis bestimmen ..."));
    bool ok = false;
    try {
        AktVerzeichnis = IdFTP2->Pwd();
        ok = true;
    } catch (...) {
        // The last known folder stays; it is reported all the same.
    }
    const QString text = QStringLiteral("Aktuelles Verzeichnis: ") + AktVerzeichnis;
    StatusAusgabe(text, Gruen());
    Label3->setText(AktVerzeichnis);
    setzePanelText(1, text);
    return ok;
}

bool TF_FTP::VerzeichnisWechsel(const QString& pfad) {
    if (pfad == AktVerzeichnis)
        return true;
    QString p = pfad;
    // "/", "." and ".." lead to the session's home folder.
    if (p == QLatin1String("/") || p == QLatin1String(".") || p == QLatin1String(".."))
        p = ProjektDaten().ServerVerzeichnis;
    setzePanelText(1, QStringLiteral("Wechsel auf Verzeichns: ") + p + QStringLiteral(" ..."));
    StatusAusgabe(QStringLiteral("Wechsel auf Server-Verzeichnis ") + p, Gruen());
    bool ok = false;
    try {
        IdFTP2->Cwd(p);
        ok = true;
    } catch (...) {
        StatusAusgabe(QStringLiteral("Wechsel auf Server-Verzeichnis ") + p +
                          QStringLiteral(" fehlgeschlagen"),
                      Blau());
    }
    AktDir();
    return ok;
}

QModelIndex TF_FTP::AddVSTStructure(const QModelIndex& eltern, const tTreeData& daten) {
    AktKnoten = VSTModell->hinzufuegen(eltern, daten);
    return AktKnoten;
}

void TF_FTP::ListDirVST(const QString& pfad) {
    if (!Verbunden || Beschaeftigt)
        return;
    const QString p = pfad.isEmpty() ? QStringLiteral("/") : pfad;
    if (!VerzeichnisWechsel(p) || AktVerzeichnis != p)
        return;
    StatusAusgabe(QStringLiteral("Verzeichnis ") + AktVerzeichnis + QStringLiteral(" auflisten"),
                  Gruen());
    setzePanelText(1, QStringLiteral("Verzeichns: ") + AktVerzeichnis +
                          QStringLiteral(" wird gelistet ..."));
    Beschaeftigt = true;
    const QPersistentModelIndex gelistet = AktKnoten;
    try {
        IdFTP2->List(QStringLiteral("*"));
        VST->setUpdatesEnabled(false);
        for (const FtpListenEintrag& e : IdFTP2->Liste()) {
            if (!e.ordner || e.name == QLatin1String(".") || e.name == QLatin1String(".."))
                continue;
            const QModelIndex neu =
                AddVSTStructure(gelistet, {e.name, PfadVerbinden(p, e.name), e.rechte});
            AddVSTStructure(neu, ServerBaumModell::Platzhalter());
            AktKnoten = gelistet;
        }
        VST->setUpdatesEnabled(true);
    } catch (...) {
        VST->setUpdatesEnabled(true);
        StatusAusgabe(QStringLiteral("Fehler beim Listen !!!"), Rot());
    }
    Beschaeftigt = false;
    ListDateien();
}

void TF_FTP::ListDateien() {
    if (Beschaeftigt)
        return;
    ServerDateien->leeren();
    Beschaeftigt = true;
    setzePanelText(1, QStringLiteral("Dateien auflisten"));
    StatusAusgabe(QStringLiteral("Dateien auflisten"), Gruen());
    try {
        IdFTP2->List(QStringLiteral("-a"));
    } catch (...) {
        // Not reported: the list shows what the last listing holds.
    }
    std::vector<ServerDatei> dateien;
    qint64 position = 0;
    for (const FtpListenEintrag& e : IdFTP2->Liste()) {
        if (!e.ordner)
            dateien.push_back({e.name, e.groesse, e.zeit, e.rechte, position});
        ++position;
    }
    ServerDateien->setzen(std::move(dateien), SortSpalte, SortUmgekehrt);
    const int anzahl = ServerDateien->rowCount();
    setzePanelText(2, QString::number(anzahl) + QStringLiteral("  ") +
                          (anzahl == 1 ? QStringLiteral("Datei") : QStringLiteral("Dateien")));
    Beschaeftigt = false;
}

QModelIndex TF_FTP::KnotenSuchen(const QString& pfad) {
    QModelIndex gefunden;
    for (QModelIndex k = VSTModell->ersterKnoten(); k.isValid();
         k = VSTModell->naechsterKnoten(k)) {
        const tTreeData* d = VSTModell->daten(k);
        if (!d || !PfadAufDemWeg(d->Pfad, pfad))
            continue;
        // Expanding lists the node when it still has its placeholder; its children come next.
        m_intern = true;
        VSTExpanding(k);
        VST->expand(k);
        m_intern = false;
        VST->setCurrentIndex(k);
        if (d->Pfad == pfad) {
            gefunden = k;
            break;
        }
    }
    AktKnoten = gefunden;
    return gefunden;
}

void TF_FTP::BaumOeffnen(const QString& ziel) {
    VSTModell->leeren();
    AktKnoten = QModelIndex();
    AddVSTStructure({}, {edServer->text(), ProjektDaten().ServerVerzeichnis, QString()});
    PfadAufklappen(VSTModell->ersterKnoten(), ziel);
}

void TF_FTP::PfadAufklappen(QModelIndex k, const QString& ziel) {
    while (k.isValid()) {
        const tTreeData* d = VSTModell->daten(k);
        if (d && PfadAufDemWeg(d->Pfad, ziel)) {
            const QString pfad = d->Pfad;
            VerzeichnisWechsel(pfad);
            KnotenSuchen(pfad);
            if (AktVerzeichnis == ziel)
                break;
        }
        // The node just expanded goes on with its first child.
        k = VSTModell->naechsterKnoten(k);
    }
}

void TF_FTP::VSTNeuLesen(const QString& pfad) {
    if (!Verbunden)
        return;
    const QString heim = ProjektDaten().ServerVerzeichnis;
    VerzeichnisWechsel(heim);
    VSTModell->leeren();
    AktKnoten = QModelIndex();
    AddVSTStructure({}, {edServer->text(), heim, QString()});
    ListDirVST(heim);
    VST->setCurrentIndex(AktKnoten);
    AktKnoten = VST->currentIndex();
    PfadAufklappen(AktKnoten, pfad);
    ListDateien();
}

void TF_FTP::VSTExpanding(const QModelIndex& knoten) {
    if (!knoten.isValid() || VST->isExpanded(knoten))
        return;
    KnotenAufklappen(knoten, true);
}

void TF_FTP::KnotenAufklappen(const QModelIndex& knoten, bool ohneKinderListen) {
    if (!knoten.isValid())
        return;
    const QPersistentModelIndex k = knoten;
    const bool platzhalter =
        VSTModell->rowCount(k) > 0 && VSTModell->istPlatzhalter(VSTModell->index(0, 0, k));
    const bool listen = platzhalter || (ohneKinderListen && VSTModell->rowCount(k) == 0);
    if (listen && (Beschaeftigt || IdFTP2->Beschaeftigt())) {
        // Another listing runs: the node keeps its placeholder and closes again, so it is
        // listed when expanded later.
        if (!m_intern)
            QTimer::singleShot(0, VST, [this, k] { VST->collapse(k); });
        return;
    }
    VST->setCurrentIndex(k);
    AktKnoten = k;
    if (platzhalter) {
        VSTModell->entfernen(VSTModell->index(0, 0, k));
        ListDirVST(VSTModell->daten(k)->Pfad);
    } else if (listen) {
        ListDirVST(VSTModell->daten(k)->Pfad);
    }
}

void TF_FTP::VSTCollapsing(const QModelIndex& knoten) {
    VST->setCurrentIndex(knoten);
    AktKnoten = knoten;
}

void TF_FTP::VSTClick() {
    if (!Verbunden)
        return;
    AktKnoten = VST->currentIndex();
    const tTreeData* d = VSTModell->daten(AktKnoten);
    if (!d || VSTModell->istPlatzhalter(AktKnoten) || Beschaeftigt || IdFTP2->Beschaeftigt())
        return;
    if (VerzeichnisWechsel(d->Pfad))
        ListDateien();
}

void TF_FTP::ListViewServerDateienColumnClick(int spalte) {
    if (spalte == SortSpalte) {
        SortUmgekehrt = !SortUmgekehrt;
    } else {
        SortSpalte = spalte;
        SortUmgekehrt = false;
    }
    ServerDateien->sortieren(SortSpalte, SortUmgekehrt);
    // Name and attributes run A to Z, the other columns largest first, unless reversed.
    const bool aufsteigend = (SortSpalte == 0 || SortSpalte == 3) != SortUmgekehrt;
    ListViewServerDateien->horizontalHeader()->setSortIndicator(
        SortSpalte, aufsteigend ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TF_FTP::IdFTP2CreateFTPList() {
    StatusAusgabe(QStringLiteral("Liste wurde erfolgreich erstellt"), Gruen());
}

void TF_FTP::IdFTP2RetrievedDir() {
    setzePanelText(1, QStringLiteral("Aktuelles Verzeichns: ") + AktVerzeichnis);
}

} // namespace tarvik
