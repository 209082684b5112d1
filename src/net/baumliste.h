#pragma once
// Lists a whole server folder tree over several connections at once: each connection lists one
// folder at a time, the folders it finds go back into one queue on the window's thread, and the
// call returns when every folder is listed. Only the folders the caller asks for are entered:
// a server may show a link to a folder as a folder (MLSD of pyftpdlib does), and a walk that
// entered every one would never end. The window stays alive meanwhile; the progress names the
// folders listed and the entries seen.
#include "net/transferverbindung.h"
#include "net/warteschleife.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace tarvik {

struct BaumErgebnis {
    bool erfolg = false;
    bool wurzelFehlt = false; // the top folder is not there (nothing below it is either)
    QString fehler;
    // Every entry below the top folder by its full server path, folders included.
    QHash<QString, FtpListenEintrag> eintraege;
    QSet<QString> ordner; // the folders listed, the top folder included
    // Every listing gave its times to the second (MLSD, SFTP); else LIST minutes or days.
    bool sekundengenau = true;
    qint64 gesehen = 0; // entries seen
};

class BaumListe {
public:
    using Fortschritt = std::function<void(qint64 ordner, qint64 eintraege)>;
    using Zeilen = std::function<void(const StatusBlock&)>;
    // Whether a folder found (full path) is listed too; empty: none is.
    using Betreten = std::function<bool(const QString&)>;

    // `fingerabdruck`, `passphrase` as for TransferVerbindung; `verbindungen` 1..8.
    BaumListe(const TProjektDaten& projekt, QString fingerabdruck, QString passphrase, int timeout,
              int verbindungen);
    ~BaumListe();
    BaumListe(const BaumListe&) = delete;
    BaumListe& operator=(const BaumListe&) = delete;

    // Lists `wurzel` (full path) and every folder below it that `betreten` takes. Blocks while
    // window messages are processed; `zeilen` gets each connection's status lines. When
    // `abgebrochen` answers true (asked several times a second), every listing stops.
    BaumErgebnis Lesen(const QString& wurzel, const Betreten& betreten,
                       const Fortschritt& fortschritt, const Zeilen& zeilen,
                       const std::function<bool()>& abgebrochen = {});
    // After a Lesen that succeeded, over its connections: the server's hashes of the files
    // (full paths) where its FEAT offers a hash command; see TransferVerbindung::Pruefsummen.
    QHash<QString, QByteArray> Pruefsummen(const QStringList& pfade, const Zeilen& zeilen,
                                           const std::function<bool()>& abgebrochen = {});
    // Stops every listing; Lesen then ends without success.
    void Abbrechen();

private:
    struct Kanal {
        std::unique_ptr<TransferVerbindung> verbindung;
        bool offen = false;
        bool frei = true;
    };
    void verteilen();
    void gelistet(int k, const QString& ordner, const ListenErgebnis& e);
    void scheitern(const QString& grund);
    void hashesVerteilen();

    TProjektDaten m_projekt;
    QString m_fingerabdruck;
    QString m_passphrase;
    int m_timeout;
    int m_verbindungen;
    std::vector<Kanal> m_kanaele;
    std::deque<QString> m_warteschlange;
    std::deque<QStringList> m_hashAuftraege;
    QHash<QString, QByteArray> m_hashes;
    QString m_wurzel;
    Betreten m_betreten;
    int m_laufend = 0; // listings under way
    int m_verbindenOffen = 0;
    QString m_verbindenFehler; // the first refusal of a login
    bool m_ende = false;
    bool m_abbruch = false;
    BaumErgebnis m_ergebnis;
    Zeilen m_zeilen;
    WarteSchleife m_warten;
};

} // namespace tarvik
