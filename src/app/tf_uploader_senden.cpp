// The upload run of the main window: sending every marked row of the local grid (or one row
// from the grid's pop-up menu) into the server folders that mirror the local subfolders,
// clearing each sent file's flag, the progress and speed display, the transfer watchdog and
// the closing sound.
#include "app/tf_uploader.h"

#include "app/lokaledateienmodell.h"
#include "app/ohnefenster.h"
#include "app/sendeverteiler.h"
#include "app/sendeziel.h"
#include "app/serverloeschung.h"
#include "app/statusleiste.h"
#include "config/einstellungen.h"
#include "config/verzeichnisse.h"
#include "net/ftphochladen.h"
#include "net/ftpsitzung.h"
#include "net/internet.h"
#include "net/serversicherung.h"
#include "platform/sound.h"
#include "platform/uploadstatus.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTimer>

#include <limits>
#include <optional>
#include <utility>

namespace tarvik {

namespace {

const QString MarkText = QStringLiteral(" + ");

// A gauge keeps its position between 0 and its maximum; positions are 64-bit, so a maximum
// beyond the widget's range is shown scaled.
void BalkenSetzen(QProgressBar* balken, qint64 position, qint64 maximum) {
    constexpr qint64 grenze = std::numeric_limits<int>::max();
    maximum = std::max<qint64>(maximum, 1); // a maximum of 0 would show a busy indicator
    position = std::clamp<qint64>(position, 0, maximum);
    if (maximum > grenze) {
        position = qint64(double(position) / double(maximum) * double(grenze));
        maximum = grenze;
    }
    if (balken->maximum() != int(maximum) || balken->minimum() != 0)
        balken->setRange(0, int(maximum));
    balken->setValue(int(position));
}

// While files go out, the window is painted in a steady rhythm instead of at every step: the
// controls that each row and each progress event change (texts, gauges, grid, status list)
// would otherwise be repainted several times per file, which costs far more than sending a
// small file. Input is handled as always; only painting waits for the next beat.
class AnzeigeTakt {
public:
    AnzeigeTakt(TF_Uploader& fenster, QWidget* bereich) : m_fenster(fenster), m_bereich(bereich) {
        if (s_aktiv || !m_bereich || !m_bereich->updatesEnabled())
            return; // already paced by an outer run
        m_bereich->setUpdatesEnabled(false);
        m_takt.setInterval(kTakt);
        QObject::connect(&m_takt, &QTimer::timeout, &m_takt, [this] { zeichnen(); });
        m_takt.start();
        s_aktiv = this;
    }
    ~AnzeigeTakt() {
        if (s_aktiv != this)
            return;
        s_aktiv = nullptr;
        texteZeigen();
        if (m_bereich)
            m_bereich->setUpdatesEnabled(true); // paints the final state
    }
    AnzeigeTakt(const AnzeigeTakt&) = delete;
    AnzeigeTakt& operator=(const AnzeigeTakt&) = delete;

    // A status bar text that changes with every file waits for the next beat; without a
    // paced run it is shown at once.
    static void StatusText(TF_Uploader& fenster, int panel, const QString& text) {
        if (s_aktiv)
            s_aktiv->m_panel[panel & 1] = text;
        else
            fenster.StatusText(panel, text);
    }
    // The same for a label (a new text costs a layout of it).
    static void Text(QLabel* label, const QString& text) {
        if (s_aktiv) {
            s_aktiv->m_labels[label] = text;
        } else {
            label->setText(text);
            label->repaint();
        }
    }

    static constexpr int kTakt = 100; // ms: ten pictures a second are smooth enough

private:
    void texteZeigen() {
        for (int i = 0; i < 2; ++i)
            if (m_panel[i]) {
                m_fenster.StatusText(i, *m_panel[i]);
                m_panel[i].reset();
            }
        for (auto it = m_labels.cbegin(); it != m_labels.cend(); ++it)
            it.key()->setText(it.value());
        m_labels.clear();
    }
    void zeichnen() {
        if (!m_bereich)
            return;
        texteZeigen();
        m_bereich->setUpdatesEnabled(true);
        m_bereich->repaint();
        m_bereich->setUpdatesEnabled(false);
    }
    static inline AnzeigeTakt* s_aktiv = nullptr;
    TF_Uploader& m_fenster;
    QPointer<QWidget> m_bereich;
    QTimer m_takt;
    std::optional<QString> m_panel[2];
    QHash<QLabel*, QString> m_labels; // the window's labels outlive a run
};

void BalkenZuruecksetzen(QProgressBar* balken, bool textZeigen) {
    balken->setRange(0, 1);
    balken->setValue(0);
    balken->setTextVisible(textZeigen);
}

} // namespace

LokaleDateienModell* TF_Uploader::LokalModell() const {
    return qobject_cast<LokaleDateienModell*>(StringGridLokal->model());
}

void TF_Uploader::LaufSperren(bool an) {
    // Nested runs (the auto-project run around each upload run) lock once and unlock at the end.
    m_laufSperre += an ? 1 : -1;
    if ((an && m_laufSperre != 1) || (!an && m_laufSperre != 0))
        return;
    // Menus and pop-ups that would reload the selection or settings, open another window,
    // change the project or act on the server while files are being sent. Help, the about box
    // and the log view stay usable.
    for (QAction* a :
         {Datei->menuAction(), Verzeichnis->menuAction(), Einstellungen, Projekte, FTPClient,
          Dateisenden, Lokallschen1, Dateiherunterladen, DateiVerzeichnisLoeschen,
          DateiVerzeichnisUmbenennen, VerzeichnisNeu, Rechtebearbeiten})
        a->setEnabled(!an);
    CBProjekte->setEnabled(!an);
    StringGridServer->setEnabled(!an);
    if (an) {
        m_disconnectVorher = BitBtn_Disconnect->isEnabled();
        m_hoeherVorher = BitBtnHoeher->isEnabled();
        BitBtn_Disconnect->setEnabled(false);
        BitBtnHoeher->setEnabled(false);
    } else {
        BitBtn_Disconnect->setEnabled(m_disconnectVorher);
        BitBtnHoeher->setEnabled(m_hoeherVorher);
    }
}

UeberschreibFrage& TF_Uploader::UeberschreibFrageNeu() {
    const bool unbeaufsichtigt = Aktion == QLatin1String("AutoProjekt") || OhneFenster();
    m_ueberschreibFrage = std::make_unique<UeberschreibFrage>(this, unbeaufsichtigt);
    return *m_ueberschreibFrage;
}

void TF_Uploader::SicherungBeginnen() {
    const TProjektDaten& p = ProjektDaten();
    m_sicherung.reset();
    if (!p.Sicherungsordner.isEmpty())
        m_sicherung = std::make_shared<ServerSicherung>(p.Sicherungsordner, p.ServerVerzeichnis,
                                                        p.SicherungenBehalten);
}

void TF_Uploader::SicherungBeenden() {
    const std::shared_ptr<ServerSicherung> sicherung = std::exchange(m_sicherung, nullptr);
    if (sicherung && IstVerbunden() && !ProgrammBeendet)
        sicherung->Aufraeumen(*IdFTP1, [this](const QString& text) { DetailStatus(text); });
}

void TF_Uploader::NeueSenden(QObject* Sender) {
    Abgebrochen = false;
    LaufFehler = false;
    BytesErledigt = 0;
    DateiNummer = 0;
    BytesGesendet = 0;
    AnzahlFehlgeschlagen = 0;
    GeloeschtAufServer = 0;
    FortschrittErledigt = 0;
    FortschrittPosition = 0;
    LokaleDateienModell* modell = LokalModell();
    if ((AnzahlMarkiert <= 0 && !LoeschungAnstehend()) || !modell || ProgrammBeendet)
        return; // nothing is shown and nothing connects

    const TProjektDaten& p = ProjektDaten();
    if (!p.LanVerbindung) {
        StatusText(0, QStringLiteral("Verbindung zum Internet herstellen"));
        InternetVerbinden();
        if (InternetStatus == 0) {
            StatusText(0, QStringLiteral("Es konnte keine Internet-Verbindung aufgebaut werden"));
            DetailStatus(QStringLiteral("Internet-Connect nicht möglich !!!"));
            LaufFehler = true;
            return;
        }
        StatusText(0, QStringLiteral("Internet-Verbindung wurde erfolgreich aufgebaut"));
    }

    LaufSperren(true);
    auto entsperren = qScopeGuard([this] { LaufSperren(false); });
    UeberschreibFrageNeu();
    SicherungBeginnen();
    auto sicherung = qScopeGuard([this] { m_sicherung.reset(); });

    if (ProgrammEinstellungen().ConnectPause > 0)
        Pause(ProgrammEinstellungen().ConnectPause);
    if (ProgrammBeendet)
        return;
    if (!ConnectToServer(Sender)) {
        LaufFehler = true;
        BtnCtrl(true);
        return;
    }

    Label2->setText(QString::number(AnzahlDateien) + QStringLiteral(" Dateien (") +
                    QLocale().toString(qint64(BytesGesamt)) + QStringLiteral(" Byte)"));
    Label4->setText(MarkierungZusammenfassen(AnzahlMarkiert, BytesMarkiert));
    BalkenZuruecksetzen(ProgressBar, true);
    BalkenZuruecksetzen(ProgressBarRechts, true);
    if (modell->rowCount() > 0)
        StringGridLokal->setCurrentIndex(modell->index(0, 0));

    AnzahlGesendet = 0;
    const QDateTime laufBeginn = QDateTime::currentDateTime();
    qint64 rest = AnzahlMarkiert;
    qint64 restBytes = BytesMarkiert;
    BtnCtrl(false);
    // The buttons come back whatever happens below, also when the closing listing fails.
    auto knoepfe = qScopeGuard([this] { BtnCtrl(true); });
    StartZeit = QDateTime::currentDateTime();

    std::optional<AnzeigeTakt> takt(std::in_place, *this, Klientbereich);
    // The run's marks are written together, at the latest a second after each other and
    // whenever the run ends (abort, failure, exception, program end).
    UploadStatus::Standard().SammelnBeginnen();
    auto marken = qScopeGuard([] { UploadStatus::Standard().Festschreiben(); });
    // Several connections where the project wants them and more than one file goes out;
    // with one connection the run is the plain loop below.
    const int verbindungen = std::clamp(p.Verbindungen, 1, 8);
    // Publishing at once goes that way over one connection, too: it holds the staged files.
    const bool mehrere = (verbindungen > 1 || (p.SicherHochladen && p.AllesAufEinmal)) &&
                         modell->AnzahlMarkiert() > 1;
    try {
        if (mehrere) {
            SendeVerteiler verteiler(*this, Sender, verbindungen);
            verteiler.Senden(rest, restBytes);
        }
        for (int zeile = 0;
             !mehrere && zeile < modell->rowCount() && !Abgebrochen && !ProgrammBeendet; ++zeile) {
            if (!modell->Markiert(zeile))
                continue;
            const qint64 groesse = modell->Groesse(zeile);
            BytesDatei = decltype(BytesDatei)(groesse);
            EineDateiSenden(Sender, zeile);
            if (SendenErlaubt) {
                rest -= 1;
                restBytes -= groesse;
            }
            AnzeigeTakt::Text(Label4, MarkierungZusammenfassen(decltype(AnzahlMarkiert)(rest),
                                                               decltype(BytesMarkiert)(restBytes)));
        }
    } catch (const std::exception& e) {
        DetailStatus(QString::fromUtf8(e.what()));
        LaufFehler = true;
    }
    // A server folder or a file that failed stops the run, as does the user's abort.
    if (Abgebrochen)
        LaufFehler = true;

    takt.reset();
    ServerLoeschungAusfuehren(Sender); // after the uploads, unless the run stopped
    SicherungBeenden();
    DetailStatus(LaufBilanz(laufBeginn.msecsTo(QDateTime::currentDateTime())));
    AnzahlMarkiert = decltype(AnzahlMarkiert)(rest);
    BytesMarkiert = decltype(BytesMarkiert)(restBytes);
    BalkenZuruecksetzen(ProgressBar, false);
    BalkenZuruecksetzen(ProgressBarRechts, false);

    if (AnzahlGesendet > 0 && p.SoundAbspielen)
        KlangAbspielen(QStringLiteral("ok.wav"));
    StatusText(1, {});

    if (ProgrammBeendet)
        return;
    if (Abgebrochen) {
        StatusText(0, QStringLiteral("Übertragung abgebrochen !"));
        Zuordnen(Sender);
    } else if (Sender != this) {
        // Started by the user: show what the server holds now.
        ServerVerzeichnisLesen(Sender, ProjektDaten().ServerVerzeichnis);
    }
    // The server connection stays open.
}

void TF_Uploader::EineDateiSenden(QObject* Sender, int zeile) {
    LokaleDateienModell* modell = LokalModell();
    SendenErlaubt = false;
    if (!modell || zeile < 0 || zeile >= modell->rowCount())
        return;
    const TProjektDaten& p = ProjektDaten();
    const TProgrammEinstellungen& e = ProgrammEinstellungen();
    const QString name = modell->Name(zeile);
    const QString ordner = modell->Verzeichnis(zeile);
    const QString pfad = ordner + name;

    LokaleBasis = LokaleBasisBilden(p.LokalesVerzeichnis);
    ServerZiel = ServerZielBilden(p.ServerVerzeichnis, LokaleBasis, ordner);
    // The session itself must stand there too: a broken line mended during the last file left
    // it in the login folder if the folder could not be entered again.
    if ((ServerZiel != AktuellesServerVerzeichnis || IdFTP1->AktuellerOrdner() != ServerZiel) &&
        !Abgebrochen)
        Abgebrochen = !ZielVerzeichnisErreichen(Sender, ServerZiel);

    if (Label7->text() != AktuellesServerVerzeichnis) {
        Label7->setText(AktuellesServerVerzeichnis);
        Label7->repaint();
        HoeherAnordnen();
    }

    if (!Abgebrochen) {
        TransferModus(Sender, name);
        StringGridLokal->setCurrentIndex(modell->index(zeile, 0));
        StringGridLokal->repaint();
        DateiNummer += 1;
        AnzeigeTakt::StatusText(*this, 0,
                                QStringLiteral("  ") + QString::number(DateiNummer) +
                                    QStringLiteral(" - ") + pfad + QStringLiteral(" - ") +
                                    modell->Text(zeile, LokaleDateienModell::SpalteBytes) +
                                    QStringLiteral(" Bytes"));
    }

    SendenErlaubt = true;
    if (NichtSendenAnwenden(p.NichtSenden, p.NichtSendenNurAuto, Aktion))
        SendenErlaubt = SendenErlaubtPruefen(p.NichtSenden, name, ordner);
    if (Abgebrochen || !SendenErlaubt)
        return; // no message, the row keeps its mark

    const QByteArray pfadLokal = modell->VollerPfadLokal(zeile);
    if (!QFileInfo(pfad).isFile()) {
        DetailStatus(QStringLiteral("Datei ") + pfad + QStringLiteral(" existiert nicht"));
        AnzahlFehlgeschlagen += 1;
        LaufFehler = true;
        return;
    }

    // The file's values before it is copied or sent: they are stored after success, so a file
    // that changes meanwhile stays new and goes out next time.
    const std::optional<DateiWerte> werte = UploadStatus::Standard().ZustandLesen(pfadLokal);

    bool erfolg = true;
    bool geaendert = false; // changed on the server by someone else and left as it is
    FtpHochladen& hochladen = FtpHochladen::Fuer(*IdFTP1);
    hochladen.setZeitBehalten(p.ZeitBehalten);
    const QString serverPfad = ServerPfadBilden(ServerZiel, name);
    if (!m_ueberschreibFrage)
        UeberschreibFrageNeu();
    hochladen.ErwartetSetzen(UploadStatus::Standard().ServerStandLesen(ProjektKonto(p), serverPfad),
                             m_ueberschreibFrage->Rueckruf());
    hochladen.SicherungSetzen(m_sicherung);
    TempKopie kopie;
    if (e.KopieInTemp) {
        if (kopie.anlegen(pfad, DokumenteVerzeichnis, name)) {
            TempKopiePfad = kopie.pfad();
            // A part left on the server belongs to the file, not to its passing copy.
            hochladen.UrsprungSetzen(kopie.pfad(), pfad, ServerReste::KennungAus(werte));
        } else {
            DetailStatus(QStringLiteral("Fehler beim Zugriff auf lokale Datei ") + pfad);
            erfolg = false;
        }
    }
    // Publishing at once: staged here, switched with all the others at the run's end.
    const bool bereitstellen = m_verteiler && m_verteiler->AufEinmal();
    std::optional<BereitgestellteDatei> gestellt;
    if (erfolg) {
        try {
            // Checked after sending; with SicherHochladen under a temporary name, then renamed.
            const auto melder = [this](const QString& text) { DetailStatus(text); };
            const auto abgebrochen = [this] { return Abgebrochen; };
            if (bereitstellen)
                gestellt = hochladen.BereitstellenWiederholt(e.KopieInTemp ? kopie.pfad() : pfad,
                                                             name, melder, abgebrochen);
            else
                hochladen.SendenWiederholt(e.KopieInTemp ? kopie.pfad() : pfad, name,
                                           p.SicherHochladen, melder, abgebrochen);
        } catch (const ServerGeaendertFehler& fehler) {
            FehlerStatus(fehler.text()); // the run goes on with the other files
            erfolg = false;
            geaendert = true;
        } catch (const std::exception& fehler) {
            DetailStatus(QString::fromUtf8(fehler.what()));
            DetailStatus(QStringLiteral("Fehler beim Senden von: ") + pfad);
            erfolg = false;
        }
    }
    kopie.entfernen();
    TempKopiePfad.clear();

    if (geaendert && !Abgebrochen) {
        AnzahlFehlgeschlagen += 1;
        LaufFehler = true;
        SendenErlaubt = false; // the row stays marked and counts in the rest
    } else if (Abgebrochen) {
        DetailStatus(QStringLiteral("Übertragung wurde abgebrochen"));
    } else if (!erfolg) {
        AnzahlFehlgeschlagen += 1;
        Abgebrochen = true; // the run stops after this row
    } else if (gestellt) {
        DetailStatus(pfad + QStringLiteral(" bereitgestellt"));
        m_verteiler->Bereitgestellt(werte, hochladen.Inhalt(), hochladen.Stand(), *gestellt);
    } else {
        DetailStatus(pfad + QStringLiteral(" erfolgreich gesendet"));
        AnzahlGesendet += 1;
        BytesGesendet += modell->Groesse(zeile);
        // An auto project may be set to leave its files new; every other project clears them.
        // Where the file went is recorded with its mark: once it is gone locally, exactly
        // that path is deleted on the server.
        if (!(p.AutoProjekt && !p.AttributSetzen) && werte)
            UploadStatus::Standard().AlsGesendetMarkieren(pfadLokal, *werte, hochladen.Inhalt(),
                                                          ProjektKonto(p), serverPfad,
                                                          hochladen.Stand());
        else
            UploadStatus::Standard().ServerPfadMerken(pfadLokal, ProjektKonto(p), serverPfad,
                                                      hochladen.Stand());
        modell->MarkierungSetzen(zeile, false);
        StringGridLokal->viewport()->repaint();
    }
}

void TF_Uploader::DateisendenClick() {
    DateiNummer = 0;
    LokaleDateienModell* modell = LokalModell();
    const int zeile = StringGridLokal->currentIndex().row();
    if (!modell || zeile < 0 || zeile >= modell->rowCount())
        return;
    const qint64 groesse = modell->Groesse(zeile);
    BytesGesamt = decltype(BytesGesamt)(groesse);
    BytesMarkiert = decltype(BytesMarkiert)(groesse);
    BytesDatei = decltype(BytesDatei)(groesse);
    BytesErledigt = 0;
    FortschrittErledigt = 0;
    FortschrittPosition = 0;
    if (groesse <= 0)
        return;

    if (!InternetFuerEinzelaktion())
        return;
    LaufSperren(true);
    auto entsperren = qScopeGuard([this] { LaufSperren(false); });
    UeberschreibFrageNeu();
    SicherungBeginnen();
    auto sicherung = qScopeGuard([this] { SicherungBeenden(); });
    if (!ConnectToServer(Dateisenden))
        return;

    StatusText(0, QStringLiteral("Upload von  \"") + modell->Name(zeile) + QLatin1Char('"'));
    Abgebrochen = false;
    BalkenZuruecksetzen(ProgressBar, true);
    BalkenZuruecksetzen(ProgressBarRechts, true);
    BtnCtrl(false);
    auto knoepfe = qScopeGuard([this] { BtnCtrl(true); });
    StartZeit = QDateTime::currentDateTime();

    {
        AnzeigeTakt takt(*this, Klientbereich);
        EineDateiSenden(Dateisenden, zeile);
    }

    BalkenZuruecksetzen(ProgressBar, false);
    BalkenZuruecksetzen(ProgressBarRechts, false);
    BytesGesamt = 0;
    BytesMarkiert = 0;
    BytesDatei = 0;
    StatusText(0, Abgebrochen ? QStringLiteral("Übertragung abgebrochen !")
                              : QStringLiteral("1 Datei gesendet"));
    StatusText(1, {});
    if (ProgrammBeendet)
        return;
    Zuordnen(Dateisenden);
    if (!Abgebrochen)
        ServerVerzeichnisLesen(Dateisenden, AktuellesServerVerzeichnis);
}

void TF_Uploader::UebertragungAbbrechen() {
    // The line is shown at once, not held back with the lines of the file in flight.
    StatusBlock* block = std::exchange(m_zeilenBlock, nullptr);
    auto zurueck = qScopeGuard([&] { m_zeilenBlock = block; });
    if (m_verteiler)
        m_verteiler->Abbrechen();
    try {
        IdFTP1->Abor();
        DetailStatus(QStringLiteral("Übertragung vom Anwender ABGEBROCHEN"));
    } catch (...) {
        DetailStatus(QStringLiteral("Fehler beim Versuch, die Übertragung abzubrechen"));
    }
}

// --- Pieces of the run over several connections (sendeverteiler.cpp) -----------------------

void TF_Uploader::RestZeigen(qint64 rest, qint64 restBytes) {
    AnzeigeTakt::Text(Label4, MarkierungZusammenfassen(rest, restBytes));
}

QString TF_Uploader::LaufBilanz(qint64 millisekunden) const {
    // German figures whatever the system's locale: one decimal for megabytes and seconds.
    const QLocale deutsch(QLocale::German, QLocale::Germany);
    const double mb = double(BytesGesendet) / (1024.0 * 1024.0);
    return QStringLiteral("%1 Dateien (%2 MB) in %3 s gesendet, %4 auf dem Server gelöscht, "
                          "%5 fehlgeschlagen")
        .arg(AnzahlGesendet)
        .arg(deutsch.toString(mb, 'f', 1))
        .arg(deutsch.toString(double(std::max<qint64>(millisekunden, 0)) / 1000.0, 'f', 1))
        .arg(GeloeschtAufServer)
        .arg(AnzahlFehlgeschlagen);
}

QString TF_Uploader::DateiText(int zeile, int nummer) const {
    LokaleDateienModell* modell = LokalModell();
    return QStringLiteral("  ") + QString::number(nummer) + QStringLiteral(" - ") +
           modell->Verzeichnis(zeile) + modell->Name(zeile) + QStringLiteral(" - ") +
           modell->Text(zeile, LokaleDateienModell::SpalteBytes) + QStringLiteral(" Bytes");
}

QString TF_Uploader::DateiNummerZeigen(int zeile) {
    DateiNummer += 1;
    const QString text = DateiText(zeile, DateiNummer);
    AnzeigeTakt::StatusText(*this, 0, text);
    return text;
}

void TF_Uploader::ParallelFortschrittZeigen(qint64 position, qint64 datei, qint64 dateiMaximum,
                                            const QString& dateiText) {
    if (!dateiText.isEmpty())
        AnzeigeTakt::StatusText(*this, 0, dateiText);
    FortschrittMaximum = BytesMarkiert;
    FortschrittPosition = std::clamp<qint64>(position, 0, std::max<qint64>(FortschrittMaximum, 0));
    DateiMaximum = dateiMaximum;
    BalkenSetzen(ProgressBar, FortschrittPosition, FortschrittMaximum);
    BalkenSetzen(ProgressBarRechts, datei, DateiMaximum);
    UploadStatus::Standard().FaelligFestschreiben();
    AnzeigeTakt::StatusText(*this, 1, {});
    if (FortschrittMaximum > 0)
        AnzeigeTakt::StatusText(*this, 1,
                                GeschwindigkeitText(FortschrittPosition,
                                                    StartZeit.msecsTo(QDateTime::currentDateTime()),
                                                    DateiMaximum));
}

// --- Progress, speed and the watchdog ------------------------------------------------------

void TF_Uploader::IdFTP1WorkBegin(qint64 maximum) {
    if (m_verteiler) {
        m_verteiler->Beginn(0, maximum);
        return;
    }
    // The left gauge shows the whole run (the marked total of its start), the right one the
    // file being moved; the session knows its size in 64 bits.
    FortschrittMaximum = BytesMarkiert;
    DateiMaximum = maximum > 0 ? maximum : qint64(BytesDatei);
    BalkenSetzen(ProgressBar, FortschrittPosition, FortschrittMaximum);
    BalkenSetzen(ProgressBarRechts, 0, DateiMaximum);
    ProgressBar->repaint();
    ProgressBarRechts->repaint();
    WaechterStarten();
}

void TF_Uploader::IdFTP1Work(qint64 anzahl) {
    if (m_verteiler) {
        m_verteiler->Fortschritt(0, anzahl);
        return;
    }
    Timer_Abbruch->stop();
    FortschrittPosition = std::clamp<qint64>(FortschrittErledigt + anzahl, 0,
                                             std::max<qint64>(FortschrittMaximum, 0));
    BalkenSetzen(ProgressBar, FortschrittPosition, FortschrittMaximum);
    BalkenSetzen(ProgressBarRechts, anzahl, DateiMaximum);
    ProgressBar->repaint();
    ProgressBarRechts->repaint();
    AnzeigeTakt::StatusText(*this, 1, {});
    // A long transfer does not hold back the marks of the files sent before it.
    UploadStatus::Standard().FaelligFestschreiben();
    if (FortschrittMaximum > 0)
        AnzeigeTakt::StatusText(*this, 1,
                                GeschwindigkeitText(FortschrittPosition,
                                                    StartZeit.msecsTo(QDateTime::currentDateTime()),
                                                    DateiMaximum));
    // Re-arming restarts the full interval. The events arrive through the session's event
    // loop, so clicks (the abort button) are handled between them.
    WaechterStarten();
}

void TF_Uploader::WaechterStarten() {
    // A watchdog time of 0 or less means no watchdog (a timer of 0 ms would fire at once).
    if (ProgrammEinstellungen().ZwangsAusstieg > 0)
        Timer_Abbruch->start();
}

void TF_Uploader::IdFTP1WorkEnd() {
    if (m_verteiler) {
        m_verteiler->Ende(0);
        return;
    }
    FortschrittErledigt = FortschrittPosition;
    BytesErledigt = decltype(BytesErledigt)(FortschrittPosition);
    Timer_Abbruch->stop();
}

} // namespace tarvik
