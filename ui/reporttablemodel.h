#pragma once
// Table model of one reports table: fixed header texts over a range of rows
// that stays in the database.
//
// setRange() only counts the range (through the filter column's index); the
// view then asks for the rows it shows, and the model reads them in blocks of
// blockRows next to the nearest block it already holds (or the range's first
// or last row), keeping a few blocks. So filling a table, showing its last
// row and scrolling cost what a screen of rows costs, whatever the history.
//
// Every cell shows the stored text followed by one space; headers are centred
// horizontally and vertically.
//
// A block whose read fails (SQLITE_BUSY when another connection holds the
// file past the busy time-out) is not kept: its rows show no text on a grey
// background (not available, unlike a stored empty text) and are not read
// again for every cell drawn; a single-shot timer reads the failed blocks
// again after retryIntervalMs, then after twice as long each time the file
// is still locked (up to retryMaxIntervalMs), and tells the views with
// dataChanged() and rowsRead() once they are read.
//
// Thread affinity: GUI thread; it reads through the dialog's connection,
// which nothing else uses at the same time. Owns its prepared statements,
// its cached blocks and its retry timer; not the connection.
#include "storage/reportquery.h"

#include <QAbstractTableModel>
#include <QMap>
#include <QStringList>

#include <map>
#include <set>
#include <vector>

class QTimer;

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
    // Shows the range (its columns are the headers' columns, in order).
    // Returns SQLite's result code; on failure the table is empty and *error
    // holds the database's text.
    int setRange(sqlite3* db, const ReportQuery::Range& range, QString* error = nullptr);

    const ReportQuery::Range& range() const { return m_range; }
    const ReportQuery::Extent& extent() const { return m_extent; }

    const QStringList& headers() const { return m_headers; }
    // New header texts (same columns), e.g. after a language change.
    void setHeaders(const QStringList& headers);
    // The stored text of a cell (without the shown space); empty when absent.
    QString storedText(int row, int column) const;
    // Shows text in a cell instead of its stored text (a value the window
    // works out, such as an open period's running total) until the next
    // setRange(), clear() or slide(); several cells may be set.
    void setShownText(int row, int column, const QString& text);

    // A view keeps a few bytes per row it is told about (its row header), so
    // a range of more than `rows` rows is shown as a window of that many of
    // its rows, first the last ones; slide() moves the window. 0: no limit.
    void setWindowRows(int rows) { m_windowRows = rows; }
    // Whether the table shows the whole range (else a window of it).
    bool isWhole() const { return m_whole; }
    // The range's id bounds (those of the whole range, not of the window).
    qint64 rangeLow() const { return m_rangeLow; }
    qint64 rangeHigh() const { return m_rangeHigh; }
    // Moves the window by half its rows towards the start (back) or the end;
    // returns how many rows the first row shown before moved down (back) or
    // up, 0 when the window is already at that end.
    int slide(bool back);

    // Rows per block read from the database, and blocks kept.
    static constexpr int blockRows = 64;
    static constexpr int keptBlocks = 16;
    // Blocks read since the last setRange() (for tests and the benchmark),
    // failed reads included.
    int blocksRead() const { return m_blocksRead; }
    // First wait before a failed block is read again, and the longest wait
    // while the file stays locked (the wait doubles after each failure).
    static constexpr int retryIntervalMs = 500;
    static constexpr int retryMaxIntervalMs = 8000;
    // Whether a row waits for its block to be read again (shown as not
    // available).
    bool isUnavailable(int row) const { return m_failed.count(row / blockRows) > 0; }

signals:
    // The rows [first, last] were read after an earlier read of them failed
    // (after dataChanged() for them): a view may fit its columns again.
    void rowsRead(int first, int last);

private:
    struct Block {
        std::vector<qint64> ids;
        std::vector<QStringList> cells;
        quint64 used = 0;
    };
    // The block, read when not held; null while its read failed.
    const Block* block(qint64 index) const;
    void reset();
    // Returns SQLite's result code; on failure *out is incomplete.
    int readBlock(qint64 index, Block* out) const;
    // Drops the least recently used block when keptBlocks are held.
    void makeRoom() const;
    void retryFailed();

    QStringList m_headers;
    ReportQuery::Range m_range;
    ReportQuery::Extent m_extent;
    mutable ReportQuery::Reader m_reader;
    mutable std::map<qint64, Block> m_blocks;
    mutable std::set<qint64> m_failed; // blocks whose read failed, read again by m_retry
    QTimer* m_retry = nullptr;         // child; single shot
    int m_retryDelayMs = retryIntervalMs;
    mutable quint64 m_useCounter = 0;
    mutable int m_blocksRead = 0;
    int m_windowRows = 0;
    bool m_whole = true;
    qint64 m_rangeLow = 1;
    qint64 m_rangeHigh = 0;
    QMap<std::pair<int, int>, QString> m_shown; // (row, column) -> text
};
