#pragma once
// LineStop: the "stop all" of a line of several dosers. Sends the stop (the
// error reset, then the stop, as DoserStation::stopWork does) to every doser
// whose record says it works, and writes one event-log line for each of
// them, naming the doser and who gave the command: sent, or refused because
// the doser's link is lost (nothing is sent to it then; the others are
// stopped all the same). Dosers that do not work are left alone.
//
// Thread affinity: the station's thread (run it inside LineCore::call()).
// Ownership: none; plain functions.
#include <QList>
#include <QString>

class DoserStation;

namespace LineStop
{

// What became of one working doser's stop.
struct Outcome {
    int doser = -1;
    // Empty when the stop was queued; otherwise why it was not sent (the
    // station's refusal text).
    QString refusal;
};

// Stops every working doser; actor is the access level's name in the
// records' language. One outcome per working doser, in doser order.
QList<Outcome> stopWorking(DoserStation& station, const QString& actor);

// The event-log lines, in the records' language.
QString stopSentText(const QString& device, const QString& actor);
QString stopRefusedText(const QString& device, const QString& actor);

} // namespace LineStop
