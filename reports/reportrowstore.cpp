/*
 * Packs the cells of a table into one byte buffer in row order, recording where each cell ends, so
 * the bytes of flat cell i run from the previous cell's end to its own. Row and column map to i =
 * row × columns + column.
 */
#include "reports/reportrowstore.h"

void ReportRowStore::appendCell(std::string_view utf8)
{
    // A zero-column store never completes a row, so its cells are dropped.
    if (m_columns == 0)
        return;
    m_text.insert(m_text.end(), utf8.begin(), utf8.end());
    m_ends.push_back(m_text.size());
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
    // Example: with 3 columns, row 2 column 1 is cell 7, whose bytes run from m_ends[6] to
    // m_ends[7].
    const size_t i = size_t(row) * size_t(m_columns) + size_t(column);
    const uint64_t begin = i == 0 ? 0 : m_ends[i - 1];
    const uint64_t end = m_ends[i];
    return std::string_view(m_text.data() + begin, size_t(end - begin));
}

QString ReportRowStore::cell(qsizetype row, int column) const
{
    const std::string_view v = cellUtf8(row, column);
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}
