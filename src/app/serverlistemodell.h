#pragma once
// Rows of the server grid: name, size, date and rights of each entry of the
// listed folder.
#include <QAbstractTableModel>
#include <QStringList>

namespace tarvik {

class ServerListeModell : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit ServerListeModell(QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role) const override;
  bool setHeaderData(int section, Qt::Orientation orientation,
                     const QVariant &value, int role) override;

  void setzeZeilen(QList<QStringList> zeilen);

private:
  QStringList m_kopf;
  QList<QStringList> m_zeilen;
};

} // namespace tarvik
