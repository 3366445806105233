#pragma once
// Logging category of the bus layer ("line.bus"): traces of the links and
// their port workers.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcBus)
