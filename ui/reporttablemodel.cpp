#include "ui/reporttablemodel.h"

#include <limits>

ReportTableModel::ReportTableModel(const QStringList& headers, QObject* parent)
    : QAbstractTableModel(parent), m_headers(headers),
      m_rows(std::make_shared<ReportRowStore>(int(headers.size())))
{
}

int ReportTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    const qsizetype n = m_rows->rowCount();
    return n > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(n);
}

int ReportTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant ReportTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return m_rows->cell(index.row(), index.column()) + QLatin1Char(' ');
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_headers.size())
            return {};
        if (role == Qt::DisplayRole)
            return m_headers.at(section);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignHCenter | Qt::AlignVCenter);
        return {};
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ReportTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void ReportTableModel::clear()
{
    setRows(std::make_shared<ReportRowStore>(int(m_headers.size())));
}

void ReportTableModel::setRows(std::shared_ptr<const ReportRowStore> rows)
{
    if (!rows)
        rows = std::make_shared<ReportRowStore>(int(m_headers.size()));
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

QString ReportTableModel::storedText(int row, int column) const
{
    return m_rows->cell(row, column);
}
