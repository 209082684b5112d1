#pragma once
// The local selection as a table of five columns: mark (" + " or "   "), file name, folder
// (ending in "/"), size in plain digits and the last-write time in the locale's short date and
// long time format. Rows keep the order in which the search found them. Counters and sizes are
// 64-bit. The upload-state store is the lasting flag; the marks are its on-screen copy.
// After the files come the deletions planned on the server, marked " − " with their server
// path; their marks live only here (an unmarked one is left alone by the next run) and they
// count in none of the file counters. A sixth column, "Server", holds what the last comparison
// with the server found for each file.
#include "app/lokaledateiensuche.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <vector>

namespace tarvik {

class UploadStatus;

class LokaleDateienModell : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Spalte {
        SpalteNeu,
        SpalteName,
        SpalteVerzeichnis,
        SpalteBytes,
        SpalteDatum,
        SpalteServer
    };
    static inline const QString MarkText = QStringLiteral(" + ");
    static inline const QString LeerText = QStringLiteral("   ");
    static inline const QString LoeschText = QStringLiteral(" \u2212 ");

    explicit LokaleDateienModell(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Reads the selection anew: every file of the tree that matches the masks; a file is marked
    // when the store says it is new or changed. The store's rows come from one query. With
    // inhaltsvergleich, a file whose values changed but whose size did not is hashed, and when
    // its bytes are the ones sent its row is refreshed and it is not marked.
    void Einlesen(const QString& lokalesVerzeichnis, const QString& dateimaske,
                  bool unterverzeichnisse, UploadStatus& speicher, bool inhaltsvergleich = true);
    void leeren();
    // Shows exactly these files, in this order, each with its folder path and mark: the changes
    // of a watched folder, without reading the tree.
    struct Fund {
        QByteArray pfad;
        SuchEintrag eintrag;
        bool neu = false;
    };
    void DateienSetzen(const std::vector<Fund>& funde);

    // Writes one row for a file found in `pfad` and updates the counters; always true.
    bool DateiEintragen(const QByteArray& pfad, const SuchEintrag& eintrag, bool neu);

    // The text of a cell as the grid shows it.
    QString Text(int zeile, int spalte) const;
    QString Name(int zeile) const;
    QString Verzeichnis(int zeile) const;
    // Full path of the row's file (folder + name), as text and as local 8-bit path.
    QString VollerPfad(int zeile) const;
    QByteArray VollerPfadLokal(int zeile) const;
    qint64 Groesse(int zeile) const;
    bool Markiert(int zeile) const;

    // Changes the mark of a row in the grid and the counters (the store is the caller's task).
    void MarkierungSetzen(int zeile, bool markiert);
    // Marks or unmarks every row (the counters follow).
    void AlleMarkierungenSetzen(bool markiert);
    // The planned deletions after the file rows, all marked (server paths; folders apart).
    void LoeschungenSetzen(const QStringList& dateien, const QStringList& ordner);
    // Whether a row is a planned deletion rather than a file.
    bool IstLoeschung(int zeile) const;
    bool LoeschungMarkiert(int zeile) const;
    qint64 AnzahlLoeschungen() const { return static_cast<qint64>(m_loeschen.size()); }
    qint64 AnzahlLoeschungenMarkiert() const;
    qint64 DateiLoeschungenMarkiert() const; // the marked ones that are files
    // Server paths of the deletions the user unmarked.
    QStringList NichtMarkierteLoeschungen() const;

    // The column "Server": what the last comparison with the server found for each file row
    // (in row order; missing ones stay empty). Every read of the selection empties it.
    void ServerGruendeSetzen(const QStringList& gruende);

    // Local paths of every file row, in row order.
    QList<QByteArray> AllePfade() const;

    qint64 AnzahlDateien() const { return static_cast<qint64>(m_zeilen.size()); }
    qint64 AnzahlMarkiert() const { return m_anzahlMarkiert; }
    qint64 BytesGesamt() const { return m_bytesGesamt; }
    qint64 BytesMarkiert() const { return m_bytesMarkiert; }

private:
    struct Zeile {
        QByteArray name;
        qint64 groesse = 0;
        qint64 mtimeNs = 0;
        int ordner = 0; // index into m_ordner
        bool markiert = false;
    };
    QString datumText(qint64 mtimeNs) const;
    struct Loeschung {
        QString serverpfad;
        bool ordner = false;
        bool markiert = true;
    };
    QString loeschText(const Loeschung& l, int spalte) const;
    std::vector<Loeschung> m_loeschen;

    std::vector<Zeile> m_zeilen;
    QStringList m_serverGrund;  // per file row, while a comparison's reasons are shown
    QList<QByteArray> m_ordner; // folder paths, each stored once
    QStringList m_ordnerText;   // the same as text
    QHash<QByteArray, int> m_ordnerIndex;
    qint64 m_anzahlMarkiert = 0;
    qint64 m_bytesGesamt = 0;
    qint64 m_bytesMarkiert = 0;
    QString m_datumFormat; // locale's short date + long time
};

} // namespace tarvik
