#pragma once
// PlantRowReader: the plant publisher's reads of one station database
// ("data.sqlite" or "log.sqlite"): the rows after a cursor id, in id order,
// of Task (doses), Log (events) and Batch (periods), one period by its id,
// the newest id of a table and the database's identity. Every statement the
// publisher runs on the station's databases is here; the publisher holds no
// SQL.
//
// The connection is read-only, opened through SqliteDatabase::openReadOnly
// with the station's one busy time-out (SqliteDatabase::kBusyTimeoutMs):
// when first needed, again after a failed read, and again when the file on
// disk was replaced by another one (closeIfReplaced). Ids and limits are
// bound as statement parameters. A statement is reset as soon as its rows
// are read, so the reader never holds a read transaction between calls.
//
// Cells are handed over as texts with a NULL flag, exactly as stored
// (numbers as SQLite writes them as text), in the column order of the
// *Column enums below.
//
// Thread affinity: one thread at a time (the publisher's worker thread).
// Owns its connection and its prepared statements. Not copyable.
#include <QString>

#include <map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class PlantRowReader
{
public:
    struct Cell {
        QString text;
        bool isNull = false;
    };
    using Row = std::vector<Cell>;

    // Tables whose newest id the publisher watches; tableName() gives the
    // stored name ("Task", "Batch", "Log").
    enum class Table { Task, Batch, Log };
    static QString tableName(Table table);

    // Columns of a dose row (Task).
    enum DoseColumn {
        kDoseId,
        kDoseBatchId,
        kDoseDoserId,
        kDoseDoserName,
        kDoseDate,
        kDoseTime,
        kDoseWeight,
        kDoseColumns
    };
    // Columns of an event row (Log).
    enum EventColumn { kEventId, kEventDate, kEventTime, kEventText, kEventColumns };
    // Columns of a period row (Batch); the end columns are NULL while the
    // period is open.
    enum PeriodColumn {
        kPeriodId,
        kPeriodDoserId,
        kPeriodDoserName,
        kPeriodDateBegin,
        kPeriodTimeBegin,
        kPeriodScaleBegin,
        kPeriodDigitsBegin,
        kPeriodTotalBegin,
        kPeriodDateEnd,
        kPeriodTimeEnd,
        kPeriodScaleEnd,
        kPeriodDigitsEnd,
        kPeriodTotalEnd,
        kPeriodBatchWeight,
        kPeriodColumns
    };
    // True when the period row has no end yet (uploaded_weight_total_end is
    // NULL).
    static bool isOpenPeriod(const Row& row) { return row[kPeriodTotalEnd].isNull; }

    explicit PlantRowReader(const QString& path);
    ~PlantRowReader();
    PlantRowReader(const PlantRowReader&) = delete;
    PlantRowReader& operator=(const PlantRowReader&) = delete;

    // Up to limit rows with id above afterId, in ascending id order, into
    // *out (cleared first). False when the file is missing or the read
    // failed (logged; the connection is opened again on the next call).
    bool doses(qint64 afterId, qint64 limit, std::vector<Row>* out);
    bool events(qint64 afterId, qint64 limit, std::vector<Row>* out);
    bool periods(qint64 afterId, qint64 limit, std::vector<Row>* out);
    // The period with this id: one row, or none when there is no such row.
    bool period(qint64 id, std::vector<Row>* out);
    // The highest id of the table, 0 when it is empty.
    bool newestId(Table table, qint64* id);
    // The database's identity; empty when it has none (made by an older
    // station) or cannot be read.
    QString identity();

    // Closes the connection when the file on disk is no longer the one it
    // reads (replaced by a copy); the next read opens the new file. True
    // when it closed. (On Windows an open database file cannot be replaced.)
    bool closeIfReplaced();
    // True while connected or when the file exists.
    bool exists() const;
    const QString& path() const { return m_path; }

private:
    bool select(const char* sql, std::initializer_list<qint64> args, std::vector<Row>* out);
    bool open();
    void failed(const char* what);
    void close();

    QString m_path;
    sqlite3* m_db = nullptr;
    std::map<const char*, sqlite3_stmt*> m_statements;
    quint64 m_inode = 0;
    quint64 m_device = 0;
};
