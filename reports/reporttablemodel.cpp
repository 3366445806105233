/*
 * Shows one measured range as a Qt table without loading it. setRange() measures the range and
 * opens a reader, and the view then sees a window of up to m_windowRows rows starting at m_offset,
 * which moveWindow() shifts. Rows are read on demand in blocks of blockRows rows and held in
 * m_blocks, up to keptBlocks of them, with the least recently used dropped first. readBlock()
 * starts each read from the nearest held block or from a bound of the range, so no read walks from
 * the start. Every change of range or window goes through a model reset.
 */
#include "reports/reporttablemodel.h"

#include <QLoggingCategory>

#include <algorithm>
#include <limits>

Q_LOGGING_CATEGORY(lcReportModel, "line.reports.model")

ReportTableModel::ReportTableModel(const QStringList& headers, QObject* parent)
    : QAbstractTableModel(parent), m_headers(headers)
{
}

int ReportTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // The rows from the window start to the range end, capped at the window size when one is set;
    // e.g. count 1000, offset 900, window 200 gives 100.
    qint64 n = m_extent.count - m_offset;
    if (m_windowRows > 0)
        n = std::min<qint64>(n, m_windowRows);
    // Qt rows are int, so a larger window shows only its first INT_MAX rows.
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
    return storedText(index.row(), index.column()) + QLatin1Char(' ');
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
    beginResetModel();
    m_reader.close();
    m_blocks.clear();
    m_range = ReportQuery::Range();
    m_extent = ReportQuery::Extent();
    m_blocksRead = 0;
    m_offset = 0;
    endResetModel();
}

void ReportTableModel::moveWindow(qint64 offset)
{
    // The last allowed start shows the final m_windowRows rows, and without a window the offset
    // stays 0; e.g. count 1000, window 200 allows offsets 0 to 800.
    const qint64 last = m_windowRows > 0 ? std::max<qint64>(0, m_extent.count - m_windowRows) : 0;
    offset = std::clamp<qint64>(offset, 0, last);
    // An unchanged offset signals no reset.
    if (offset == m_offset)
        return;
    beginResetModel();
    m_offset = offset;
    endResetModel();
}

int ReportTableModel::setRange(sqlite3* db, const ReportQuery::Range& range, QString* error)
{
    beginResetModel();
    m_reader.close();
    m_blocks.clear();
    m_blocksRead = 0;
    m_range = range;
    m_extent = ReportQuery::Extent();
    // On any failure the extent is emptied, so rowCount() is 0. The reader is opened only for a
    // non-empty range.
    int rc = ReportQuery::measure(db, range, &m_extent, error);
    if (rc == 0 && m_extent.count > 0 && !m_reader.open(db, range, m_extent, error))
        rc = 1;
    if (rc != 0)
        m_extent = ReportQuery::Extent();
    // A new range opens at its end, showing its latest rows.
    m_offset = m_windowRows > 0 ? std::max<qint64>(0, m_extent.count - m_windowRows) : 0;
    endResetModel();
    return rc;
}

QString ReportTableModel::storedText(int row, int column) const
{
    // The row is relative to the window, while logical is its position in the whole range, which
    // picks the block and the row inside it.
    const qint64 logical = m_offset + row;
    if (row < 0 || logical >= m_extent.count || column < 0 || column >= m_headers.size())
        return QString();
    const Block* b = block(logical / blockRows);
    const size_t i = size_t(logical % blockRows);
    // A short block yields empty text rather than another row's text.
    if (!b || i >= b->cells.size())
        return QString();
    return b->cells[i].value(column);
}

const ReportTableModel::Block* ReportTableModel::block(qint64 index) const
{
    auto it = m_blocks.find(index);
    if (it == m_blocks.end()) {
        // When full, the block with the smallest used stamp is dropped. Every access stamps a
        // block with the next counter value.
        if (int(m_blocks.size()) >= keptBlocks) {
            auto oldest = m_blocks.begin();
            for (auto b = m_blocks.begin(); b != m_blocks.end(); ++b)
                if (b->second.used < oldest->second.used)
                    oldest = b;
            m_blocks.erase(oldest);
        }
        Block fresh;
        // The block is read before it is inserted, so readBlock() chooses its starting point only
        // from blocks already held.
        readBlock(index, &fresh);
        it = m_blocks.emplace(index, std::move(fresh)).first;
    }
    it->second.used = ++m_useCounter;
    return &it->second;
}

// Reads the rows [first, end) of block `index`, walking from the nearest
// known row: a held block before or after it, or the range's bounds.
void ReportTableModel::readBlock(qint64 index, Block* out) const
{
    ++m_blocksRead;
    const qint64 first = index * blockRows;
    const qint64 end = std::min<qint64>(first + blockRows, m_extent.count);
    if (first >= end || !m_reader.isOpen())
        return;

    // Forward from the row before `first` (position p with id), or backward
    // from the row after `end - 1`.
    qint64 fwdPos = -1, fwdId = m_extent.lowId - 1;
    // The defaults are the range bounds: position -1 with id lowId - 1 lies just before the first
    // row, and position count with id highId + 1 lies just after the last.
    qint64 bwdPos = m_extent.count, bwdId = m_extent.highId + 1;
    for (const auto& [k, b] : m_blocks) {
        if (b.ids.empty())
            continue;
        const qint64 bFirst = k * blockRows;
        const qint64 bLast = bFirst + qint64(b.ids.size()) - 1;
        // The held block ending nearest before first and the one starting nearest after end become
        // the candidate starting points.
        if (bLast < first && bLast > fwdPos) {
            fwdPos = bLast;
            fwdId = b.ids.back();
        }
        if (bFirst >= end && bFirst < bwdPos) {
            bwdPos = bFirst;
            bwdId = b.ids.front();
        }
    }
    // These are the rows to pass over before the block begins; e.g. a held block ending at
    // position 99 with first = 200 gives fwdSkip 100.
    const qint64 fwdSkip = first - fwdPos - 1;
    const qint64 bwdSkip = bwdPos - end;
    const int columns = int(m_headers.size());
    // Cell 0 of each fetched row is the id, kept so later reads can start from this block. The
    // following cells become the row's texts.
    auto take = [out, columns](const char* const* cells, const int* sizes) {
        out->ids.push_back(QByteArray::fromRawData(cells[0], sizes[0]).toLongLong());
        QStringList row;
        row.reserve(columns);
        for (int c = 1; c <= columns; ++c)
            row << QString::fromUtf8(cells[c], sizes[c]);
        out->cells.push_back(std::move(row));
        return true;
    };
    int rc;
    // The shorter walk is chosen, and ties go forward.
    if (fwdSkip <= bwdSkip) {
        rc = m_reader.fetch(true, fwdId, fwdSkip, end - first, take);
    } else {
        rc = m_reader.fetch(false, bwdId, bwdSkip, end - first, take);
        // A backward read arrives in descending id order and is turned back to ascending.
        std::reverse(out->ids.begin(), out->ids.end());
        std::reverse(out->cells.begin(), out->cells.end());
    }
    if (rc != 0)
        qCWarning(lcReportModel) << "reading rows" << first << "to" << end - 1 << "of"
                                 << m_range.table << "failed:" << rc;
    // Rows removed meanwhile by someone else: the block is short; its missing
    // rows show empty rather than shifting the rest.
}
