#include "platform/terminationsignals.h"

// Windows has no SIGTERM from a service manager; the station there is ended
// by its window only.
TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}

TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::readPipe() {}

QString TerminationSignals::name(int signalNumber)
{
    return QString::number(signalNumber);
}
