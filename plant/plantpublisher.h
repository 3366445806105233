#pragma once
// PlantPublisher: the station's line on the plant network. Publishes over
// MQTT (libmosquitto) under "line-station/<station>/":
//
//   status               retained {"state": "online", "client_id", "host"};
//                        the broker's last will (and a clean stop) set
//                        "state": "offline". client_id is this
//                        installation's (PlantClientId), so two stations
//                        with the same station= are told apart.
//   doser/<n>/state      retained, QoS 0, on change only, at most
//                        kStateMaxPerSecond times a second per doser; the
//                        latest value always wins
//   doser/<n>/dose       QoS 1, one per Task row: {"seq": Task id, "period":
//                        Batch id, "date", "time", "ts", "weight_kg",
//                        "doser_id", "doser_name"}
//   event                QoS 1, one per Log row: {"seq": Log id, "date",
//                        "time", "ts", "text"}
//   doser/<n>/period     QoS 1, twice per Batch row: {"seq": Batch id,
//                        "kind": "open"|"close", "ts" (of the open or the
//                        close; a close also "ts_begin"), and the row's
//                        columns}; the pair (seq, kind) identifies the
//                        message
//
// "ts" is the stored local date and time with the UTC offset the station's
// time zone has at that local time (ISO 8601), made when the message is
// made: the rows keep local date and time only.
//
// <n> is the doser id of the row (the text the station stores), with '/',
// '+', '#', '%' and control characters written as %XX.
//
// Store and forward: doses, events and periods are read from the station's
// databases ("data.sqlite", "log.sqlite" under the data folder) over
// read-only connections of its own (storage/plantrows.h, which holds every
// statement the feed runs), never from memory. The last sequence
// number the broker acknowledged (PUBACK) is kept per stream (PlantSeqStore);
// after a broker outage or a restart of the station everything after it is
// published again, in order, at most kMaxInFlightPerStream messages of a
// stream waiting for their PUBACK. A message may repeat, always with the same
// seq, so a consumer can drop repeats. Nothing is subscribed: the station
// takes no orders from the network.
//
// Closing messages of periods: a period closes long after it opened and the
// periods of several dosers are open at the same time, so the close scan
// keeps a cursor of its own (every period up to it has its close
// acknowledged, except a short list still open or in flight), stored with
// the other numbers; however many periods stay open, the later closes go
// out and are not sent again at a restart.
//
// The numbers belong to one database: its identity (a random id the station
// keeps in it) and the newest row id seen per table are stored with them.
// When the identity changes, or the newest id falls below what was stored
// (a restored copy, rows removed), the streams of that database start again
// from its first row, with one event-log line.
//
// Connection: a failed attempt or a connection lost before it held for a
// minute doubles the wait before the next attempt (1 s up to 60 s, with
// jitter); the event-log lines follow PlantReconnect (one "lost", one
// "restored" when it has held, at most one summary an hour while it flaps).
// After a drop with messages in flight the next connection sends one record
// at a time for a while; a message the broker answers with a disconnect
// more than kRejectAfterDrops times in a row is set aside
// (PlantRejectedStore), logged once with its stream and seq, counted in
// rejectedCount(), and its stream goes on after it.
//
// A setting the MQTT library refuses at run time (client id, topic, user
// name, certificate, host) gives one event-log line and turns the publisher
// off, instead of retrying for ever.
//
// Thread affinity: create and use the object in one thread (the GUI thread
// in the station); its slots only copy values and return. It owns a worker
// thread, started by start(), which owns the MQTT client, the database
// connections and the stored numbers; the destructor stops it (publishing
// "offline" when connected) and waits for it: up to about a second, longer
// only while the worker resolves the broker's host name. Signals are emitted
// in the object's thread.
#include "plant/plantconfig.h"
#include "plant/plantreconnect.h"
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
    // A message is set aside after more disconnects than this in a row.
    static constexpr int kRejectAfterDrops = 3;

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
    static QString unstableLine(int drops);
    static QString rejectedLine(const QString& stream, qint64 seq);
    static QString databaseReplacedLine(const QString& fileName);

    explicit PlantPublisher(const Paths& paths, QObject* parent = nullptr);
    ~PlantPublisher() override;

    // Reads plant.ini and, when it is configured and good, starts the worker.
    // A bad file gives one eventLogLine() and the publisher stays off.
    // Returns true when the worker runs.
    bool start();
    // Starts with config as given, without plant.ini (tests, and settings
    // the file check would refuse).
    bool start(const PlantConfigResult& config);
    // The reconnect waits and line periods; before start() (a test
    // compresses them).
    void setReconnectTiming(const PlantReconnectTiming& timing) { m_timing = timing; }
    Connection connection() const { return m_connection; }
    // Messages the broker would not take, set aside (also in earlier runs).
    int rejectedCount() const { return m_rejected; }

public slots:
    // The latest live values of doser doserId (any text; coded as above).
    void publishDoserState(const QString& doserId, const PlantDoserState& state);
    // New rows were written: look at the databases now instead of at the
    // next poll.
    void poke();

signals:
    void connectionChanged(PlantPublisher::Connection connection);
    void rejectedCountChanged(int count);
    void eventLogLine(const QString& text);

private:
    friend class PlantLink;
    void setConnection(Connection connection);
    void setRejected(int count);

    Paths m_paths;
    PlantReconnectTiming m_timing;
    Connection m_connection = Connection::Off;
    int m_rejected = 0;
    std::unique_ptr<PlantLink> m_link;
    QThread* m_thread = nullptr;
};
