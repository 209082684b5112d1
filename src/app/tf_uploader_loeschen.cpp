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
#include "platform/uploadstatus.h"

#include <QSet>
#include <algorithm>

namespace tarvik {

namespace {

QString Elternordner(const QString& pfad) {
    const qsizetype schnitt = pfad.lastIndexOf(QLatin1Char('/'));
    return schnitt <= 0 ? QStringLiteral("/") : pfad.left(schnitt);
}

bool Unter(const QString& pfad, const QString& ordner) {
    return pfad.startsWith(ordner + QLatin1Char('/'));
}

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
}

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

    const ServerKonto konto = ProjektKonto(p);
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
    // A "not found" may also be a refusal in disguise (FTP answers both with 550): the file is
    // gone only when its folder's listing does not hold it.
    auto aufServer = [&](const QString& pfad) {
        const QString name = pfad.mid(pfad.lastIndexOf(QLatin1Char('/')) + 1);
        try {
            QList<FtpListenEintrag> liste;
            neuVersuchen([&] { liste = IdFTP1->Auflisten(Elternordner(pfad)); });
            return std::any_of(liste.cbegin(), liste.cend(),
                               [&](const FtpListenEintrag& e) { return e.name == name; });
        } catch (const std::exception& e) {
            return !nichtGefunden(e); // a folder that is gone holds nothing
        }
    };

    int geloescht = 0;
    int fehler = 0;
    QStringList fehlgeschlagen;
    for (const ServerDatei& d : std::as_const(plan.dateien)) {
        if (Abgebrochen || ProgrammBeendet)
            break;
        if (!LokalWeg(d.lokal))
            continue; // back on the local side since the plan was made
        try {
            neuVersuchen([&] { IdFTP1->Dele(d.serverpfad); });
            DetailStatus(QStringLiteral("Auf dem Server gelöscht: ") + d.serverpfad);
            speicher.ServerDateiVergessen(konto, d.serverpfad);
            ++geloescht;
            continue;
        } catch (const std::exception& e) {
            if (nichtGefunden(e) && !aufServer(d.serverpfad)) {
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
            neuVersuchen([&] { inhalt = IdFTP1->Auflisten(ordner); });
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
            ++entfernt;
        } catch (const std::exception& e) {
            if (nichtGefunden(e) && !aufServer(ordner)) {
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

bool TF_Uploader::VorschauAusgeben() {
    const TProjektDaten& p = ProjektDaten();
    LokaleDateienModell* modell = m_lokalesModell;
    VorschauZeile(QStringLiteral("Vorschau für Projekt ") + p.Name + QLatin1Char(':'));
    const QString lokaleBasis = LokaleBasisBilden(p.LokalesVerzeichnis);
    const bool ausschluss = NichtSendenAnwenden(p.NichtSenden, p.NichtSendenNurAuto, Aktion);
    int senden = 0;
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
