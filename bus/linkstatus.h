#pragma once
// Results of the link operations (send, the reception, the port setters) and
// the system message each failure announces. The numeric codes are what
// status() and the operations return; two causes share -5 and two share -11.
//
// Threads: pure functions, any thread. Ownership: none.
#include <QString>

enum class LinkStatus {
    Ok,                  //  1
    PortClosed,          // -3: send while the port is closed
    RateRefused,         // -4: the port refused the rate
    SlaveMode,           // -5: send in SLAVE mode
    ShortWrite,          // -5: the port accepted fewer bytes than the request
    PortBusy,            // -8: the request did not get the port in time
    WriteTimeoutRefused, // -9: the port refused the write time-out
    ReadTimeoutRefused,  // -10: the port refused the read time-out
    PortClosedOnServe,   // -11: the port was closed when the request's turn came
    OpenRefused,         // -11: the port could not be opened under the name
};

// 1 or the negative code of the status.
int linkStatusCode(LinkStatus status);
// The status's system message, its %1 and %2 filled with the arguments
// (decimal numbers or the port name); empty for Ok.
QString linkStatusText(LinkStatus status, const QString& arg1 = QString(),
                       const QString& arg2 = QString());
