#pragma once
// Logging category of the bus devices ("line.devices").
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDevices)
