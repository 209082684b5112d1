// The FTP client window's frame and session: activation, the project choice, connecting and
// disconnecting, the server information, closing, the abort request and the pause.
#include "ftpclient/tf_ftp.h"

#include "components/fensterlage.h"
#include "components/meldungen.h"
#include "components/pause.h"
#include "config/einstellungen.h"
#include "config/kennwortquelle.h"
#include "config/projekte.h"
#include "ftpclient/dateiverwaltung.h"
#include "ftpclient/serverdateienmodell.h"
#include "ftpclient/transferverteiler.h"
#include "net/ftpsitzung.h"
#include "net/ftptls.h"
#include "net/internet.h"
#include "platform/drossel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>

#include <stdexcept>

namespace tarvik {

namespace {
const QString TitelNichtVerbunden = QStringLiteral("FTP-Client   -   nicht verbunden");
const QString TitelVerbunden = QStringLiteral("FTP-Client   -   Server:  ");
} // namespace

void TF_FTP::FormActivate() {
    // 1. State of a fresh opening.
    TransferGroesse = 0;
    ProgressBar->setValue(0);
    Verbunden = false;
    VerbundenMit = QStringLiteral("nicht verbunden");
    Beschaeftigt = false;

    // 2. The extension list, as it stands in "tarvik.asc".
    AsciiListe = AsciiEndungenLesen();

    // 3./4. Projects and the current project's connection data.
    CBProjekte->clear();
    TProjektDaten& p = ProjektDaten();
    if (ProjekteZaehlen() >= 1) {
        QStringList namen;
        ProjektListeLesen(namen);
        CBProjekte->addItems(namen);
        AktuellesProjektLesen();
        ProjektDesFenstersLesen();
    } else {
        p.Server.clear();
        p.Benutzer.clear();
        p.Kennwort.clear();
        p.Port = 21;
        p.Passiv = false;
    }

    // 5./6. Target folder and fields.
    Zielverzeichnis = p.ServerVerzeichnis;
    FelderFuellen();
    // The local side shows the project's folder from the start, not only after connecting.
    LokalesVerzeichnisSetzen(p.LokalesVerzeichnis);

    // 7. Internet connection: the user's first dial-up entry, dialled unless a LAN or an
    // existing connection makes it unnecessary.
    p.InternetVerbindung.clear();
    StartVerbindung.clear();
    try {
        InternetVerbindungErmitteln();
        setzePanelText(1, QStringLiteral("Internet-Verbindung wird aufgebaut ..."));
        InternetVerbinden();
    } catch (const std::exception& fehler) {
        AppException(QString::fromUtf8(fehler.what()));
    }
    setzePanelText(1, {});

    // 8. Title and layout.
    setWindowTitle(TitelNichtVerbunden);
    FormResize();
}

void TF_FTP::ProjektDesFenstersLesen() {
    const TProgrammEinstellungen& e = ProgrammEinstellungen();
    if (!e.AktuellerProjektName.isEmpty()) {
        ProjektDatenLesen(e.AktuellerProjektName);
        // The folder upload's exclusions belong to the project chosen here, not to the one
        // the main window had loaded.
        ProjektAusschlussLesen(e.AktuellerProjektName);
    }
    if (e.AktuellesProjekt != 0)
        CBProjekte->setCurrentIndex(e.AktuellesProjekt - 1);
}

void TF_FTP::FelderFuellen() {
    const TProjektDaten& p = ProjektDaten();
    edServer->setText(p.Server);
    edUser->setText(p.Benutzer);
    edPasswort->setText(p.Kennwort);
    edPort->setText(QString::number(p.Port));
    cbPassive->setChecked(p.Passiv);
    // Passive mode means nothing over SSH: shown, but not to be changed.
    cbPassive->setEnabled(p.Protokoll != 1);
}

void TF_FTP::CBProjekteChange() {
    const int index = CBProjekte->currentIndex();
    if (index < 0)
        return;
    if (Verbunden) {
        // The open session belongs to the project it was opened for: it ends before another
        // project's settings load, so nothing of one project ever goes with the other's.
        if (ServerBeschaeftigt()) {
            if (m_projektNachAktion >= 0 ||
                !Frage(QStringLiteral("Eine Server-Aktion läuft noch.\r\nAbbrechen, die "
                                      "Verbindung trennen und das Projekt wechseln?"),
                       this, {}, true)) {
                if (m_projektNachAktion < 0)
                    CBProjekte->setCurrentIndex(ProgrammEinstellungen().AktuellesProjekt - 1);
                return;
            }
            m_projektNachAktion = index;
            btDisconnectClick();
            return;
        }
        btDisconnectClick();
        StatusAusgabe(QStringLiteral("Verbindung getrennt: ein anderes Projekt wurde gewählt"),
                      Gruen());
    }
    ProjektWechseln(index);
}

void TF_FTP::ProjektWechseln(int index) {
    AktuellesProjektSchreiben(index + 1);
    AktuellesProjektLesen();
    ProjektDesFenstersLesen();
    Zielverzeichnis = ProjektDaten().ServerVerzeichnis;
    FelderFuellen();
}

void TF_FTP::btConnectClick() {
    if (Verbunden) {
        Meldung(QStringLiteral("Sie sind noch verbunden mit: ") + VerbundenMit +
                    QStringLiteral("\r\nBitte vorher disconnecten"),
                this);
        return;
    }
    try {
        if (!ConnectToServer())
            return;
    } catch (const std::exception& fehler) {
        // A port text that is no number: nothing else happens, the error shows in the list.
        AppException(QString::fromUtf8(fehler.what()));
        return;
    }

    TProjektDaten& p = ProjektDaten();
    // The login folder becomes the home folder of this session.
    if (AktDir())
        p.ServerVerzeichnis = AktVerzeichnis;

    setzePanelText(1, QStringLiteral("Lokales Verzeichnis wird gesetzt ..."));
    LokalesVerzeichnisSetzen(p.LokalesVerzeichnis);

    if (p.ServerVerzeichnis.isEmpty())
        p.ServerVerzeichnis = QStringLiteral("/");
    if (Zielverzeichnis.isEmpty())
        Zielverzeichnis = QStringLiteral("/");
    QString ziel = ProgrammEinstellungen().AktuellerProjektName.isEmpty() ? p.ServerVerzeichnis
                                                                          : Zielverzeichnis;
    // A relative project folder ("wetter") lies inside the login folder.
    if (!ziel.startsWith(QLatin1Char('/')))
        ziel = PfadVerbinden(p.ServerVerzeichnis, ziel);
    FormResize();
    setzePanelText(1, QStringLiteral("Knoten werden erstellt ..."));
    BaumOeffnen(ziel);
}

bool TF_FTP::ConnectToServer() {
    setzePanelText(1, QStringLiteral("Verbindung zum Server wird aufgebaut ..."));
    bool zahl = false;
    const QString portText = edPort->text();
    const int port = portText.trimmed().toInt(&zahl);
    if (!zahl)
        throw std::runtime_error(QString(QLatin1Char('\'') + portText +
                                         QStringLiteral("' ist kein gültiger Integerwert"))
                                     .toStdString());

    // The project keeps its password in the keyring or gets it from a command: fetched now,
    // when a connection needs it, unless the user typed one into the field.
    QString kennwort = edPasswort->text();
    TProjektDaten& daten = ProjektDaten();
    if (kennwort.isEmpty() && (!daten.KennwortBefehl.isEmpty() || !daten.KennwortOrt.isEmpty())) {
        QString fehler;
        if (!KennwortBeschaffen(ProgrammEinstellungen().AktuellerProjektName, daten, fehler, true))
            throw std::runtime_error(fehler.toStdString());
        kennwort = daten.Kennwort;
    }
    IdFTP2->setUsername(edUser->text());
    IdFTP2->setPassword(kennwort);
    IdFTP2->setHost(edServer->text().trimmed());
    // The visible switch counts: the box shows the project's value and may be changed for
    // the next connect.
    IdFTP2->setPassive(cbPassive->isChecked());
    // The project's encryption holds here as in the main window: its password never travels
    // in the clear when the project asks for TLS.
    IdFTP2->setTLS(FtpTlsAusWert(ProjektDaten().TLS));
    // Trusted only for the server it was accepted for: the fields may name another one.
    const TProjektDaten& projekt = ProjektDaten();
    IdFTP2->setZertifikatSHA256(projekt.ZertifikatSHA256);
    IdFTP2->setZertifikatFuer(projekt.ZertifikatHost.isEmpty()
                                  ? ZertifikatZiel(projekt.Server, projekt.Port)
                                  : projekt.ZertifikatHost);
    // The project's protocol, key file and pinned host key hold here too; the pin only for the
    // project's own server.
    IdFTP2->setProtokoll(projekt.Protokoll == 1 ? SitzungsProtokoll::Sftp : SitzungsProtokoll::Ftp);
    IdFTP2->setSchluesseldatei(projekt.Schluesseldatei);
    IdFTP2->setHostSchluesselSHA256(projekt.HostschluesselSHA256);
    IdFTP2->setHostSchluesselFuer(ZertifikatZiel(projekt.Server, projekt.Port));
    // The project's speed limit, shared with the window's further connections.
    IdFTP2->setDrossel(Drossel::Gemeinsam(projekt.Bandbreite));
    bool ok = port > 0 && port <= 65535;
    if (ok) {
        IdFTP2->setPort(quint16(port));
        // The project this session is opened for, for every further connection that belongs
        // to it (server, account and passive mode come from the session itself).
        SitzungsProjekt = projekt;
        try {
            IdFTP2->Verbinden();
        } catch (const FtpFehler& fehler) {
            // The reason comes first: host not found, refused, timed out, a certificate.
            StatusAusgabe(QString(fehler.text()).replace(u'\n', u' '), Rot());
            ok = false;
        } catch (...) {
            ok = false;
        }
    }
    if (ok) {
        Verbunden = true;
        VerbundenMit = ProjektDaten().Server;
    } else {
        StatusAusgabe(QStringLiteral("Verbindung fehlgeschlagen"), Rot());
    }

    try {
        IOHandlerZuweisen();
    } catch (...) {
        // Wiring the handler never stops a connect.
    }

    if (Verbunden) {
        const QString tls = IdFTP2->Verschluesselung();
        setWindowTitle(
            TitelVerbunden + ProjektDaten().Server +
            (tls.isEmpty() ? QString() : QStringLiteral("  (verschlüsselt, %1)").arg(tls)));
    } else {
        setWindowTitle(TitelNichtVerbunden);
        ServerSeiteLeeren();
    }
    setzePanelText(1, {});
    return Verbunden;
}

void TF_FTP::IOHandlerZuweisen() {
    // The session's events were wired once when the window was made; the engine moves data in
    // blocks of its own size, so there is nothing left to set here.
    setzePanelText(1, QStringLiteral("IO-Handler wird zugewiesen ..."));
}

void TF_FTP::btDisconnectClick() {
    if (ServerBeschaeftigt()) {
        // The running call is aborted first; the operation around it disconnects once it
        // has ended, so the session is really closed and "&Verbinden" works again.
        m_trennenNachAktion = true;
        Abbruch();
        setzePanelText(1, QStringLiteral("Die Verbindung wird nach dem Abbruch getrennt ..."));
        return;
    }
    try {
        IdFTP2->Trennen();
    } catch (...) {
        // A session that is already gone needs no QUIT.
    }
    // A session that was never open sends no event; the server side is cleared all the same.
    if (Verbunden)
        IdFTP2Disconnected();
}

TF_FTP::Uebertragung::Uebertragung(TF_FTP& fenster) : m_fenster(fenster) {
    if (m_fenster.m_uebertragungen++ == 0)
        m_fenster.m_getrenntWaehrendUebertragung = false;
}

TF_FTP::Uebertragung::~Uebertragung() {
    if (--m_fenster.m_uebertragungen > 0 || !m_fenster.m_getrenntWaehrendUebertragung)
        return;
    m_fenster.m_getrenntWaehrendUebertragung = false;
    bool wieder = false;
    try {
        wieder = m_fenster.IdFTP2->Beschaeftigt() || m_fenster.IdFTP2->Verbunden();
    } catch (...) {
        // No answer: as good as disconnected.
    }
    if (!wieder)
        m_fenster.IdFTP2Disconnected();
}

void TF_FTP::IdFTP2Disconnected() {
    Verbunden = false;
    ServerSeiteLeeren();
    setWindowTitle(TitelNichtVerbunden);
    setzePanelText(1, {});
    setzePanelText(2, {});
    Label3->clear();
}

void TF_FTP::ServerSeiteLeeren() {
    VSTModell->leeren();
    AktKnoten = QModelIndex();
    ServerDateien->leeren();
    ListenOrdner.clear();
}

void TF_FTP::IdFTP2Status(const QString& text) {
    StatusAusgabe(text, Schwarz());
}

void TF_FTP::ServerInformationClick() {
    if (!Verbunden) {
        Meldung(QStringLiteral("Derzeit besteht keine Server-Verbindung"), this);
        return;
    }
    try {
        Meldung(QStringLiteral("Server:   ") + IdFTP2->SystemBeschreibung() +
                    QStringLiteral("\r\nHost:     ") + IdFTP2->Host() +
                    QStringLiteral("\r\nPort:     ") + QString::number(IdFTP2->Port()) +
                    (IdFTP2->Verschluesselung().isEmpty()
                         ? QString()
                         : QStringLiteral("\r\nVerschlüsselt: ") + IdFTP2->Verschluesselung()),
                this, QStringLiteral("Server-Informationen"));
    } catch (...) {
        Meldung(QStringLiteral("Keine Information verfügbar"), this);
    }
}

void TF_FTP::FormClose() {
    AsciiListe.clear();
    if (m_aktiviert && !FensterLageSpeichern(*this, FensterSektion(),
                                             {ShellListViewLokalDateien, ListViewServerDateien}))
        AppException(QStringLiteral("Die Fensterlage konnte nicht in tarvik.ini gespeichert "
                                    "werden"));
    try {
        if (Verbunden || IdFTP2->Verbunden())
            IdFTP2->Trennen();
    } catch (...) {
        // Closing goes on whatever the server says.
    }
}

void TF_FTP::Beenden() {
    close();
}

void TF_FTP::Abbruch() {
    Abgebrochen = true;
    ++Abbrueche;
    try {
        IdFTP2->Abor();
    } catch (...) {
        // Nothing running, or the server did not take it: the flag still ends the loops.
    }
    if (Verteiler)
        Verteiler->Abbrechen();
    btAbbruch->hide();
}

void TF_FTP::Pause(qint64 ms) {
    EreignisseWarten(ms);
}

} // namespace tarvik
