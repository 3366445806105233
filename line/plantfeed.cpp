/*
 * Keeps one PlantDoserState per doser and hands it to the publisher whenever the station reports a
 * change. start() starts the publisher once, wires the station's signals and then publishes every
 * doser's current state. update() rebuilds the measured fields from the station's record on each
 * signal, lets the signal's own change override them, stamps the time and publishes under the
 * record's doserId. The error, state-text and connection fields are only written by their signals,
 * so they carry over between updates.
 */
#include "line/plantfeed.h"

#include <QDateTime>
#include <QLoggingCategory>

#include "devices/velk21device.h"
#include "station/doserstation.h"
#include "storage/weighthistory.h"

Q_LOGGING_CATEGORY(lcPlantFeed, "line.plantfeed")

PlantFeed::PlantFeed(DoserStation* station, const PlantPublisher::Paths& paths, QObject* parent)
    : QObject(parent), m_station(station), m_publisher(new PlantPublisher(paths, this))
{
    // The publisher's lines (a bad plant.ini, the broker's connection) go
    // to the event log like every other event.
    connect(m_publisher, &PlantPublisher::eventLogLine, m_station, &DoserStation::addLogRecord);
    // Connection and rejection changes are passed on unchanged, so the window can listen to the
    // feed rather than reach the publisher.
    connect(m_publisher, &PlantPublisher::connectionChanged, this, &PlantFeed::connectionChanged);
    connect(m_publisher, &PlantPublisher::rejectedCountChanged, this,
            &PlantFeed::rejectedCountChanged);
}

PlantFeed::~PlantFeed() = default;

bool PlantFeed::start()
{
    // A second start() returns early, so the station's signals are never connected twice and each
    // change is not published twice.
    if (m_running)
        return true;
    m_running = m_publisher->start();
    if (!m_running)
        return false;
    qCInfo(lcPlantFeed) << "publishing to the plant network";
    connectStation();
    // A no-op change publishes the state read from each record, so the broker has every doser
    // before the first signal arrives.
    for (int i = 0; i < m_station->doserCount(); ++i)
        update(i, [](PlantDoserState&) {});
    return true;
}

PlantPublisher::Connection PlantFeed::connection() const
{
    return m_publisher->connection();
}

double PlantFeed::toKg(double value, int weightUnit)
{
    return WeightHistory::toKilograms(value, weightUnit);
}

template <class Change> void PlantFeed::update(int i, Change change)
{
    // Signals with an index outside the station's doser count are dropped, not published.
    if (i < 0 || i >= m_station->doserCount())
        return;
    // States grow on demand up to the station's doser count. A new entry's connectionOk is false
    // for a missing device or one that needs checking, until connectionRestored sets it.
    while (m_states.size() < m_station->doserCount()) {
        PlantDoserState fresh;
        const VELK21Device* d = m_station->doser(int(m_states.size()));
        fresh.connectionOk = d && !d->needsChecking();
        m_states.append(fresh);
    }
    PlantDoserState& s = m_states[i];
    const DoserInfo& r = m_station->record(i);
    s.weightKg = toKg(r.weight, r.weightUnit);
    // The total counter is first scaled by its decimal digits, then converted from the doser's
    // unit to kilograms like the other weights.
    s.totalKg =
        toKg(WeightHistory::counterValue(r.totalWeightCounter, r.decimalDigits), r.weightUnit);
    s.perMinuteKg = toKg(r.measuredProductivity, r.weightUnit);
    s.working = r.isWorking;
    // The change runs after the record fields are copied, so workingChanged's value wins over
    // r.isWorking from the same update.
    change(s);
    s.ts = QDateTime::currentDateTime();
    m_publisher->publishDoserState(r.doserId, s);
}

void PlantFeed::connectStation()
{
    connect(m_station, &DoserStation::doserChanged, this,
            [this](int i) { update(i, [](PlantDoserState&) {}); });
    connect(m_station, &DoserStation::workingChanged, this,
            [this](int i, bool on) { update(i, [on](PlantDoserState& s) { s.working = on; }); });
    connect(m_station, &DoserStation::errorReported, this,
            [this](int i, qint32 code, const QString& text) {
                update(i, [code, text](PlantDoserState& s) {
                    s.errorCode = code;
                    s.errorText = text;
                });
            });
    connect(m_station, &DoserStation::errorCleared, this, [this](int i) {
        update(i, [](PlantDoserState& s) {
            s.errorCode = 0;
            s.errorText.clear();
        });
    });
    connect(m_station, &DoserStation::stateTextChanged, this, [this](int i, const QString& text) {
        update(i, [text](PlantDoserState& s) { s.stateText = text; });
    });
    connect(m_station, &DoserStation::connectionLost, this,
            [this](int i) { update(i, [](PlantDoserState& s) { s.connectionOk = false; }); });
    connect(m_station, &DoserStation::connectionRestored, this,
            [this](int i) { update(i, [](PlantDoserState& s) { s.connectionOk = true; }); });
    // New rows: the publisher reads them now rather than at its next scan.
    connect(m_station, &DoserStation::rowsWritten, m_publisher, &PlantPublisher::poke);
}
