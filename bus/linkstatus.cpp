/*
 * Maps each LinkStatus to its numeric code and its message through one table, which both public
 * functions search linearly. The texts are only marked for translation in the context
 * "LinkStatus"; they are translated when asked for and then filled with up to two arguments.
 */
#include "bus/linkstatus.h"

#include <QCoreApplication>

#include <iterator>

namespace
{

struct StatusEntry {
    LinkStatus status;
    int code;
    const char* text; // UTF-8, %1 and %2 as placeholders
};

// The Ok entry must stay first, because entry() falls back to it for any status not listed, which
// then yields code 1 and an empty text.
const StatusEntry statusTable[] = {
    {LinkStatus::Ok, 1, ""},
    {LinkStatus::PortClosed, -3, QT_TRANSLATE_NOOP("LinkStatus", "Ошибка: порт не открыт")},
    {LinkStatus::RateRefused, -4,
     QT_TRANSLATE_NOOP("LinkStatus", "Ошибка: невозможно установиьт скорость %1 бит/с")},
    {LinkStatus::SlaveMode, -5,
     QT_TRANSLATE_NOOP("LinkStatus", "Ошибка: невозможно отослать команду, режим SLAVE")},
    {LinkStatus::ShortWrite, -5,
     QT_TRANSLATE_NOOP("LinkStatus", "Ошибка: послано %1 байт (корректно %2 байт)")},
    {LinkStatus::PortBusy, -8,
     QT_TRANSLATE_NOOP("LinkStatus", "Ошибка: таймаут записи в порт %1 мс")},
    {LinkStatus::WriteTimeoutRefused, -9,
     QT_TRANSLATE_NOOP(
         "LinkStatus",
         "Ошибка: невозможно установиьт предельное время передачи сообщения (запись в COM порт) "
         "%1 мс")},
    {LinkStatus::ReadTimeoutRefused, -10,
     QT_TRANSLATE_NOOP(
         "LinkStatus",
         "Ошибка: невозможно установиьт предельное время ожидания ответного сообщения (чтение из "
         "COM порта) %1 мс")},
    {LinkStatus::PortClosedOnServe, -11, QT_TRANSLATE_NOOP("LinkStatus", "Ошибка: порт не открыт")},
    {LinkStatus::OpenRefused, -11,
     QT_TRANSLATE_NOOP("LinkStatus", "Ошибка: невозможно открыть порт %1")},
};

const StatusEntry& entry(LinkStatus status)
{
    for (const StatusEntry& e : statusTable)
        if (e.status == status)
            return e;
    return statusTable[0];
}

} // namespace

int linkStatusCode(LinkStatus status)
{
    return entry(status).code;
}

QString linkStatusText(LinkStatus status, const QString& arg1, const QString& arg2)
{
    const char* source = entry(status).text;
    // An empty source (only Ok has one) gives an empty QString without a translation lookup.
    QString text = *source ? QCoreApplication::translate("LinkStatus", source) : QString();
    // A text with %2 gets both arguments (ShortWrite with "3" and "5" fills %1 with 3 and %2 with
    // 5). A text with only %1 gets the first, and the second is ignored.
    if (text.contains(QLatin1String("%2")))
        return text.arg(arg1, arg2);
    if (text.contains(QLatin1String("%1")))
        return text.arg(arg1);
    return text;
}
