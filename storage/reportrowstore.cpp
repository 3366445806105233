/*
 * Packs rows into the store. appendCell writes each cell, length first, into a pending buffer.
 * Once a row has columnCount() cells, commitRow copies the buffer whole into the last block, or
 * into a new one, and records the row's block and offset. A cell is read by walking the length
 * prefixes from its row's start, so reaching column c decodes c lengths first.
 */
#include "storage/reportrowstore.h"

#include <cstring>

namespace
{

// Cell length as a little-endian base-128 number (one byte below 128).
void putLength(std::vector<char>& out, size_t n)
{
    // Seven bits per byte, low bits first, with the high bit set while more bytes follow: 300
    // gives 0xAC, then 0x02.
    while (n >= 0x80) {
        out.push_back(char(0x80 | (n & 0x7f)));
        n >>= 7;
    }
    out.push_back(char(n));
}

size_t takeLength(const char*& p)
{
    size_t n = 0;
    int shift = 0;
    for (;;) {
        // Advances p past the prefix, leaving it on the cell's first byte.
        const auto b = static_cast<unsigned char>(*p++);
        n |= size_t(b & 0x7f) << shift;
        if (!(b & 0x80))
            return n;
        shift += 7;
    }
}

} // namespace

void ReportRowStore::appendCell(std::string_view utf8)
{
    // With no columns no row could ever complete, so cells are dropped.
    if (m_columns == 0)
        return;
    putLength(m_pending, utf8.size());
    m_pending.insert(m_pending.end(), utf8.begin(), utf8.end());
    if (++m_pendingCells == m_columns)
        commitRow();
}

void ReportRowStore::commitRow()
{
    const size_t n = m_pending.size();
    // A row that does not fit in the last block's free space starts a new block, and the old
    // block's unused tail stays empty; a row larger than blockSize gets a block of exactly its own
    // size.
    if (m_blocks.empty() || m_blocks.back().size - m_blocks.back().used < n) {
        Block b;
        b.size = n > blockSize ? n : blockSize;
        b.data.reset(new char[b.size]);
        m_blocks.push_back(std::move(b));
    }
    Block& b = m_blocks.back();
    std::memcpy(b.data.get() + b.used, m_pending.data(), n);
    m_rows.push_back({uint32_t(m_blocks.size() - 1), uint32_t(b.used)});
    b.used += n;
    m_pending.clear();
    m_pendingCells = 0;
}

void ReportRowStore::appendRow(const QStringList& cells)
{
    for (int c = 0; c < m_columns; ++c) {
        const QByteArray u = c < cells.size() ? cells.at(c).toUtf8() : QByteArray();
        appendCell(std::string_view(u.constData(), size_t(u.size())));
    }
}

std::string_view ReportRowStore::cellUtf8(qsizetype row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return {};
    const RowRef ref = m_rows[size_t(row)];
    const char* p = m_blocks[ref.block].data.get() + ref.offset;
    for (int c = 0;; ++c) {
        const size_t n = takeLength(p);
        if (c == column)
            return std::string_view(p, n);
        p += n;
    }
}

QString ReportRowStore::cell(qsizetype row, int column) const
{
    const std::string_view v = cellUtf8(row, column);
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

size_t ReportRowStore::memoryBytes() const
{
    size_t bytes = m_rows.capacity() * sizeof(RowRef) + m_pending.capacity();
    for (const Block& b : m_blocks)
        bytes += b.size;
    return bytes;
}
