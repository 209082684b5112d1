// Folder transfers of the FTP client window: a local folder up, a server folder down, each
// with its subfolders breadth first through a queue; missing folders are created on the way,
// on the server and locally. Local folders are addressed by full paths, never entered as the
// process's current folder.
#include "ftpclient/tf_ftp.h"

#include "components/meldungen.h"
#include "components/ueberschreibfrage.h"
#include "config/einstellungen.h"
#include "config/sichtbar.h"
#include "ftpclient/dateiverwaltung.h"
#include "ftpclient/transferverteiler.h"
#include "net/ftpsitzung.h"
#include "platform/ignorierliste.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

namespace tarvik {

bool TF_FTP::OrdnerFrageStellen(const OrdnerFrage& frage, QList<bool>& haken) {
    haken.clear();
    for (qsizetype i = 0; i < frage.haken.size(); ++i)
        haken << true;
    if (OrdnerFrageBeantworter)
        return OrdnerFrageBeantworter(frage, haken);

    QDialog box(this);
    box.setWindowTitle(Sichtbar(frage.titel));
    // The text names server folders: shown as they are, never as rich text.
    auto* text = new QLabel(SichtbarZeilen(frage.text), &box);
    text->setTextFormat(Qt::PlainText);
    // An information box: its icon beside the text.
    auto* symbol = new QLabel(&box);
    const int kante = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    symbol->setPixmap(
        box.style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, &box).pixmap(kante));
    symbol->setAlignment(Qt::AlignTop);
    auto* layout = new QVBoxLayout(&box);
    auto* oben = new QHBoxLayout;
    oben->addWidget(symbol);
    oben->addWidget(text, 1);
    layout->addLayout(oben);
    QList<QCheckBox*> kaesten;
    for (const QString& h : frage.haken) {
        auto* k = new QCheckBox(h, &box);
        k->setChecked(true);
        layout->addWidget(k);
        kaesten << k;
    }
    auto* knoepfe = new QDialogButtonBox(&box);
    QPushButton* ja = knoepfe->addButton(QStringLiteral("&Ja"), QDialogButtonBox::YesRole);
    QPushButton* nein = knoepfe->addButton(QStringLiteral("&Nein"), QDialogButtonBox::NoRole);
    ja->setDefault(true);
    connect(ja, &QPushButton::clicked, &box, &QDialog::accept);
    connect(nein, &QPushButton::clicked, &box, &QDialog::reject);
    layout->addWidget(knoepfe);
    box.setMinimumHeight(frage.hoehe);
    const bool antwort = box.exec() == QDialog::Accepted;
    for (qsizetype i = 0; i < kaesten.size(); ++i)
        haken[i] = kaesten[i]->isChecked();
    return antwort;
}

void TF_FTP::UploadVerzeichnis() {
    if (!Verbunden)
        return;
    const QString lokal = LokalesVerzeichnis();
    if (lokal.isEmpty()) {
        StatusAusgabe(QStringLiteral("Upload-Fehler: kein lokales Verzeichnis ausgewählt"), Rot());
        return;
    }
    const QString ziel = PfadVerbinden(AktVerzeichnis, LokalerOrdnerName(lokal));

    QList<bool> haken;
    if (!OrdnerFrageStellen({QStringLiteral("Verzeichnis-Upload"),
                             QStringLiteral("Upload: ") + lokal + QStringLiteral("\r\nnach: ") +
                                 AktVerzeichnis + QStringLiteral("\r\n"),
                             {QStringLiteral("Inklusive Unterverzeichnisse")},
                             170},
                            haken))
        return;
    MitUnterverzeichnissen = haken.value(0, true);

    const TProjektDaten& p = ProjektDaten();
    Ausschlussliste = AusschlusslisteBilden(p.NichtSenden, p.NichtSendenNurAuto);
    Abgebrochen = false;
    Warteschlange.clear();
    UeberschreibFrageTransfer = std::make_shared<UeberschreibFrage>(this, false);
    const auto frageEnde = qScopeGuard([this] { UeberschreibFrageTransfer.reset(); });
    {
        // The walk creates the folders and hands out the files as it finds them.
        const std::unique_ptr<TransferVerteiler> verteiler = VerteilerOeffnen(-1);
        ULDateien(lokal, Ausschlussliste, MitUnterverzeichnissen, ziel);
        if (verteiler)
            verteiler->Abschliessen();
    }
    Warteschlange.clear();
    Ausschlussliste.clear();
    if (VerbindungVerloren())
        return;
    VSTNeuLesen(ServerOrdnerNormalisieren(ziel));
    setzePanelText(1, QStringLiteral("Ende der Datenübertragung"));
    Panel1->clear();
}

bool TF_FTP::ULDateien(const QString& lokal, const QStringList& ausschluss, bool unterordner,
                       const QString& server) {
    const QString S = ServerOrdnerNormalisieren(server);
    const QString L = MitSchraegstrich(lokal);
    // The outermost call works off the queue; the calls it makes only add to it, so every
    // folder of one depth is handled before the next depth.
    const bool aeussererAufruf = !m_schlangeAktiv;
    if (aeussererAufruf) {
        m_vorfahren.clear();
        m_ulBasis = L;
        m_ulWurzel = MitSchraegstrich(QFileInfo(L).canonicalFilePath());
        // A folder inside the project's local folder follows the ignore files above it too,
        // as a run of the main window would.
        const QString projekt = ProjektDaten().LokalesVerzeichnis;
        const QString wurzel =
            !projekt.isEmpty() && L.startsWith(MitSchraegstrich(QDir::cleanPath(projekt)))
                ? MitSchraegstrich(QDir::cleanPath(projekt))
                : L;
        m_ulIgnorieren = std::make_shared<IgnorierPruefer>(QFile::encodeName(wurzel));
    }
    // What the ignore files hold back is neither created nor sent.
    const auto ignoriert = [this](const QString& pfad, bool ordner) {
        return m_ulIgnorieren && m_ulIgnorieren->Ignoriert(QFile::encodeName(pfad), ordner);
    };

    // The exclusions apply to the path below the chosen folder: a folder above it whose name
    // happens to hold an entry must not exclude the whole upload.
    const QString unterhalb = L.startsWith(m_ulBasis) ? L.mid(m_ulBasis.size()) : L;
    const bool erlaubt = !OrdnerAusgeschlossen(unterhalb, ausschluss);
    bool betreten = Verbunden;
    if (erlaubt && betreten) {
        if (!AufServerZielVerzWechseln(S, true)) {
            betreten = false;
        } else if (!VSTModell->suchen(S).isValid()) {
            // The new server folder joins the tree under its parent's node, both looked up by
            // path without asking the server; the tree is read anew after the upload.
            QString eltern = S.left(S.lastIndexOf(QLatin1Char('/')));
            if (eltern.isEmpty())
                eltern = QStringLiteral("/");
            const QModelIndex elternKnoten = VSTModell->suchen(eltern);
            if (elternKnoten.isValid() &&
                !(VSTModell->rowCount(elternKnoten) > 0 &&
                  VSTModell->istPlatzhalter(VSTModell->index(0, 0, elternKnoten)))) {
                AddVSTStructure(elternKnoten,
                                {S.mid(S.lastIndexOf(QLatin1Char('/')) + 1), S, QString()});
                AktKnoten = VST->currentIndex();
            }
        }
    }

    if (betreten) {
        const QFileInfo info(L);
        betreten = info.isDir() && info.isReadable() && info.isExecutable();
        if (!betreten)
            StatusAusgabe(QStringLiteral("Upload-Fehler: lokales Verzeichnis ") + L +
                              QStringLiteral(" kann nicht gelesen werden"),
                          Rot());
    }
    const QString kanonisch = QFileInfo(L).canonicalFilePath();
    const QStringList kette = m_vorfahren + QStringList{kanonisch};
    if (betreten && !Abgebrochen) {
        const QFileInfoList eintraege = QDir(L).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& e : eintraege) {
            if (Abgebrochen || !Verbunden)
                break;
            btAbbruch->show();
            if (e.isSymLink() && !LinkZielInnerhalb(e, m_ulWurzel)) {
                // A link to "/" or another tree would upload what the user never chose.
                StatusAusgabe(QStringLiteral("Symbolischer Link ") + L + e.fileName() +
                                  QStringLiteral(" übergangen: sein Ziel liegt außerhalb von ") +
                                  m_ulBasis,
                              Blau());
                continue;
            }
            if (ignoriert(L + e.fileName(), e.isDir()))
                continue;
            if (e.isDir()) {
                // A folder already on the way down (a link back up the tree) is not entered
                // again; the walk would never end.
                if (kette.contains(e.canonicalFilePath()))
                    continue;
                Warteschlange.push_back(
                    {L + e.fileName() + QLatin1Char('/'), PfadVerbinden(S, e.fileName()), kette});
            } else if (Verteiler) {
                if (erlaubt && !Abgebrochen && !DateiAusgeschlossen(e.fileName(), ausschluss))
                    Verteiler->Hochladen(L + e.fileName(), e.fileName(), S, e.size());
            } else {
                TransferStart = QDateTime::currentDateTime();
                TransferGroesse = e.size();
                TransferVortrag = 0;
                if (erlaubt && !Abgebrochen && !DateiAusgeschlossen(e.fileName(), ausschluss))
                    EineDateiUploaden(L + e.fileName(), e.fileName());
            }
        }
    }

    if (unterordner && aeussererAufruf) {
        m_schlangeAktiv = true;
        while (!Warteschlange.empty()) {
            const OrdnerPaar paar = Warteschlange.front();
            Warteschlange.pop_front();
            // A lost connection ends the walk at once; every further folder would fail.
            if (Abgebrochen || !Verbunden)
                continue;
            m_vorfahren = paar.vorfahren;
            ULDateien(paar.lokal, ausschluss, unterordner, paar.server);
        }
        m_schlangeAktiv = false;
        m_vorfahren.clear();
    }
    if (aeussererAufruf)
        m_ulIgnorieren.reset();
    btAbbruch->hide();
    return betreten;
}

void TF_FTP::DownloadVerzeichnis() {
    if (!Verbunden || !AktKnoten.isValid())
        return;
    const tTreeData* d = VSTModell->daten(AktKnoten);
    if (!d || VSTModell->istPlatzhalter(AktKnoten))
        return;
    const tTreeData D = *d;
    const QString basis = LokalesVerzeichnis();
    if (basis.isEmpty()) {
        StatusAusgabe(QStringLiteral("Download-Fehler: kein lokales Verzeichnis ausgewählt"),
                      Rot());
        return;
    }
    if (!ServerNameLokalErlaubt(D.Ordnername)) {
        StatusAusgabe(QStringLiteral("Download-Fehler"), Rot());
        return;
    }
    const QString lokal = MitSchraegstrich(basis + D.Ordnername);
    const QString zurueck = AktVerzeichnis;

    QList<bool> haken;
    if (!OrdnerFrageStellen({QStringLiteral("Verzeichnis-Download"),
                             QStringLiteral("Download des Verzeichnisses: ") + D.Pfad +
                                 QStringLiteral("/\r\nnach: ") + basis + QStringLiteral("\r\n"),
                             {QStringLiteral("Inklusive Unterverzeichnisse"),
                              QStringLiteral("Bestehende Dateien überschreiben")},
                             190},
                            haken))
        return;
    MitUnterverzeichnissen = haken.value(0, true);
    Ueberschreiben = haken.value(1, true);

    if (!QDir().mkpath(lokal)) {
        Meldung(QStringLiteral("Lokaler Verzeichniswechsel auf ") + lokal +
                    QStringLiteral(" fehlgeschlagen"),
                this);
        return;
    }
    if (Beschaeftigt)
        return;
    Abgebrochen = false;
    Beschaeftigt = true;
    Warteschlange.clear();
    m_ausgelassen.clear();
    {
        // The walk lists the folders and hands out the files as it finds them.
        const std::unique_ptr<TransferVerteiler> verteiler = VerteilerOeffnen(-1);
        DLDateien(lokal, Ueberschreiben, MitUnterverzeichnissen, D.Pfad);
        if (verteiler)
            verteiler->Abschliessen();
    }
    Warteschlange.clear();
    Beschaeftigt = false;
    if (VerbindungVerloren())
        return;

    LokalesVerzeichnisSetzen(lokal);
    LokalKnoten = ShellTreeViewLokalVerz->currentIndex();
    const QStringList ausgelassen = std::exchange(m_ausgelassen, {});
    if (AufServerZielVerzWechseln(zurueck, false)) {
        Pause(2000);
        btRefreshClick();
        setzePanelText(1, QStringLiteral("Ende der Datenübertragung"));
        Panel1->clear();
    }
    if (!ausgelassen.isEmpty()) {
        const QString text = QString::number(ausgelassen.size()) +
                             (ausgelassen.size() == 1 ? QStringLiteral(" Verzeichnis wurde")
                                                      : QStringLiteral(" Verzeichnisse wurden")) +
                             QStringLiteral(" nicht heruntergeladen: ") +
                             ausgelassen.join(QStringLiteral(", "));
        StatusAusgabe(text, Rot());
        setzePanelText(1, QStringLiteral("Datenübertragung unvollständig"));
        Meldung(text, this);
    }
}

bool TF_FTP::DLDateien(const QString& lokal, bool ueberschreiben, bool unterordner,
                       const QString& server) {
    if (Abgebrochen || !Verbunden)
        return false;
    const QString S = ServerOrdnerNormalisieren(server);
    const bool aeussererAufruf = !m_schlangeAktiv;
    if (aeussererAufruf)
        m_vorfahren.clear();
    const bool gewechselt = VerzeichnisWechsel(S);
    if (AktVerzeichnis != S) {
        // Not entered, or the server stands elsewhere (a link): left out, and said so.
        OrdnerAuslassen(S, gewechselt ? QStringLiteral("der Server führt nach ") + AktVerzeichnis +
                                            QStringLiteral(" (Link)")
                                      : QStringLiteral("kann nicht betreten werden"));
        return false;
    }
    const QString L = MitSchraegstrich(lokal);
    setzePanelText(1, QStringLiteral("Wechsel auf: ") + L);
    if (!QFileInfo(L).isDir()) {
        setzePanelText(1, L + QStringLiteral(" wird erstellt..."));
        if (!QDir().mkpath(L)) {
            OrdnerAuslassen(S, QStringLiteral("lokal nicht anlegbar: ") + L);
            return false;
        }
    }
    setzePanelText(1, QStringLiteral("Datei/Verzeichnisliste des Server-Verz. wird erstellt"));
    QList<FtpListenEintrag> liste;
    try {
        IdFTP2->List(QStringLiteral("-a"));
        liste = IdFTP2->Liste();
    } catch (const FtpFehler& f) {
        OrdnerAuslassen(S, QStringLiteral("Liste nicht lesbar: ") + f.text());
        return false;
    }
    // A folder that lists exactly as one above it is that folder again, reached by a link the
    // listing called a folder: walking it would never end. The chain holds the listings'
    // prints of the folders above.
    const QString abdruck = ListenAbdruck(liste);
    if (m_vorfahren.contains(abdruck)) {
        OrdnerAuslassen(S, QStringLiteral("zeigt denselben Inhalt wie ein Ordner darüber (Link)"));
        return false;
    }
    const QStringList kette = m_vorfahren + QStringList{abdruck};
    for (const FtpListenEintrag& e : liste) {
        // The folder entries "." and ".." of a listing with "-a" are passed over; a file of
        // such a name (no real server lists one) gives "Download-Fehler" below.
        if (e.ordner && (e.name == QLatin1String(".") || e.name == QLatin1String("..")))
            continue;
        const bool namensOk = ServerNameLokalErlaubt(e.name);
        if (!e.ordner && Verteiler && namensOk) {
            if (!Abgebrochen && Verbunden)
                Verteiler->Herunterladen(PfadVerbinden(S, e.name), L + e.name, ueberschreiben,
                                         e.groesse);
        } else if (!e.ordner) {
            TransferStart = QDateTime::currentDateTime();
            TransferGroesse = e.groesse;
            TransferVortrag = 0;
            if (Abgebrochen || !Verbunden)
                continue;
            if (namensOk) {
                EineDateiDownloaden(PfadVerbinden(S, e.name), L + e.name, ueberschreiben);
            } else {
                // Never written outside its folder.
                StatusAusgabe(QStringLiteral("Download ") + e.name + QStringLiteral(" ===> ") + L,
                              Gruen());
                StatusAusgabe(QStringLiteral("Download-Fehler"), Rot());
            }
        } else if (namensOk) {
            Warteschlange.push_back(
                {L + e.name + QLatin1Char('/'), PfadVerbinden(S, e.name), kette});
        } else {
            StatusAusgabe(QStringLiteral("Download-Fehler"), Rot());
        }
    }
    if (!unterordner)
        return true;
    if (aeussererAufruf) {
        m_schlangeAktiv = true;
        while (!Warteschlange.empty() && !Abgebrochen && Verbunden) {
            const OrdnerPaar paar = Warteschlange.front();
            Warteschlange.pop_front();
            m_vorfahren = paar.vorfahren;
            DLDateien(paar.lokal, ueberschreiben, unterordner, paar.server);
        }
        m_schlangeAktiv = false;
        m_vorfahren.clear();
    }
    return true;
}

void TF_FTP::OrdnerAuslassen(const QString& ordner, const QString& grund) {
    // An abort or a lost connection is no fault of the folder; their own line says it.
    if (grund.isEmpty() || Abgebrochen || !Verbunden)
        return;
    m_ausgelassen << ordner;
    StatusAusgabe(QStringLiteral("Verzeichnis ") + ordner + QStringLiteral(" wird ausgelassen: ") +
                      grund,
                  Rot());
}

QString TF_FTP::ListenAbdruck(const QList<FtpListenEintrag>& liste) {
    QStringList zeilen;
    for (const FtpListenEintrag& e : liste)
        zeilen << e.name + QLatin1Char('\t') + QString::number(e.ordner) + QLatin1Char('\t') +
                      QString::number(e.groesse) + QLatin1Char('\t') + e.zeit.toString(Qt::ISODate);
    zeilen.sort();
    return QString::fromLatin1(QCryptographicHash::hash(zeilen.join(QLatin1Char('\n')).toUtf8(),
                                                        QCryptographicHash::Sha256)
                                   .toHex());
}

bool TF_FTP::AufServerZielVerzWechseln(const QString& ordner, bool erstellen) {
    if (ordner.isEmpty() || !Verbunden)
        return false;
    QString S = ordner;
    if (S.size() > 1 && S.endsWith(QLatin1Char('/')))
        S.chop(1);
    // The folder itself is tried directly, made and entered, whatever the caller asks: a
    // missing last level costs one MKD. Only the walk over the levels above honours erstellen.
    if (AktVerzeichnis == S || VerzeichnisWechsel(S))
        return true;
    if (VerzeichnisErstellen(S) && VerzeichnisWechsel(S))
        return true;
    const QString heim = ProjektDaten().ServerVerzeichnis;
    if (VerzeichnisWechsel(heim) && AktVerzeichnis != heim)
        return false;
    for (const QString& praefix : ServerPraefixe(S)) {
        // Without a connection every level fails; that is no fault of the folder.
        if (!Verbunden)
            return false;
        if (VerzeichnisWechsel(praefix))
            continue;
        if (!erstellen)
            continue;
        if (VerzeichnisErstellen(praefix)) {
            if (!VerzeichnisWechsel(praefix) && Verbunden) {
                Meldung(QStringLiteral("Fehler beim Wechsel auf ") + praefix +
                            QStringLiteral(" (nach Neuerzeugung)"),
                        this);
                break;
            }
        } else {
            if (Verbunden)
                Meldung(QStringLiteral("Fehler beim Erstellen von ") + praefix, this);
            break;
        }
    }
    return AktVerzeichnis == S;
}

bool TF_FTP::VerbindungVerloren() {
    if (Verbunden)
        return false;
    // The real cause, in red, instead of a failure for every folder that was left.
    btAbbruch->hide();
    StatusAusgabe(QStringLiteral("Übertragung abgebrochen: ") +
                      (m_trennGrund.isEmpty()
                           ? QStringLiteral("Die Verbindung zum Server ist getrennt.")
                           : m_trennGrund),
                  Rot());
    setzePanelText(1, QStringLiteral("Ende der Datenübertragung"));
    Panel1->clear();
    return true;
}

bool TF_FTP::VerzeichnisErstellen(const QString& pfad) {
    setzePanelText(1, QStringLiteral("Verzeichns: ") + pfad + QStringLiteral(" neu erstellen ..."));
    StatusAusgabe(QStringLiteral("Server-Verzeichnis ") + pfad + QStringLiteral(" neu erstellen"),
                  Gruen());
    bool ok = false;
    try {
        IdFTP2->Mkd(pfad);
        ok = true;
    } catch (...) {
        StatusAusgabe(QStringLiteral("Fehler beim Erstellen von ") + pfad, Gruen());
    }
    StatusBar->repaint();
    return ok;
}

} // namespace tarvik
