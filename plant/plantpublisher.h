#pragma once
// PlantPublisher: the station's line on the plant network. Publishes over
// MQTT (libmosquitto) under "line-station/<station>/":
//
//   status               retained JSON "online"; the broker's last will
//                        (and a clean stop) set "offline"
//   doser/<n>/state      retained, QoS 0, on change only, at most
//                        kStateMaxPerSecond times a second per doser; the
//                        latest value always wins
//   doser/<n>/dose       QoS 1, one per Task row: {"seq": Task id, "period":
//                        Batch id, "date", "time", "weight_kg", "doser_id",
//                        "doser_name"}
//   event                QoS 1, one per Log row: {"seq": Log id, "date",
//                        "time", "text"}
//   doser/<n>/period     QoS 1, twice per Batch row: {"seq": Batch id,
//                        "kind": "open"|"close", and the row's columns};
//                        the pair (seq, kind) identifies the message
//
// <n> is the doser id of the row (the text the station stores), with '/',
// '+', '#', '%' and control characters written as %XX.
//
// Store and forward: doses, events and periods are read from the station's
// databases ("data.sqlite", "log.sqlite" under the data folder) over
// read-only connections of its own, never from memory. The last sequence
// number the broker acknowledged (PUBACK) is kept per stream (PlantSeqStore);
// after a broker outage or a restart of the station everything after it is
// published again, in order, at most kMaxInFlightPerStream messages of a
// stream waiting for their PUBACK. A message may repeat, always with the same
// seq, so a consumer can drop repeats. Nothing is subscribed: the station
// takes no orders from the network.
//
// Closing messages of periods: a period closes long after it opened and the
// periods of several dosers are open at the same time, so "periods_close"
// stores the highest Batch id up to which every period is closed and its
// close acknowledged; closes acknowledged beyond it are remembered until the
// station stops and may be sent once more after a restart.
//
// Thread affinity: create and use the object in one thread (the GUI thread
// in the station); its slots only copy values and return. It owns a worker
// thread, started by start(), which owns the MQTT client, the database
// connections and the stored numbers; the destructor stops it (publishing
// "offline" when connected) and waits for it: up to about a second, longer
// only while the worker resolves the broker's host name. Signals are emitted
// in the object's thread.
#include "plant/plantconfig.h"
#include "plant/plantstate.h"

#include <QObject>
#include <QString>
#include <memory>

class QThread;
class PlantLink;

class PlantPublisher : public QObject
{
    Q_OBJECT

public:
    enum class Connection { Off, Connected, NotConnected };
    Q_ENUM(Connection)

    static constexpr int kStateMaxPerSecond = 5;
    static constexpr int kMaxInFlightPerStream = 256;

    struct Paths {
        QString settingsDir; // plant.ini and the acknowledged numbers
        QString dataDir;     // data.sqlite and log.sqlite
    };
    // The folders of this station's home.
    static Paths homePaths();
    // The event-log lines of the connection.
    static QString connectionLostLine();
    static QString connectionRestoredLine();
    static QString connectionMadeLine();
    static QString noConnectionLine();

    explicit PlantPublisher(const Paths& paths, QObject* parent = nullptr);
    ~PlantPublisher() override;

    // Reads plant.ini and, when it is configured and good, starts the worker.
    // A bad file gives one eventLogLine() and the publisher stays off.
    // Returns true when the worker runs.
    bool start();
    Connection connection() const { return m_connection; }

public slots:
    // The latest live values of doser doserId (any text; coded as above).
    void publishDoserState(const QString& doserId, const PlantDoserState& state);
    // New rows were written: look at the databases now instead of at the
    // next poll.
    void poke();

signals:
    void connectionChanged(PlantPublisher::Connection connection);
    void eventLogLine(const QString& text);

private:
    friend class PlantLink;
    void setConnection(Connection connection);

    Paths m_paths;
    Connection m_connection = Connection::Off;
    std::unique_ptr<PlantLink> m_link;
    QThread* m_thread = nullptr;
};
