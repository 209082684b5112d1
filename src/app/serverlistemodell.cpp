#include "app/serverlistemodell.h"

namespace tarvik {

ServerListeModell::ServerListeModell(QObject *parent)
    : QAbstractTableModel(parent), m_kopf(4) {}

int ServerListeModell::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(m_zeilen.size());
}

int ServerListeModell::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(m_kopf.size());
}

QVariant ServerListeModell::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole)
    return {};
  const QStringList &zeile = m_zeilen.at(index.row());
  return index.column() < zeile.size() ? zeile.at(index.column()) : QString();
}

QVariant ServerListeModell::headerData(int section, Qt::Orientation orientation,
                                       int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole &&
      section >= 0 && section < m_kopf.size())
    return m_kopf.at(section);
  return QAbstractTableModel::headerData(section, orientation, role);
}

bool ServerListeModell::setHeaderData(int section, Qt::Orientation orientation,
                                      const QVariant &value, int role) {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= m_kopf.size())
    return false;
  m_kopf[section] = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}

void ServerListeModell::setzeZeilen(QList<QStringList> zeilen) {
  beginResetModel();
  m_zeilen = std::move(zeilen);
  endResetModel();
}

} // namespace tarvik
