#pragma once
// A folder or multi-file transfer of the FTP client window over several connections. The
// window's own session walks the folders (creates them on the server, lists them) and hands
// each file to a further connection as soon as it is known; once the walk is done it takes
// files itself like the others. Each file's lines come as one block when it is done, never
// mixed with another file's; the progress bar and the speed show the whole transfer. A
// certificate or host key a further connection can't trust fails the transfer.
#include "components/ueberschreibfrage.h"
#include "net/transferverbindung.h"
#include "net/warteschleife.h"

#include <QColor>
#include <QElapsedTimer>

#include <deque>
#include <memory>
#include <vector>

namespace tarvik {

class TF_FTP;

class TransferVerteiler {
public:
    // Opens `weitere` further connections at once; they log in while the walk begins.
    TransferVerteiler(TF_FTP& fenster, int weitere);
    ~TransferVerteiler();
    TransferVerteiler(const TransferVerteiler&) = delete;
    TransferVerteiler& operator=(const TransferVerteiler&) = delete;

    // Queues one file and hands it out when a connection is free.
    void Hochladen(const QString& lokal, const QString& name, const QString& serverOrdner,
                   qint64 groesse);
    void Herunterladen(const QString& entfernt, const QString& lokal, bool ueberschreiben,
                       qint64 groesse);
    // The window's session takes files as well until every file is done (or, after an abort
    // or a lost connection, until the files in hand have ended).
    void Abschliessen();
    void Abbrechen();
    // Asks, for every connection of the transfer, whether a file changed on the server since
    // the upload run sent it is overwritten; "Alle" and "Keine" hold for the transfer.
    UeberschreibFrage& Frage() { return *m_frage; }
    // Progress of the window's own session; counted only while it moves one of the files.
    void Beginn(qint64 maximum);
    void Fortschritt(qint64 anzahl);
    void Ende();

private:
    struct Auftrag {
        bool hoch = true;
        QString lokal;
        QString name;     // uploads: the name on the server
        QString ordner;   // uploads: the server folder
        QString entfernt; // downloads: the full server path
        bool ueberschreiben = true;
        qint64 groesse = 0;
    };
    struct Zeile {
        QString text;
        QColor farbe;
    };
    using Block = QList<Zeile>;
    struct Kanal {
        std::unique_ptr<TransferVerbindung> verbindung; // empty for the window's session
        bool offen = false;
        bool belegt = false;
        bool laeuft = false;
        qint64 anzahl = 0;
    };

    void verbunden(int k, const VerbindenErgebnis& e);
    void grenzeMelden(Block& block);
    void verteilen();
    void starten(int k, const Auftrag& a);
    void fertig(int k, const Auftrag& a, const TransferErgebnis& e);
    void eigenerAuftrag(const Auftrag& a);
    void aufnehmen(Auftrag a);
    bool halt() const;
    bool inFlug() const;
    // Blocks that came while the window's session wrote its own lines wait until it is done.
    void schreiben(const Block& block);
    void zurueckgehaltene();
    // Progress of connection k (0: the window's session).
    void beginn(int k);
    void fortschritt(int k, qint64 anzahl);
    void ende(int k);
    void anzeigen(bool sofort = false);
    FtpTransferType typ(const QString& name) const;

    TF_FTP& m_fenster;
    std::vector<Kanal> m_kanaele; // [0] is the window's session
    std::deque<Auftrag> m_auftraege;
    int m_verbindenOffen = 0;
    int m_abgelehnt = 0;             // connections the server refused
    bool m_grenzeGemeldet = false;   // the line naming the server's limit is written
    bool m_vertrauensFehler = false; // a further connection met an untrusted certificate
    QElapsedTimer m_anmeldung;       // since the further logins began
    bool m_abbruch = false;
    bool m_eigen = false; // the window's session moves a file
    QList<Block> m_zurueck;
    qint64 m_gesamt = 0;   // bytes of every file queued so far
    qint64 m_erledigt = 0; // bytes of the transfers that have ended
    QElapsedTimer m_anzeige;
    WarteSchleife m_warten;
    std::unique_ptr<UeberschreibFrage> m_frage;
};

} // namespace tarvik
