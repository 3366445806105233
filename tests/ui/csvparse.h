#pragma once
// A small, independent reader for the station's CSV files: decodes
// Windows-1251 and splits records by the usual rules (fields separated by
// ";", quoted fields with "" for a quote, records ending in CR LF). A record
// ends with the field before the last ";" of its line, so the station's
// trailing ";" adds no empty field. Used by the tests to read files back.
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QTextCodec>

inline QList<QStringList> parseCsv(const QByteArray& bytes)
{
    const QString text = QTextCodec::codecForName("cp1251")->toUnicode(bytes);
    QList<QStringList> records;
    QStringList record;
    QString fieldText;
    bool quoted = false;
    bool fieldStarted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    fieldText += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                fieldText += ch;
            }
        } else if (ch == QLatin1Char('"')) {
            quoted = true;
            fieldStarted = true;
        } else if (ch == QLatin1Char(';')) {
            record << fieldText;
            fieldText.clear();
            fieldStarted = false;
        } else if (ch == QLatin1Char('\r') && i + 1 < text.size() &&
                   text.at(i + 1) == QLatin1Char('\n')) {
            if (fieldStarted || !fieldText.isEmpty())
                record << fieldText; // a last field without ";"
            records << record;
            record.clear();
            fieldText.clear();
            fieldStarted = false;
            ++i;
        } else {
            fieldText += ch;
            fieldStarted = true;
        }
    }
    if (!record.isEmpty() || fieldStarted)
        records << (record << fieldText);
    return records;
}
