#pragma once
// PlantFeed: the station's side of the plant network. Creates the
// PlantPublisher from "<home>/settings/plant.ini" (off without a file or a
// host; a bad file gives the publisher's one event-log line and stays off),
// writes the publisher's event-log lines through the station's event-log
// writer, keeps one PlantDoserState per doser from the station's signals and
// hands it to the publisher (which publishes changes only, at most
// PlantPublisher::kStateMaxPerSecond a second), and pokes the publisher when
// the station has written rows, so that new doses, periods and events go out
// at once instead of at its next scan.
//
// The state topic of a doser is named by the doser id the station stores in
// its rows (DoserInfo::doserId), so that state, doses and periods of one
// doser share one topic level.
//
// Thread affinity: the station's thread (the line's); every slot only copies
// values (the publisher works in its own thread). Ownership: owns the publisher; the station is
// not owned and must outlive the feed.
#include <QList>
#include <QObject>

#include "plant/plantpublisher.h"
#include "plant/plantstate.h"

class DoserStation;

class PlantFeed : public QObject
{
    Q_OBJECT
public:
    PlantFeed(DoserStation* station, const PlantPublisher::Paths& paths, QObject* parent = nullptr);
    ~PlantFeed() override;

    // Reads plant.ini and starts publishing when it names a broker; true
    // when the publisher runs.
    bool start();
    bool isRunning() const { return m_running; }
    PlantPublisher::Connection connection() const;
    // Messages the broker would not take, set aside (PlantPublisher).
    int rejectedCount() const { return m_publisher->rejectedCount(); }

    // A weight in the doser's unit (0 g, 1 kg, 2 t) in kilograms.
    static double toKg(double value, int weightUnit);

signals:
    void connectionChanged(PlantPublisher::Connection connection);
    // Messages the broker would not take (PlantPublisher::rejectedCount()).
    void rejectedCountChanged(int count);

private:
    void connectStation();
    // Updates the state of doser i with change and hands it on.
    template <class Change> void update(int i, Change change);

    DoserStation* m_station;
    PlantPublisher* m_publisher;
    QList<PlantDoserState> m_states;
    bool m_running = false;
};
