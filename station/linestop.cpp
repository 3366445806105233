/*
 * Stops each doser whose status record says it works through the station's stopWork and logs one
 * event line per such doser, sent or refused.
 */
#include "station/linestop.h"

#include "platform/recordslanguage.h"
#include "station/doserstation.h"

namespace LineStop
{

QString stopSentText(const QString& device, const QString& actor)
{
    return RecordsLanguage::translate(
               "LineStop", "%1: стоп всех дозаторов: останов отправлен (уровень: %2)")
        .arg(device, actor);
}

QString stopRefusedText(const QString& device, const QString& actor)
{
    return RecordsLanguage::translate(
               "LineStop",
               "%1: стоп всех дозаторов: нет связи, команда не отправлена (уровень: %2)")
        .arg(device, actor);
}

QList<Outcome> stopWorking(DoserStation& station, const QString& actor)
{
    QList<Outcome> outcomes;
    for (int i = 0; i < station.doserCount(); ++i) {
        if (!station.record(i).isWorking)
            continue;
        // stopWork's return is the refusal. Empty text logs the sent line, and any other text logs
        // the refused line. The loop goes on to the next doser either way.
        Outcome outcome{i, station.stopWork(i)};
        const QString device = station.doserName(i);
        station.addLogRecord(outcome.refusal.isEmpty() ? stopSentText(device, actor)
                                                       : stopRefusedText(device, actor));
        outcomes.append(outcome);
    }
    return outcomes;
}

} // namespace LineStop
