/*
 * Writes report tables as semicolon-separated CSV in cp1251 and builds the report file names.
 * Every field is quoted with inner quotes doubled and followed by a semicolon, and every line ends
 * in CRLF. FileWriter gathers rows as text in a chunk and encodes and writes it once it reaches
 * chunkChars. It writes through QSaveFile, so the target changes only on commit, and it must be
 * opened before rows are added. write() drives FileWriter from a Table, picking source columns by
 * index.
 */
#include "reports/reportcsv.h"

#include <QSaveFile>
#include <QTextCodec>

namespace ReportCsv
{

QString field(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    // Example: a"b becomes "a""b";. The semicolon follows every field, including the last one on a
    // line.
    return QLatin1Char('"') + quoted + QLatin1String("\";");
}

QString line(const QStringList& texts)
{
    QString s;
    for (const QString& t : texts)
        s += field(t.simplified());
    s += QLatin1String("\r\n");
    return s;
}

static QString namePart(QString text, QChar separator)
{
    text = text.simplified();
    for (QChar& ch : text) {
        const char16_t u = ch.unicode();
        // Besides the separator, control characters and the characters Windows forbids in file
        // names become '_'. For example, with ':' as the separator, ab:cd becomes ab_cd.
        if (ch == separator || u < 0x20 || u == 0x7f || u == '/' || u == '\\' || u == ':' ||
            u == '*' || u == '?' || u == '"' || u == '<' || u == '>' || u == '|')
            ch = QLatin1Char('_');
    }
    // A name that is only . or .. would refer to a directory, so it becomes _ or __.
    if (text == QLatin1String("..") || text == QLatin1String("."))
        text.fill(QLatin1Char('_'));
    return text;
}

QString dayPart(const QString& day)
{
    return namePart(day, QLatin1Char('.'));
}
QString timePart(const QString& time)
{
    return namePart(time, QLatin1Char(':'));
}

QString batchFileName(const QString& firstDay, const QString& lastDay)
{
    return QStringLiteral("отчётные_периоды_с_") + dayPart(firstDay) + QStringLiteral("_по_") +
           dayPart(lastDay) + QStringLiteral(".csv");
}

QString taskFileName(const QString& beginDate, const QString& beginTime, const QString& endDate,
                     const QString& endTime)
{
    return QStringLiteral("вес_за_отчётный_период_с_") + dayPart(beginDate) + QStringLiteral("_(") +
           timePart(beginTime) + QStringLiteral(")_по_") + dayPart(endDate) + QStringLiteral("_(") +
           timePart(endTime) + QStringLiteral(")") + QStringLiteral(".csv");
}

QString logFileName(const QString& firstDay, const QString& lastDay)
{
    return QStringLiteral("события_с_") + dayPart(firstDay) + QStringLiteral("_по_") +
           dayPart(lastDay) + QStringLiteral(".csv");
}

struct FileWriter::Private {
    QSaveFile file;
    QTextCodec* codec = nullptr;
    QString chunk;
    int decimalCommaColumn = -1;
    QString error;
    explicit Private(const QString& path) : file(path) {}
};

// Characters gathered before a chunk is encoded and written.
constexpr qsizetype chunkChars = 256 * 1024;

FileWriter::FileWriter(const QString& path, int decimalCommaColumn)
    : d(std::make_unique<Private>(path))
{
    d->decimalCommaColumn = decimalCommaColumn;
    // The slack beyond chunkChars leaves room for the row that pushes the chunk past the limit
    // before flush writes it out.
    d->chunk.reserve(chunkChars + 4096);
}

FileWriter::~FileWriter() = default; // an uncommitted QSaveFile removes its temporary file

bool FileWriter::open(const QStringList& headers)
{
    // flush uses this codec, so open must succeed before any addRow or commit.
    d->codec = QTextCodec::codecForName("cp1251");
    if (!d->codec) {
        // Only the codec name is recorded as the error text.
        d->error = QStringLiteral("cp1251");
        return false;
    }
    if (!d->file.open(QIODevice::WriteOnly)) {
        d->error = d->file.errorString();
        return false;
    }
    d->chunk += line(headers);
    return true;
}

void FileWriter::appendCell(QString text, bool decimalComma)
{
    text = text.simplified();
    // Every '.' in that cell becomes ',', not only a decimal point.
    if (decimalComma)
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    d->chunk += QLatin1Char('"');
    d->chunk += text;
    d->chunk += QLatin1String("\";");
}

bool FileWriter::addRow(const char* const* cells, const int* sizes, int count)
{
    for (int i = 0; i < count; ++i)
        appendCell(QString::fromUtf8(cells[i], sizes[i]), i == d->decimalCommaColumn);
    d->chunk += QLatin1String("\r\n");
    return flush(false);
}

bool FileWriter::addRow(const QStringList& cells)
{
    for (int i = 0; i < cells.size(); ++i)
        appendCell(cells.at(i), i == d->decimalCommaColumn);
    d->chunk += QLatin1String("\r\n");
    return flush(false);
}

bool FileWriter::flush(bool force)
{
    // Nothing is written below the chunk size, so a failed write may only show up several rows
    // later or at commit.
    if (!force && d->chunk.size() < chunkChars)
        return true;
    const QByteArray bytes = d->codec->fromUnicode(d->chunk);
    // The chunk is cleared whether or not the write succeeds.
    d->chunk.clear();
    if (d->file.write(bytes) != bytes.size()) {
        d->error = d->file.errorString();
        return false;
    }
    return true;
}

bool FileWriter::commit()
{
    if (!flush(true))
        return false;
    // QSaveFile puts its temporary file in place of the target only here; until then the target
    // keeps its old contents.
    if (!d->file.commit()) {
        d->error = d->file.errorString();
        return false;
    }
    return true;
}

QString FileWriter::errorString() const
{
    return d->error;
}

WriteResult write(const QString& path, const Table& table)
{
    // A missing or empty row source writes no file at all.
    if (!table.rows || table.rows->rowCount() == 0)
        return WriteResult::Empty;
    FileWriter writer(path, table.decimalCommaColumn);
    if (!writer.open(table.headers))
        return WriteResult::Failed;
    const qsizetype rows = table.rows->rowCount();
    QStringList cells;
    for (qsizetype r = 0; r < rows; ++r) {
        cells.clear();
        for (int column : table.columns)
            cells << table.rows->cell(r, column);
        if (!writer.addRow(cells))
            return WriteResult::Failed; // the partial file is dropped
    }
    return writer.commit() ? WriteResult::Written : WriteResult::Failed;
}

} // namespace ReportCsv
