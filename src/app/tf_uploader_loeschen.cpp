// Deleting on the server what Tarvik sent and is gone locally, after the uploads of a project:
// the planned deletions shown in the local grid, the deletions themselves over the window's
// session, reported line by line, and the preview of the switch "vorschau".
#include "app/tf_uploader.h"

#include "app/lokaledateienmodell.h"
#include "app/ohnefenster.h"
#include "app/sendeziel.h"
#include "app/serverloeschung.h"
#include "app/vorschau.h"
#include "components/meldungen.h"
#include "config/einstellungen.h"
#include "net/ftpsitzung.h"
#include "net/neuerversuch.h"
#include "net/serversicherung.h"
#include "net/serverstandvergleich.h"
#include "platform/uploadstatus.h"

#include <QHash>
#include <QLabel>
#include <QSet>
#include <algorithm>

namespace tarvik {

namespace {

// Cuts at the last slash: "/www/alt/a.txt" gives "/www/alt". A slash at position 0, as in "/www",
// or none at all (-1) gives the root "/", never an empty path.
QString Elternordner(const QString& pfad) {
    const qsizetype schnitt = pfad.lastIndexOf(QLatin1Char('/'));
    return schnitt <= 0 ? QStringLiteral("/") : pfad.left(schnitt);
}

// The added slash keeps siblings apart: "/www/altes/x" does not lie under "/www/alt". A folder
// does not count as lying under itself.
bool Unter(const QString& pfad, const QString& ordner) {
    return pfad.startsWith(ordner + QLatin1Char('/'));
}

// What the server's listing says about an entry that could not be deleted.
enum class Befund { Da, Weg, Unklar };

} // namespace

void TF_Uploader::LoeschungVorschauLesen(const QStringList& nichtMarkiert) {
    LokaleDateienModell* modell = m_lokalesModell;
    if (!ProjektDaten().Loeschen && modell->AnzahlLoeschungen() == 0)
        return;
    // The files the selection found are there; only the other recorded ones are looked up.
    const QList<QByteArray> gefunden = modell->AllePfade();
    const LoeschPlan plan =
        ProjektLoeschungPlanen(ProjektDaten(), UploadStatus::Standard(),
                               QSet<QByteArray>(gefunden.cbegin(), gefunden.cend()));
    QStringList dateien;
    for (const ServerDatei& d : plan.dateien)
        dateien.append(d.serverpfad);
    if (dateien.isEmpty() && plan.ordner.isEmpty() && modell->AnzahlLoeschungen() == 0)
        return; // nothing planned, nothing shown: the grid stays as the read left it
    modell->LoeschungenSetzen(dateien, plan.ordner);
    if (!plan.bremse.isEmpty())
        StatusText(0, plan.bremse); // the run will ask or fail: say so before it starts
    const QSet<QString> behalten(nichtMarkiert.cbegin(), nichtMarkiert.cend());
    for (int zeile = int(modell->AnzahlDateien()); zeile < modell->rowCount(); ++zeile)
        if (behalten.contains(modell->Text(zeile, LokaleDateienModell::SpalteVerzeichnis)))
            modell->MarkierungSetzen(zeile, false);
    Label4->setText(MarkierungZusammenfassen(AnzahlMarkiert, BytesMarkiert));
}

// NeueSenden asks this so that a run without any marked file still starts when a deletion is
// marked.
bool TF_Uploader::LoeschungAnstehend() const {
    return m_lokalesModell->AnzahlLoeschungenMarkiert() > 0;
}

void TF_Uploader::ServerLoeschungAusfuehren(QObject* Sender) {
    const TProjektDaten& p = ProjektDaten();
    if (!p.Loeschen || Abgebrochen || ProgrammBeendet)
        return;
    UploadStatus& speicher = UploadStatus::Standard();
    // Planned anew: the uploads may have changed the record. What the user unmarked in the
    // grid stays on the server this time.
    LoeschPlan plan = ProjektLoeschungPlanen(p, speicher);
    const QStringList nichtMarkiert = m_lokalesModell->NichtMarkierteLoeschungen();
    const QSet<QString> behalten(nichtMarkiert.cbegin(), nichtMarkiert.cend());
    plan.dateien.removeIf([&](const ServerDatei& d) { return behalten.contains(d.serverpfad); });
    plan.ordner.removeIf([&](const QString& o) { return behalten.contains(o); });
    const ServerKonto konto = ProjektKonto(p);
    for (const ServerDatei& d : std::as_const(plan.gleichnamig)) {
        DetailStatus(QStringLiteral("Gleicher Pfad in anderer Schreibweise, nicht gelöscht: ") +
                     d.serverpfad);
        speicher.ServerDateiVergessen(konto, d.serverpfad);
    }
    if (plan.leer())
        return;

    if (!plan.bremse.isEmpty()) {
        DetailStatus(plan.bremse);
        const bool unbeaufsichtigt = Aktion == QLatin1String("AutoProjekt") || OhneFenster();
        const bool trotzdem =
            !unbeaufsichtigt &&
            Frage(plan.bremse + QStringLiteral("\n\nTrotzdem %1 Dateien und %2 Verzeichnisse auf "
                                               "dem Server löschen?")
                                    .arg(plan.dateien.size())
                                    .arg(plan.ordner.size()),
                  this, QStringLiteral("Auf dem Server löschen"), true);
        if (!trotzdem) {
            if (unbeaufsichtigt)
                LaufFehler = true;
            StatusText(0, QStringLiteral("Auf dem Server wurde nichts gelöscht"));
            return;
        }
    }
    if (!IstVerbunden() && !ConnectToServer(Sender)) {
        LaufFehler = true;
        return;
    }

    // Every step names its target by the full path, so a line that breaks is connected anew
    // and the step sent again, as a transfer is.
    auto neuVersuchen = [this](const std::function<void()>& schritt) {
        MitNeuenVersuchen(
            *IdFTP1, schritt, [this](const QString& text) { DetailStatus(text); },
            [this] { return Abgebrochen || ProgrammBeendet; });
    };
    auto nichtGefunden = [&](const std::exception& e) {
        const auto* f = dynamic_cast<const FtpFehler*>(&e);
        return f && VielleichtNichtDa(*f);
    };
    // A "not found" may also be a refusal in disguise (FTP answers both with 550, vsftpd's LIST
    // hides dot files and lists an unreadable folder as empty): the entry is gone only when a
    // listing of its folder that shows hidden entries was read and does not hold it. SFTP and
    // MLSD show them; LIST -a proves it by the "." and ".." it lists.
    const bool sftp = IdFTP1->Protokoll() == SitzungsProtokoll::Sftp;
    const QStringList merkmale = IdFTP1->Features();
    const bool mlsd = std::any_of(merkmale.cbegin(), merkmale.cend(), [](const QString& f) {
        return f.trimmed().startsWith(QLatin1String("MLST"), Qt::CaseInsensitive);
    });
    std::function<Befund(const QString&)> aufServer = [&](const QString& pfad) {
        const QString ordner = Elternordner(pfad);
        const QString name = pfad.mid(pfad.lastIndexOf(QLatin1Char('/')) + 1);
        QList<FtpListenEintrag> liste;
        try {
            neuVersuchen(
                [&] { liste = IdFTP1->Auflisten(sftp ? ordner : QStringLiteral("-a ") + ordner); });
        } catch (const std::exception& e) {
            const auto* f = dynamic_cast<const FtpFehler*>(&e);
            // Over SFTP "no such folder" is what it says; over FTP only the folder's own absence
            // from its parent's listing shows that.
            if (f && f->art() == FehlerArt::NichtGefunden && sftp)
                return Befund::Weg;
            if (ordner != QLatin1String("/") && nichtGefunden(e) &&
                aufServer(ordner) == Befund::Weg)
                return Befund::Weg;
            DetailStatus(QString::fromUtf8(e.what()));
            return Befund::Unklar;
        }
        if (std::any_of(liste.cbegin(), liste.cend(),
                        [&](const FtpListenEintrag& e) { return e.name == name; }))
            return Befund::Da;
        const bool versteckteGezeigt =
            sftp || mlsd ||
            std::any_of(liste.cbegin(), liste.cend(), [](const FtpListenEintrag& e) {
                return e.name.startsWith(QLatin1Char('.'));
            });
        if (versteckteGezeigt)
            return Befund::Weg;
        DetailStatus(QStringLiteral("Die Liste von %1 zeigt keine versteckten Einträge: ob %2 "
                                    "noch da ist, bleibt offen")
                         .arg(ordner, name));
        return Befund::Unklar;
    };

    // Each folder's listing, read once before its first file goes: a file that is no longer as
    // we left it (another size or modification time, no longer a regular file) was changed by
    // someone else.
    // A folder that can't be listed keeps its files: nothing shows that they are still ours.
    QHash<QString, std::optional<QList<FtpListenEintrag>>> listen;
    QHash<QString, QString> listenFehler;
    auto listeVon = [&](const QString& ordner) -> const std::optional<QList<FtpListenEintrag>>& {
        auto it = listen.find(ordner);
        if (it == listen.end()) {
            std::optional<QList<FtpListenEintrag>> gelesen;
            try {
                QList<FtpListenEintrag> l;
                neuVersuchen(
                    [&] { l = IdFTP1->Auflisten(sftp ? ordner : QStringLiteral("-a ") + ordner); });
                gelesen = std::move(l);
            } catch (const std::exception& e) {
                listenFehler.insert(ordner, QString::fromUtf8(e.what()).section(u'\n', 0, 0));
            }
            it = listen.insert(ordner, gelesen);
        }
        return *it;
    };
    auto verandert = [&](const ServerDatei& d) {
        const std::optional<QList<FtpListenEintrag>>& liste = listeVon(Elternordner(d.serverpfad));
        if (!liste)
            return false;
        const QString name = d.serverpfad.mid(d.serverpfad.lastIndexOf(QLatin1Char('/')) + 1);
        const auto e = std::find_if(liste->cbegin(), liste->cend(),
                                    [&](const FtpListenEintrag& x) { return x.name == name; });
        if (e == liste->cend())
            return false; // gone, or hidden from this listing: the DELE tells
        return !WieHinterlassen(*e, d.stand);
    };

    const AndereProjekte andere(p.Name, konto);
    // A store that cannot be written is reported by the store itself.
    auto vermerken = [&](const QString& pfad, qint64 groesse = -1) {
        speicher.LoeschungVermerken(p.Name, pfad, groesse);
    };
    int geloescht = 0;
    int fehler = 0;
    QStringList fehlgeschlagen;
    for (const ServerDatei& d : std::as_const(plan.dateien)) {
        if (Abgebrochen || ProgrammBeendet)
            break;
        if (!LokalWeg(d.lokal))
            continue; // back on the local side since the plan was made
        // Another project on the same server folder still has the file: it is its now.
        if (const QByteArray anderes = andere.Lokal(d.serverpfad); !anderes.isEmpty()) {
            DetailStatus(QStringLiteral("Gehört zu einem anderen Projekt, nicht gelöscht: ") +
                         d.serverpfad);
            speicher.ServerPfadMerken(anderes, konto, d.serverpfad, d.stand);
            continue;
        }
        const bool anders = verandert(d);
        if (const auto f = listenFehler.constFind(Elternordner(d.serverpfad));
            f != listenFehler.constEnd()) {
            DetailStatus(QStringLiteral("Verzeichnis nicht lesbar, nicht gelöscht: ") +
                         d.serverpfad + QStringLiteral(" (") + *f + u')');
            fehlgeschlagen.append(d.serverpfad);
            ++fehler;
            LaufFehler = true;
            if (!IstVerbunden())
                break;
            continue;
        }
        if (anders) {
            DetailStatus(QStringLiteral("Auf dem Server verändert, nicht gelöscht: ") +
                         d.serverpfad);
            speicher.ServerDateiVergessen(konto, d.serverpfad); // no longer ours
            continue;
        }
        try {
            // With backups the file is moved into the run's backup folder instead.
            QString gesichert;
            if (m_sicherung)
                neuVersuchen([&] {
                    gesichert = m_sicherung->Sichern(*IdFTP1, d.serverpfad,
                                                     [this](const QString& t) { DetailStatus(t); });
                });
            if (gesichert.isEmpty())
                neuVersuchen([&] { IdFTP1->Dele(d.serverpfad); });
            DetailStatus(QStringLiteral("Auf dem Server gelöscht: ") + d.serverpfad);
            speicher.ServerDateiVergessen(konto, d.serverpfad);
            vermerken(d.serverpfad, d.stand.groesse);
            ++geloescht;
            continue;
        } catch (const std::exception& e) {
            if (nichtGefunden(e) && aufServer(d.serverpfad) == Befund::Weg) {
                DetailStatus(QStringLiteral("Auf dem Server nicht mehr vorhanden: ") +
                             d.serverpfad);
                speicher.ServerDateiVergessen(konto, d.serverpfad);
                continue;
            }
            DetailStatus(QString::fromUtf8(e.what()));
        }
        DetailStatus(QStringLiteral("Fehler beim Löschen von: ") + d.serverpfad);
        fehlgeschlagen.append(d.serverpfad);
        ++fehler;
        LaufFehler = true;
        if (!IstVerbunden())
            break;
    }

    int entfernt = 0;
    for (const QString& ordner : std::as_const(plan.ordner)) {
        if (Abgebrochen || ProgrammBeendet || !IstVerbunden())
            break;
        if (std::any_of(fehlgeschlagen.cbegin(), fehlgeschlagen.cend(),
                        [&](const QString& f) { return Unter(f, ordner); }))
            continue; // a file that could not be deleted keeps its folder
        // The connection must not stand in the folder it removes.
        if (AktuellesServerVerzeichnis == ordner || Unter(AktuellesServerVerzeichnis, ordner)) {
            try {
                neuVersuchen([&] { IdFTP1->Cwd(Elternordner(ordner)); });
                AktuellesServerVerzeichnis = IdFTP1->Pwd();
            } catch (const std::exception& e) {
                DetailStatus(QString::fromUtf8(e.what()));
            }
        }
        try {
            QList<FtpListenEintrag> inhalt;
            // Hidden files count: a folder holding only ".htaccess" is not empty.
            neuVersuchen([&] {
                inhalt = IdFTP1->Auflisten(sftp ? ordner : QStringLiteral("-a ") + ordner);
            });
            inhalt.removeIf([](const FtpListenEintrag& e) {
                return e.name == QLatin1String(".") || e.name == QLatin1String("..");
            });
            if (!inhalt.isEmpty()) {
                DetailStatus(QStringLiteral("Verzeichnis ist nicht leer und bleibt auf dem "
                                            "Server: ") +
                             ordner);
                continue;
            }
            neuVersuchen([&] { IdFTP1->Rmd(ordner); });
            DetailStatus(QStringLiteral("Verzeichnis auf dem Server entfernt: ") + ordner);
            speicher.OrdnerVergessen(konto, ordner);
            vermerken(ordner + QLatin1Char('/'));
            ++entfernt;
        } catch (const std::exception& e) {
            if (nichtGefunden(e) && aufServer(ordner) == Befund::Weg) {
                DetailStatus(QStringLiteral("Verzeichnis auf dem Server nicht mehr vorhanden: ") +
                             ordner);
                speicher.OrdnerVergessen(konto, ordner);
                continue;
            }
            DetailStatus(QString::fromUtf8(e.what()));
            DetailStatus(QStringLiteral("Fehler beim Entfernen von Verzeichnis: ") + ordner);
        }
    }

    if (Abgebrochen)
        LaufFehler = true;
    GeloeschtAufServer = geloescht;
    QString bilanz = QStringLiteral("%1 Dateien und %2 Verzeichnisse auf dem Server gelöscht")
                         .arg(geloescht)
                         .arg(entfernt);
    if (fehler > 0)
        bilanz += QStringLiteral(", %1 Dateien konnten nicht gelöscht werden").arg(fehler);
    DetailStatus(bilanz);
    StatusText(0, bilanz);
    LoeschungVorschauLesen(nichtMarkiert);
}

// Goes through the decisions of a run without touching the server: the same exclusion check and
// the same path functions as EineDateiSenden, then the deletion plan. Returns false when the plan
// is held back.
bool TF_Uploader::VorschauAusgeben() {
    const TProjektDaten& p = ProjektDaten();
    LokaleDateienModell* modell = m_lokalesModell;
    VorschauZeile(QStringLiteral("Vorschau für Projekt ") + p.Name + QLatin1Char(':'));
    const QString lokaleBasis = LokaleBasisBilden(p.LokalesVerzeichnis);
    const bool ausschluss = NichtSendenAnwenden(p.NichtSenden, p.NichtSendenNurAuto, Aktion);
    int senden = 0;
    // Stops at AnzahlDateien, not rowCount, so the deletion rows are left out; deletions are
    // printed from the plan below.
    for (int zeile = 0; zeile < modell->AnzahlDateien(); ++zeile) {
        if (!modell->Markiert(zeile))
            continue;
        const QString name = modell->Name(zeile);
        const QString ordner = modell->Verzeichnis(zeile);
        if (ausschluss && !SendenErlaubtPruefen(p.NichtSenden, name, ordner))
            continue;
        const QString ziel = ServerZielBilden(p.ServerVerzeichnis, lokaleBasis, ordner);
        VorschauZeile(QStringLiteral("senden: ") + ordner + name + QStringLiteral(" -> ") +
                      ServerPfadBilden(ziel, name));
        ++senden;
    }
    const LoeschPlan plan = ProjektLoeschungPlanen(p, UploadStatus::Standard());
    for (const ServerDatei& d : plan.dateien)
        VorschauZeile(QStringLiteral("löschen: ") + d.serverpfad);
    for (const QString& o : plan.ordner)
        VorschauZeile(QStringLiteral("Verzeichnis entfernen: ") + o);
    // The planned lines are already printed at this point; the reason takes the place of the
    // totals.
    if (!plan.bremse.isEmpty()) {
        VorschauZeile(plan.bremse);
        return false;
    }
    VorschauZeile(QStringLiteral("%1 Dateien zu senden, %2 Dateien und %3 Verzeichnisse auf dem "
                                 "Server zu löschen")
                      .arg(senden)
                      .arg(plan.dateien.size())
                      .arg(plan.ordner.size()));
    return true;
}

} // namespace tarvik
