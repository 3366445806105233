#pragma once
// DoserStation: the line's doser logic without any widget. Keeps one status
// record per doser (filled from the replies through DoserReplyTable), polls
// the dosers through its PollLoop, queues the operator's writes, turns the
// devices' announcements into event-log rows and typed signals, runs the
// weight-history step after every pass, and runs the full update after a
// restored connection. It also keeps, per doser, whether the values read
// from it are current (DoserFreshness) and announces every change. The
// window only shows what the signals say and
// passes the operator's input to the methods below (each takes the doser's
// index); questions and warnings are the window's.
//
// Thread affinity: the thread of the devices (the line's, LineCore); never
// blocks, except inside the device's full update. Ownership: owns the status
// records, the freshness states and their check timer, the event rows not yet
// written and their retry timer, the poll loop (and with it the
// write queue and the poll lists); the
// devices and the two databases are not owned and must outlive their use
// (removeDosers() / setDatabases(nullptr, nullptr) before they go).
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QObject>

#include <optional>
#include <QTimer>

#include <functional>

#include "protocol/b358codes.h"
#include "protocol/busaddress.h"
#include "protocol/commandreading.h"
#include "protocol/velk21packet.h"
#include "station/doserfreshness.h"
#include "station/doserinfo.h"
#include "station/dosersnapshot.h"
#include "station/pollloop.h"
#include "storage/eventlog.h"

class SqliteDatabase;
class VELK21Device;

class DoserStation : public QObject
{
    Q_OBJECT
public:
    static constexpr int passPeriodMs = PollLoop::passPeriodMs;
    // Values older than this are not current (see DoserFreshness).
    static constexpr qint64 staleAfterMs = DoserFreshness::staleAfterMs;
    // The check that ages the values runs when the first doser's current
    // values would go stale (readings move that moment on; the check then
    // only sets the next one), and never sooner than this after the last.
    static constexpr int freshnessCheckMinDelayMs = 50;
    // The error code a device reports for its lost link.
    static constexpr qint32 noLinkErrorCode = B358CommandTable::ERROR_NO_LINK;

    // Where a write met while polling failed.
    enum class WriteSource { History, EventLog };
    Q_ENUM(WriteSource)

    explicit DoserStation(QObject* parent = nullptr);
    ~DoserStation() override;

    // ---- dosers and databases
    // Takes the device as the next doser: its record, its poll entries and
    // its signals. Returns its index.
    int addDoser(VELK21Device* device);
    // Forgets every doser and drops the queue and poll lists.
    void removeDosers();
    int doserCount() const { return int(m_dosers.size()); }
    VELK21Device* doser(int i) const { return m_dosers.value(i, nullptr); }
    const QList<VELK21Device*>& dosers() const { return m_dosers; }
    // Index of the doser at this bus address, or -1.
    int findDoser(const BusAddress& address) const;
    // The doser's stored name, in Batch/Task and in every event-log line:
    // "дозатор k" (k = index + 1) in the records' language
    // (RecordsLanguage), whatever the screen's language; the screen shows
    // the device's own name.
    QString doserName(int doser) const;
    const DoserInfo& record(int i) const { return m_records.at(i); }
    // A copy of the doser's record and freshness (for another thread).
    DoserSnapshot snapshot(int i) const { return {m_records.at(i), m_freshness.at(i)}; }
    // The record itself, for the window's tests that set up a screen state.
    DoserInfo& record(int i) { return m_records[i]; }
    void setDatabases(SqliteDatabase* history, SqliteDatabase* eventLog);
    SqliteDatabase* historyDb() const { return m_history; }
    SqliteDatabase* eventLogDb() const { return m_eventLog; }

    // ---- polling
    PollLoop* pollLoop() { return &m_poll; }
    void start() { m_poll.start(); }
    // Also announces what the last passes held back from the screen.
    void stop()
    {
        m_poll.stop();
        announceDosers();
    }
    bool isRunning() const { return m_poll.isRunning(); }

    // ---- event log
    // One row, stamped now. Written at once when it can be; otherwise it
    // waits, with the rows logged after it, and is tried again every
    // logRetryMs (EventLog::Queue), so the log keeps the order of the
    // events; a row logged while others wait only joins the queue. A failure is announced with
    // writeFailed (EventLog), the end of it with writeRecovered.
    void addLogRecord(const QString& text);
    static constexpr int logRetryMs = 500;
    // Rows logged but not written yet.
    int pendingLogRows() const { return m_logQueue.pending(); }

    // ---- operator commands (index of the doser; an unknown index does
    // nothing). The parameter commands return the message to show when the
    // value cannot be carried by the command (nothing is then queued or
    // logged), otherwise an empty text. While the doser's link is lost
    // (until the full update after its return has ended) every command is
    // refused at once with DoserTexts::notSentText(), nothing queued or
    // logged; writes still queued when the link goes are dropped, so that
    // nothing the operator asked for is sent later by itself. Each queued parameter leaves one
    // event-log line: the parameter, the new value, the value the record held
    // before and who changed it (the actor's name, see setActor).
    // Who makes the operator's changes now (the access level's name).
    void setActor(std::function<QString()> actorName) { m_actor = std::move(actorName); }
    QString setDoseWeight(int doser, const QString& value);
    QString setDoseFault(int doser, const QString& value);
    QString setProductivity(int doser, const QString& value);
    QString setUploadPeriod(int doser, const QString& value);
    QString setUploadTime(int doser, const QString& value);
    QString setDownloadTemp(int doser, const QString& value);
    QString setThroughWeightMode(int doser, const QString& itemIndex);
    QString setProductivityControl(int doser, const QString& itemIndex);
    // Why no command can be sent to the doser now, or an empty text.
    QString commandRefusal(int doser) const;
    QString startWork(int doser);
    // The error reset, then the stop (the window asks first).
    QString stopWork(int doser);
    QString setThroughWeigherAlgorithm(int doser);
    // Why a new reporting period cannot begin now (no connection, values not
    // read), or an empty text.
    QString newPeriodRefusal(int doser) const;
    // Why the line cannot begin a new reporting period now: the first doser
    // that cannot take part, named (with one doser: its refusal as it is).
    QString newLinePeriodRefusal() const;
    // A new reporting period for the whole line: every doser's open period
    // is closed at the counter of its last history step (run first) and a
    // new one opened, all in one transaction, or nothing changes. Returns
    // the message to show, or an empty text on success (the event log then
    // has one row per doser).
    QString startNewLinePeriod();
    // The reporting period is the line's: this is startNewLinePeriod(),
    // asked from a doser's screen.
    QString startNewPeriod(int doser);
    // Logs the clearing and re-arms every error and state announcement.
    void clearAlarms();

    // The history step of every doser, then announceDosers(); run after
    // every pass.
    void processDosers();
    // doserChanged for each doser whose snapshot shows something else than
    // the one announced last; run after every pass and before the line's
    // thread rests in one (PollLoop::passResting). While the passes run on
    // their grid, a working doser is announced at most every
    // screenRefreshMs; an idle doser's change (a load put on the hopper by
    // hand) and the first change after a quieter spell go out at once.
    void announceDosers();
    // The weight of a working doser changes with every pass (20 a second):
    // the screen shows every second one (10 a second with 50 ms passes,
    // below 2 x 50 ms so that the passes' jitter does not make it every
    // third), which halves what the screen costs and still reads as live.
    static constexpr int screenRefreshMs = 80;

    // ---- freshness of the values read from the dosers
    // A fresh reading is a reply to the doser's weight, which every pass
    // reads; replies while the controller panel polls the device do not
    // count (the pass, and with it the other values, does not run then).
    const DoserFreshness& freshness(int doser) const { return m_freshness.at(doser); }
    bool valuesCurrent(int doser) const
    {
        return validIndex(doser) && freshness(doser).isCurrent();
    }
    // Ages every doser's values now (the check timer runs it as well).
    void checkFreshness();
    // The monotonic millisecond clock of the ageing and of the screen's
    // refresh (tests pass their own).
    void setMonotonicClock(std::function<qint64()> clock);

public slots:
    // The doser whose controller panel is on screen (-1: none): the passes
    // also read that doser's own lists.
    void setPanelDoser(int doser);
    // A write of the doser's controller panel (code, param, the value as the
    // command carries it): queued like the operator's writes and sent at the
    // start of the next pass, with the command's own decimals, followed in
    // that pass by the reads of readBack. The entry is read here, once; false
    // (nothing queued) when the doser is not there or the entry is no number.
    bool queuePanelWrite(int doser, int code, int param, const QString& data,
                         const QList<QPair<quint8, quint8>>& readBack = {});

signals:
    // The record changed (weights, counters, parameters): refresh it. Every
    // announcement of a doser carries a snapshot of it taken as it was sent.
    void doserChanged(int doser, const DoserSnapshot& snapshot);
    // The doser's weight was read (the record holds it): by a pass or by the
    // full update, not while the controller panel polls the device. Sent as
    // the reply arrives, after the pass has gone on to its next request, so
    // that the weight can be shown without waiting for the rest of the pass;
    // doserChanged follows at the pass's end as for every value.
    void weightRead(int doser, const DoserSnapshot& snapshot);
    void stateTextChanged(int doser, const QString& text);
    void errorReported(int doser, qint32 code, const QString& text);
    // An active error went away.
    void errorCleared(int doser);
    void workingChanged(int doser, bool working);
    void connectionLost(int doser, const QString& text, BusAddress address);
    void connectionRestored(int doser, const QString& text, BusAddress address);
    // The full update after a restored connection starts / has ended.
    void fullUpdateStarted(int doser, const QString& text);
    void fullUpdateFinished(int doser);
    // One line for the alarm browser (" (hh:mm:ss) doser: text").
    void alarmLine(int doser, const QString& line);
    // The history step wrote a Task row for the doser.
    void historyWritten(int doser);
    void writeFailed(DoserStation::WriteSource source, const QString& text);
    void writeRecovered(DoserStation::WriteSource source);
    // A row was written to the weight history or the event log.
    void rowsWritten();
    // The doser's values became current, or stopped being current
    // (freshness(doser) says why); lastGoodReading is the wall-clock time of
    // the last fresh reading, invalid before the first. Also sent when only
    // the reason changed, and, while not current, for every fresh reading
    // (its time changed); never for a reading while current.
    void freshnessChanged(int doser, bool current, QDateTime lastGoodReading,
                          const DoserSnapshot& snapshot);

private:
    void onAnswer(VELK21DataPacket packet, CommandReading reading, BusAddress address);
    void onConnectionRestored(QString text, BusAddress address);
    void onConnectionLost(QString text, BusAddress address);
    void onError(qint32 code, QString text, BusAddress address);
    void onState(qint32 code, QString text, BusAddress address);
    void onErrorReset(QString text, BusAddress address);
    void onWorking(bool working, BusAddress address);
    // Reads every parameter of the doser once (its full update, read by the
    // poll loop between the other dosers' reads); announces the restored
    // connection when it has ended.
    void runFullUpdate(int doser, const QString& text, BusAddress address);
    void onFullUpdateEnded(VELK21Device* device, bool complete);
    // Clears what the history needs read on the present connection.
    void forgetConnectionValues(int doser);
    // The update's end: the device, the freshness and, unless the
    // connection was lost again meanwhile, the restored connection.
    void endFullUpdate(int doser, bool complete, bool lost);
    void emitAlarmLine(int doser, const QString& text);
    void reportWriteError(WriteSource source, const QString& text);
    void reportWriteOk(WriteSource source);
    void historyStep(int doser);
    // Writes the waiting event rows; sets the retry while some remain.
    void flushLog();
    // Announces the doser's freshness when changed says it changed.
    void announceFreshness(int doser, bool changed);
    // Sets the ageing check for the moment the first current values would go
    // stale; none while no doser's values are current.
    void scheduleFreshnessCheck();
    bool validIndex(int doser) const { return doser >= 0 && doser < m_dosers.size(); }
    // The decimals a value is sent with: digits, 0 for the doser's decimals.
    int sentDigits(int doser, int digits) const;
    // Queues (code, 0, value) with digits (0: the doser's decimals); value is
    // already read (and rounded to those digits).
    void queueWrite(int doser, int code, double value, int digits);
    QString queueParameterWithLog(int doser, int code, const QString& value, int digits,
                                  const QString& logText, const QString& oldValue);

    PollLoop m_poll;
    QList<VELK21Device*> m_dosers;
    QList<BusAddress> m_addresses;
    QList<DoserInfo> m_records;
    // Per doser: the restored connection's text and address, announced when
    // its full update has ended.
    QHash<int, QPair<QString, BusAddress>> m_restoredText;
    QList<DoserFreshness> m_freshness;
    // What was last announced per doser (doserChanged); none before the first.
    QList<std::optional<DoserSnapshot>> m_announced;
    QList<qint64> m_announcedAtMs; // m_clock() of the last announcement
    QList<DoserFreshness::Reason> m_loggedReasons;
    QTimer m_freshnessTimer;
    std::function<qint64()> m_clock;
    SqliteDatabase* m_history = nullptr;
    SqliteDatabase* m_eventLog = nullptr;
    EventLog::Queue m_logQueue;
    QTimer m_logRetryTimer;
    bool m_historyFailing = false;
    bool m_eventLogFailing = false;
    std::function<QString()> m_actor;
};
