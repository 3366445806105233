#pragma once
// BusSchedule: the order of the requests on one serial bus shared by several
// dosers, as a pure state machine. The poll loop asks next(nowMs) after each
// answer (or time-out) and sends what it gets; it tells the schedule about
// the operator's writes, the dosers' work state and their connections. The
// schedule sends nothing, waits for nothing and reads no clock: the time is
// passed in (milliseconds of a monotonic clock).
//
// The order:
//  - the operator's writes go first, in queue order, at the next request
//    (also in the middle of a pass);
//  - a pass starts every passPeriodMs (at once after a pass that took
//    longer): the fast reads of the working dosers, doser by doser, then
//    those of the idle dosers; then one read of each doser's full update
//    under way; then, every second pass, the next entry of each doser's slow
//    list (its own round robin; after its last entry a doser skips one slow
//    pass, so that the slow reads pause for one pass pair);
//  - a doser whose connection is lost is left out of the passes: it gets its
//    probe read (the weight) at most once every kProbeIntervalMs, the first
//    kProbeIntervalMs after the loss, between passes or before a pass
//    starts, until it answers;
//  - a doser that answers again gets its full update (a list of reads),
//    one read per pass between the others' fast reads and their slow reads,
//    and while no pass is due the rest of it back to back; it is polled
//    again when the caller reports the update done;
//  - while a doser's controller panel is on screen, each pass also has one
//    read of that doser's own lists (Kind::Panel: the caller picks it),
//    after the fast reads and the full updates;
//  - the bus idles only when nothing is due: next() then says when the
//    next request falls due;
//  - a pass that starts late keeps the period's grid for one pass owed (it
//    is run right after), so that a probe's long wait costs the other
//    dosers no pass; more than one pass late starts a new grid.
// A doser alone on its bus is polled in every pass also while its
// connection is lost (it holds up no other doser; its return is seen at the
// next pass): with one doser the order is that of the station's single-doser
// poll loop: writes, the fast list, and every second pass one slow entry.
// Passes start by themselves when due (autoPasses, the default) or only
// when startPassNow() asks for one (a caller that steps the passes).
//
// Thread affinity: none; a plain value used by one thread at a time (the
// poll loop's). Ownership: owns its write queue and the dosers' read lists;
// it knows the dosers by their index (in the order of addDoser) only.
#include <QList>
#include <QtGlobal>

class BusSchedule
{
public:
    // The pass period, the same as the poll loop's pass timer.
    static constexpr int kDefaultPassPeriodMs = 50;
    // Shortest time between two probes of a doser whose connection is lost.
    static constexpr int kProbeIntervalMs = 1000;

    struct Read {
        int code = 0;
        int param = 0;
        friend bool operator==(const Read&, const Read&) = default;
    };
    struct DoserReads {
        QList<Read> fast;       // every pass, in this order
        QList<Read> slow;       // one entry every second pass, round robin
        QList<Read> fullUpdate; // once after a lost connection came back
        Read probe{0, 0};       // the one read of a lost doser: the weight
    };

    enum class Kind {
        None,       // nothing due before wakeAtMs
        Write,      // an operator's write (token as queued)
        Fast,       // a read of the fast list
        Slow,       // a read of the slow list
        Probe,      // the probe read of a lost doser
        FullUpdate, // a read of the full update of a doser that came back
        Panel,      // the next read of the panel doser's own lists
    };
    struct Request {
        Kind kind = Kind::None;
        int doser = -1;
        int code = 0;
        int param = 0;
        // Write: the token given to queueWrite().
        quint64 token = 0;
        // None: when the next request falls due (-1: not before the caller
        // tells the schedule something).
        qint64 wakeAtMs = -1;

        bool isNone() const { return kind == Kind::None; }
    };

    enum class Link {
        Online,   // polled in every pass
        Lost,     // probed at most once every kProbeIntervalMs
        Updating, // answered again; its full update is under way
    };

    // passPeriodMs is at least 1 (a shorter one counts as 1).
    explicit BusSchedule(int passPeriodMs = kDefaultPassPeriodMs);

    void setPassPeriodMs(int ms) { m_passPeriodMs = ms < 1 ? 1 : ms; }
    int passPeriodMs() const { return m_passPeriodMs; }

    // Adds a doser (online, idle); returns its index.
    int addDoser(const DoserReads& reads);
    int doserCount() const { return int(m_dosers.size()); }
    // Forgets every doser and write and the pass under way.
    void clear();

    // A working doser's fast reads go before those of the idle ones.
    void setWorking(int doser, bool working);
    bool isWorking(int doser) const;

    // Queues a write to the doser; token comes back in the Request (the
    // caller keeps the value). False for an unknown doser.
    bool queueWrite(int doser, int code, int param, quint64 token = 0);
    int pendingWrites() const { return int(m_writes.size()); }

    // The request to send now, or None with the time the next one falls due.
    Request next(qint64 nowMs);

    // The doser answered. True when it had lost its connection: its full
    // update starts (Link::Updating).
    bool answered(int doser);
    // The doser's connection is lost (also during its full update, which is
    // dropped then); its first probe falls due kProbeIntervalMs after nowMs.
    void lost(int doser, qint64 nowMs);
    // The doser's full update has ended: it is polled in the passes again.
    void fullUpdateDone(int doser);
    // Starts the doser's full update now (also from Online: a doser that
    // answers for the first time); false for an unknown doser or one whose
    // update is under way. reads replaces its full-update list.
    bool beginFullUpdate(int doser, const QList<Read>& reads);

    // The doser whose controller panel is on screen, -1 for none.
    void setPanelDoser(int doser) { m_panelDoser = isDoser(doser) ? doser : -1; }
    int panelDoser() const { return m_panelDoser; }
    // Off: no pass starts by itself, only after startPassNow().
    void setAutoPasses(bool on) { m_autoPasses = on; }
    bool autoPasses() const { return m_autoPasses; }
    // The next call of next() starts a pass (after the writes and a due
    // probe), whatever the period says.
    void startPassNow() { m_passForced = true; }
    // Passes started so far.
    quint64 passNumber() const { return m_passNumber; }
    // The pass under way still has a request to hand out.
    bool passUnderWay() const;

    // Online for an unknown doser.
    Link link(int doser) const;
    // Reads of the doser's full update not handed out yet (0 unless
    // Link::Updating).
    int fullUpdateReadsLeft(int doser) const;

private:
    struct Doser {
        DoserReads reads;
        bool working = false;
        Link link = Link::Online;
        qint64 nextProbeAtMs = 0;
        int slowIndex = 0;
        int updateIndex = 0;
    };
    struct Write {
        int doser = 0;
        Read read;
        quint64 token = 0;
    };
    struct Slot {
        Kind kind = Kind::Fast;
        int doser = 0;
        Read read; // Fast and Slow; a FullUpdate slot takes the doser's next read
    };

    bool isDoser(int doser) const { return doser >= 0 && doser < m_dosers.size(); }
    // Read in the passes: online, or lost while alone on the bus.
    bool inPasses(int doser) const;
    bool hasSlot(const Slot& slot) const;
    bool hasUpdateReads(int doser) const;
    // Something to poll in a pass: a doser online or with update reads left.
    bool anyPollable() const;
    void startPass(qint64 nowMs);
    // The next request of the pass under way; false when it has none left.
    bool takeFromPass(Request* r);
    Request takeUpdateRead(int doser);
    static Request request(Kind kind, int doser, const Read& read);

    int m_passPeriodMs;
    QList<Doser> m_dosers;
    QList<Write> m_writes;
    QList<Slot> m_plan;
    int m_planPos = 0;
    bool m_slowToggle = false;
    // When the next pass falls due; -1: at the first next().
    qint64 m_nextPassAtMs = -1;
    // The doser whose update reads fill the bus next while no pass is due.
    int m_fillNext = 0;
    int m_panelDoser = -1;
    bool m_autoPasses = true;
    bool m_passForced = false;
    quint64 m_passNumber = 0;
};
