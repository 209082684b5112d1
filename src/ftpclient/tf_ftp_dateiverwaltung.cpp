// Remote file management of the FTP client window: deleting files and whole folders, creating
// and renaming folders, renaming files and setting rights (editing a server file as text is in
// tf_ftp_bearbeiten.cpp).
#include "ftpclient/tf_ftp.h"

#include "components/meldungen.h"
#include "config/einstellungen.h"
#include "dialogs/tf_chmod.h"
#include "ftpclient/dateiverwaltung.h"
#include "ftpclient/ordnerloeschung.h"
#include "ftpclient/serverdateienmodell.h"
#include "net/ftpsitzung.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

#include <functional>

namespace tarvik {

void TF_FTP::DateiverwaltungVerbinden() {
    verbinden({BitBtnFileDelete, ServerDateienLoeschen, PopupDateienLoeschen},
              [this] { MarkierteDateienLoeschenClick(); });
    verbinden({BitBtnDeleteDir, ServerVerzeichnisLoeschen, VSTVerzeichnisLoeschen},
              [this] { VerzeichnisLoeschenClick(); });
    verbinden({BitBtnMakeDir, ServerNeuesVerzeichnis, VSTNeuesVerzeichnis},
              [this] { NeuesVerzeichnisAnlegenClick(); });
    verbinden({BitBtnRenameFile, ServerDateiUmbenennenMenue, PopupDateiUmbenennen},
              [this] { ServerDateiUmbenennen(); });
    verbinden({BitBtnVerzUmbenennen, ServerVerzeichnisUmbenennen, VSTVerzeichnisUmbenennen},
              [this] { VerzeichnisUmbenennenClick(); });
    verbinden({BitBtnDateiRechte, ServerDateiRechte, PopupDateiRechte},
              [this] { RechtesetzenClick(false); });
    verbinden({BitBtnVerzRechteSetzen, ServerVerzeichnisRechte, VSTRechte},
              [this] { RechtesetzenClick(true); });
    verbinden({BitBtnDateiBearbeiten, ServerDateiBearbeiten, PopupDateiBearbeiten},
              [this] { DateiBearbeiten(); });
}

QModelIndexList TF_FTP::MarkierteZeilen(const QAbstractItemView* liste) {
    const QItemSelectionModel* auswahl = liste->selectionModel();
    QModelIndexList zeilen = auswahl ? auswahl->selectedRows() : QModelIndexList();
    std::sort(zeilen.begin(), zeilen.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    return zeilen;
}

QList<int> TF_FTP::MarkierteServerZeilen() const {
    QList<int> zeilen;
    for (const QModelIndex& i : MarkierteZeilen(ListViewServerDateien))
        zeilen << i.row();
    return zeilen;
}

void TF_FTP::ServerDateienNeuLesen() {
    // The folder the list shows, or else the current node's.
    QString pfad = ListenOrdner;
    if (pfad.isEmpty()) {
        const tTreeData* d = KnotenDaten(AktKnoten);
        if (!d)
            return;
        pfad = d->Pfad;
    }
    if (VerzeichnisWechsel(pfad))
        ListDateien();
}

void TF_FTP::MarkierteDateienLoeschenClick() {
    if (!Verbunden)
        return;
    const QList<int> zeilen = MarkierteServerZeilen();
    if (zeilen.isEmpty() ||
        !Frage(QStringLiteral("Wollen Sie die markierten Dateien wirklich löschen?"), this))
        return;
    setzePanelText(1, QStringLiteral("Markierte Dateien werden gelöscht ..."));
    // The rows' folder, by its full path: the server may be in another folder by now.
    const QString ordner = ListenOrdner;
    QStringList namen;
    for (int zeile : zeilen)
        namen << ServerDateien->datei(zeile).name;
    if (ordner.isEmpty())
        return;
    const int stand = Abbrueche;
    for (const QString& name : namen) {
        if (Unterbrochen(stand))
            break;
        StatusAusgabe(QStringLiteral("Datei ") + name + QStringLiteral(" auf Server löschen"),
                      Gruen());
        try {
            IdFTP2->Dele(PfadVerbinden(ordner, name));
            StatusAusgabe(QStringLiteral("Datei wurde erfolgreich gelöscht"), Gruen());
        } catch (const FtpFehler&) {
            StatusAusgabe(QStringLiteral("Datei konnte nicht gelöscht werden"), Rot());
        }
    }
    ServerDateienNeuLesen();
}

bool TF_FTP::DateienLoeschen(QStringList* unterordner) {
    if (Beschaeftigt)
        return false;
    setzePanelText(1, QStringLiteral("Dateien löschen"));
    int fehler = 0;
    // Every file by its full path: the command must not depend on where the server stands.
    const QString ordner = AktVerzeichnis;
    Beschaeftigt = true;
    QList<FtpListenEintrag> liste;
    try {
        IdFTP2->List(QStringLiteral("-a"));
        liste = IdFTP2->Liste();
    } catch (const FtpFehler&) {
        // Without this folder's own listing nothing is deleted: the session still holds the
        // listing of another folder, whose names must not be deleted here.
        ++fehler;
    }
    for (const FtpListenEintrag& e : liste) {
        if (e.ordner) {
            if (unterordner && e.name != QLatin1String(".") && e.name != QLatin1String(".."))
                unterordner->append(e.name);
            continue;
        }
        if (Abgebrochen) // between two files
            break;
        // A link is deleted as an entry; its target is never touched.
        try {
            IdFTP2->Dele(PfadVerbinden(ordner, e.name));
            StatusAusgabe(QStringLiteral("Datei ") + e.name + QStringLiteral(" wurde gelöscht"),
                          Gruen());
        } catch (const FtpFehler&) {
            ++fehler;
            StatusAusgabe(QStringLiteral("Fehler beim Löschen der Datei ") + e.name, Rot());
        }
    }
    Beschaeftigt = false;
    return fehler == 0;
}

bool TF_FTP::ListeFolgtLinks() const {
    // MLSD names a link by its target's type on some servers; LIST shows the link as such,
    // and SFTP listings carry the entry's own attributes.
    if (IdFTP2->Protokoll() != SitzungsProtokoll::Ftp)
        return false;
    for (const QString& f : IdFTP2->Features())
        if (f.startsWith(QLatin1String("MLST"), Qt::CaseInsensitive))
            return true;
    return false;
}

void TF_FTP::VerzeichnisLoeschenClick() {
    if (!Verbunden)
        return;
    const QPersistentModelIndex start = VST->currentIndex();
    const tTreeData* d = KnotenDaten(start);
    if (!d || VSTModell->istPlatzhalter(start))
        return;
    if (!Frage(QStringLiteral("Verzeichnis \"") + d->Pfad +
                   QStringLiteral("\" inkl. aller Dateien und Unterverzeichnisse löschen?"),
               this))
        return;
    Abgebrochen = false;
    btAbbruch->show();

    TOrdnerLoeschSchritte s;
    s.Abgebrochen = [this] { return Abgebrochen; };
    s.IstPlatzhalter = [this](const QModelIndex& k) { return VSTModell->istPlatzhalter(k); };
    s.Aufklappen = [this](const QModelIndex& k) {
        m_intern = true;
        KnotenAufklappen(k, true);
        VST->expand(k);
        m_intern = false;
    };
    s.Pfad = [this](const QModelIndex& k) {
        const tTreeData* daten = KnotenDaten(k);
        return daten ? daten->Pfad : QString();
    };
    s.Wechseln = [this](const QString& pfad) {
        if (!VerzeichnisWechsel(pfad))
            return false;
        // A server that then names another folder was led there by a link: nothing in it is
        // deleted.
        if (OhneSchraegstrichAmEnde(AktVerzeichnis) != OhneSchraegstrichAmEnde(pfad)) {
            StatusAusgabe(QStringLiteral("Verzeichnis ") + pfad + QStringLiteral(" führt nach ") +
                              AktVerzeichnis + QStringLiteral(" (Link): es wird nicht gelöscht"),
                          Rot());
            return false;
        }
        return true;
    };
    s.EintragEntfernen = [this](const QString& pfad) {
        const auto entfernen = [&] {
            IdFTP2->Dele(pfad);
            StatusAusgabe(QStringLiteral("Link ") + pfad +
                              QStringLiteral(" wurde entfernt, sein Ziel bleibt unberührt"),
                          Gruen());
            return true;
        };
        // A listing may name a link to a folder a folder (MLSD follows links). Removing the
        // entry as a file takes the link alone; a real folder refuses and is walked instead.
        if (ListeFolgtLinks()) {
            try {
                return entfernen();
            } catch (const FtpFehler&) {
                // A real folder, most likely; entering it tells.
            }
        }
        // Where the listing cannot tell, entering does: a server that then names another
        // folder than asked was led there by a link. Entering costs nothing extra, the walk
        // goes into the folder next anyway.
        if (HeimAufloesen(pfad) != pfad || !VerzeichnisWechsel(pfad) ||
            OhneSchraegstrichAmEnde(AktVerzeichnis) == OhneSchraegstrichAmEnde(pfad))
            return false;
        try {
            return entfernen();
        } catch (const FtpFehler&) {
            return false; // the walk stops at it with its line
        }
    };
    s.DateienLoeschen = [this] {
        QStringList unterordner;
        DateienLoeschen(&unterordner);
        return unterordner;
    };
    s.UnterordnerEintragen = [this](const QModelIndex& k, const QStringList& namen) {
        const tTreeData* daten = KnotenDaten(k);
        if (!daten)
            return;
        const QString pfad = daten->Pfad;
        const QPersistentModelIndex knoten(k);
        for (const QString& name : namen) {
            if (!ServerNameLokalErlaubt(name))
                continue;
            const QModelIndex neu = AddVSTStructure(knoten, {name, PfadVerbinden(pfad, name), {}});
            AddVSTStructure(neu, ServerBaumModell::Platzhalter());
        }
        AktKnoten = knoten;
    };
    s.OrdnerEntfernen = [this](const QString& pfad) {
        try {
            IdFTP2->Rmd(pfad);
            StatusAusgabe(QStringLiteral("Verzeichnis ") + pfad + QStringLiteral(" wurde gelöscht"),
                          Gruen());
            return true;
        } catch (const FtpFehler&) {
            StatusAusgabe(QStringLiteral("Fehler beim Löschen des Verzeichnisses ") + pfad, Rot());
            return false;
        }
    };
    s.KnotenEntfernen = [this](const QModelIndex& k) { VSTModell->entfernen(k); };
    s.ZumEltern = [this](const QModelIndex& eltern) {
        const tTreeData* daten = KnotenDaten(eltern);
        if (!daten)
            return QModelIndex();
        const QString pfad = daten->Pfad;
        if (!VerzeichnisWechsel(pfad))
            return QModelIndex();
        return VSTModell->suchen(pfad);
    };
    OrdnerLoeschen(*VSTModell, start, s);

    btAbbruch->hide();
    if (!Verbunden)
        return;
    // The parent of the folder the walk ended in, by its path: that folder may be gone.
    VerzeichnisWechsel(ElternPfad(AktVerzeichnis));
    KnotenSuchen(AktVerzeichnis);
    // The walk never listed the folder it ends in: the list shows its files, not those of a
    // deleted folder.
    ListDateien();
}

void TF_FTP::NeuesVerzeichnisAnlegenClick() {
    if (!Verbunden)
        return;
    const QPersistentModelIndex knoten = VST->currentIndex();
    if (!KnotenDaten(knoten) || VSTModell->istPlatzhalter(knoten))
        return;
    AktKnoten = knoten;
    m_intern = true;
    VSTExpanding(knoten);
    VST->expand(knoten);
    m_intern = false;
    if (!KnotenDaten(knoten))
        return;
    const QString elternPfad = KnotenDaten(knoten)->Pfad;
    QString name;
    if (!Eingabe(QStringLiteral("Neues Verzeichnis erstellen"),
                 QStringLiteral("Verzeichnisname innerhalb von: ") + elternPfad, name, this))
        return;
    const std::optional<QString> pfad = NeuerOrdnerPfad(elternPfad, name);
    if (!pfad)
        return;
    try {
        IdFTP2->Mkd(*pfad);
        // Found again by its path: the tree may have changed while the server answered.
        const QModelIndex eltern = VSTModell->suchen(elternPfad);
        if (eltern.isValid()) {
            const QModelIndex neu = AddVSTStructure(eltern, {name, *pfad, QString()});
            VST->expand(eltern);
            // The new folder is the current one, highlighted as well.
            VST->setCurrentIndex(neu);
        }
    } catch (const FtpFehler&) {
        StatusAusgabe(QStringLiteral("Fehler beim Erstellen von Verzeichnis ") + name, Rot());
    }
    AktDir();
}

void TF_FTP::ServerDateiUmbenennen() {
    if (!Verbunden)
        return;
    const QList<int> zeilen = MarkierteServerZeilen();
    if (zeilen.isEmpty())
        return;
    const QString alt = ServerDateien->datei(zeilen.first()).name;
    const QString ordner = ListenOrdner;
    QString neu = alt;
    if (!Eingabe(QStringLiteral("Datei umbenennen"), QStringLiteral("Neuer Name: "), neu, this) ||
        neu.isEmpty() || neu == alt || ordner.isEmpty())
        return;
    try {
        IdFTP2->Umbenennen(PfadVerbinden(ordner, alt), PfadVerbinden(ordner, neu));
    } catch (const FtpFehler&) {
        // Not reported; the refreshed list shows the name the file has.
    }
    ServerDateienNeuLesen();
}

void TF_FTP::VerzeichnisUmbenennenClick() {
    const QModelIndex aktuell = VST->currentIndex();
    const tTreeData* d = KnotenDaten(aktuell);
    if (!Verbunden || !d || VSTModell->istPlatzhalter(aktuell))
        return;
    const tTreeData alt = *d;
    QString neu = alt.Ordnername;
    if (!Eingabe(QStringLiteral("Verzeichnis ") + alt.Ordnername + QStringLiteral(" umbenennen"),
                 QStringLiteral("Neuer Verzeichnisname:"), neu, this) ||
        neu == alt.Ordnername)
        return;
    // A name with "/" would move the folder elsewhere; the tree could not follow it.
    if (neu.isEmpty() || neu.contains(u'/'))
        return;
    const QString neuerPfad = UmbenannterOrdnerPfad(alt.Pfad, neu);
    try {
        // Full paths: the command does not depend on the folder the server is in.
        IdFTP2->Umbenennen(alt.Pfad, neuerPfad);
    } catch (const FtpFehler&) {
        return; // not reported; the node keeps its name
    }
    // Found again by its path after the server's answer; a tree cleared meanwhile has nothing
    // to follow.
    const QModelIndex knoten = VSTModell->suchen(alt.Pfad);
    if (!knoten.isValid())
        return;
    tTreeData daten = alt;
    daten.Ordnername = neu;
    daten.Pfad = neuerPfad;
    VSTModell->setzeDaten(knoten, daten);
    std::function<void(const QModelIndex&)> unterknoten = [&](const QModelIndex& eltern) {
        for (int i = 0; i < VSTModell->rowCount(eltern); ++i) {
            const QModelIndex k = VSTModell->index(i, 0, eltern);
            if (VSTModell->istPlatzhalter(k))
                continue;
            tTreeData kd = *KnotenDaten(k);
            kd.Pfad = PfadNachUmbenennung(kd.Pfad, alt.Pfad, neuerPfad);
            VSTModell->setzeDaten(k, kd);
            unterknoten(k);
        }
    };
    unterknoten(knoten);
    // The folder the list shows lay in the renamed one: it is read anew under its new path,
    // so that its rows name files that exist (the list always names the folder it shows).
    const QString listeNeu = PfadNachUmbenennung(ListenOrdner, alt.Pfad, neuerPfad);
    if (!ListenOrdner.isEmpty() && listeNeu != ListenOrdner) {
        VerzeichnisWechsel(listeNeu);
        ListDateien();
        return;
    }
    // The server's current folder lay in the renamed one: it is entered under its new path.
    const QString aktNeu = PfadNachUmbenennung(AktVerzeichnis, alt.Pfad, neuerPfad);
    if (aktNeu != AktVerzeichnis)
        VerzeichnisWechsel(aktNeu);
}

void TF_FTP::RechtesetzenClick(bool verzeichnis) {
    if (!Verbunden)
        return;
    QString name;
    QString anzeige; // the name the dialog shows
    QString rechte;
    if (!verzeichnis) {
        const QModelIndex zeile = ListViewServerDateien->currentIndex();
        if (!zeile.isValid())
            return;
        const ServerDatei& datei = ServerDateien->datei(zeile.row());
        if (ListenOrdner.isEmpty())
            return;
        // The row's file by its full path, as the server may be in another folder by now.
        name = PfadVerbinden(ListenOrdner, datei.name);
        anzeige = datei.name;
        rechte = datei.rechte;
    } else {
        const QModelIndex knoten = VST->currentIndex();
        const tTreeData* d = KnotenDaten(knoten);
        if (!d || VSTModell->istPlatzhalter(knoten))
            return;
        AktKnoten = knoten;
        name = anzeige = d->Pfad;
        // Unknown folder rights start from a folder's usual ones: OK without a change must
        // leave the folder enterable.
        rechte = d->Rechte.isEmpty() ? QStringLiteral("drwxr-xr-x") : d->Rechte;
    }
    const std::optional<QString> ziffern = TF_ChMod::RechteErfragen(rechte, anzeige, this);
    if (!ziffern)
        return;
    try {
        IdFTP2->Site(QStringLiteral("CHMOD ") + *ziffern + QLatin1Char(' ') + name);
    } catch (const FtpFehler&) {
        // Not reported; the listing shows the rights the entry has.
    }
    if (!verzeichnis) {
        ServerDateienNeuLesen();
    } else {
        VSTNeuLesen(name);
        AktKnoten = VST->currentIndex();
    }
}

} // namespace tarvik
