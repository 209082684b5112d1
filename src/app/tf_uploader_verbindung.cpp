// The main window's FTP connection: logging in with the current project's account, routing the
// session's progress and status events to the window, closing the connection with a reason in
// the status list, and the two buttons "Server-&Verzeichnis lesen" and "Disconnect".
#include "app/tf_uploader.h"

#include "app/ohnefenster.h"
#include "app/serverlistemodell.h"
#include "app/statusleiste.h"
#include "app/tf_uploader_server.h"
#include "config/einstellungen.h"
#include "config/kennwortquelle.h"
#include "dialogs/hostschluesselfrage.h"
#include "dialogs/passphrasefrage.h"
#include "dialogs/zertifikatfrage.h"
#include "net/ftpsitzung.h"
#include "net/internet.h"
#include "net/sitzungeinrichten.h"

#include <QProgressBar>
#include <QPushButton>

namespace tarvik {

namespace {
const QString TitelVerbunden = QStringLiteral("Tarvik V1.42  -   Verbunden mit ");
const QString TitelNichtVerbunden = QStringLiteral("Tarvik V1.42  -   Nicht verbunden");
// Name of the object that carries the event wiring of IOHandlerZuweisen.
const QString IOHandlerName = QStringLiteral("IOHandler");
} // namespace

FtpSitzung* TF_Uploader::SitzungErstellen() {
    auto* sitzung = new FtpSitzung(this);
    sitzung->setObjectName(QStringLiteral("IdFTP1"));
    sitzung->setPassive(true);
    sitzung->setAutoLogin(true);
    // A certificate that fails the check: the user decides at an interactive connect; an
    // unattended run never asks, the connect fails and the run goes on.
    sitzung->setZertifikatFrage([this](const FtpZertifikat& z) {
        if (Aktion == QLatin1String("AutoProjekt"))
            return ZertifikatEntscheidung::Abbrechen;
        return ZertifikatFragen(z, ProjektDaten().Name, this);
    });
    // The same for an SFTP host key nobody trusts yet, and a key file's passphrase: asked at an
    // interactive connect only.
    sitzung->setHostSchluesselFrage(
        [this](const QString& host, quint16 port, const SftpHostSchluesselFehler::Schluessel& k) {
            if (Aktion == QLatin1String("AutoProjekt"))
                return ZertifikatEntscheidung::Abbrechen;
            return HostSchluesselFragen(host, port, k.typ, k.openssh, ProjektDaten().Name, this);
        });
    // A passphrase the user chose to keep comes from the keyring, also for an unattended run.
    sitzung->setPassphraseFrage([this](const QString& datei) -> std::optional<QString> {
        const TProjektDaten& p = ProjektDaten();
        if (Aktion == QLatin1String("AutoProjekt"))
            return PassphraseGespeichert(p.Name, p, datei);
        return PassphraseFuerProjekt(p.Name, p, datei, this);
    });
    ServerGitterAnschliessen(this);
    return sitzung;
}

void TF_Uploader::DisconnectFreigeben(bool an) {
    if (m_laufSperre > 0)
        m_disconnectVorher = an;
    else
        BitBtn_Disconnect->setEnabled(an);
}

bool TF_Uploader::IstVerbunden() {
    try {
        return IdFTP1 && IdFTP1->Verbunden();
    } catch (...) {
        return false;
    }
}

bool TF_Uploader::ConnectToServer(QObject* /*Sender*/) {
    const TProjektDaten& p = ProjektDaten();
    if (!IstVerbunden()) {
        // A password from the keyring or a command is fetched now, when it is needed; one
        // that can't be had ends this project with the reason and the ways out.
        QString kennwortFehler;
        const bool jemandDa = !OhneFenster() && Aktion != QLatin1String("AutoProjekt");
        if (!p.Server.isEmpty() &&
            !KennwortBeschaffen(p.Name, ProjektDaten(), kennwortFehler, jemandDa)) {
            FehlerStatus(kennwortFehler);
            StatusText(0, QStringLiteral("Konnte keine Verbindung zum Server ") + p.Server +
                              QStringLiteral(" herstellen!"));
            DisconnectFreigeben(false);
            return false;
        }
        SitzungEinrichten(*IdFTP1, p);
        if (IdFTP1->Host().isEmpty()) {
            StatusText(0,
                       QStringLiteral(
                           "Kein Server spezifiziert - Bitte legen Sie mindestens 1 Projekt an."));
        } else {
            StatusText(0,
                       QStringLiteral("Mit Server ") + p.Server + QStringLiteral(" verbinden..."));
            try {
                IdFTP1->Verbinden();
                // A new connection never inherits the folder of an earlier one.
                AktuellesServerVerzeichnis.clear();
                const QString tls = IdFTP1->Verschluesselung();
                setWindowTitle(
                    TitelVerbunden + p.Server +
                    (tls.isEmpty() ? QString() : QStringLiteral("  (verschlüsselt, %1)").arg(tls)));
                if (!tls.isEmpty())
                    DetailStatus(QStringLiteral("Verbindung mit Server ") + p.Server +
                                 QStringLiteral(" verschlüsselt (") + tls + u')');
                DisconnectFreigeben(true);
            } catch (const FtpFehler& fehler) {
                // The reason comes first (host not found, refused, timed out, a certificate);
                // it names the host, the reason and the fingerprint, never the password.
                DetailStatus(QString(fehler.text()).replace(u'\n', u' '));
                DetailStatus(QStringLiteral("Verbindung mit Server ") + p.Server +
                             QStringLiteral(" nicht möglich"));
                DisconnectFreigeben(false);
            } catch (...) {
                DetailStatus(QStringLiteral("Verbindung mit Server ") + p.Server +
                             QStringLiteral(" nicht möglich"));
                DisconnectFreigeben(false);
            }
        }
    }

    bool ergebnis = false;
    if (IstVerbunden()) {
        StatusText(0, QStringLiteral("Mit Server ") + p.Server + QStringLiteral(" verbunden!"));
        IOHandlerZuweisen();
        if (ProjektDaten().ServerVerzeichnis.isEmpty()) {
            try {
                ProjektDaten().ServerVerzeichnis = IdFTP1->Pwd();
            } catch (...) {
                // The server keeps its folder to itself; the project's folder stays empty.
            }
        }
        ergebnis = true;
    } else if (!p.Server.isEmpty()) {
        StatusText(0, QStringLiteral("Konnte keine Verbindung zum Server ") + p.Server +
                          QStringLiteral(" herstellen!"));
    }
    StatusBar->repaint();
    return ergebnis;
}

void TF_Uploader::IOHandlerZuweisen() {
    // The wiring hangs on one carrier object, made when the window makes its session; later
    // calls (every connect) find it and leave it, so no event is ever delivered twice or lost
    // between two wirings. The engine's progress granularity stands in for the handler's
    // buffer sizes, which it has no use for.
    if (IdFTP1->findChild<QObject*>(IOHandlerName, Qt::FindDirectChildrenOnly))
        return;
    auto* traeger = new QObject(IdFTP1);
    traeger->setObjectName(IOHandlerName);
    connect(IdFTP1, &FtpSitzung::WorkBegin, traeger,
            [this](FtpWorkMode, qint64 maximum) { IdFTP1WorkBegin(maximum); });
    connect(IdFTP1, &FtpSitzung::Work, traeger,
            [this](FtpWorkMode, qint64 anzahl) { IdFTP1Work(anzahl); });
    connect(IdFTP1, &FtpSitzung::WorkEnd, traeger, [this](FtpWorkMode) { IdFTP1WorkEnd(); });
    connect(IdFTP1, &FtpSitzung::Status, traeger,
            [this](FtpStatus, const QString& text) { IdFTP1Status(text); });
}

void TF_Uploader::ServerTrennen(QObject* /*Sender*/, const QString& aktion) {
    StatusText(0, QStringLiteral("Server-Verbindung wird geschlossen..."));
    try {
        IdFTP1->Trennen();
        AktuellesServerVerzeichnis.clear();
        m_serverModell->leeren();
        StatusText(0, QStringLiteral("Server-Verbindung wurde geschlossen"));
        setWindowTitle(TitelNichtVerbunden);
        DetailStatus(aktion + QStringLiteral(": Server-Verbindung ordnungsgemäss getrennt"));
        DisconnectFreigeben(false);
    } catch (...) {
        DetailStatus(aktion + QStringLiteral(": Fehler beim Trennen der Server-Verbindung"));
        DisconnectFreigeben(true);
    }
}

bool TF_Uploader::InternetFuerEinzelaktion() {
    if (ProjektDaten().LanVerbindung)
        return true;
    StatusText(0, QStringLiteral("Verbindung zum Internet herstellen"));
    InternetVerbinden();
    StatusText(0, {});
    if (InternetStatus != 0)
        return true;
    StatusText(0, QStringLiteral("Internet-Connect nicht möglich !"));
    DetailStatus(QStringLiteral("Internet-Connect nicht möglich !!!"));
    return false;
}

void TF_Uploader::BitBtn_ServerLesenClick() {
    if (!InternetFuerEinzelaktion())
        return;
    if (ConnectToServer(this) && !Abgebrochen)
        ServerVerzeichnisLesen(this, ProjektDaten().ServerVerzeichnis);
    ProgressBar->setValue(0);
    ProgressBarRechts->setValue(0);
}

void TF_Uploader::BitBtn_DisconnectClick() {
    ServerTrennen(this, QStringLiteral("DISCONNECT"));
}

} // namespace tarvik
