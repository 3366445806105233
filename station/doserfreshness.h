#pragma once
// DoserFreshness: whether the values read from one doser are current, and
// why not. A doser's values are current only after a complete full update
// on the present connection, and only while fresh readings keep coming.
// They stop being current when the connection is lost (and stay so until
// the next complete full update, whatever replies come before it) or when
// no fresh reading came for longer than staleAfterMs while the link is
// nominally up (a fresh reading then makes them current again).
//
// The caller passes the times in: a monotonic millisecond clock for the age
// and the wall-clock time for what the screen shows (any time spec; the
// getters give local time). A plain value, one per
// doser, used on the GUI thread; owns nothing.
#include <QDateTime>
#include <QtGlobal>

class DoserFreshness
{
public:
    // The doser's weight is read on every pass (about 20 times a second) and
    // its slow values every few seconds; a lost connection is reported after
    // five unanswered requests (about half a second). Two seconds without a
    // weight reading is far beyond the normal gaps (a pass with writes, the
    // slow read, a busy moment on the screen) and beyond the loss report,
    // so a controller that goes silent shows as a lost connection first.
    static constexpr qint64 staleAfterMs = 2000;

    enum class Reason {
        Current,        // read and confirmed on the present connection
        NotConfirmed,   // no complete full update since start
        ConnectionLost, // lost; waits for a complete full update after the return
        NoFreshReading  // link nominally up, but nothing read for staleAfterMs
    };

    bool isCurrent() const { return m_reason == Reason::Current; }
    Reason reason() const { return m_reason; }
    // Monotonic time from which check() finds the values stale (meaningful
    // while they are current).
    qint64 staleAtMs() const { return m_lastReadingMs + staleAfterMs + 1; }
    // Wall-clock time of the last fresh reading; invalid before the first.
    QDateTime lastGoodReading() const { return m_lastGoodReading.toLocalTime(); }
    // Wall-clock time at which the loss was reported; invalid unless the
    // reason is ConnectionLost.
    QDateTime lostSince() const { return m_lostSince.toLocalTime(); }

    // Each returns true when the reason (and with it maybe the currency)
    // changed, or, while the values are not current, the time of the last
    // good reading did (a reading while they are current changes nothing
    // worth announcing).
    // The connection was reported lost (again: the first report counts).
    bool connectionLost(const QDateTime& wallNow);
    // The full update after a returned connection has ended; complete when
    // every value came in time.
    bool fullUpdateFinished(bool complete, qint64 nowMs, const QDateTime& wallNow);
    // A fresh reading of the doser's values came.
    bool freshReading(qint64 nowMs, const QDateTime& wallNow);
    // Ages the values: no fresh reading for longer than staleAfterMs.
    bool check(qint64 nowMs);

private:
    bool setReason(Reason reason);

    Reason m_reason = Reason::NotConfirmed;
    qint64 m_lastReadingMs = 0;
    QDateTime m_lastGoodReading;
    QDateTime m_lostSince;
};
