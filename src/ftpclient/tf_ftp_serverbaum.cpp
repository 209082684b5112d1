// The server side of the FTP client window: the folder tree VST, filled lazily (a folder is
// listed on its first expansion), moving between server folders, the file list of the current
// folder and its sorting.
#include "ftpclient/tf_ftp.h"

#include "config/einstellungen.h"
#include "config/sichtbar.h"
#include "ftpclient/dateiverwaltung.h"
#include "ftpclient/serverdateienmodell.h"
#include "net/ftpsitzung.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

#include <functional>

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
    Label3->setText(Sichtbar(AktVerzeichnis));
    setzePanelText(1, text);
    return ok;
}

QString TF_FTP::HeimAufloesen(const QString& pfad) {
    // "/", "." and ".." lead to the session's home folder.
    if (pfad == QLatin1String("/") || pfad == QLatin1String(".") || pfad == QLatin1String(".."))
        return ProjektDaten().ServerVerzeichnis;
    return pfad;
}

bool TF_FTP::VerzeichnisWechsel(const QString& pfad) {
    if (pfad == AktVerzeichnis)
        return true;
    const QString p = HeimAufloesen(pfad);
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
    if (!VerzeichnisWechsel(p))
        return;
    // A server that names another path than asked (a linked folder, a trailing "/") is in the
    // folder all the same: its subfolders and files are listed, so the list never stays the
    // previous folder's.
    StatusAusgabe(QStringLiteral("Verzeichnis ") + AktVerzeichnis + QStringLiteral(" auflisten"),
                  Gruen());
    setzePanelText(1, QStringLiteral("Verzeichns: ") + AktVerzeichnis +
                          QStringLiteral(" wird gelistet ..."));
    Beschaeftigt = true;
    QList<tTreeData> ordner;
    try {
        IdFTP2->List(QStringLiteral("*"));
        for (const FtpListenEintrag& e : IdFTP2->Liste()) {
            if (!e.ordner || e.name == QLatin1String(".") || e.name == QLatin1String(".."))
                continue;
            // Named from the folder the server says it stands in, never from the path asked:
            // "/" leads to the home folder, a link to its target.
            ordner.push_back({e.name, PfadVerbinden(AktVerzeichnis, e.name), e.rechte});
        }
    } catch (...) {
        StatusAusgabe(QStringLiteral("Fehler beim Listen !!!"), Rot());
    }
    Beschaeftigt = false;
    // The listed node is found again by its path: the tree may have been cleared or changed
    // while the listing waited.
    const QModelIndex gelistet = VSTModell->suchen(p);
    if (gelistet.isValid() && Verbunden) {
        VSTModell->ordnerHinzufuegen(gelistet, ordner);
        AktKnoten = gelistet;
    }
    ListDateien();
}

void TF_FTP::ListDateien() {
    if (Beschaeftigt)
        return;
    ServerDateien->leeren();
    ListenOrdner.clear();
    if (!Verbunden)
        return;
    const QString ordner = AktVerzeichnis;
    Beschaeftigt = true;
    setzePanelText(1, QStringLiteral("Dateien auflisten"));
    StatusAusgabe(QStringLiteral("Dateien auflisten"), Gruen());
    bool gelesen = true;
    try {
        IdFTP2->List(QStringLiteral("-a"));
    } catch (...) {
        // Not reported; the list stays empty rather than show another folder's files.
        gelesen = false;
    }
    Beschaeftigt = false;
    std::vector<ServerDatei> dateien;
    qint64 position = 0;
    if (gelesen && Verbunden) {
        for (const FtpListenEintrag& e : IdFTP2->Liste()) {
            if (!e.ordner)
                dateien.push_back({e.name, e.groesse, e.zeit, e.rechte, position});
            ++position;
        }
        ListenOrdner = ordner;
    }
    ServerDateien->setzen(std::move(dateien), SortSpalte, SortUmgekehrt);
    const int anzahl = ServerDateien->rowCount();
    setzePanelText(2, QString::number(anzahl) + QStringLiteral("  ") +
                          (anzahl == 1 ? QStringLiteral("Datei") : QStringLiteral("Dateien")));
}

QModelIndex TF_FTP::KnotenSuchen(const QString& pfad) {
    // Down from the top-level node on the way, one level at a time: each node is expanded
    // (listed while it has its placeholder) and then found again by its path, as the listing
    // waits for the server and the tree may change meanwhile. Costs the path's depth, not the
    // tree's size.
    const QString ziel = OhneSchraegstrichAmEnde(pfad);
    QString aktuell;
    for (int i = 0; i < VSTModell->rowCount(); ++i) {
        const tTreeData* d = VSTModell->daten(VSTModell->index(i, 0));
        if (d && PfadAufDemWeg(d->Pfad, ziel) &&
            OhneSchraegstrichAmEnde(d->Pfad).size() > aktuell.size())
            aktuell = OhneSchraegstrichAmEnde(d->Pfad);
    }
    const int stand = Abbrueche;
    QModelIndex gefunden;
    while (!aktuell.isEmpty()) {
        QModelIndex k = VSTModell->suchen(aktuell);
        if (!k.isValid())
            break;
        m_intern = true;
        VSTExpanding(k);
        m_intern = false;
        k = VSTModell->suchen(aktuell);
        if (!k.isValid() || Unterbrochen(stand))
            break;
        m_intern = true;
        VST->expand(k);
        m_intern = false;
        VST->setCurrentIndex(k);
        if (aktuell == ziel) {
            gefunden = k;
            break;
        }
        // The next level: the child named by the path's next part.
        QString rest = ziel.mid(aktuell.size());
        while (rest.startsWith(QLatin1Char('/')))
            rest.remove(0, 1);
        aktuell =
            OhneSchraegstrichAmEnde(PfadVerbinden(aktuell, rest.section(QLatin1Char('/'), 0, 0)));
    }
    AktKnoten = gefunden;
    return gefunden;
}

void TF_FTP::BaumAnlegen(const QString& zielAngabe) {
    const QString heim = ProjektDaten().ServerVerzeichnis;
    // A target that leads to the home folder is the root node, not a node of its own.
    const QString ziel = HeimAufloesen(zielAngabe);
    VSTModell->leeren();
    AktKnoten = QModelIndex();
    // The root can always be expanded, also when the target lies elsewhere.
    AddVSTStructure(AddVSTStructure({}, {edServer->text(), heim, QString()}),
                    ServerBaumModell::Platzhalter());
    if (!ziel.isEmpty() && !PfadAufDemWeg(heim, ziel)) {
        // A project folder outside the home folder can be opened and walked from its own node.
        AddVSTStructure(AddVSTStructure({}, {ziel, OhneSchraegstrichAmEnde(ziel), QString()}),
                        ServerBaumModell::Platzhalter());
    }
    AktKnoten = VSTModell->ersterKnoten();
}

void TF_FTP::BaumOeffnen(const QString& ziel) {
    BaumAnlegen(ziel);
    PfadOeffnen(ziel);
}

void TF_FTP::PfadOeffnen(const QString& zielAngabe) {
    const QString ziel = HeimAufloesen(zielAngabe);
    const int stand = Abbrueche;
    KnotenSuchen(ziel);
    if (Unterbrochen(stand))
        return;
    // A folder listed before (or a server that names it differently) is entered and its files
    // listed here: the list always shows the folder the walk ends in.
    if (OhneSchraegstrichAmEnde(AktVerzeichnis) != OhneSchraegstrichAmEnde(ziel) ||
        ListenOrdner != AktVerzeichnis) {
        if (VerzeichnisWechsel(ziel) && !Unterbrochen(stand))
            ListDateien();
    }
}

void TF_FTP::VSTNeuLesen(const QString& pfad) {
    if (!Verbunden)
        return;
    const QString heim = ProjektDaten().ServerVerzeichnis;
    const int stand = Abbrueche;
    VerzeichnisWechsel(heim);
    if (Unterbrochen(stand))
        return;
    BaumAnlegen(pfad);
    // The home folder's subfolders come under the root, whatever the path.
    KnotenSuchen(heim);
    if (Unterbrochen(stand))
        return;
    PfadOeffnen(pfad);
}

void TF_FTP::ServerAktualisieren() {
    if (!Verbunden)
        return;
    const QString ordner = !ListenOrdner.isEmpty()  ? ListenOrdner
                           : KnotenDaten(AktKnoten) ? KnotenDaten(AktKnoten)->Pfad
                                                    : AktVerzeichnis;
    const int stand = Abbrueche;
    QModelIndex k = VSTModell->suchen(ordner);
    if (k.isValid()) {
        // The node's open subfolders, top down, to open them again once read anew.
        QStringList offen;
        std::function<void(const QModelIndex&)> sammeln = [&](const QModelIndex& e) {
            for (int i = 0; i < VSTModell->rowCount(e); ++i) {
                const QModelIndex kind = VSTModell->index(i, 0, e);
                if (VST->isExpanded(kind) && !VSTModell->istPlatzhalter(kind)) {
                    offen << KnotenDaten(kind)->Pfad;
                    sammeln(kind);
                }
            }
        };
        sammeln(k);
        const bool warOffen = VST->isExpanded(k);
        while (VSTModell->rowCount(k) > 0)
            VSTModell->entfernen(VSTModell->index(VSTModell->rowCount(k) - 1, 0, k));
        const QString pfad = KnotenDaten(k)->Pfad;
        ListDirVST(pfad);
        for (const QString& o : offen) {
            if (Unterbrochen(stand))
                return;
            const QModelIndex u = VSTModell->suchen(o);
            if (!u.isValid())
                continue;
            if (VSTModell->rowCount(u) > 0 && VSTModell->istPlatzhalter(VSTModell->index(0, 0, u)))
                VSTModell->entfernen(VSTModell->index(0, 0, u));
            ListDirVST(o);
            if (const QModelIndex w = VSTModell->suchen(o); w.isValid()) {
                m_intern = true;
                VST->expand(w);
                m_intern = false;
            }
        }
        if (Unterbrochen(stand))
            return;
        k = VSTModell->suchen(pfad);
        if (k.isValid()) {
            m_intern = true;
            if (warOffen)
                VST->expand(k);
            m_intern = false;
            VST->setCurrentIndex(k);
            AktKnoten = k;
        }
    }
    if (VerzeichnisWechsel(ordner) && !Unterbrochen(stand))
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
    if (listen && (Beschaeftigt || IdFTP2->Beschaeftigt() || !Verbunden)) {
        // Another listing runs: the node keeps its placeholder and closes again, so it is
        // listed when expanded later.
        if (!m_intern)
            QTimer::singleShot(0, VST, [this, k] {
                m_intern = true;
                VST->collapse(k);
                m_intern = false;
            });
        return;
    }
    VST->setCurrentIndex(k);
    AktKnoten = k;
    const QString pfad = VSTModell->daten(k)->Pfad;
    if (platzhalter)
        VSTModell->entfernen(VSTModell->index(0, 0, k));
    if (listen)
        ListDirVST(pfad);
}

void TF_FTP::VSTCollapsing(const QModelIndex& knoten) {
    // A node closed by the window itself, or while the server is busy, moves nothing: the
    // running operation keeps the node it works on.
    if (m_intern || ServerBeschaeftigt())
        return;
    VST->setCurrentIndex(knoten);
    AktKnoten = knoten;
}

void TF_FTP::VSTClick() {
    if (!Verbunden || Beschaeftigt || IdFTP2->Beschaeftigt())
        return;
    const QModelIndex k = VST->currentIndex();
    const tTreeData* d = VSTModell->daten(k);
    if (!d || VSTModell->istPlatzhalter(k))
        return;
    AktKnoten = k;
    const QString pfad = d->Pfad;
    if (VerzeichnisWechsel(pfad))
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
