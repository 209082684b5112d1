#pragma once
// Rows of the server grid: name, size, date and rights of each entry of the listed folder, in
// the order of the server's listing. Like the grid it stands for, it never has fewer than one
// row: an empty folder shows one empty row under the header. Folder rows are painted silver; the
// size column is right-aligned and the date column centred.
#include <QAbstractTableModel>
#include <QList>
#include <QLocale>
#include <QStringList>

namespace tarvik {

struct FtpListenEintrag;

class ServerListeModell : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Spalte { Name = 0, Groesse = 1, Datum = 2, Attribute = 3 };

    explicit ServerListeModell(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;

    // One empty row.
    void leeren();
    void setzeZeilen(QList<QStringList> zeilen);
    // One row per entry: name, size, date (short date format of the locale), mode text.
    void setzeEintraege(const QList<FtpListenEintrag>& eintraege,
                        const QLocale& gebiet = QLocale::system());

    QString zelle(int zeile, int spalte) const;
    // A row stands for a folder when the listing marked its entry as one (entries of MS-DOS
    // style listings have no mode text) or when its mode text holds a "d".
    bool istOrdner(int zeile) const;
    // The stricter test of deleting: the listing's mark, or a mode text that begins with "d".
    bool istOrdnerZumLoeschen(int zeile) const;

private:
    QStringList m_kopf;
    QList<QStringList> m_zeilen;
    QList<bool> m_ordner; // the listing's folder mark per row; empty for rows set as text
};

} // namespace tarvik
