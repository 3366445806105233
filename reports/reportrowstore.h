#pragma once
// A compact, append-only table of text cells for the reports window.
//
// A year of event history is about a million rows; holding every cell as its
// own QString would cost several hundred megabytes. The store keeps all cell
// texts of one table in one UTF-8 buffer with one offset per cell and makes a
// QString only for a cell that is asked for (the visible rows, an export).
//
// Thread affinity: none. A store is filled by one thread and then only read;
// reads of a filled store are safe from any thread (the export thread reads it
// while the dialog keeps a shared reference).
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string_view>
#include <vector>

class ReportRowStore
{
public:
    explicit ReportRowStore(int columns = 0) : m_columns(columns < 0 ? 0 : columns) {}

    int columnCount() const { return m_columns; }
    qsizetype rowCount() const
    {
        return m_columns == 0 ? 0 : qsizetype(m_ends.size() / size_t(m_columns));
    }

    // Appends one cell; a row is complete after columnCount() cells.
    void appendCell(std::string_view utf8);
    // Appends one whole row (missing cells are empty, extra ones dropped).
    void appendRow(const QStringList& cells);

    QString cell(qsizetype row, int column) const;
    // The UTF-8 bytes of a cell, without a copy.
    std::string_view cellUtf8(qsizetype row, int column) const;

    // Bytes held (texts and offsets), for the benchmark's memory figures.
    size_t memoryBytes() const { return m_text.capacity() + m_ends.capacity() * sizeof(uint32_t); }

private:
    int m_columns;
    std::vector<char> m_text;
    std::vector<uint64_t> m_ends; // end offset of every cell in m_text
};
