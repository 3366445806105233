// libFuzzer target: a report table written as CSV and read back by a strict
// reader of its own (Windows-1251, every field "text"; with "" for a quote,
// every line ending in CR LF). Every line must have the table's columns, and
// every text must come back as written: simplified, with the decimal comma
// in its column.
//
// Input layout: byte 0 the number of store columns (1..4), byte 1 which
// store columns are written and which of them takes the decimal comma, then
// cells separated by 0x1f as Windows-1251 text: the first ones are the
// headers, the rest fill the rows.
#include "storage/reportrowstore.h"
#include "ui/reportcsv.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextCodec>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace
{

[[noreturn]] void broken()
{
    __builtin_trap();
}

QTextCodec* cp1251()
{
    static QTextCodec* codec = QTextCodec::codecForName("cp1251");
    return codec;
}

// Strict reader: no byte outside the format is accepted.
std::optional<QList<QStringList>> readStrict(const QByteArray& bytes)
{
    QList<QStringList> records;
    QStringList record;
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n) {
        if (bytes[i] == '\r') {
            if (i + 1 >= n || bytes[i + 1] != '\n')
                return std::nullopt;
            records << record;
            record.clear();
            i += 2;
            continue;
        }
        if (bytes[i] != '"')
            return std::nullopt;
        ++i;
        QByteArray field;
        for (;;) {
            if (i >= n)
                return std::nullopt;
            if (bytes[i] == '"') {
                if (i + 1 < n && bytes[i + 1] == '"') {
                    field += '"';
                    i += 2;
                    continue;
                }
                break;
            }
            field += bytes[i++];
        }
        if (i + 1 >= n || bytes[i + 1] != ';')
            return std::nullopt;
        i += 2;
        record << cp1251()->toUnicode(field);
    }
    if (!record.isEmpty())
        return std::nullopt; // the last line lacks its CR LF
    return records;
}

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 16384)
        return 0;
    const int storeColumns = 1 + data[0] % 4;
    QList<int> columns;
    for (int c = 0; c < storeColumns; ++c)
        if (data[1] & (1 << c))
            columns << c;
    if (columns.isEmpty())
        columns << 0;
    const int commaColumn = int(data[1] >> 4) % 5 - 1; // -1: none

    // Cells as Windows-1251 text; characters the code page lacks are left
    // out, they cannot be written.
    QStringList cells;
    for (const QByteArray& raw :
         QByteArray(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2)).split('\x1f')) {
        QByteArray kept;
        for (char ch : raw)
            if (cp1251()->fromUnicode(cp1251()->toUnicode(QByteArray(1, ch))) == QByteArray(1, ch))
                kept += ch;
        cells << cp1251()->toUnicode(kept);
    }

    ReportCsv::Table table;
    table.headers = cells.mid(0, columns.size());
    while (table.headers.size() < columns.size())
        table.headers << QString();
    auto store = std::make_shared<ReportRowStore>(storeColumns);
    QList<QStringList> rows;
    for (qsizetype k = columns.size(); k < cells.size(); k += storeColumns) {
        rows << cells.mid(k, storeColumns);
        store->appendRow(rows.last());
        while (rows.last().size() < storeColumns)
            rows.last() << QString();
    }
    table.rows = store;
    table.columns = columns;
    table.decimalCommaColumn = commaColumn;

    const QString path = folder().filePath(QStringLiteral("report.csv"));
    const ReportCsv::WriteResult result = ReportCsv::write(path, table);
    if (rows.isEmpty()) {
        if (result != ReportCsv::WriteResult::Empty)
            broken();
        return 0;
    }
    if (result != ReportCsv::WriteResult::Written)
        broken();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        broken();
    const std::optional<QList<QStringList>> records = readStrict(file.readAll());
    if (!records || records->size() != 1 + rows.size())
        broken();
    for (int i = 0; i < columns.size(); ++i) {
        if (records->at(0).size() != columns.size() ||
            records->at(0).at(i) != table.headers.at(i).simplified())
            broken();
    }
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QStringList& record = records->at(r + 1);
        if (record.size() != columns.size())
            broken();
        for (int i = 0; i < columns.size(); ++i) {
            QString expected = rows.at(r).at(columns.at(i)).simplified();
            if (i == commaColumn)
                expected.replace(QLatin1Char('.'), QLatin1Char(','));
            if (record.at(i) != expected)
                broken();
        }
    }
    return 0;
}
