#include "net/transferverbindung.h"

#include "net/ftpherunterladen.h"
#include "net/ftphochladen.h"
#include "net/ftppruefung.h"
#include "net/ftpsitzung.h"
#include "net/ftptls.h"
#include "net/neuerversuch.h"
#include "net/sftp/sftpmaschine.h"
#include "net/sitzungeinrichten.h"
#include "net/veroeffentlichen.h"

#include <atomic>
#include <memory>

namespace tarvik {

// Lives on the connection's thread: the session's blocking calls wait there, in a local event
// loop of that thread, and never hold up the window or the other connections.
class TransferVerbindung::Arbeiter : public QObject {
public:
    std::unique_ptr<FtpSitzung> sitzung;
    StatusBlock zeilen; // of the work in hand
    std::atomic<bool> abbruch{false};

    void detail(const QString& text) { zeilen.append({StatusZeile::Detail, text}); }

    void verbinden(TransferVerbindung* verbindung, const TProjektDaten& projekt,
                   const QString& fingerabdruck, const QString& passphrase, int timeout,
                   VerbindenErgebnis& e) {
        sitzung = std::make_unique<FtpSitzung>();
        sitzung->setObjectName(QStringLiteral("Verbindung"));
        SitzungEinrichten(*sitzung, projekt);
        sitzung->setTimeout(timeout);
        // What the first connection settled holds for the others: the certificate or host
        // key the user accepted, and the key file's passphrase.
        if (!fingerabdruck.isEmpty() && sitzung->Protokoll() == SitzungsProtokoll::Sftp) {
            sitzung->setHostSchluesselSHA256(fingerabdruck);
            sitzung->setHostSchluesselFuer(ZertifikatZiel(projekt.Server, projekt.Port));
        } else if (!fingerabdruck.isEmpty()) {
            sitzung->setZertifikatSHA256(fingerabdruck);
            sitzung->setZertifikatFuer(ZertifikatZiel(projekt.Server, projekt.Port));
        }
        sitzung->setPassphrase(passphrase);
        connect(sitzung.get(), &FtpSitzung::Status, this, [this](FtpStatus, const QString& text) {
            zeilen.append({StatusZeile::Status, text});
        });
        // An abort that came between two calls of an upload (the session took no abort then)
        // stops the next transfer as soon as it moves.
        const auto nachAbbruch = [this] {
            if (abbruch)
                sitzung->Abor();
        };
        connect(sitzung.get(), &FtpSitzung::WorkBegin, this, nachAbbruch);
        connect(sitzung.get(), &FtpSitzung::Work, this, nachAbbruch);
        // Progress goes to the window's thread (the receiver lives there).
        connect(sitzung.get(), &FtpSitzung::WorkBegin, verbindung,
                [verbindung](FtpWorkMode, qint64 n) { emit verbindung->WorkBegin(n); });
        connect(sitzung.get(), &FtpSitzung::Work, verbindung,
                [verbindung](FtpWorkMode, qint64 n) { emit verbindung->Work(n); });
        connect(sitzung.get(), &FtpSitzung::WorkEnd, verbindung,
                [verbindung](FtpWorkMode) { emit verbindung->WorkEnd(); });
        try {
            sitzung->Verbinden();
            e.verbunden = true;
        } catch (const FtpZertifikatFehler& f) {
            e.vertrauen = true;
            e.fehler = QString(f.text()).replace(u'\n', u' ');
        } catch (const SftpHostSchluesselFehler& f) {
            e.vertrauen = true;
            e.fehler = QString(f.text()).replace(u'\n', u' ');
        } catch (const FtpFehler& f) {
            e.code = f.code();
            e.fehler = QString(f.text()).replace(u'\n', u' ');
        } catch (const std::exception& f) {
            e.fehler = QString::fromUtf8(f.what());
        }
    }

    // Sets the file's transfer type; a line only when it changes.
    void typSetzen(FtpTransferType typ, const QString& asciiZeile, const QString& binaerZeile) {
        if (sitzung->TransferType() == typ)
            return;
        const bool ascii = typ == FtpTransferType::Ascii;
        try {
            sitzung->setTransferType(typ);
            detail(ascii ? asciiZeile : binaerZeile);
        } catch (const FtpFehler&) {
            detail(ascii ? QStringLiteral("Fehler beim Umschalten auf ASCII")
                         : QStringLiteral("Fehler beim Umschalten auf BINÄR"));
        }
    }

    void fehlgeschlagen(const QString& grund, TransferErgebnis& e) {
        detail(grund);
        e.fehler = grund;
        e.uebertragungsFehler = true;
    }

    void senden(const SendeAuftrag& a, const QString& asciiZeile, const QString& binaerZeile,
                TransferErgebnis& e) {
        if (abbruch || !sitzung)
            return;
        try {
            // Where the session stands is asked of it, not remembered here: after a new
            // connection (a broken line mended during the last file) it stands elsewhere.
            if (sitzung->AktuellerOrdner() != a.ziel) {
                try {
                    MitNeuenVersuchen(
                        *sitzung, [&] { sitzung->Cwd(a.ziel); },
                        [this](const QString& text) { detail(text); },
                        [this] { return abbruch.load(); });
                    detail(QStringLiteral("Auf Verzeichnis ") + a.ziel +
                           QStringLiteral(" gewechselt"));
                } catch (const FtpFehler& f) {
                    e.fehler = QStringLiteral("Fehler beim Wechseln auf Verzeichnis ") + a.ziel;
                    detail(f.text());
                    detail(e.fehler);
                    return;
                }
            }
            typSetzen(a.typ, asciiZeile, binaerZeile);
            FtpHochladen& hochladen = FtpHochladen::Fuer(*sitzung);
            hochladen.setZeitBehalten(a.zeitBehalten);
            if (!a.ursprung.isEmpty())
                hochladen.UrsprungSetzen(a.quelle, a.ursprung, a.kennung);
            hochladen.ErwartetSetzen(a.erwartet, a.ueberschreiben);
            hochladen.SicherungSetzen(a.sicherung);
            // A broken line is made anew by this connection on its own, as over one.
            const auto melder = [this](const QString& text) { detail(text); };
            const auto abgebrochen = [this] { return abbruch.load(); };
            if (a.sicher && a.bereitstellen)
                e.gestellt =
                    hochladen.BereitstellenWiederholt(a.quelle, a.name, melder, abgebrochen);
            else
                hochladen.SendenWiederholt(a.quelle, a.name, a.sicher, melder, abgebrochen);
            e.erfolg = true;
            e.inhalt = hochladen.Inhalt();
            e.server = hochladen.Stand();
        } catch (const ServerGeaendertFehler& f) {
            detail(f.text());
            e.fehler = f.text();
            e.geaendert = true;
        } catch (const FtpFehler& f) {
            fehlgeschlagen(f.text(), e);
        } catch (const std::exception& f) {
            fehlgeschlagen(QString::fromUtf8(f.what()), e);
        }
    }

    void umschalten(const QList<BereitgestellteDatei>& dateien, bool entfernen,
                    UmschaltErgebnis& e) {
        const auto melder = [this](const QString& text) { detail(text); };
        if (!sitzung) {
            for (qsizetype i = 0; i < dateien.size(); ++i) {
                e.erfolg.append(false);
                e.fehler.append(QStringLiteral("Keine Verbindung zum Server."));
            }
            return;
        }
        if (entfernen) {
            // Removal is never held up by an abort: it is what an abort asks for.
            BereitgestellteEntfernen(*sitzung, dateien, melder);
            return;
        }
        for (const Umschaltung& u : Veroeffentlichen(*sitzung, dateien, melder)) {
            e.erfolg.append(u.erfolg);
            e.fehler.append(u.fehler);
        }
    }

    void holen(const HoleAuftrag& a, const QString& asciiZeile, const QString& binaerZeile,
               TransferErgebnis& e) {
        if (abbruch || !sitzung)
            return;
        try {
            typSetzen(a.typ, asciiZeile, binaerZeile);
            // Into a hidden partial file, continued after a broken line, renamed when whole.
            HerunterladenWiederholt(
                *sitzung, a.entfernt, a.lokal, a.ueberschreiben,
                [this](const QString& text) { detail(text); }, [this] { return abbruch.load(); });
            e.erfolg = true;
        } catch (const FtpFehler& f) {
            fehlgeschlagen(f.text(), e);
        } catch (const std::exception& f) {
            fehlgeschlagen(QString::fromUtf8(f.what()), e);
        }
    }

    void auflisten(const QString& ordner, ListenErgebnis& e) {
        if (abbruch || !sitzung)
            return;
        const bool sftp = sitzung->Protokoll() == SitzungsProtokoll::Sftp;
        try {
            // MLSD shows hidden entries by itself; LIST needs "-a".
            MitNeuenVersuchen(
                *sitzung,
                [&] {
                    e.eintraege =
                        sitzung->Auflisten(sftp ? ordner : QStringLiteral("-a ") + ordner);
                },
                [this](const QString& text) { detail(text); }, [this] { return abbruch.load(); });
            e.erfolg = true;
            // Where FEAT names MLST, the listing came by MLSD (times in UTC seconds).
            e.sekundengenau = sftp;
            for (const QString& f : sitzung->Features())
                e.sekundengenau |= f.startsWith(QLatin1String("MLST"), Qt::CaseInsensitive);
        } catch (const FtpFehler& f) {
            e.art = f.art();
            e.vielleichtNichtDa = VielleichtNichtDa(f);
            e.fehler = f.text();
        } catch (const std::exception& f) {
            e.fehler = QString::fromUtf8(f.what());
        }
    }

    void pruefsummen(const QStringList& pfade, PruefsummenErgebnis& e) {
        if (abbruch || !sitzung)
            return;
        try {
            // The engine's own hash (FTP: HASH or an X command, SFTP: check-file), in the form
            // the record keeps ("sha-256:<hex>").
            const ServerHashArt art = sitzung->HashArt();
            if (art.befehl == FtpHashBefehl::Keiner)
                return;
            const QByteArray name = ArtName(art.art).toLower().toLatin1();
            for (const QString& pfad : pfade) {
                if (abbruch)
                    return;
                if (const auto hex = sitzung->Hash(pfad))
                    e.hashes.insert(pfad, name + ':' + *hex);
            }
        } catch (const FtpFehler& f) {
            // Without the hashes the times and sizes decide, as on a server without them.
            detail(f.text());
        }
    }
};

TransferVerbindung::TransferVerbindung(const TProjektDaten& projekt, const QString& fingerabdruck,
                                       const QString& passphrase, int timeout, QObject* parent)
    : QObject(parent), m_arbeiter(new Arbeiter), m_projekt(projekt), m_fingerabdruck(fingerabdruck),
      m_passphrase(passphrase), m_timeout(timeout) {
    m_thread.setObjectName(QStringLiteral("Verbindung"));
    m_arbeiter->moveToThread(&m_thread);
    // The worker and its session go on their own thread, once its loop has ended.
    connect(&m_thread, &QThread::finished, m_arbeiter, &QObject::deleteLater);
    m_thread.start();
}

TransferVerbindung::~TransferVerbindung() {
    // A running call ends within one short wait; the session then closes with QUIT.
    Abbrechen();
    m_thread.quit();
    m_thread.wait();
}

template <typename Ergebnis>
void TransferVerbindung::auftrag(std::function<void(Arbeiter&, Ergebnis&)> arbeit,
                                 std::function<void(const Ergebnis&)> fertig) {
    m_beschaeftigt = true;
    QMetaObject::invokeMethod(
        m_arbeiter,
        [this, a = m_arbeiter, arbeit = std::move(arbeit), fertig = std::move(fertig)] {
            Ergebnis e;
            a->zeilen.clear();
            arbeit(*a, e);
            e.zeilen = std::move(a->zeilen);
            a->zeilen.clear();
            // Back on the window's thread; dropped when this object is gone by then.
            QMetaObject::invokeMethod(
                this,
                [this, e = std::move(e), fertig] {
                    m_beschaeftigt = false;
                    fertig(e);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void TransferVerbindung::setTypZeilen(const QString& ascii, const QString& binaer) {
    m_typAscii = ascii;
    m_typBinaer = binaer;
}

void TransferVerbindung::Verbinden(std::function<void(const VerbindenErgebnis&)> fertig) {
    auftrag<VerbindenErgebnis>(
        [this, projekt = m_projekt, fp = m_fingerabdruck, pass = m_passphrase, t = m_timeout](
            Arbeiter& a, VerbindenErgebnis& e) { a.verbinden(this, projekt, fp, pass, t, e); },
        std::move(fertig));
}

void TransferVerbindung::Senden(const SendeAuftrag& auftragDaten,
                                std::function<void(const TransferErgebnis&)> fertig) {
    auftrag<TransferErgebnis>(
        [auftragDaten, ascii = m_typAscii, binaer = m_typBinaer](Arbeiter& a, TransferErgebnis& e) {
            a.senden(auftragDaten, ascii, binaer, e);
        },
        std::move(fertig));
}

void TransferVerbindung::Holen(const HoleAuftrag& auftragDaten,
                               std::function<void(const TransferErgebnis&)> fertig) {
    auftrag<TransferErgebnis>(
        [auftragDaten, ascii = m_typAscii, binaer = m_typBinaer](Arbeiter& a, TransferErgebnis& e) {
            a.holen(auftragDaten, ascii, binaer, e);
        },
        std::move(fertig));
}

void TransferVerbindung::Auflisten(const QString& ordner,
                                   std::function<void(const ListenErgebnis&)> fertig) {
    auftrag<ListenErgebnis>([ordner](Arbeiter& a, ListenErgebnis& e) { a.auflisten(ordner, e); },
                            std::move(fertig));
}

void TransferVerbindung::Pruefsummen(const QStringList& pfade,
                                     std::function<void(const PruefsummenErgebnis&)> fertig) {
    auftrag<PruefsummenErgebnis>(
        [pfade](Arbeiter& a, PruefsummenErgebnis& e) { a.pruefsummen(pfade, e); },
        std::move(fertig));
}

namespace {
struct WachErgebnis {
    bool steht = false;
    StatusBlock zeilen; // dropped: a NOOP a minute is no news
};
} // namespace

void TransferVerbindung::Wachhalten(std::function<void(bool)> fertig) {
    auftrag<WachErgebnis>(
        [](Arbeiter& a, WachErgebnis& e) {
            if (!a.abbruch && a.sitzung)
                e.steht = VerbindungWachhalten(*a.sitzung);
        },
        [fertig = std::move(fertig)](const WachErgebnis& e) { fertig(e.steht); });
}

void TransferVerbindung::Umschalten(const QList<BereitgestellteDatei>& dateien,
                                    std::function<void(const UmschaltErgebnis&)> fertig) {
    auftrag<UmschaltErgebnis>(
        [dateien](Arbeiter& a, UmschaltErgebnis& e) { a.umschalten(dateien, false, e); },
        std::move(fertig));
}

void TransferVerbindung::Entfernen(const QList<BereitgestellteDatei>& dateien,
                                   std::function<void(const UmschaltErgebnis&)> fertig) {
    auftrag<UmschaltErgebnis>(
        [dateien](Arbeiter& a, UmschaltErgebnis& e) { a.umschalten(dateien, true, e); },
        std::move(fertig));
}

void TransferVerbindung::Abbrechen() {
    m_arbeiter->abbruch = true;
    // Runs on the connection's thread inside the waiting call's event loop.
    QMetaObject::invokeMethod(
        m_arbeiter,
        [a = m_arbeiter] {
            if (a->sitzung)
                a->sitzung->Abor();
        },
        Qt::QueuedConnection);
}

} // namespace tarvik
