#pragma once
// Table model of one reports table: fixed header texts over a row store.
//
// Every cell shows the stored text followed by one space; headers are centred
// horizontally and vertically. Texts are made only for the cells the view
// asks for, so a view over a million rows stays light.
//
// Thread affinity: GUI thread. The model shares its store with exports
// (std::shared_ptr); setRows() replaces the store, it never changes one.
#include "storage/reportrowstore.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <memory>

class ReportTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ReportTableModel(const QStringList& headers, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Empties the table.
    void clear();
    // Shows these rows (a store with headers().size() columns).
    void setRows(std::shared_ptr<const ReportRowStore> rows);
    std::shared_ptr<const ReportRowStore> rows() const { return m_rows; }

    const QStringList& headers() const { return m_headers; }
    // The stored text of a cell (without the shown space); empty when absent.
    QString storedText(int row, int column) const;

private:
    QStringList m_headers;
    std::shared_ptr<const ReportRowStore> m_rows;
};
