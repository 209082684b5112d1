#include "app/beobachten.h"
#include "platform/schalter.h"

#include "app/lokaledateienmodell.h"
#include "app/lokaledateiensuche.h"
#include "app/ohnefenster.h"
#include "app/tf_uploader.h"
#include "config/einstellungen.h"
#include "config/verzeichnisse.h"
#include "net/ftpsitzung.h"
#include "net/neuerversuch.h"
#include "platform/ignorierliste.h"
#include "platform/ordnerwache.h"
#include "platform/uploadstatus.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTableView>

#include <algorithm>

namespace tarvik {

namespace {

bool s_modus = false;

// An idle connection gets a NOOP once a minute, not more often: before servers commonly drop
// it (pyftpdlib and vsftpd after 300 s, many hosters after 90 to 120 s).
constexpr int kWachhaltenMs = 60'000;

// The program's own files in a watched tree (a project whose folder is the home folder): its
// store, log and settings change with every burst, the temporary copy with every file sent. Seen
// as changes they would start burst after burst.
bool EigeneDatei(const QByteArray& pfad) {
    if (!UserVerzeichnis.isEmpty() && pfad.startsWith(QFile::encodeName(UserVerzeichnis)))
        return true;
    if (DokumenteVerzeichnis.isEmpty())
        return false;
    const QByteArray kopie = QFile::encodeName(DokumenteVerzeichnis) + "_temp-" +
                             QByteArray::number(QCoreApplication::applicationPid()) + '-';
    return pfad.startsWith(kopie) && pfad.indexOf('/', kopie.size()) < 0;
}

} // namespace

bool BeobachtenSchalter(const QStringList& argumente) {
    return SchalterGegeben(argumente, QLatin1StringView("beobachten"));
}

bool BeobachtenModus() {
    return s_modus;
}

void BeobachtenModusSetzen(bool an) {
    s_modus = an;
}

// One watched project: its watch, the changes not yet sent, and the timers of its bursts.
struct Beobachter::Projekt {
    int nummer = 0;
    QString name;
    QString ordnerText; // the local folder as the project names it
    QByteArray wurzel;  // the same as local path ending in "/"
    OrdnerWache wache;
    QSet<QByteArray> wartend;
    bool geloescht = false; // something went: the deletions are planned with the next burst
    bool voll = false;      // an ignore file changed: the next burst reads the whole selection
    bool abtasten = false;  // the watch is incomplete: every burst reads the whole selection
    bool faellig = false;   // quiet for long enough (or a new try is due)
    int versuch = 0;        // new tries after failed bursts in a row
    // The first file a failed burst left unsent (most likely the one that failed): the next
    // try sends it last, so a file the server refuses for good holds back no other.
    QByteArray zuletzt;
    QTimer ruhe; // restarted by every change
    QTimer takt; // full reads while the watch is incomplete
    QTimer neu;  // the wait before a new try
};

Beobachter::Beobachter(TF_Uploader& fenster) : QObject(&fenster), m_fenster(fenster) {
    if (!BeobachtenModus()) {
        m_kasten = new QCheckBox(QStringLiteral("Ordner beobachten"), fenster.Klientbereich);
        m_kasten->setObjectName(QStringLiteral("CheckBox_Beobachten"));
        m_kasten->setToolTip(QStringLiteral(
            "Sendet jede Änderung im lokalen Verzeichnis des Projekts, sobald dort für "
            "\"BeobachtenRuhe\" Millisekunden Ruhe ist"));
        connect(m_kasten, &QCheckBox::toggled, this, [this](bool an) { Umschalten(an); });
        // Another project: its folder is watched instead.
        connect(fenster.CBProjekte, &QComboBox::currentIndexChanged, this, [this] {
            if (m_kasten->isChecked())
                QTimer::singleShot(0, this, [this] { Umschalten(m_kasten->isChecked()); });
        });
        // The window lays out its labels; the box keeps to the right end of the local count,
        // just below the send buttons.
        fenster.Label2->installEventFilter(this);
    }
    m_nachsehen.setSingleShot(true);
    m_nachsehen.setInterval(250);
    connect(&m_nachsehen, &QTimer::timeout, this, [this] { faelligPruefen(); });
    m_wachhalten.setInterval(kWachhaltenMs);
    connect(&m_wachhalten, &QTimer::timeout, this, [this] { wachhalten(); });
    m_statusTakt.setSingleShot(true);
    m_statusTakt.setInterval(250);
    connect(&m_statusTakt, &QTimer::timeout, this, [this] { statusZeigen(false); });
}

Beobachter::~Beobachter() {
    alleBeenden();
}

bool Beobachter::eventFilter(QObject* objekt, QEvent* event) {
    if (objekt == m_fenster.Label2 &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        Anordnen();
    return QObject::eventFilter(objekt, event);
}

void Beobachter::Anordnen() {
    if (!m_kasten)
        return;
    const QRect zahl = m_fenster.Label2->geometry();
    const int rechts = m_fenster.StringGridLokal->geometry().right() + 1;
    const int breite = m_kasten->sizeHint().width() + 4;
    m_kasten->setGeometry(rechts - breite, zahl.y() - 2, breite, 20);
    // The count beside it ends where the box begins.
    m_fenster.Label2->setMaximumWidth(std::max(0, rechts - breite - 6 - zahl.x()));
}

int Beobachter::Wartend() const {
    int n = 0;
    for (const auto& pr : m_projekte)
        n += int(pr->wartend.size());
    return n;
}

QString Beobachter::StatusZeile() const {
    QStringList ordner;
    for (const auto& pr : m_projekte)
        ordner << pr->ordnerText;
    QString text = QStringLiteral("Beobachtet: ") + ordner.join(QStringLiteral(", ")) +
                   QStringLiteral(" – zuletzt gesendet ") +
                   (m_zuletzt.isValid() ? m_zuletzt.toString(QStringLiteral("HH:mm:ss"))
                                        : QStringLiteral("noch nichts"));
    if (const int n = Wartend(); n > 0)
        text += QStringLiteral(", %1 %2 wartend")
                    .arg(n)
                    .arg(n == 1 ? QStringLiteral("Änderung") : QStringLiteral("Änderungen"));
    return text;
}

void Beobachter::statusZeigen(bool ausgeben) {
    if (m_projekte.empty() || !fensterFrei() || m_imLauf)
        return;
    const QString text = StatusZeile();
    m_fenster.StatusText(0, text);
    if (ausgeben)
        OhneFensterZeile(text);
}

bool Beobachter::fensterFrei() const {
    // No run, no dialog, no closing: a burst would otherwise start inside another operation.
    return m_fenster.BitBtn_Ende->isEnabled() && m_fenster.CBProjekte->isEnabled() &&
           !QApplication::activeModalWidget() && !m_fenster.ProgrammBeendet;
}

void Beobachter::Umschalten(bool an) {
    if (m_imLauf)
        return; // the box is disabled during a burst
    alleBeenden();
    if (!an) {
        m_fenster.StatusText(0, {});
        return;
    }
    const int nummer = ProgrammEinstellungen().AktuellesProjekt;
    if (nummer <= 0 || m_fenster.CBProjekte->currentText().isEmpty()) {
        m_fenster.StatusText(0, QStringLiteral("Kein Projekt ausgewählt"));
        m_kasten->setChecked(false);
        return;
    }
    projektStarten(nummer);
    if (m_projekte.empty() && m_kasten)
        m_kasten->setChecked(false);
}

void Beobachter::AutoProjekteBeobachten() {
    if (m_ende) {
        schliessen();
        return;
    }
    alleBeenden();
    // The auto run left the last project of the list in the record; each project is read
    // again for its own bursts.
    for (int i = 1;; ++i) {
        if (m_fenster.ProjektLesen(i) == 0)
            break;
        if (ProjektDaten().AutoProjekt)
            projektStarten(i);
    }
    m_letzterName = ProjektDaten().Name; // the record's project owns the open connection
    if (m_projekte.empty())
        m_fenster.DetailStatus(QStringLiteral("Beobachten: kein Auto-Projekt zu beobachten"));
    m_wachhalten.start();
    statusZeigen(true);
}

void Beobachter::projektStarten(int nummer) {
    const TProjektDaten& p = ProjektDaten();
    auto pr = std::make_unique<Projekt>();
    pr->nummer = nummer;
    pr->name = p.Name;
    pr->ordnerText = p.LokalesVerzeichnis;
    pr->wurzel = StartPfad(p.LokalesVerzeichnis);
    Projekt* z = pr.get();
    const int ruhe = ProgrammEinstellungen().BeobachtenRuhe;
    z->ruhe.setSingleShot(true);
    z->ruhe.setInterval(ruhe);
    // Never early: a coarse timer may fire 5 % before its time, inside a pause of the writer.
    z->ruhe.setTimerType(Qt::PreciseTimer);
    connect(&z->ruhe, &QTimer::timeout, this, [this, z] {
        z->faellig = true;
        faelligPruefen();
    });
    z->neu.setSingleShot(true);
    connect(&z->neu, &QTimer::timeout, this, [this, z] {
        z->faellig = true;
        faelligPruefen();
    });
    z->takt.setInterval(std::max(ruhe * 10, 1000));
    connect(&z->takt, &QTimer::timeout, this, [this, z] {
        z->faellig = true;
        faelligPruefen();
    });
    connect(&z->wache, &OrdnerWache::Geaendert, this, [this, z](const QByteArray& pfad) {
        if (EigeneDatei(pfad))
            return;
        z->wartend.insert(pfad);
        if (pfad.endsWith(QByteArray(QByteArray("/") + kIgnorierDatei)))
            z->voll = true;     // what the folder holds back changed
        if (!z->neu.isActive()) // a new try keeps its wait
            z->ruhe.start();
        if (!m_statusTakt.isActive())
            m_statusTakt.start();
    });
    connect(&z->wache, &OrdnerWache::OrdnerWeg, this, [z](const QByteArray&) {
        z->geloescht = true;
        if (!z->neu.isActive())
            z->ruhe.start();
    });
    connect(&z->wache, &OrdnerWache::Grenze, this, [this, z](const QString& grund) {
        z->abtasten = true;
        z->takt.start();
        z->ruhe.start();
        m_fenster.FehlerStatus(
            grund + QStringLiteral(". Tarvik liest ") + z->ordnerText +
            QStringLiteral(" deshalb alle %1 s ganz. Mehr erlaubt z. B. \"sudo sysctl "
                           "fs.inotify.max_user_watches=524288\" (dauerhaft in "
                           "/etc/sysctl.d/90-inotify.conf).")
                .arg(QLocale().toString(z->takt.interval() / 1000.0, 'f', 1)));
    });
    if (!StartVerzeichnisLesbar(p.LokalesVerzeichnis) ||
        !z->wache.Starten(z->wurzel, p.Unterverzeichnisse)) {
        m_fenster.FehlerStatus(QStringLiteral("Beobachten nicht möglich: ") +
                               (z->wache.Fehler().isEmpty()
                                    ? QStringLiteral("Lokales Verzeichnis fehlt oder ist nicht "
                                                     "lesbar: ") +
                                          p.LokalesVerzeichnis
                                    : z->wache.Fehler()));
        return;
    }
    m_fenster.DetailStatus(QStringLiteral("Beobachten: ") + p.LokalesVerzeichnis +
                           QStringLiteral(" (%1 Verzeichnisse)").arg(z->wache.AnzahlWachen()));
    m_projekte.push_back(std::move(pr));
    // While the folder is watched, every run (the bursts and the user's own) takes the further
    // connections of the last one, and keeps them for the next.
    SendeVerteiler::Vorrat = &m_vorrat;
    statusZeigen(false);
}

void Beobachter::alleBeenden() {
    m_projekte.clear();
    if (SendeVerteiler::Vorrat == &m_vorrat)
        SendeVerteiler::Vorrat = nullptr;
    m_vorrat.verbindungen.clear();
    m_nachsehen.stop();
    m_wachhalten.stop();
}

void Beobachter::faelligPruefen() {
    if (m_imLauf || m_ende)
        return;
    if (!fensterFrei()) {
        m_nachsehen.start(); // after the user's run or dialog
        return;
    }
    for (;;) {
        auto it = std::find_if(m_projekte.begin(), m_projekte.end(),
                               [](const auto& pr) { return pr->faellig; });
        if (it == m_projekte.end() || m_ende || m_fenster.ProgrammBeendet)
            break;
        lauf(**it);
    }
    if (m_ende)
        schliessen();
}

void Beobachter::lauf(Projekt& pr) {
    TF_Uploader& f = m_fenster;
    m_imLauf = true;
    if (m_kasten)
        m_kasten->setEnabled(false);
    auto fertig = qScopeGuard([this] {
        m_imLauf = false;
        if (m_kasten)
            m_kasten->setEnabled(true);
    });
    pr.faellig = false;
    if (BeobachtenModus()) {
        // One session for all watched projects: another project's burst connects anew.
        if (ProjektDaten().Name != pr.name || m_letzterName != pr.name) {
            if (!m_letzterName.isEmpty() && m_letzterName != pr.name && f.IstVerbunden())
                f.ServerTrennen(&f, QStringLiteral("AUTOPROJEKT"));
            if (f.ProjektLesen(pr.nummer) == 0 || ProjektDaten().Name != pr.name) {
                f.FehlerStatus(QStringLiteral("Beobachten: Projekt ") + pr.name +
                               QStringLiteral(" gibt es nicht mehr"));
                pr.wartend.clear();
                return;
            }
        }
        f.Aktion = QStringLiteral("AutoProjekt");
        f.Label5->setText(QStringLiteral("Autoprojekt: ") + pr.name);
    }
    auto aktionZurueck = qScopeGuard([&] {
        if (BeobachtenModus()) {
            f.Aktion.clear();
            f.Label5->clear();
        }
    });
    m_letzterName = pr.name;

    QList<QByteArray> pfade(pr.wartend.cbegin(), pr.wartend.cend());
    pr.wartend.clear();
    // The grid's order: folder by folder, names in order; a file that failed before goes last.
    std::sort(pfade.begin(), pfade.end());
    if (const qsizetype i = pfade.indexOf(pr.zuletzt); i >= 0)
        pfade.move(i, pfade.size() - 1);
    bool geloescht = std::exchange(pr.geloescht, false);
    const bool voll = pr.abtasten || std::exchange(pr.voll, false);
    if (voll) {
        f.Zuordnen(&f);
    } else {
        geloescht = geloescht || [&] {
            bool fehlt = false;
            for (const QByteArray& p : std::as_const(pfade))
                if (!DateiWerteLesen(p))
                    fehlt = true;
            return fehlt;
        }();
        auswahlSetzen(pr, pfade);
        if (geloescht && ProjektDaten().Loeschen)
            f.LoeschungVorschauLesen();
    }

    bool fehler = false;
    if (f.AnzahlMarkiert > 0 || f.LoeschungAnstehend()) {
        f.DetailStatus(QStringLiteral("Beobachten: %1 geänderte Dateien in %2")
                           .arg(f.AnzahlMarkiert)
                           .arg(pr.ordnerText));
        f.NeueSenden(&f);
        fehler = f.LaufFehler;
        if (f.AnzahlGesendet > 0 || f.GeloeschtAufServer > 0)
            m_zuletzt = QDateTime::currentDateTime();
    }
    if (f.ProgrammBeendet)
        return;
    if (fehler && !m_ende) {
        // Nothing is lost: what did not go out waits for the next try, with the waits of a
        // broken line, and later every 30 s until the server is back.
        pr.zuletzt.clear();
        for (const QByteArray& p : std::as_const(pfade))
            if (UploadStatus::Standard().ArchivBitGesetzt(p)) {
                pr.wartend.insert(p);
                if (pr.zuletzt.isEmpty())
                    pr.zuletzt = p;
            }
        pr.geloescht = pr.geloescht || geloescht;
        if (voll)
            pr.voll = true;
        pr.versuch += 1;
        const int sekunden = WarteSekunden(std::min(pr.versuch, kNeueVersuche));
        f.DetailStatus(QStringLiteral("Beobachten: neuer Versuch in %1 s").arg(sekunden));
        pr.ruhe.stop();
        pr.neu.start(sekunden * 1000);
    } else {
        pr.versuch = 0;
        pr.zuletzt.clear();
    }
    // The window shows the whole selection again; without a desktop nobody looks at it.
    if (!BeobachtenModus() && !voll && !m_ende)
        f.Zuordnen(&f);
    m_wachhalten.start();
    m_imLauf = false;
    statusZeigen(true);
}

void Beobachter::auswahlSetzen(Projekt& pr, const QList<QByteArray>& pfade) {
    TF_Uploader& f = m_fenster;
    const TProjektDaten& p = ProjektDaten();
    std::vector<DateiMaske> masken;
    if (p.Dateimaske.isEmpty())
        masken.emplace_back(QStringLiteral("*.*"));
    else
        for (const QString& stueck : p.Dateimaske.split(QLatin1Char(';')))
            masken.emplace_back(stueck);
    IgnorierPruefer ignoriert(pr.wurzel);
    UploadStatus& speicher = UploadStatus::Standard();
    const bool inhaltsvergleich = ProgrammEinstellungen().Inhaltsvergleich;
    std::vector<LokaleDateienModell::Fund> funde;
    QList<Auffrischung> auffrischen;
    for (const QByteArray& voll : pfade) {
        if (!voll.startsWith(pr.wurzel))
            continue;
        const qsizetype schnitt = voll.lastIndexOf('/');
        const QByteArray ordner = voll.left(schnitt + 1);
        const QByteArray name = voll.mid(schnitt + 1);
        if (!p.Unterverzeichnisse && ordner != pr.wurzel)
            continue;
        if (std::none_of(masken.cbegin(), masken.cend(),
                         [&](const DateiMaske& m) { return m.passt(name); }))
            continue;
        const std::optional<DateiWerte> werte = DateiWerteLesen(voll);
        if (!werte || ignoriert.Ignoriert(voll))
            continue;
        const std::optional<GesendetZeile> zeile = speicher.ZeileLesen(voll);
        bool neu = !zeile || zeile->werte != *werte;
        if (neu && zeile && inhaltsvergleich &&
            UploadStatus::InhaltUnveraendert(voll, *werte, *zeile)) {
            neu = false;
            auffrischen.append({voll, *werte, zeile->inhalt});
        }
        funde.push_back({ordner, {name, *werte}, neu});
    }
    speicher.AlleAuffrischen(auffrischen);

    LokaleDateienModell* modell = f.m_lokalesModell;
    if (f.StringGridLokal->model() != modell)
        f.StringGridLokal->setModel(modell);
    modell->DateienSetzen(funde);
    f.AnzahlDateien = modell->AnzahlDateien();
    f.AnzahlMarkiert = modell->AnzahlMarkiert();
    f.BytesGesamt = modell->BytesGesamt();
    f.BytesMarkiert = modell->BytesMarkiert();
    f.BytesDatei = 0;
    f.Label2->setText(QString::number(f.AnzahlDateien) + QStringLiteral(" Dateien (") +
                      QLocale().toString(f.BytesGesamt) + QStringLiteral(" Byte)"));
    f.Label4->setText(f.MarkierungZusammenfassen(f.AnzahlMarkiert, f.BytesMarkiert));
    f.Label8->setText(p.LokalesVerzeichnis);
}

void Beobachter::wachhalten() {
    TF_Uploader& f = m_fenster;
    if (m_imLauf || !fensterFrei())
        return;
    for (const auto& v : m_vorrat.verbindungen) {
        if (v->Beschaeftigt())
            continue;
        TransferVerbindung* zeiger = v.get();
        // One the server closed is dropped; the next burst makes a new one.
        v->Wachhalten([this, zeiger](bool steht) {
            if (steht)
                return;
            auto& liste = m_vorrat.verbindungen;
            liste.erase(std::remove_if(liste.begin(), liste.end(),
                                       [zeiger](const auto& w) { return w.get() == zeiger; }),
                        liste.end());
        });
    }
    if (!f.IstVerbunden() || f.IdFTP1->Beschaeftigt())
        return;
    // Its lines would fill the status list once a minute: they are kept back unless it fails.
    StatusBlock zeilen;
    StatusBlock* vorher = std::exchange(f.m_zeilenBlock, &zeilen);
    const bool weg = !VerbindungWachhalten(*f.IdFTP1);
    f.m_zeilenBlock = vorher;
    if (weg) {
        // The server closed it meanwhile: the next burst connects anew.
        try {
            f.IdFTP1->Trennen();
        } catch (...) {
        }
        f.DetailStatus(QStringLiteral("Beobachten: Server hat die Verbindung geschlossen, die "
                                      "nächsten Änderungen verbinden neu"));
    }
}

void Beobachter::EndeAnfordern() {
    if (m_ende)
        return;
    m_ende = true;
    TF_Uploader& f = m_fenster;
    f.DetailStatus(QStringLiteral("Beenden angefordert"));
    f.Abgebrochen = true;
    if (!f.BitBtn_Ende->isEnabled()) {
        // A transfer runs: it is aborted, the safe upload removes its temporary file, and the
        // burst's end closes the window.
        f.UebertragungAbbrechen();
        return;
    }
    // Otherwise the window closes now; a connect or listing still waiting is ended by its
    // closing steps, as when the user ends the program meanwhile.
    schliessen();
}

void Beobachter::schliessen() {
    // A burst under way still holds its project: only the watches and timers end.
    if (m_imLauf) {
        for (const auto& pr : m_projekte) {
            pr->wache.Beenden();
            pr->ruhe.stop();
            pr->takt.stop();
            pr->neu.stop();
        }
        m_wachhalten.stop();
    } else {
        alleBeenden();
    }
    if (!m_fenster.ProgrammBeendet)
        m_fenster.close();
}

int BeobachtenBeendigungsstatus(const TF_Uploader& fenster) {
    if (!UserVerzeichnisVorhanden)
        return 2;
    const Beobachter* b = fenster.findChild<Beobachter*>(QString(), Qt::FindDirectChildrenOnly);
    if (b && b->EndeAngefordert())
        return 0; // a clean end on request, whatever the bursts before it met
    return fenster.Beendigungsstatus();
}

} // namespace tarvik
