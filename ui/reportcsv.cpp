/*
 * Writes the report CSV files in Windows-1251 and builds their file names. field() and line()
 * format quoted, semicolon-ended fields; the name helpers replace characters that cannot stand in
 * a file name and number the names so that an earlier export is kept. FileWriter gathers encoded
 * rows in a byte buffer and hands it to a QSaveFile in chunks: construct, open(), addRow() for
 * each row, optionally finish(), then commit(). Each UTF-8 cell first tries appendPlain(), which
 * copies it straight into the buffer, and falls back to appendCell(), which goes through QString
 * and the codec.
 */
#include "ui/reportcsv.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <QTextCodec>

#include <array>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace ReportCsv
{

QString field(const QString& text)
{
    // Quotes are doubled before the field is wrapped, e.g. a"b becomes "a""b";.
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1String("\";");
}

QString line(const QStringList& texts)
{
    QString s;
    // Each text is simplified first, so a header "Дата\nначала" is written as "Дата начала";.
    for (const QString& t : texts)
        s += field(t.simplified());
    s += QLatin1String("\r\n");
    return s;
}

static QString namePart(QString text, QChar separator)
{
    text = text.simplified();
    // Example: timePart("12:30:05") gives "12_30_05".
    for (QChar& ch : text) {
        const char16_t u = ch.unicode();
        if (ch == separator || u < 0x20 || u == 0x7f || u == '/' || u == '\\' || u == ':' ||
            u == '*' || u == '?' || u == '"' || u == '<' || u == '>' || u == '|')
            ch = QLatin1Char('_');
    }
    // The separator is replaced before this check, so "." only survives in a time part; a name of
    // "." or ".." alone would point at the folder itself or its parent, and becomes "_" or "__".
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
    const QString begin = QStringLiteral("вес_за_отчётный_период_с_") + dayPart(beginDate) +
                          QStringLiteral("_(") + timePart(beginTime) + QStringLiteral(")_по_");
    // Only when both end parts are empty does the name end in "текущий"; one empty part gives the
    // general form with that part blank.
    if (endDate.isEmpty() && endTime.isEmpty())
        return begin + QStringLiteral("текущий.csv");
    return begin + dayPart(endDate) + QStringLiteral("_(") + timePart(endTime) +
           QStringLiteral(")") + QStringLiteral(".csv");
}

QString logFileName(const QString& firstDay, const QString& lastDay)
{
    return QStringLiteral("события_с_") + dayPart(firstDay) + QStringLiteral("_по_") +
           dayPart(lastDay) + QStringLiteral(".csv");
}

QString withDoser(const QString& name, const QString& doserName)
{
    QString part = doserName.simplified();
    if (part.isEmpty())
        return name;
    // Example: "Doser 1/A" becomes "Doser_1_A".
    for (QChar& c : part)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    const QString suffix = QStringLiteral(".csv");
    // A name without ".csv" is used whole as the stem and still gets ".csv" appended.
    const QString stem = name.endsWith(suffix) ? name.chopped(suffix.size()) : name;
    return stem + QLatin1Char('_') + part + suffix;
}

QString numberedName(const QString& name, int n)
{
    // Example: ("x.csv", 3) gives "x_3.csv".
    if (n <= 1)
        return name;
    const QString suffix = QStringLiteral(".csv");
    const QString stem = name.endsWith(suffix) ? name.chopped(suffix.size()) : name;
    return stem + QLatin1Char('_') + QString::number(n) + suffix;
}

int freeNumber(const QString& folder, const QStringList& names)
{
    const QDir dir(folder);
    // One number serves all the names, so the files of one export share it; if any of them exists
    // as a file under n, the next n is tried.
    for (int n = 1;; ++n) {
        bool taken = false;
        for (const QString& name : names) {
            // a folder of that name is no earlier report: writing there fails
            const QFileInfo file(dir.filePath(numberedName(name, n)));
            taken = taken || (file.exists() && !file.isDir());
        }
        if (!taken)
            return n;
    }
}

namespace
{

// Unicode -> cp1251 for the characters of that code page, from the codec
// itself (its 128 upper bytes); ASCII maps to itself.
struct Cp1251Table {
    std::array<char16_t, 128> upper{};
    explicit Cp1251Table(QTextCodec* codec)
    {
        for (int b = 0x80; b < 0x100; ++b) {
            const char byte = char(b);
            const QString u = codec->toUnicode(&byte, 1);
            // A byte that the codec does not turn into exactly one character is stored as 0 (no
            // mapping).
            upper[size_t(b - 0x80)] = u.size() == 1 ? u.at(0).unicode() : 0;
        }
    }
    // The byte of code point c, or -1 when it has none.
    int byteOf(char32_t c) const
    {
        if (c < 0x80)
            return int(c);
        // The check c != 0 keeps byteOf() from matching the 0 slots of unmapped bytes.
        for (size_t i = 0; i < upper.size(); ++i)
            if (upper[i] == c && c != 0)
                return int(0x80 + i);
        return -1;
    }
};

// Characters that simplified() treats as white space (besides ASCII).
bool unicodeSpace(char32_t c)
{
    return c == 0x85 || c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a) || c == 0x2028 ||
           c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

} // namespace

struct FileWriter::Private {
    QSaveFile file;
    QTextCodec* codec = nullptr;
    std::unique_ptr<Cp1251Table> table;
    // Filled in open() so that code points below 0x500, the Cyrillic block included, need no
    // linear search of the table.
    std::array<int, 0x500> lowMap{}; // code points below 0x500 -> byte, -1 none
    QByteArray out;
    int decimalCommaColumn = -1;
    // Set by finish(), so that a second finish() (as from commit()) writes nothing again.
    bool finished = false;
    QString error;
    explicit Private(const QString& path) : file(path) {}

    // Appends one cell straight from UTF-8 when it needs nothing but the
    // code page: no white space to fold, no quote, no decimal point to
    // change. False: nothing appended, take the general way.
    bool appendPlain(const char* p, int n, bool decimalComma)
    {
        // An empty cell takes the general path, which writes "";.
        if (n == 0)
            return false;
        // Room for the cell written in place: every character of the cell
        // takes at least one UTF-8 byte and gives one byte here.
        const qsizetype start = out.size();
        // Room for n bytes plus the opening quote, the closing quote and the semicolon.
        out.resize(start + n + 3);
        char* w = out.data() + start;
        *w++ = '"';
        for (int i = 0; i < n;) {
            const auto c0 = static_cast<unsigned char>(p[i]);
            if (c0 < 0x80) {
                // Characters that the general path would change (white space, quote, the decimal
                // point of the comma column) or that are control characters send the cell there.
                if (c0 <= ' ' || c0 == '"' || c0 == 0x7f || (decimalComma && c0 == '.')) {
                    // a single inner space is kept as it is
                    if (c0 == ' ' && i > 0 && i + 1 < n && p[i - 1] != ' ' && p[i + 1] != ' ') {
                        *w++ = ' ';
                        ++i;
                        continue;
                    }
                    // Cutting back to start removes the partly written cell, so the general path
                    // begins on a clean buffer.
                    out.truncate(start);
                    return false;
                }
                *w++ = char(c0);
                ++i;
                continue;
            }
            char32_t c;
            int len;
            // Two-byte sequence example: D0 94 gives (0x10 << 6) | 0x14 = 0x414, "Д".
            if ((c0 & 0xe0) == 0xc0 && i + 1 < n) {
                c = char32_t(c0 & 0x1f) << 6 | (static_cast<unsigned char>(p[i + 1]) & 0x3f);
                len = 2;
            } else if ((c0 & 0xf0) == 0xe0 && i + 2 < n) {
                c = char32_t(c0 & 0x0f) << 12 |
                    char32_t(static_cast<unsigned char>(p[i + 1]) & 0x3f) << 6 |
                    (static_cast<unsigned char>(p[i + 2]) & 0x3f);
                len = 3;
            } else {
                out.truncate(start);
                return false;
            }
            const int b = c < lowMap.size() ? lowMap[c] : table->byteOf(c);
            // Code points without a byte, and spaces that simplified() would fold, leave the cell
            // to the general path.
            if (b < 0 || unicodeSpace(c)) {
                out.truncate(start);
                return false;
            }
            *w++ = char(b);
            i += len;
        }
        *w++ = '"';
        *w++ = ';';
        // Shrinks the buffer to the bytes written: "Дом" (6 UTF-8 bytes) reserves 9 and uses 6.
        out.truncate(w - out.constData());
        return true;
    }
};

// Bytes gathered before they are written.
constexpr qsizetype chunkBytes = 256 * 1024;

FileWriter::FileWriter(const QString& path, int decimalCommaColumn)
    : d(std::make_unique<Private>(path))
{
    d->decimalCommaColumn = decimalCommaColumn;
    // The extra room takes the row that pushes the buffer past chunkBytes without a reallocation
    // in most cases.
    d->out.reserve(chunkBytes + 4096);
}

FileWriter::~FileWriter() = default; // an uncommitted QSaveFile removes its temporary file

bool FileWriter::open(const QStringList& headers)
{
    // Without the codec, open() fails with the error text "cp1251" and no temporary file is
    // opened.
    d->codec = QTextCodec::codecForName("cp1251");
    if (!d->codec) {
        d->error = QStringLiteral("cp1251");
        return false;
    }
    d->table = std::make_unique<Cp1251Table>(d->codec);
    for (size_t c = 0; c < d->lowMap.size(); ++c)
        d->lowMap[c] = d->table->byteOf(char32_t(c));
    if (!d->file.open(QIODevice::WriteOnly)) {
        d->error = d->file.errorString();
        return false;
    }
    // The header line only enters the buffer; it reaches the file with the first flush.
    d->out += d->codec->fromUnicode(line(headers));
    return true;
}

void FileWriter::appendCell(QString text, bool decimalComma)
{
    // Order matters: simplify, then turn "." into ",", then double quotes; in the comma column
    // "1.5" becomes "1,5";.
    text = text.simplified();
    if (decimalComma)
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    d->out += '"';
    d->out += d->codec->fromUnicode(text);
    d->out += "\";";
}

bool FileWriter::addRow(const char* const* cells, const int* sizes, int count)
{
    for (int i = 0; i < count; ++i) {
        // With decimalCommaColumn at -1 no column matches.
        const bool comma = i == d->decimalCommaColumn;
        if (!d->appendPlain(cells[i], sizes[i], comma))
            appendCell(QString::fromUtf8(cells[i], sizes[i]), comma);
    }
    d->out += "\r\n";
    return flush(false);
}

bool FileWriter::addRow(const QStringList& cells)
{
    for (int i = 0; i < cells.size(); ++i)
        appendCell(cells.at(i), i == d->decimalCommaColumn);
    d->out += "\r\n";
    return flush(false);
}

bool FileWriter::flush(bool force)
{
    // Below chunkBytes nothing is written and the call succeeds.
    if (!force && d->out.size() < chunkBytes)
        return true;
    const qint64 n = d->file.write(d->out);
    // A short write or a failed flush is a failure, and the file system's text is kept.
    const bool ok = n == d->out.size() && d->file.flush();
    // The buffer is emptied even on failure; the caller is expected to stop then.
    d->out.resize(0); // keeps its room for the next chunk
    if (!ok) {
        d->error = d->file.errorString();
        return false;
    }
#ifdef Q_OS_LINUX
    // Let the disk take the bytes written so far while the next ones are
    // made, so that the sync at commit() waits only for the last of them.
    // Only a hint: the sync at commit() is what counts.
    sync_file_range(d->file.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    return true;
}

bool FileWriter::finish()
{
    // A repeated call only reports whether every earlier step succeeded.
    if (d->finished)
        return d->error.isEmpty();
    d->finished = true;
    return flush(true);
}

bool FileWriter::commit()
{
    // QSaveFile::commit() replaces the target only after all bytes are written; on failure its
    // temporary file is dropped.
    if (!finish())
        return false;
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
    // A missing store or a store without rows creates no file, so an earlier file stays.
    if (!table.rows || table.rows->rowCount() == 0)
        return WriteResult::Empty;
    FileWriter writer(path, table.decimalCommaColumn);
    if (!writer.open(table.headers))
        return WriteResult::Failed;
    const qsizetype rows = table.rows->rowCount();
    QStringList cells;
    for (qsizetype r = 0; r < rows; ++r) {
        cells.clear();
        // table.columns picks and orders the store columns; decimalCommaColumn counts positions in
        // this list.
        for (int column : table.columns)
            cells << table.rows->cell(r, column);
        if (!writer.addRow(cells))
            return WriteResult::Failed; // the partial file is dropped
    }
    // Only a successful commit puts the file under its name.
    return writer.commit() ? WriteResult::Written : WriteResult::Failed;
}

} // namespace ReportCsv
