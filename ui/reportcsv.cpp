#include "ui/reportcsv.h"

#include <QSaveFile>
#include <QTextCodec>

namespace ReportCsv
{

QString field(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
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
        if (ch == separator || u < 0x20 || u == 0x7f || u == '/' || u == '\\' || u == ':' ||
            u == '*' || u == '?' || u == '"' || u == '<' || u == '>' || u == '|')
            ch = QLatin1Char('_');
    }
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

WriteResult write(const QString& path, const Table& table)
{
    if (!table.rows || table.rows->rowCount() == 0)
        return WriteResult::Empty;
    QTextCodec* codec = QTextCodec::codecForName("cp1251");
    if (!codec)
        return WriteResult::Failed;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return WriteResult::Failed;

    QStringList fields;
    for (const QString& h : table.headers)
        fields << h;
    QString chunk = line(fields);
    const qsizetype rows = table.rows->rowCount();
    constexpr qsizetype chunkChars = 256 * 1024;
    for (qsizetype r = 0; r < rows; ++r) {
        for (int i = 0; i < table.columns.size(); ++i) {
            QString text = table.rows->cell(r, table.columns.at(i)).simplified();
            if (i == table.decimalCommaColumn)
                text.replace(QLatin1Char('.'), QLatin1Char(','));
            text.replace(QLatin1Char('"'), QLatin1String("\"\""));
            chunk += QLatin1Char('"');
            chunk += text;
            chunk += QLatin1String("\";");
        }
        chunk += QLatin1String("\r\n");
        if (chunk.size() >= chunkChars) {
            const QByteArray bytes = codec->fromUnicode(chunk);
            if (file.write(bytes) != bytes.size())
                return WriteResult::Failed; // QSaveFile drops the partial file
            chunk.clear();
        }
    }
    const QByteArray bytes = codec->fromUnicode(chunk);
    if (file.write(bytes) != bytes.size())
        return WriteResult::Failed;
    return file.commit() ? WriteResult::Written : WriteResult::Failed;
}

} // namespace ReportCsv
