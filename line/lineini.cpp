#include "line/lineini.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace
{

// Longest piece of a value quoted in a reason (the rest is cut off, so that
// a wrong file cannot fill the event log).
constexpr qsizetype kShownLength = 32;

// A value as it may be shown in the event log and on the screen: control
// characters as \xNN, cut to kShownLength characters.
QString shown(const QString& value)
{
    QString out;
    const QString cut = value.left(kShownLength);
    for (const QChar c : cut) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    if (value.size() > cut.size())
        out += QStringLiteral("…");
    return QStringLiteral("«%1»").arg(out);
}

LineIni::Result failed(const QString& reason)
{
    LineIni::Result result;
    result.reason = reason;
    result.error = LineIni::errorLine(reason);
    return result;
}

// One level: decimal digits only, 0..kMaxLevel. -1 when it is no number,
// -2 when it is a number out of range.
int levelOf(const QString& text)
{
    if (text.isEmpty())
        return -1;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    }
    bool ok = false;
    const int level = text.toInt(&ok, 10);
    if (!ok || level > LineIni::kMaxLevel)
        return -2;
    return level;
}

LineIni::Result parseItems(const QStringList& items)
{
    if (items.isEmpty() || (items.size() == 1 && items.first().trimmed().isEmpty()))
        return failed(QCoreApplication::translate("LineIni", "список адресов dosers пуст"));
    LineIni::Result result;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const int doser = int(i) + 1;
        const QString item = items.at(i).trimmed();
        if (item.isEmpty())
            return failed(
                QCoreApplication::translate("LineIni", "пустой адрес на месте %1 в списке dosers")
                    .arg(doser));
        const QStringList parts = item.split(QLatin1Char('.'));
        if (parts.size() != 4)
            return failed(
                QCoreApplication::translate("LineIni", "адрес %1 (дозатор %2) не вида a.b.c.d")
                    .arg(shown(item))
                    .arg(doser));
        int levels[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            levels[k] = levelOf(parts.at(k));
            if (levels[k] == -1)
                return failed(
                    QCoreApplication::translate("LineIni", "адрес %1 (дозатор %2) не вида a.b.c.d")
                        .arg(shown(item))
                        .arg(doser));
            if (levels[k] < 0)
                return failed(
                    QCoreApplication::translate(
                        "LineIni", "в адресе %1 (дозатор %2) уровень %3 вне диапазона 0..%4")
                        .arg(shown(item))
                        .arg(doser)
                        .arg(shown(parts.at(k)))
                        .arg(LineIni::kMaxLevel));
        }
        const BusAddress address(levels[0], levels[1], levels[2], levels[3]);
        const qsizetype before = result.dosers.indexOf(address);
        if (before >= 0)
            return failed(
                QCoreApplication::translate("LineIni", "адрес %1 задан дважды (дозаторы %2 и %3)")
                    .arg(address.toString())
                    .arg(before + 1)
                    .arg(doser));
        // The records name a doser by its levels written one after another
        // (doser_id): two addresses that read the same there would share
        // their periods and doses.
        for (qsizetype j = 0; j < result.dosers.size(); ++j)
            if (result.dosers.at(j).doserId() == address.doserId())
                return failed(QCoreApplication::translate(
                                  "LineIni", "адреса %1 и %2 (дозаторы %3 и %4) дают в записях "
                                             "один номер дозатора %5")
                                  .arg(result.dosers.at(j).toString(), address.toString())
                                  .arg(j + 1)
                                  .arg(doser)
                                  .arg(address.doserId()));
        result.dosers.append(address);
    }
    if (result.dosers.size() > LineIni::kMaxDosers)
        return failed(QCoreApplication::translate(
                          "LineIni", "задано адресов: %1, на линии не больше %2 дозаторов")
                          .arg(result.dosers.size())
                          .arg(LineIni::kMaxDosers));
    return result;
}

// A line starting with '[' without its ']' (what QSettings calls a format
// error).
bool hasBrokenSectionHeader(const QByteArray& text)
{
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[') && !trimmed.contains(']'))
            return true;
    }
    return false;
}

} // namespace

namespace LineIni
{

QList<BusAddress> defaultDosers()
{
    return {BusAddress(1, 0, 0, 0)};
}

QString errorLine(const QString& reason)
{
    return QCoreApplication::translate("LineIni", "Ошибка в line.ini: %1; дозаторы не опрашиваются")
        .arg(reason);
}

Result parseDosers(const QString& text)
{
    return parseItems(text.split(QLatin1Char(',')));
}

Result parseDosers(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList)
        return parseItems(value.toStringList());
    if (value.typeId() == QMetaType::QString)
        return parseDosers(value.toString());
    return failed(QCoreApplication::translate("LineIni", "значение dosers не список адресов"));
}

Result load(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        Result result;
        result.dosers = defaultDosers();
        return result;
    }
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return failed(QCoreApplication::translate("LineIni", "файл не читается"));
    const QByteArray text = file.readAll();
    file.close();
    const QSettings ini(path, QSettings::IniFormat);
    if (ini.status() == QSettings::AccessError)
        return failed(QCoreApplication::translate("LineIni", "файл не читается"));
    // QSettings tells a format error only when it parses the file, not when
    // it takes the file unchanged from its cache: the section headers are
    // checked here on every read.
    if (ini.status() == QSettings::FormatError || hasBrokenSectionHeader(text))
        return failed(QCoreApplication::translate("LineIni", "файл не в формате INI"));
    // Every key of the file is known: a misspelt key or section would
    // otherwise leave the default line without a word.
    for (const QString& key : ini.allKeys()) {
        if (key != QLatin1String(kDosersKey))
            return failed(QCoreApplication::translate(
                              "LineIni", "неизвестный ключ %1 (нужен dosers в разделе [line])")
                              .arg(shown(key)));
    }
    if (!ini.contains(QLatin1String(kDosersKey))) {
        Result result;
        result.dosers = defaultDosers();
        return result;
    }
    return parseDosers(ini.value(QLatin1String(kDosersKey)));
}

QString filePath(const QString& settingsDir)
{
    return QDir(settingsDir).filePath(QLatin1String(kFileName));
}

Result read(const QString& settingsDir)
{
    return load(filePath(settingsDir));
}

} // namespace LineIni
