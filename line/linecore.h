#pragma once
// LineCore: the whole dosing line without a screen, built from a LineConfig:
// the bus port and its keeper (a port whose adapter goes away is closed and
// opened again), one B358 device per doser, the DoserStation (records, poll
// loop, operator commands, alarms, history step), the weight history and
// the event log, and the plant feed. The window, the benchmarks and the
// headless tests build their line through it and take it down with stop().
//
// start() runs the steps in order; each step is also public for the window's
// tests that build a line in parts (a closed port, databases only):
//   openPort → createDosers → openHistory / openEventLog → startPlantFeed →
//   startPolling.
// A port that does not open leaves the rest undone (start() returns false).
// stop() ends polling after the pass under way and books it (the history
// step runs once more), stops the plant feed, removes the dosers, closes the
// databases; the port is closed when the core goes. A stopped core can be
// started again.
//
// Thread affinity: the thread that creates it (the GUI thread in the
// station); everything it owns lives there. Ownership: owns the port, the
// keeper, the devices, the station, both databases and the plant feed.
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

#include "line/lineconfig.h"

class B358;
class DoserStation;
class PlantFeed;
class PortKeeper;
class SerialPort;
class SqliteDatabase;

class LineCore : public QObject
{
    Q_OBJECT
public:
    explicit LineCore(const LineConfig& config, QObject* parent = nullptr);
    ~LineCore() override;

    const LineConfig& config() const { return m_config; }

    // Every step below in order; false when the port did not open (the
    // dosers, databases and feed are then not made).
    bool start();
    void stop();

    // ---- the steps of start()
    // Opens the port under the configured name with the read time-out and
    // sets up its keeper; false (logged) when it does not open.
    bool openPort();
    // One B358 per configured doser, handed to the station ("дозатор k");
    // nothing when the dosers exist already.
    void createDosers();
    // The weight history and the event log in the data folder; false when
    // the database could not be opened and set up (the object may exist,
    // for a read-only file, so that the caller can say why).
    bool openHistory();
    bool openEventLog();
    // Reads plant.ini and publishes when it names a broker; true when the
    // feed runs.
    bool startPlantFeed();
    void startPolling();

    SerialPort* port() const { return m_port.get(); }
    // Null until the port opened.
    PortKeeper* portKeeper() const { return m_keeper; }
    DoserStation* station() const { return m_station; }
    const QList<B358*>& dosers() const { return m_dosers; }
    SqliteDatabase* historyDb() const { return m_history.get(); }
    SqliteDatabase* eventLogDb() const { return m_eventLog.get(); }
    // Null while no broker is configured (or plant.ini is bad).
    PlantFeed* plantFeed() const { return m_plantFeed; }

    // "дозатор k" (k from 1) in the language of the moment.
    static QString doserName(int doser);
    // Gives the dosers their names again (after a language change).
    void renameDosers();

private:
    void deletePlantFeed();
    void deleteDosers();

    LineConfig m_config;
    std::unique_ptr<SerialPort> m_port;
    PortKeeper* m_keeper = nullptr;
    DoserStation* m_station = nullptr;
    QList<B358*> m_dosers;
    std::unique_ptr<SqliteDatabase> m_history;
    std::unique_ptr<SqliteDatabase> m_eventLog;
    PlantFeed* m_plantFeed = nullptr;
};
