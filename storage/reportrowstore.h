#pragma once
// A compact, append-only table of text cells for the reports window.
//
// A year of event history is about a million rows; holding every cell as its
// own QString would cost several hundred megabytes. The store keeps the cell
// texts in UTF-8, row after row, in fixed blocks of memory (a row never spans
// two blocks, and a block is never moved, so growing never copies), each cell
// preceded by its length; one index entry per row. A QString is made only for
// a cell that is asked for (the visible rows, an export).
//
// Thread affinity: none. A store is filled by one thread and then only read;
// reads of a filled store are safe from any thread (the export thread reads it
// while the dialog keeps a shared reference).
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class ReportRowStore
{
public:
    explicit ReportRowStore(int columns = 0) : m_columns(columns < 0 ? 0 : columns) {}

    int columnCount() const { return m_columns; }
    qsizetype rowCount() const { return qsizetype(m_rows.size()); }

    // Appends one cell; a row is complete (and counted) after columnCount()
    // cells.
    void appendCell(std::string_view utf8);
    // Appends one whole row (missing cells are empty, extra ones dropped).
    void appendRow(const QStringList& cells);

    QString cell(qsizetype row, int column) const;
    // The UTF-8 bytes of a cell, without a copy.
    std::string_view cellUtf8(qsizetype row, int column) const;

    // Bytes held (blocks and index), for the benchmark's memory figures.
    size_t memoryBytes() const;

    static constexpr size_t blockSize = size_t(1) << 20;

private:
    struct Block {
        std::unique_ptr<char[]> data;
        size_t size = 0;
        size_t used = 0;
    };
    struct RowRef {
        uint32_t block;
        uint32_t offset;
    };
    void commitRow();

    int m_columns;
    std::vector<Block> m_blocks;
    std::vector<RowRef> m_rows;
    std::vector<char> m_pending; // the row being appended, length-prefixed cells
    int m_pendingCells = 0;
};
