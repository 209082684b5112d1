// "Mit Server abgleichen": the project's whole server tree is listed over its connections at
// once and compared with the local selection and the record (app/serverabgleich.h). Files that
// are missing there or have another size are marked; files changed on the server since Tarvik
// sent them are marked after one question (in the unattended run without one); files only on
// the server are named and left alone; the record is brought in step with the listing. With
// the switch "vorschau" the differences go to standard output and nothing changes.
#include "app/lokaledateienmodell.h"
#include "app/ohnefenster.h"
#include "app/sendeziel.h"
#include "app/serverabgleich.h"
#include "app/serverloeschung.h"
#include "app/tf_uploader.h"
#include "app/vorschau.h"
#include "components/meldungen.h"
#include "config/einstellungen.h"
#include "config/uebertragungsart.h"
#include "net/ftpsitzung.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLocale>
#include <QScopeGuard>
#include <QTableView>

namespace tarvik {

namespace {

// Lines naming single files end after this many; the rest is counted.
constexpr int HoechstensNamen = 20;

QString Anzahl(qint64 n) {
    return QLocale().toString(n);
}

} // namespace

bool TF_Uploader::ServerAbgleichen(QObject* Sender) {
    if (CBProjekte->currentText().isEmpty()) {
        StatusText(0, QStringLiteral("Kein Projekt ausgewählt"));
        return false;
    }
    const bool unbeaufsichtigt = OhneFenster() || Aktion == QStringLiteral("AutoProjekt");
    Abgebrochen = false;
    Zuordnen(this);
    if (LokalesVerzeichnisFehlt)
        return false; // an empty selection would make every server file look foreign
    if (!InternetFuerEinzelaktion() || !ConnectToServer(Sender) || Abgebrochen)
        return false;
    const TProjektDaten p = ProjektDaten();

    // The files as the upload run would send them; excluded ones are no business of it.
    LokaleDateienModell* modell = m_lokalesModell;
    const QString basis = LokaleBasisBilden(p.LokalesVerzeichnis);
    const QString wurzel = ServerZielBilden(p.ServerVerzeichnis, basis, basis);
    const bool ausschliessen = NichtSendenAnwenden(p.NichtSenden, p.NichtSendenNurAuto, Aktion);
    std::vector<AbgleichDatei> dateien;
    for (int z = 0; z < modell->AnzahlDateien(); ++z) {
        const QString name = modell->Name(z);
        const QString ordner = modell->Verzeichnis(z);
        if (ausschliessen && !SendenErlaubtPruefen(p.NichtSenden, name, ordner))
            continue;
        dateien.push_back(
            {modell->VollerPfadLokal(z),
             ServerPfadBilden(ServerZielBilden(p.ServerVerzeichnis, basis, ordner), name),
             modell->Groesse(z), IstTextDatei(name, ProgrammEinstellungen().AsciiEndungen),
             modell->Markiert(z)});
    }

    BtnCtrl(false);
    LaufSperren(true);
    auto entsperren = qScopeGuard([this] {
        LaufSperren(false);
        BtnCtrl(true);
        StatusText(1, {});
    });
    // Only the folders that hold a file of the selection or one Tarvik sent are entered: the
    // rest of the server is not ours, and a link shown as a folder would lead round in circles.
    UploadStatus& speicher = UploadStatus::Standard();
    const ServerKonto konto = ProjektKonto(p);
    const QList<ServerDatei> aufgezeichnet = speicher.ServerDateienLesen(konto);
    QSet<QString> noetig;
    auto mitOberordnern = [&](const QString& pfad) {
        for (QString o = pfad.left(pfad.lastIndexOf(u'/')); o.size() > 1 && !noetig.contains(o);
             o = o.left(o.lastIndexOf(u'/')))
            noetig.insert(o);
    };
    if (p.Unterverzeichnisse) {
        for (const AbgleichDatei& d : dateien)
            mitOberordnern(d.serverpfad);
        const QString unter = wurzel.endsWith(u'/') ? wurzel : wurzel + u'/';
        for (const ServerDatei& s : aufgezeichnet)
            if (s.serverpfad.startsWith(unter))
                mitOberordnern(s.serverpfad);
    }
    DetailStatus(QStringLiteral("Abgleich mit dem Server: ") + wurzel + QStringLiteral(" lesen"));
    BaumListe liste(p, IdFTP1->AngenommenerFingerabdruck(), IdFTP1->Passphrase(), IdFTP1->Timeout(),
                    p.Verbindungen);
    const BaumErgebnis baum = liste.Lesen(
        wurzel, [&noetig](const QString& ordner) { return noetig.contains(ordner); },
        [this](qint64 ordner, qint64 eintraege) {
            StatusText(0, QStringLiteral("Server abgleichen: %1 Verzeichnisse gelesen, %2 "
                                         "Einträge")
                              .arg(Anzahl(ordner), Anzahl(eintraege)));
        },
        [this](const StatusBlock& block) { StatusBlockSchreiben(block); },
        [this] { return Abgebrochen || ProgrammBeendet; });
    if (!baum.erfolg) {
        if (!baum.fehler.isEmpty())
            FehlerStatus(baum.fehler);
        FehlerStatus(QStringLiteral("Abgleich mit dem Server fehlgeschlagen"));
        StatusText(0, QStringLiteral("Abgleich mit dem Server fehlgeschlagen"));
        return false;
    }
    if (baum.wurzelFehlt)
        DetailStatus(QStringLiteral("Server-Verzeichnis ") + wurzel +
                     QStringLiteral(" ist nicht vorhanden"));

    AbgleichPlan plan = AbgleichPlanen(dateien, baum, aufgezeichnet);
    // Where the record has a hash of the bytes sent and the server offers one, a file whose
    // size and time are as recorded is checked by its content as well.
    QStringList hashPruefen;
    for (size_t i = 0; i < dateien.size(); ++i)
        if (plan.zeilen[i].grund == ServerGrund::WieGesendet &&
            !plan.zeilen[i].server.hash.isEmpty())
            hashPruefen << dateien[i].serverpfad;
    if (!hashPruefen.isEmpty()) {
        StatusText(0, QStringLiteral("Server abgleichen: Prüfsummen von %1 Dateien lesen")
                          .arg(Anzahl(hashPruefen.size())));
        PruefsummenAnwenden(plan, dateien,
                            liste.Pruefsummen(
                                hashPruefen,
                                [this](const StatusBlock& block) { StatusBlockSchreiben(block); },
                                [this] { return Abgebrochen || ProgrammBeendet; }));
    }
    const bool abweichung = plan.abweichung();
    AbgleichAbweichung |= abweichung;

    QStringList geaendert;
    for (size_t i = 0; i < dateien.size(); ++i)
        if (plan.zeilen[i].grund == ServerGrund::Geaendert)
            geaendert << dateien[i].serverpfad;
    bool geaendertSenden = unbeaufsichtigt;
    if (!geaendert.isEmpty() && !unbeaufsichtigt && !Vorschau()) {
        QStringList namen = geaendert.mid(0, HoechstensNamen);
        if (geaendert.size() > HoechstensNamen)
            namen << QStringLiteral("… und %1 weitere").arg(geaendert.size() - HoechstensNamen);
        geaendertSenden =
            Frage(QStringLiteral("Diese Dateien wurden auf dem Server geändert, seit Tarvik sie "
                                 "gesendet hat:\n\n") +
                      namen.join(u'\n') + QStringLiteral("\n\nZum Senden markieren?"),
                  this, QStringLiteral("Mit Server abgleichen"), true);
    }

    // What the grid shows per file, by its local path (the selection is read again below).
    QHash<QByteArray, QString> gruende;
    QList<QByteArray> markieren;
    if (!Vorschau())
        speicher.SammelnBeginnen();
    for (size_t i = 0; i < dateien.size(); ++i) {
        const AbgleichDatei& d = dateien[i];
        const AbgleichZeile& z = plan.zeilen[i];
        gruende.insert(d.lokal, ServerGrundText(z.grund));
        const bool senden = z.grund == ServerGrund::Fehlt ||
                            z.grund == ServerGrund::AndereGroesse ||
                            (z.grund == ServerGrund::Geaendert && geaendertSenden);
        if (Vorschau()) {
            if (IstAbweichung(z.grund))
                VorschauZeile(ServerGrundText(z.grund) + QStringLiteral(": ") + d.serverpfad);
            continue;
        }
        if (senden && !d.neu)
            markieren << d.lokal;
        // The record holds what the server shows now: a file there that we recorded, or that
        // matches and counts as sent, gets the listing's values; one that is gone, none. A
        // change on the server that the user keeps stays recorded as not ours: the next upload
        // of the file asks before it overwrites it, and no deletion removes it.
        if (z.grund == ServerGrund::Geaendert && !geaendertSenden)
            continue;
        if (z.grund == ServerGrund::Fehlt || z.grund == ServerGrund::KeineDatei) {
            if (z.aufgezeichnet && !baum.wurzelFehlt)
                speicher.ServerDateiVergessen(konto, d.serverpfad);
        } else if (z.aufgezeichnet || z.grund == ServerGrund::Aufgenommen) {
            speicher.ServerPfadMerken(d.lokal, konto, d.serverpfad, z.server);
        }
    }
    if (Vorschau()) {
        for (const QString& s : plan.nurAufServer)
            VorschauZeile(QStringLiteral("nur auf dem Server: ") + s);
        VorschauZeile(abweichung
                          ? QStringLiteral("Abgleich %1: Server weicht ab").arg(p.Name)
                          : QStringLiteral("Abgleich %1: Server stimmt überein").arg(p.Name));
    } else {
        for (const QString& s : plan.vergessen)
            speicher.ServerDateiVergessen(konto, s);
        speicher.Festschreiben();
        speicher.AlleAlsNeuMarkieren(markieren);
    }

    // The grid with the new marks and the reasons.
    Zuordnen(this);
    QStringList spalte;
    for (int z = 0; z < modell->AnzahlDateien(); ++z)
        spalte << gruende.value(modell->VollerPfadLokal(z));
    modell->ServerGruendeSetzen(spalte);
    // The reasons stand beside the names, where a narrow window still shows them; the model's
    // columns stay as they are.
    QHeaderView* kopf = StringGridLokal->horizontalHeader();
    StringGridLokal->setColumnHidden(LokaleDateienModell::SpalteServer, false);
    kopf->moveSection(kopf->visualIndex(LokaleDateienModell::SpalteServer),
                      LokaleDateienModell::SpalteVerzeichnis);

    int zuSenden = plan.anzahl(ServerGrund::Fehlt) + plan.anzahl(ServerGrund::AndereGroesse);
    if (geaendertSenden)
        zuSenden += plan.anzahl(ServerGrund::Geaendert);
    for (int i = 0; i < std::min<int>(HoechstensNamen, plan.nurAufServer.size()); ++i)
        DetailStatus(QStringLiteral("Nur auf dem Server: ") + plan.nurAufServer[i]);
    if (plan.nurAufServer.size() > HoechstensNamen)
        DetailStatus(QStringLiteral("Nur auf dem Server: … und %1 weitere")
                         .arg(plan.nurAufServer.size() - HoechstensNamen));
    const QString bilanz =
        QStringLiteral("Abgleich: %1 Verzeichnisse, %2 Einträge gelesen; %3 fehlen, %4 andere "
                       "Größe, %5 auf dem Server geändert, %6 wie gesendet, %7 nur auf dem Server")
            .arg(Anzahl(baum.ordner.size()), Anzahl(baum.gesehen),
                 Anzahl(plan.anzahl(ServerGrund::Fehlt)),
                 Anzahl(plan.anzahl(ServerGrund::AndereGroesse)),
                 Anzahl(plan.anzahl(ServerGrund::Geaendert)),
                 Anzahl(plan.anzahl(ServerGrund::WieGesendet) +
                        plan.anzahl(ServerGrund::Aufgenommen)),
                 Anzahl(plan.nurAufServer.size()));
    DetailStatus(bilanz);
    StatusText(
        0, Vorschau()
               ? (abweichung ? QStringLiteral("Server weicht ab")
                             : QStringLiteral("Server stimmt überein"))
               : QStringLiteral("Abgleich: %1 Dateien zum Senden markiert").arg(Anzahl(zuSenden)));
    return true;
}

} // namespace tarvik
