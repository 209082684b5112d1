#pragma once
// The upload run over several connections: the window's own session is connection 1, the
// others are TransferVerbindung objects opened for the run. On the window's thread it hands out
// the marked files, has connection 1 create the server folders before their files are handed
// out, writes each file's status lines as one block when it is done, records each file as sent
// once its upload is confirmed, and shows the progress of the whole run. A server that refuses
// further connections lowers their number; one whose certificate or host key a further
// connection can't trust fails the run. Publishing at once (AllesAufEinmal) stages every file
// first and switches them all together at the end (veroeffentlichen.cpp in this folder).
#include "app/sendeziel.h"
#include "net/transferverbindung.h"
#include "net/warteschleife.h"
#include "platform/uploadstatus.h"

#include <QElapsedTimer>
#include <QTimer>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace tarvik {

class TF_Uploader;

// Further connections kept open between runs (the bursts of a watched folder), for one project.
struct VerbindungsVorrat {
    QString projekt;
    std::vector<std::unique_ptr<TransferVerbindung>> verbindungen;
};

class SendeVerteiler {
public:
    // `verbindungen`: the project's number of connections (2..8), connection 1 included.
    SendeVerteiler(TF_Uploader& fenster, QObject* sender, int verbindungen);
    ~SendeVerteiler();
    SendeVerteiler(const SendeVerteiler&) = delete;
    SendeVerteiler& operator=(const SendeVerteiler&) = delete;

    // Sends every marked row; `rest` and `restBytes` count down as the run's loop does.
    void Senden(qint64& rest, qint64& restBytes);
    // The user's abort: every connection stops its transfer, no file starts any more.
    void Abbrechen();
    // For the watchdog's end of the program: the temporary copies in flight go.
    void TempKopienEntfernen();
    // While set, runs take their further connections from it and give back the ones still
    // logged in at their end (not after an abort).
    static inline VerbindungsVorrat* Vorrat = nullptr;
    // Publishing at once: every file is staged, then all are switched together.
    bool AufEinmal() const { return m_aufEinmal; }
    // Connection 1 staged its file (EineDateiSenden): it is switched with the others.
    void Bereitgestellt(const std::optional<DateiWerte>& werte, const InhaltsHash& inhalt,
                        const ServerStand& stand, const BereitgestellteDatei& datei);
    // Progress of connection `k` (0: the window's session).
    void Beginn(int k, qint64 maximum);
    void Fortschritt(int k, qint64 anzahl);
    void Ende(int k);

private:
    struct Datei {
        int zeile = 0;
        QString name;
        QString pfad;
        QByteArray pfadLokal;
        qint64 groesse = 0;
        int ordner = 0;
    };
    struct Ordner {
        QString pfad;
        std::deque<int> dateien; // not yet handed out, in the grid's order
    };
    struct Kanal {
        std::unique_ptr<TransferVerbindung> verbindung; // empty for connection 1
        bool offen = false;                             // logged in and usable
        int datei = -1;                                 // the file in flight
        std::optional<DateiWerte> werte;                // its values before it was sent
        std::unique_ptr<TempKopie> kopie;
        bool laeuft = false; // a transfer is under way
        qint64 anzahl = 0;
        qint64 maximum = 0;
        QElapsedTimer letzte; // since the last progress
        QString text;         // panel 0's text for its file
        qint64 beginn = 0;    // order of the transfers' starts
    };

    // A staged file waiting for the switch, with what is recorded once it is switched.
    struct Gestellt {
        int datei = 0;
        std::optional<DateiWerte> werte;
        InhaltsHash inhalt;
        ServerStand stand;
        BereitgestellteDatei b;
    };

    void sammeln();
    // After the uploads: the switch when every file is staged, else the staged files go.
    void abschliessen();
    void veroeffentlichen();
    void gestellteEntfernen();
    // The staged files of m_gestellt spread over the connections that are open (0 first).
    std::vector<QList<int>> aufteilen() const;
    void alsGesendetMerken(const Datei& f, const std::optional<DateiWerte>& werte,
                           const InhaltsHash& inhalt, const ServerStand& stand);
    void verbindungenStarten(int weitere);
    void verbunden(int k, const VerbindenErgebnis& e);
    void grenzeMelden();
    void ordnerAnlegen();
    int dateiNehmen();
    void verteilen();
    bool auftragStarten(int k, int d);
    void gesendet(int k, const TransferErgebnis& e);
    void eigeneDatei(int d);
    bool halt() const;
    bool inFlug() const;
    void anzeigen();
    void zeile(const QString& text);
    void restZaehlen(const Datei& f);
    void markeSchreiben();
    void waechterPruefen();

    TF_Uploader& m_fenster;
    QObject* m_sender;
    int m_verbindungen;
    std::vector<Datei> m_dateien;
    std::vector<Ordner> m_ordner;
    int m_bereit = 0;       // folders [0, m_bereit) are there on the server
    int m_ordnerZeiger = 0; // first ready folder that may still hold files
    std::vector<Kanal> m_kanaele;
    qint64 m_beginne = 0;          // transfers started in this run
    int m_verbindenOffen = 0;      // connections still logging in
    int m_abgelehnt = 0;           // connections the server refused
    bool m_grenzeGemeldet = false; // the line naming the server's limit is written
    QElapsedTimer m_anmeldung;     // since the further logins began
    bool m_fehler = false;         // a file failed on a further connection, or its login
                                   // met a certificate or host key it cannot trust
    bool m_abbruch = false;        // the user aborted
    bool m_ordnerFehler = false;   // a server folder could not be reached or created
    bool m_aufEinmal = false;
    std::vector<Gestellt> m_gestellt;
    int m_eigene = -1;     // the file connection 1 sends
    int m_schaltOffen = 0; // further connections still switching (or removing)
    qint64* m_rest = nullptr;
    qint64* m_restBytes = nullptr;
    WarteSchleife m_warten;
    QTimer m_waechter;
};

} // namespace tarvik
