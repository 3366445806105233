#pragma once
// PlantReconnect: when the plant publisher tries the broker again and which
// connection lines it writes into the event log. A plain state machine fed
// with the times of the connection's events (milliseconds of any steady
// clock), so that a test steps it through hours without waiting.
//
// Waits: a failed attempt or a connection lost before it held for
// Timing::holdMs doubles the wait (Timing::minDelayMs up to maxDelayMs), each
// wait shortened by up to Timing::jitter of itself (never below the
// shortest) so that many stations do not come back in step. Only a
// connection that stayed up for holdMs sets the wait back to the shortest.
//
// Lines: one "made" at the first connection, one "no connection" when the
// first attempts fail, one "lost" when an established connection goes, one
// "restored" when a connection after a loss has held for holdMs; while the
// connection comes and goes without holding, at most one summary per
// Timing::summaryMs with the number of drops in that period, never one per
// cycle.
//
// Thread affinity: none (a value owned by its user, the publisher's worker).
#include <QtGlobal>
#include <random>
#include <vector>

// The times of the policy; the defaults are the station's, a test may
// compress them.
struct PlantReconnectTiming {
    qint64 minDelayMs = 1000;
    qint64 maxDelayMs = 60000;
    qint64 holdMs = 60000;
    qint64 summaryMs = 3600000;
    double jitter = 0.25;
};

class PlantReconnect
{
public:
    using Timing = PlantReconnectTiming;
    enum class Line { Made, NoConnection, Lost, Restored, Unstable };
    struct Report {
        Line line;
        int drops = 0; // Unstable: drops in the period
    };

    explicit PlantReconnect(const Timing& timing = Timing{}, quint32 seed = 0);

    // An attempt ended without a connection; returns the wait before the next.
    qint64 attemptFailed(qint64 nowMs);
    // The broker accepted the connection.
    void connected(qint64 nowMs);
    // An accepted connection went; returns the wait before the next attempt.
    qint64 lost(qint64 nowMs);
    // Moves the held connection and the summary period on; call it often
    // (each pass of the worker).
    void tick(qint64 nowMs);
    // The lines due since the last call, in order.
    std::vector<Report> takeReports();

    bool isUp() const { return m_up; }
    // The wait the next failure will start from (before jitter).
    qint64 currentDelayMs() const { return m_delayMs; }
    // True once the current connection held for holdMs.
    bool hasHeld() const { return m_up && m_held; }
    const Timing& timing() const { return m_timing; }

private:
    enum class Told { Nothing, Up, Down };
    qint64 nextWait();

    Timing m_timing;
    std::mt19937 m_random;
    qint64 m_delayMs;
    bool m_up = false;
    bool m_held = false;
    qint64 m_upSinceMs = 0;
    Told m_told = Told::Nothing;
    // The summary period: open from a "lost" line until "restored".
    bool m_window = false;
    qint64 m_windowEndMs = 0;
    int m_windowDrops = 0;
    int m_windowTold = 0;
    std::vector<Report> m_reports;
};
