#pragma once
// LineConfig: what one dosing line is made of, as a plain value: the bus
// port and its timings, the dosers with their bus addresses and the
// settings each of them gets, and the folders of the station's home. The
// window, the benchmarks and the headless tests build their line from one
// of these (LineCore), so that none of them copies a constant.
//
// Thread affinity: none (a value). Ownership: none.
#include <QList>
#include <QString>

#include "protocol/busaddress.h"
#include "station/pollloop.h"

struct LineConfig {
    // The port's name on the station ("COMn": LINE_STATION_COMn or
    // /dev/ttyS(n-1) on POSIX); a device path is taken as it is.
    static constexpr const char* kDefaultPortName = "COM1";
    // The port's read time-out (the worker's reply wait is twice this).
    static constexpr int kReadTimeoutMs = 50;
    // The doser device's own poll timers (used while its panel is shown)
    // and the answers it may miss before the connection counts as lost.
    static constexpr int kDoserPollIntervalMs = 90;
    static constexpr int kDoserNoAnswerLimit = 5;

    struct Doser {
        BusAddress address;
    };

    QString portName = QString::fromLatin1(kDefaultPortName);
    int readTimeoutMs = kReadTimeoutMs;
    int passPeriodMs = PollLoop::passPeriodMs;
    int doserPollIntervalMs = kDoserPollIntervalMs;
    int doserNoAnswerLimit = kDoserNoAnswerLimit;
    // In doser order; doser k (from 1) is named "дозатор k".
    QList<Doser> dosers = {Doser{BusAddress(1, 0, 0, 0)}};
    // data.sqlite and log.sqlite; plant.ini and the plant feed's numbers.
    QString dataDir;
    QString settingsDir;
    // Publish to the plant network when plant.ini names a broker.
    bool plantFeed = true;
    // Run the line (polling, replies, alarms, records, plant feed) on a
    // thread of its own, so that it keeps its pace whatever the screen does.
    // Without it the line runs on the thread that builds it: for tests that
    // step the line and read its records directly.
    bool ownThread = false;

    // The site's line: the default line in this station's home folders, on
    // its own thread.
    static LineConfig site();

    // Takes the dosers from "<settingsDir>/line.ini" (LineIni): no file or
    // no key there keeps the one doser at 1.0.0.0. A bad file leaves the
    // line without dosers (nothing is polled) and returns false with the
    // event-log line in *error.
    bool readLineIni(QString* error = nullptr);
};
