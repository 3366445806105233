#include "station/doserfreshness.h"

bool DoserFreshness::setReason(Reason reason)
{
    if (m_reason == reason)
        return false;
    m_reason = reason;
    if (reason != Reason::ConnectionLost)
        m_lostSince = QDateTime();
    return true;
}

bool DoserFreshness::connectionLost(const QDateTime& wallNow)
{
    // The device repeats the report while the doser stays silent: the loss
    // is dated by its first report.
    if (m_reason == Reason::ConnectionLost)
        return false;
    setReason(Reason::ConnectionLost);
    m_lostSince = wallNow;
    return true;
}

bool DoserFreshness::fullUpdateFinished(bool complete, qint64 nowMs, const QDateTime& wallNow)
{
    if (!complete)
        return false; // whatever the update read, the values are not all confirmed
    m_lastReadingMs = nowMs;
    m_lastGoodReading = wallNow;
    return setReason(Reason::Current);
}

bool DoserFreshness::freshReading(qint64 nowMs, const QDateTime& wallNow)
{
    m_lastReadingMs = nowMs;
    m_lastGoodReading = wallNow;
    if (m_reason == Reason::Current)
        return false;
    // Replies before the full update (or during it) do not confirm the
    // values; the time of the reading changed all the same.
    if (m_reason == Reason::NoFreshReading)
        setReason(Reason::Current);
    return true;
}

bool DoserFreshness::check(qint64 nowMs)
{
    if (m_reason != Reason::Current || nowMs - m_lastReadingMs <= staleAfterMs)
        return false;
    return setReason(Reason::NoFreshReading);
}
