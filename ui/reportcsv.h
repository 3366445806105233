#pragma once
// CSV files of the reports window.
//
// Format, the same for the three files: Windows-1251 text, every line ending
// in CR LF (the last one too), every field written as "%1"; (quotes, text,
// quote, semicolon), so each line ends with ";". A double quote inside a text
// is doubled, as spreadsheets expect, so an event text with quotes cannot
// break the columns. The first line holds the table's header texts, then one
// line per row; every text is simplified (line breaks and runs of white space
// become one space, leading and trailing space disappears).
//
// Thread affinity: none; plain functions. write() may run on a worker thread
// as long as the row store is not changed meanwhile (stores are append-only
// and the dialog hands over a shared reference). A FileWriter is used by one
// thread at a time and may be handed to another one (the export finishes a
// file on its worker and puts it in place on a second thread); it owns its
// temporary file.
#include "storage/reportrowstore.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace ReportCsv
{

// One field: "text"; with inner quotes doubled.
QString field(const QString& text);
// Fields of one line, each simplified, then CR LF.
QString line(const QStringList& texts);

// File name parts: a day "yyyy.MM.dd" becomes "yyyy_MM_dd", a time "hh:mm:ss"
// becomes "hh_mm_ss". Any other character that cannot stand in a file name
// (a path separator, a control character, * ? " < > | :) becomes "_" too, so a
// stored text can never lead the file out of the export folder.
QString dayPart(const QString& day);
QString timePart(const QString& time);

// "отчётные_периоды_с_<first>_по_<last>.csv"
QString batchFileName(const QString& firstDay, const QString& lastDay);
// "вес_за_отчётный_период_с_<date>_(<time>)_по_<date>_(<time>).csv"; an open
// period (empty end parts) "вес_за_отчётный_период_с_<date>_(<time>)_по_текущий.csv".
QString taskFileName(const QString& beginDate, const QString& beginTime, const QString& endDate,
                     const QString& endTime);
// "события_с_<first>_по_<last>.csv"
QString logFileName(const QString& firstDay, const QString& lastDay);
// The name of a one-doser export: "_<doser>" before its ".csv", the doser's
// name made of letters, digits, "-" and "_" only (anything else becomes
// "_"), so no name can lead the file out of the export folder. An empty
// doser name leaves the name as it is.
QString withDoser(const QString& name, const QString& doserName);
// The name with "_<n>" before its ".csv" for n above 1; n 1 or less: the name.
QString numberedName(const QString& name, int n);
// The smallest n from 1 for which no file of numberedName(name, n) of any of
// names is in folder (a folder of such a name does not count): an export
// never replaces the files of an earlier one.
int freeNumber(const QString& folder, const QStringList& names);

struct Table {
    QStringList headers;                        // header texts as shown (may hold "\n")
    std::shared_ptr<const ReportRowStore> rows; // stored texts, without the shown space
    QList<int> columns;                         // store columns written, in order
    int decimalCommaColumn = -1;                // index into columns whose "." becomes ","
};

enum class WriteResult { Written, Empty, Failed };

// Writes one CSV file row by row: the rows go straight from the source to
// the file in chunks, so a file never exists as a whole in memory. The file
// appears under its name only at commit(); until then (and when anything
// fails) an earlier file of that name stays as it was.
class FileWriter
{
public:
    // decimalCommaColumn: index of the written column whose "." becomes ",".
    FileWriter(const QString& path, int decimalCommaColumn);
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Opens the temporary file and writes the header line.
    bool open(const QStringList& headers);
    // One row of UTF-8 cells.
    bool addRow(const char* const* cells, const int* sizes, int count);
    bool addRow(const QStringList& cells);
    // Writes what is left; the file is still not in place.
    bool finish();
    // Writes what is left (unless finish() did) and puts the file in place
    // once its bytes are on the disk.
    bool commit();
    // Why the last step failed (the file system's text).
    QString errorString() const;

private:
    bool flush(bool force);
    void appendCell(QString text, bool decimalComma);

    struct Private;
    std::unique_ptr<Private> d;
};

// Writes the table to path, replacing an earlier file only once the new one
// is complete. Empty: the table has no rows and nothing was written.
WriteResult write(const QString& path, const Table& table);

} // namespace ReportCsv
