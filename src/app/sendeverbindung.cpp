#include "app/sendeverbindung.h"

#include "net/ftphochladen.h"
#include "net/ftpsitzung.h"
#include "net/ftptls.h"
#include "net/sitzungeinrichten.h"

#include <atomic>
#include <memory>

namespace tarvik {

// Lives on the connection's thread: the session's blocking calls wait there, in a local event
// loop of that thread, and never hold up the window or the other connections.
class SendeVerbindung::Arbeiter : public QObject {
public:
    std::unique_ptr<FtpSitzung> sitzung;
    StatusBlock zeilen; // of the work in hand
    QString ordner;     // the server folder the session is in
    std::atomic<bool> abbruch{false};

    void detail(const QString& text) { zeilen.append({StatusZeile::Detail, text}); }

    void verbinden(SendeVerbindung* verbindung, const TProjektDaten& projekt,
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
        zeilen.clear();
        try {
            sitzung->Verbinden();
            e.verbunden = true;
        } catch (const FtpFehler& f) {
            e.code = f.code();
            e.fehler = QString(f.text()).replace(u'\n', u' ');
        } catch (const std::exception& f) {
            e.fehler = QString::fromUtf8(f.what());
        }
        e.zeilen = std::move(zeilen);
        zeilen.clear();
    }

    void senden(const SendeAuftrag& a, SendeErgebnis& e) {
        zeilen.clear();
        if (abbruch || !sitzung) {
            e.zeilen = std::move(zeilen);
            return;
        }
        try {
            if (ordner != a.ziel) {
                try {
                    sitzung->Cwd(a.ziel);
                    ordner = a.ziel;
                    detail(QStringLiteral("Auf Verzeichnis ") + a.ziel +
                           QStringLiteral(" gewechselt"));
                } catch (const FtpFehler&) {
                    ordner.clear();
                    detail(QStringLiteral("Fehler beim Wechseln auf Verzeichnis ") + a.ziel);
                    e.zeilen = std::move(zeilen);
                    return;
                }
            }
            if (sitzung->TransferType() != a.typ) {
                const bool ascii = a.typ == FtpTransferType::Ascii;
                try {
                    sitzung->setTransferType(a.typ);
                    detail(ascii ? QStringLiteral("Übertragungs-Modus: ASCII")
                                 : QStringLiteral("Übertragungs-Modus: BINÄR"));
                } catch (const FtpFehler&) {
                    detail(ascii ? QStringLiteral("Fehler beim Umschalten auf ASCII")
                                 : QStringLiteral("Fehler beim Umschalten auf BINÄR"));
                }
            }
            FtpHochladen& hochladen = FtpHochladen::Fuer(*sitzung);
            // A broken line is made anew by this connection on its own, as over one.
            hochladen.SendenWiederholt(
                a.quelle, a.name, a.sicher, [this](const QString& text) { detail(text); },
                [this] { return abbruch.load(); });
            e.erfolg = true;
            e.inhalt = hochladen.Inhalt();
        } catch (const std::exception& f) {
            detail(QString::fromUtf8(f.what()));
            e.uebertragungsFehler = true;
        }
        e.zeilen = std::move(zeilen);
        zeilen.clear();
    }
};

SendeVerbindung::SendeVerbindung(const TProjektDaten& projekt, const QString& fingerabdruck,
                                 const QString& passphrase, int timeout, QObject* parent)
    : QObject(parent), m_arbeiter(new Arbeiter), m_projekt(projekt), m_fingerabdruck(fingerabdruck),
      m_passphrase(passphrase), m_timeout(timeout) {
    m_thread.setObjectName(QStringLiteral("Verbindung"));
    m_arbeiter->moveToThread(&m_thread);
    // The worker and its session go on their own thread, once its loop has ended.
    connect(&m_thread, &QThread::finished, m_arbeiter, &QObject::deleteLater);
    m_thread.start();
}

SendeVerbindung::~SendeVerbindung() {
    // A running call ends within one short wait; the session then closes with QUIT.
    Abbrechen();
    m_thread.quit();
    m_thread.wait();
}

void SendeVerbindung::Verbinden(std::function<void(const VerbindenErgebnis&)> fertig) {
    m_beschaeftigt = true;
    QMetaObject::invokeMethod(
        m_arbeiter,
        [this, a = m_arbeiter, projekt = m_projekt, fp = m_fingerabdruck, pass = m_passphrase,
         t = m_timeout, fertig = std::move(fertig)] {
            VerbindenErgebnis e;
            a->verbinden(this, projekt, fp, pass, t, e);
            // Back on the window's thread; dropped when this object is gone by then.
            QMetaObject::invokeMethod(
                this,
                [this, e, fertig] {
                    m_beschaeftigt = false;
                    fertig(e);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void SendeVerbindung::Senden(const SendeAuftrag& auftrag,
                             std::function<void(const SendeErgebnis&)> fertig) {
    m_beschaeftigt = true;
    QMetaObject::invokeMethod(
        m_arbeiter,
        [this, a = m_arbeiter, auftrag, fertig = std::move(fertig)] {
            SendeErgebnis e;
            a->senden(auftrag, e);
            QMetaObject::invokeMethod(
                this,
                [this, e, fertig] {
                    m_beschaeftigt = false;
                    fertig(e);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void SendeVerbindung::Abbrechen() {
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
