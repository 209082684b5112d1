#pragma once
// The file list of the FTP client window's server side: one row per listing entry that is not
// a folder, five columns ("Dateiname", "Größe", "Datum", "Attribute", "Index"), kept in the
// order of the current sort as rows arrive.
#include <QAbstractTableModel>
#include <QDateTime>
#include <QString>

#include <vector>

namespace tarvik {

struct ServerDatei {
    QString name;
    qint64 groesse = 0;
    QDateTime zeit;
    QString rechte;
    qint64 index = 0; // position in the server's listing, folders included
};

// Compares two rows by the sort column: negative when a comes first. Names and attributes go
// A to Z (letters without regard to case, other characters by code), sizes, times and indexes
// largest first; umgekehrt turns the order round. Equal keys compare equal.
int ServerDateienVergleichen(const ServerDatei& a, const ServerDatei& b, int spalte,
                             bool umgekehrt);

// The text of the "Datum" column: "dd.mm.yyyy hh:mm".
QString ServerDateiDatum(const QDateTime& zeit);

class ServerDateienModell : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ServerDateienModell(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    void leeren();
    // Replaces all rows by `dateien`, sorted as one insertion after the other would place them
    // (stable), with a single reset of the view.
    void setzen(std::vector<ServerDatei> dateien, int spalte, bool umgekehrt);
    // Sorts all rows (stable).
    void sortieren(int spalte, bool umgekehrt);

    const ServerDatei& datei(int zeile) const { return m_dateien[size_t(zeile)]; }
    const std::vector<ServerDatei>& dateien() const { return m_dateien; }

    // Mime type of rows dragged out of the list; the data is the owning window's drag mark.
    static QString MimeTyp() { return QStringLiteral("application/x-tarvik-serverdateien"); }
    void setzeZugKennung(const QByteArray& kennung) { m_zugKennung = kennung; }

private:
    std::vector<ServerDatei> m_dateien;
    QByteArray m_zugKennung;
};

} // namespace tarvik
