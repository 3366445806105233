/*
 * Turns the times of connection events into reconnect waits and event-log reports: attemptFailed()
 * and lost() call tick() first and then return nextWait(); tick() also resets the wait once a
 * connection has held and closes summary periods, and takeReports() drains the queued lines.
 */
#include "plant/plantreconnect.h"

#include <algorithm>

PlantReconnect::PlantReconnect(const Timing& timing, quint32 seed)
    : m_timing(timing), m_random(seed), m_delayMs(timing.minDelayMs)
{
}

qint64 PlantReconnect::nextWait()
{
    std::uniform_real_distribution<double> r(0.0, 1.0);
    // Example: with m_delayMs 4000, jitter 0.25 and a draw of 0.4, the wait is 4000 × (1 − 0.1) =
    // 3600; the floor at minDelayMs keeps a shortened wait from going below the shortest.
    const double shortened = double(m_delayMs) * (1.0 - m_timing.jitter * r(m_random));
    const qint64 wait = std::max(m_timing.minDelayMs, qint64(shortened));
    m_delayMs = std::min(m_delayMs * 2, m_timing.maxDelayMs);
    return wait;
}

qint64 PlantReconnect::attemptFailed(qint64 nowMs)
{
    tick(nowMs);
    if (m_told == Told::Nothing) {
        m_reports.push_back({Line::NoConnection});
        m_told = Told::Down;
    }
    return nextWait();
}

void PlantReconnect::connected(qint64 nowMs)
{
    tick(nowMs);
    m_up = true;
    m_held = false;
    m_upSinceMs = nowMs;
    if (m_told == Told::Nothing) {
        m_reports.push_back({Line::Made});
        m_told = Told::Up;
    }
}

qint64 PlantReconnect::lost(qint64 nowMs)
{
    tick(nowMs);
    m_up = false;
    if (m_told == Told::Up) {
        m_reports.push_back({Line::Lost});
        m_told = Told::Down;
        m_window = true;
        m_windowEndMs = nowMs + m_timing.summaryMs;
        m_windowDrops = 1;
        // The "lost" line already counts for the first drop, so a period with only that drop gives
        // no summary.
        m_windowTold = 1;
    } else if (m_window) {
        ++m_windowDrops;
    }
    return nextWait();
}

void PlantReconnect::tick(qint64 nowMs)
{
    if (m_up && !m_held && nowMs - m_upSinceMs >= m_timing.holdMs) {
        m_held = true;
        m_delayMs = m_timing.minDelayMs;
        if (m_told == Told::Down)
            m_reports.push_back({Line::Restored});
        m_told = Told::Up;
        m_window = false;
    }
    while (m_window && nowMs >= m_windowEndMs) {
        if (m_windowDrops > m_windowTold)
            m_reports.push_back({Line::Unstable, m_windowDrops});
        m_windowEndMs += m_timing.summaryMs;
        m_windowDrops = 0;
        m_windowTold = 0;
    }
}

std::vector<PlantReconnect::Report> PlantReconnect::takeReports()
{
    std::vector<Report> out;
    out.swap(m_reports);
    return out;
}
