/*
 * Picks the next request on a shared bus from each doser's link state, a write queue and a
 * per-pass plan of slots. next() hands out queued writes first, then the rest of the pass under
 * way, then a due probe, then a new pass, then update reads back to back, and otherwise returns
 * None with a wake time. answered, lost, beginFullUpdate and fullUpdateDone move a doser between
 * Online, Lost and Updating. inPasses and hasUpdateReads read that state again at hand-out time to
 * decide which planned slots still count.
 */
#include "station/busschedule.h"

#include <algorithm>

BusSchedule::BusSchedule(int passPeriodMs) : m_passPeriodMs(std::max(1, passPeriodMs)) {}

int BusSchedule::addDoser(const DoserReads& reads)
{
    Doser doser;
    doser.reads = reads;
    m_dosers.append(doser);
    return int(m_dosers.size()) - 1;
}

void BusSchedule::clear()
{
    // The period, the autoPasses setting and the pass count survive; with m_nextPassAtMs at -1,
    // the first next() afterwards starts a pass at once when auto passes are on.
    m_dosers.clear();
    m_writes.clear();
    m_plan.clear();
    m_planPos = 0;
    m_slowToggle = false;
    m_nextPassAtMs = -1;
    m_fillNext = 0;
    m_panelDoser = -1;
    m_passForced = false;
}

void BusSchedule::setWorking(int doser, bool working)
{
    if (isDoser(doser))
        m_dosers[doser].working = working;
}

bool BusSchedule::isWorking(int doser) const
{
    return isDoser(doser) && m_dosers.at(doser).working;
}

bool BusSchedule::queueWrite(int doser, int code, int param, quint64 token)
{
    if (!isDoser(doser))
        return false;
    m_writes.append(Write{doser, Read{code, param}, token});
    return true;
}

bool BusSchedule::answered(int doser)
{
    // Only a Lost doser changes state; an answer from an Online or Updating doser returns false
    // and leaves its update where it was.
    if (!isDoser(doser) || m_dosers.at(doser).link != Link::Lost)
        return false;
    Doser& d = m_dosers[doser];
    d.link = Link::Updating;
    d.updateIndex = 0;
    return true;
}

void BusSchedule::lost(int doser, qint64 nowMs)
{
    // Repeated loss reports return here, so they never push the probe back: lost at 5000 ms, the
    // first probe is due at 6000 ms however often the loss is reported again.
    if (!isDoser(doser) || m_dosers.at(doser).link == Link::Lost)
        return;
    Doser& d = m_dosers[doser];
    d.link = Link::Lost;
    d.nextProbeAtMs = nowMs + kProbeIntervalMs;
    d.updateIndex = 0;
}

void BusSchedule::fullUpdateDone(int doser)
{
    if (isDoser(doser) && m_dosers.at(doser).link == Link::Updating)
        m_dosers[doser].link = Link::Online;
}

bool BusSchedule::beginFullUpdate(int doser, const QList<Read>& reads)
{
    if (!isDoser(doser) || m_dosers.at(doser).link == Link::Updating)
        return false;
    Doser& d = m_dosers[doser];
    d.reads.fullUpdate = reads;
    d.link = Link::Updating;
    d.updateIndex = 0;
    return true;
}

bool BusSchedule::inPasses(int doser) const
{
    // Updating dosers are out of the passes, so a doser whose update reads are all handed out gets
    // nothing until fullUpdateDone().
    const Link link = m_dosers.at(doser).link;
    return link == Link::Online || (link == Link::Lost && m_dosers.size() == 1);
}

bool BusSchedule::hasSlot(const Slot& slot) const
{
    return slot.kind == Kind::FullUpdate ? hasUpdateReads(slot.doser) : inPasses(slot.doser);
}

bool BusSchedule::passUnderWay() const
{
    for (int k = m_planPos; k < m_plan.size(); ++k) {
        if (hasSlot(m_plan.at(k)))
            return true;
    }
    return false;
}

BusSchedule::Link BusSchedule::link(int doser) const
{
    return isDoser(doser) ? m_dosers.at(doser).link : Link::Online;
}

int BusSchedule::fullUpdateReadsLeft(int doser) const
{
    if (!isDoser(doser) || m_dosers.at(doser).link != Link::Updating)
        return 0;
    const Doser& d = m_dosers.at(doser);
    return int(d.reads.fullUpdate.size()) - d.updateIndex;
}

bool BusSchedule::hasUpdateReads(int doser) const
{
    return fullUpdateReadsLeft(doser) > 0;
}

bool BusSchedule::anyPollable() const
{
    for (int i = 0; i < m_dosers.size(); ++i) {
        if (inPasses(i) || hasUpdateReads(i))
            return true;
    }
    return false;
}

BusSchedule::Request BusSchedule::request(Kind kind, int doser, const Read& read)
{
    Request r;
    r.kind = kind;
    r.doser = doser;
    r.code = read.code;
    r.param = read.param;
    return r;
}

BusSchedule::Request BusSchedule::takeUpdateRead(int doser)
{
    Doser& d = m_dosers[doser];
    // The caller checks hasUpdateReads(doser) first; the post-increment moves the doser on in its
    // update list.
    return request(Kind::FullUpdate, doser, d.reads.fullUpdate.at(d.updateIndex++));
}

void BusSchedule::startPass(qint64 nowMs)
{
    // On the period's grid while the passes keep up; a late pass keeps the
    // grid with one pass owed at most (run right after it), so that a long
    // wait costs no pass; later than that starts a new grid.
    const qint64 due = m_nextPassAtMs < 0 || m_passForced ? nowMs : m_nextPassAtMs;
    // Period 50 ms with the pass due at 100: started at 130, the next is due at 150 and the grid
    // is kept; started at 300, max(150, 251) gives 251, so the owed pass runs at once and the grid
    // restarts from there. The next due time is never a full period or more before nowMs.
    m_nextPassAtMs = std::max(due + m_passPeriodMs, nowMs - m_passPeriodMs + 1);
    m_passForced = false;
    ++m_passNumber;

    m_plan.clear();
    m_planPos = 0;
    for (const bool working : {true, false}) {
        for (int i = 0; i < m_dosers.size(); ++i) {
            const Doser& d = m_dosers.at(i);
            if (!inPasses(i) || d.working != working)
                continue;
            for (const Read& read : d.reads.fast)
                m_plan.append(Slot{Kind::Fast, i, read});
        }
    }
    for (int i = 0; i < m_dosers.size(); ++i) {
        if (hasUpdateReads(i))
            m_plan.append(Slot{Kind::FullUpdate, i, Read{}});
    }
    if (m_panelDoser >= 0 && inPasses(m_panelDoser))
        m_plan.append(Slot{Kind::Panel, m_panelDoser, Read{}});
    // Flipped before the test, so the first pass after construction or clear() has no slow reads
    // and the second one has.
    m_slowToggle = !m_slowToggle;
    if (!m_slowToggle) { // every second pass
        for (int i = 0; i < m_dosers.size(); ++i) {
            Doser& d = m_dosers[i];
            // A doser out of the passes keeps its slowIndex and resumes its slow list where it
            // stopped; with an empty slow list, each slow pass only resets the index.
            if (!inPasses(i))
                continue;
            if (d.slowIndex < d.reads.slow.size())
                m_plan.append(Slot{Kind::Slow, i, d.reads.slow.at(d.slowIndex++)});
            else
                d.slowIndex = 0; // the pause after the last entry
        }
    }
}

bool BusSchedule::takeFromPass(Request* r)
{
    // A slot whose doser left the passes meanwhile (lost, or its update has
    // no reads left) is skipped.
    while (m_planPos < m_plan.size()) {
        const Slot slot = m_plan.at(m_planPos++);
        // A FullUpdate slot holds no read: the doser's next update read is taken now, so reads
        // already handed out between passes are not repeated.
        if (slot.kind == Kind::FullUpdate) {
            if (hasUpdateReads(slot.doser)) {
                *r = takeUpdateRead(slot.doser);
                return true;
            }
        } else if (inPasses(slot.doser)) {
            *r = request(slot.kind, slot.doser, slot.read);
            return true;
        }
    }
    return false;
}

BusSchedule::Request BusSchedule::next(qint64 nowMs)
{
    if (!m_writes.isEmpty()) {
        const Write w = m_writes.takeFirst();
        Request r = request(Kind::Write, w.doser, w.read);
        r.token = w.token;
        return r;
    }

    Request r;
    if (takeFromPass(&r))
        return r;

    // Between passes: the probe that has waited longest.
    int probe = -1;
    for (int i = 0; i < m_dosers.size(); ++i) {
        const Doser& d = m_dosers.at(i);
        // The comparison is strict, so among probes due at the same time the lowest index wins; a
        // lone lost doser stays in the passes and is never probed.
        if (d.link == Link::Lost && !inPasses(i) && d.nextProbeAtMs <= nowMs &&
            (probe < 0 || d.nextProbeAtMs < m_dosers.at(probe).nextProbeAtMs))
            probe = i;
    }
    if (probe >= 0) {
        Doser& d = m_dosers[probe];
        d.nextProbeAtMs = nowMs + kProbeIntervalMs;
        return request(Kind::Probe, probe, d.reads.probe);
    }

    const bool passDue =
        m_passForced || (m_autoPasses && (m_nextPassAtMs < 0 || nowMs >= m_nextPassAtMs));
    // m_passForced is cleared only by startPass or clear, so a forced pass asked for while nothing
    // is pollable waits until something is.
    if (anyPollable() && passDue) {
        startPass(nowMs);
        if (takeFromPass(&r))
            return r;
    }

    // No pass due: the full updates under way use the bus, taking turns.
    const int n = int(m_dosers.size());
    for (int k = 0; k < n; ++k) {
        // The search resumes after the doser served last: with three dosers, m_fillNext at 1 and
        // dosers 0 and 2 updating, doser 2 goes now and doser 0 next. With no dosers the loop
        // never runs, so the modulo never divides by zero.
        const int i = (m_fillNext + k) % n;
        if (hasUpdateReads(i)) {
            m_fillNext = (i + 1) % n;
            return takeUpdateRead(i);
        }
    }

    Request none;
    // The wake time is the next pass only when passes run by themselves and something is pollable;
    // an earlier probe of a lost doser lowers it, and with neither it stays -1.
    if (anyPollable() && m_autoPasses)
        none.wakeAtMs = m_nextPassAtMs;
    for (int i = 0; i < m_dosers.size(); ++i) {
        const Doser& d = m_dosers.at(i);
        if (d.link == Link::Lost && !inPasses(i) && (none.wakeAtMs < 0 || d.nextProbeAtMs < none.wakeAtMs))
            none.wakeAtMs = d.nextProbeAtMs;
    }
    return none;
}
