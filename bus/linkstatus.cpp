#include "bus/linkstatus.h"

#include <iterator>

namespace
{

struct StatusEntry {
    LinkStatus status;
    int code;
    const char* text; // UTF-8, %1 and %2 as placeholders
};

const StatusEntry statusTable[] = {
    {LinkStatus::Ok, 1, ""},
    {LinkStatus::PortClosed, -3, "Ошибка: порт не открыт"},
    {LinkStatus::RateRefused, -4, "Ошибка: невозможно установиьт скорость %1 бит/с"},
    {LinkStatus::SlaveMode, -5, "Ошибка: невозможно отослать команду, режим SLAVE"},
    {LinkStatus::ShortWrite, -5, "Ошибка: послано %1 байт (корректно %2 байт)"},
    {LinkStatus::PortBusy, -8, "Ошибка: таймаут записи в порт %1 мс"},
    {LinkStatus::WriteTimeoutRefused, -9,
     "Ошибка: невозможно установиьт предельное время передачи сообщения (запись в COM порт) "
     "%1 мс"},
    {LinkStatus::ReadTimeoutRefused, -10,
     "Ошибка: невозможно установиьт предельное время ожидания ответного сообщения (чтение из "
     "COM порта) %1 мс"},
    {LinkStatus::PortClosedOnServe, -11, "Ошибка: порт не открыт"},
    {LinkStatus::OpenRefused, -11, "Ошибка: невозможно открыть порт %1"},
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
    QString text = QString::fromUtf8(entry(status).text);
    if (text.contains(QLatin1String("%2")))
        return text.arg(arg1, arg2);
    if (text.contains(QLatin1String("%1")))
        return text.arg(arg1);
    return text;
}
