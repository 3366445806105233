#include "ui/reporttablemodel.h"

#include <QBrush>
#include <QColor>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <limits>

Q_LOGGING_CATEGORY(lcReportModel, "line.reports.model")

namespace
{
// Background of the rows that could not be read yet.
const QColor unavailableBackground(0xd8, 0xd8, 0xd8);
}

ReportTableModel::ReportTableModel(const QStringList& headers, QObject* parent)
    : QAbstractTableModel(parent), m_headers(headers), m_retry(new QTimer(this))
{
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &ReportTableModel::retryFailed);
}

int ReportTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    const qint64 n = m_extent.count;
    return n > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(n);
}

int ReportTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant ReportTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::BackgroundRole)
        return isUnavailable(index.row()) ? QVariant(QBrush(unavailableBackground)) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    if (const auto shown = m_shown.constFind({index.row(), index.column()});
        shown != m_shown.constEnd())
        return *shown + QLatin1Char(' ');
    if (index.row() >= m_extent.count || !block(index.row() / blockRows))
        return {}; // not read (yet): no text, not even the space of an empty one
    return storedText(index.row(), index.column()) + QLatin1Char(' ');
}

void ReportTableModel::setShownText(int row, int column, const QString& text)
{
    m_shown.insert({row, column}, text);
    const QModelIndex cell = index(row, column);
    if (cell.isValid())
        emit dataChanged(cell, cell, {Qt::DisplayRole});
}

void ReportTableModel::setHeaders(const QStringList& headers)
{
    if (headers.size() != m_headers.size() || headers == m_headers)
        return;
    m_headers = headers;
    emit headerDataChanged(Qt::Horizontal, 0, int(m_headers.size()) - 1);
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

void ReportTableModel::reset()
{
    m_reader.close();
    m_blocks.clear();
    m_failed.clear();
    m_retry->stop();
    m_retryDelayMs = retryIntervalMs;
    m_blocksRead = 0;
    m_extent = ReportQuery::Extent();
    m_whole = true;
    m_rangeLow = 1;
    m_rangeHigh = 0;
    m_shown.clear();
}

void ReportTableModel::clear()
{
    beginResetModel();
    reset();
    m_range = ReportQuery::Range();
    endResetModel();
}

int ReportTableModel::setRange(sqlite3* db, const ReportQuery::Range& range, QString* error)
{
    beginResetModel();
    reset();
    m_range = range;
    const qint64 maxRows = m_windowRows > 0 ? m_windowRows : std::numeric_limits<qint64>::max() - 1;
    int rc = ReportQuery::measure(db, range, maxRows, &m_extent, &m_whole, &m_rangeLow,
                                  &m_rangeHigh, error);
    if (rc == 0 && m_extent.count > 0 && !m_reader.open(db, range, m_extent.dense, error))
        rc = 1;
    if (rc != 0)
        reset();
    endResetModel();
    return rc;
}

int ReportTableModel::slide(bool back)
{
    if (m_whole || m_windowRows <= 0 || !m_reader.isOpen() || m_extent.count == 0)
        return 0;
    const qint64 half = m_windowRows / 2;
    // The rows that join the window at one end, then the id at which the
    // window ends on the other side (the window keeps m_windowRows rows).
    qint64 joined = 0, lastJoined = 0;
    auto collect = [&](const char* const* cells, const int* sizes) {
        ++joined;
        lastJoined = QByteArray(cells[0], sizes[0]).toLongLong();
        return true;
    };
    ReportQuery::Extent moved = m_extent;
    if (back) {
        m_reader.fetch(false, m_extent.lowId, m_rangeLow, 0, half, collect);
        if (joined == 0)
            return 0;
        moved.lowId = lastJoined;
        moved.highId =
            m_reader.idAt(true, m_extent.lowId - 1, m_extent.highId, m_windowRows - joined - 1);
    } else {
        m_reader.fetch(true, m_extent.highId, m_rangeHigh, 0, half, collect);
        if (joined == 0)
            return 0;
        moved.highId = lastJoined;
        moved.lowId =
            m_reader.idAt(false, m_extent.highId + 1, m_extent.lowId, m_windowRows - joined - 1);
    }
    if (moved.lowId == 0 || moved.highId == 0)
        return 0;
    beginResetModel();
    m_blocks.clear();
    m_failed.clear(); // the block numbers moved; the rows are read afresh
    m_retry->stop();
    m_retryDelayMs = retryIntervalMs;
    m_extent = moved;
    m_shown.clear(); // the rows moved
    endResetModel();
    return int(joined);
}

QString ReportTableModel::storedText(int row, int column) const
{
    if (row < 0 || row >= m_extent.count || column < 0 || column >= m_headers.size())
        return QString();
    const Block* b = block(row / blockRows);
    const size_t i = size_t(row % blockRows);
    if (!b || i >= b->cells.size())
        return QString();
    return b->cells[i].value(column);
}

const ReportTableModel::Block* ReportTableModel::block(qint64 index) const
{
    auto it = m_blocks.find(index);
    if (it == m_blocks.end()) {
        // A failed block waits for the timer: a view asks for every cell it
        // draws, and each read waits the busy time-out while the file is locked.
        if (m_failed.count(index))
            return nullptr;
        Block fresh;
        if (readBlock(index, &fresh) != 0) {
            // Kept only as a block to read again, never as (empty) rows. A
            // view shows a screen of rows: a few blocks at most wait.
            if (int(m_failed.size()) >= keptBlocks)
                m_failed.erase(m_failed.begin());
            m_failed.insert(index);
            if (!m_retry->isActive())
                m_retry->start(m_retryDelayMs);
            return nullptr;
        }
        makeRoom();
        it = m_blocks.emplace(index, std::move(fresh)).first;
    }
    it->second.used = ++m_useCounter;
    return &it->second;
}

void ReportTableModel::makeRoom() const
{
    if (int(m_blocks.size()) < keptBlocks)
        return;
    auto oldest = m_blocks.begin();
    for (auto b = m_blocks.begin(); b != m_blocks.end(); ++b)
        if (b->second.used < oldest->second.used)
            oldest = b;
    m_blocks.erase(oldest);
}

// Reads the failed blocks again, in order; the first that still fails puts
// the rest off to the next (longer) wait.
void ReportTableModel::retryFailed()
{
    while (!m_failed.empty()) {
        const qint64 index = *m_failed.begin();
        Block fresh;
        if (readBlock(index, &fresh) != 0) {
            m_retryDelayMs = std::min(m_retryDelayMs * 2, retryMaxIntervalMs);
            m_retry->start(m_retryDelayMs);
            return;
        }
        m_failed.erase(m_failed.begin());
        makeRoom();
        m_blocks.emplace(index, std::move(fresh)).first->second.used = ++m_useCounter;
        const int first = int(index * blockRows);
        const int last = int(std::min<qint64>(first + blockRows, m_extent.count)) - 1;
        if (last < first || m_headers.isEmpty())
            continue;
        qCInfo(lcReportModel) << "rows" << first << "to" << last << "of" << m_range.table
                              << "read again";
        emit dataChanged(this->index(first, 0), this->index(last, int(m_headers.size()) - 1),
                         {Qt::DisplayRole, Qt::BackgroundRole});
        emit rowsRead(first, last);
    }
    m_retryDelayMs = retryIntervalMs;
}

// Reads the rows [first, end) of block `index`, walking from the nearest
// known row: a held block before or after it, or the range's bounds.
int ReportTableModel::readBlock(qint64 index, Block* out) const
{
    ++m_blocksRead;
    const qint64 first = index * blockRows;
    const qint64 end = std::min<qint64>(first + blockRows, m_extent.count);
    if (first >= end || !m_reader.isOpen())
        return 0;

    // Forward from the row before `first` (position p with id), or backward
    // from the row after `end - 1`.
    qint64 fwdPos = -1, fwdId = m_extent.lowId - 1;
    qint64 bwdPos = m_extent.count, bwdId = m_extent.highId + 1;
    for (const auto& [k, b] : m_blocks) {
        if (b.ids.empty())
            continue;
        const qint64 bFirst = k * blockRows;
        const qint64 bLast = bFirst + qint64(b.ids.size()) - 1;
        if (bLast < first && bLast > fwdPos) {
            fwdPos = bLast;
            fwdId = b.ids.back();
        }
        if (bFirst >= end && bFirst < bwdPos) {
            bwdPos = bFirst;
            bwdId = b.ids.front();
        }
    }
    const qint64 fwdSkip = first - fwdPos - 1;
    const qint64 bwdSkip = bwdPos - end;
    const int columns = int(m_headers.size());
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
    if (fwdSkip <= bwdSkip) {
        rc = m_reader.fetch(true, fwdId, m_extent.highId, fwdSkip, end - first, take);
    } else {
        rc = m_reader.fetch(false, bwdId, m_extent.lowId, bwdSkip, end - first, take);
        std::reverse(out->ids.begin(), out->ids.end());
        std::reverse(out->cells.begin(), out->cells.end());
    }
    if (rc != 0)
        qCWarning(lcReportModel) << "reading rows" << first << "to" << end - 1 << "of"
                                 << m_range.table << "failed:" << rc;
    // Rows removed meanwhile by someone else (a successful read): the block
    // is short; its missing rows show empty rather than shifting the rest.
    return rc;
}
