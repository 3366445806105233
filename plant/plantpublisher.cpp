/*
 * Publishes the station's stored records and live doser states to an MQTT broker from a worker
 * thread. PlantPublisher, on its owner's thread, loads the settings, runs PlantLink::run() in a
 * QThread and forwards doser states and pokes to it. It gets back event-log lines, the connection
 * state and the set-aside count as queued calls. PlantLink reads four numbered streams (doses,
 * events, period opens, period closes) after their last sent number and publishes them at QoS 1
 * within a bounded window. It stores how far each stream is acknowledged, and on a drop it falls
 * back to that number, so unacknowledged records go out again. A record the broker keeps dropping
 * the connection on is set aside in a store and skipped.
 */
#include "plant/plantpublisher.h"

#include "plant/plantclientid.h"
#include "plant/plantjson.h"
#include "storage/plantrejectedstore.h"
#include "plant/plantseqstore.h"
#include "platform/homepaths.h"
#include "storage/databaseidentity.h"
#include "storage/eventlog.h"
#include "storage/plantrows.h"
#include "storage/weighthistory.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mosquitto.h>
#include <mutex>
#include <set>
#ifdef Q_OS_UNIX
#include <poll.h>
#endif
#include <unordered_map>
#include <vector>

Q_LOGGING_CATEGORY(lcPlant, "line.plant")

namespace
{

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Longest wait of the worker for its socket, so that a stop or a new doser
// state is seen within this time.
constexpr int kLoopWaitMs = 100;
// New rows are looked for at least this often while connected.
constexpr int kPollIntervalMs = 1000;
// Longest wait for the broker's CONNACK after the connection was started.
constexpr int kConnectTimeoutMs = 10000;
// MQTT keep-alive: the broker gives the last will this long (x 1.5) after
// the station fell silent.
constexpr int kKeepAliveS = 10;
// The acknowledged numbers are written at most this often.
constexpr int kSaveIntervalMs = 500;
// At stop: longest wait for the broker to take "offline".
constexpr int kStopFlushMs = 1000;
// Batch rows looked at per pass for closed periods.
constexpr int kPeriodScanRows = 1000;
// After a drop with records in flight, this many records go one at a time
// (unless the connection holds first), so that a record the broker answers
// with a disconnect is known for sure.
constexpr int kCautiousRecords = PlantPublisher::kMaxInFlightPerStream;
// Shortest gap between two published states of one doser, with integer division. A limit of 4 per
// second would give 250 ms.
constexpr int kStateIntervalMs = 1000 / PlantPublisher::kStateMaxPerSecond;
// States go at QoS 0 and retained, so a lost one is simply replaced by the next. Records and the
// status go at QoS 1, so each gets a PUBACK that can be tracked.
constexpr int kQosState = 0;
constexpr int kQosRecord = 1;

const char* const kTopicRoot = "line-station/";
// Dosers whose topics are kept; more are looked up again.
constexpr int kTopicCacheSize = 64;

// mosquitto_lib_init runs once per process, however many links are started.
std::once_flag g_libraryInit;

// Monotonic milliseconds for the reconnect timing, unaffected by changes of the wall clock.
qint64 nowMs()
{
    return std::chrono::duration_cast<milliseconds>(SteadyClock::now().time_since_epoch()).count();
}

// One topic level from any text: '/', '+', '#', '%', control characters and
// every code point MQTT refuses (non-characters) as %XX of their UTF-8 bytes.
QByteArray topicLevel(const QString& text)
{
    // An empty name would make an empty topic level. A lone '%' cannot come out of escaping,
    // because a real '%' becomes %25.
    if (text.isEmpty())
        return QByteArrayLiteral("%");
    QByteArray out;
    for (const char32_t c : text.toUcs4()) {
        // The UTF-8 of this one code point is either copied as it is or escaped byte by byte: '+'
        // becomes %2B.
        const QByteArray utf8 = QString::fromUcs4(&c, 1).toUtf8();
        const bool escape = c == U'/' || c == U'+' || c == U'#' || c == U'%' ||
                            !PlantConfigFile::isValidMqttCodePoint(c);
        if (!escape) {
            out += utf8;
            continue;
        }
        // Each byte becomes '%' and two upper-case hex digits, padded by rightJustified, so 0x0A
        // gives %0A.
        for (const char ch : utf8)
            out += '%' + QByteArray::number(uchar(ch), 16).rightJustified(2, '0').toUpper();
    }
    return out;
}

// A column's text as a JSON number, null when it is NULL or not a number.
void addNumber(PlantJsonObject& o, const char* key, const PlantRowReader::Cell& cell)
{
    bool ok = false;
    // A NULL cell, or text that does not parse as a number, leaves ok false and the member becomes
    // null. The text is trimmed, so " 12.5 " still counts as a number.
    const double v = cell.isNull ? 0 : cell.text.trimmed().toDouble(&ok);
    if (ok)
        o.addNumber(key, v);
    else
        o.addNull(key);
}

QString isoWithOffset(const QDateTime& t)
{
    // offsetFromUtc is in seconds and a is its size in whole minutes: -12600 s gives a = 210,
    // hence the suffix -03:30.
    const int offset = t.offsetFromUtc();
    const int a = std::abs(offset) / 60;
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QStringLiteral("%1%2:%3")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(a / 60, 2, 10, QLatin1Char('0'))
               .arg(a % 60, 2, 10, QLatin1Char('0'));
}

QString stateTs(const QDateTime& ts)
{
    // An invalid state timestamp is replaced by the current local time, so every state message
    // carries a time.
    return isoWithOffset(ts.isValid() ? ts : QDateTime::currentDateTime());
}

// A stored local date ("yyyy.MM.dd") and time ("hh:mm:ss") with the offset
// of the station's time zone at that local time; null when the columns do
// not hold a date and time; as JSON text. Rows of a backlog share their
// date and often their time: the last answer is kept (worker thread only).
QByteArray storedTs(const QString& date, const QString& time)
{
    thread_local QString lastDate, lastTime;
    thread_local QByteArray lastTs = PlantJsonObject::null();
    thread_local bool known = false;
    if (known && date == lastDate && time == lastTime)
        return lastTs;
    QByteArray ts = PlantJsonObject::null();
    // The shape is checked before parsing: exactly 10 and 8 characters with the dots and colons in
    // place. Anything else yields null.
    if (date.size() == 10 && time.size() == 8 && date.at(4) == QLatin1Char('.') &&
        date.at(7) == QLatin1Char('.') && time.at(2) == QLatin1Char(':') &&
        time.at(5) == QLatin1Char(':')) {
        const QDate d(date.left(4).toInt(), date.mid(5, 2).toInt(), date.mid(8, 2).toInt());
        const QTime t(time.left(2).toInt(), time.mid(3, 2).toInt(), time.mid(6, 2).toInt());
        // QDateTime(d, t) is in local time, so the offset is that of the station's zone at that
        // moment. A field out of range, such as month 13, makes the date invalid and the value
        // null.
        if (d.isValid() && t.isValid())
            ts = PlantJsonObject::string(isoWithOffset(QDateTime(d, t)));
    }
    lastDate = date;
    lastTime = time;
    lastTs = ts;
    known = true;
    return ts;
}

} // namespace

// The worker: MQTT client, database reads and the acknowledged numbers.
// Thread affinity: run() and everything it calls run in the worker thread;
// setState(), poke() and requestStop() may be called from any thread. Owns
// the mosquitto client, the read-only connections, the numbers and the store
// of set-aside messages.
class PlantLink
{
public:
    // Both stores of settings (the numbers and the client id) live under settingsDir, and the two
    // databases and the set-aside store live under dataDir. The topic root is built once from the
    // escaped station name. The reconnect timing gets a seed from the system random generator.
    PlantLink(const PlantConfig& config, const PlantPublisher::Paths& paths,
              const PlantReconnectTiming& timing, PlantPublisher* owner)
        : m_config(config), m_owner(owner),
          m_seqPath(paths.settingsDir + QLatin1String(PlantSeqStore::kFileName)),
          m_settingsDir(paths.settingsDir),
          m_data(paths.dataDir + QLatin1String(WeightHistory::kFileName)),
          m_log(paths.dataDir + QLatin1String(EventLog::kFileName)),
          m_rejectedStore(paths.dataDir + QLatin1String(PlantRejectedStore::kFileName)),
          m_dataDir(paths.dataDir), m_root(kTopicRoot + topicLevel(config.station) + '/'),
          m_eventTopic(m_root + "event"),
          m_reconnect(timing, QRandomGenerator::system()->generate())
    {
        // Each stream's key names its number in the number store and its entries in the set-aside
        // store.
        m_streams[kDoses].key = PlantSeqStore::kDoses;
        m_streams[kEvents].key = PlantSeqStore::kEvents;
        m_streams[kOpens].key = PlantSeqStore::kPeriodsOpen;
        m_streams[kCloses].key = PlantSeqStore::kPeriodsClose;
    }

    void requestStop()
    {
        // Set under the mutex and followed by notify_all, so a waitFor() in progress returns at
        // once.
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_wake.notify_all();
    }
    void setState(const QString& doser, const PlantDoserState& state)
    {
        std::lock_guard lock(m_mutex);
        // Only the newest state of each doser waits here; a newer call overwrites one not yet
        // taken by the worker.
        m_pendingStates[doser] = state;
    }
    // An atomic flag, not the mutex: the worker reads and clears it with exchange() and then reads
    // new rows at once.
    void poke() { m_poked = true; }

    void run();

private:
    // kStreamCount also serves as the stream of the "offline" status entry in m_mids at stop,
    // which is not a record.
    enum StreamId { kDoses, kEvents, kOpens, kCloses, kStreamCount };
    // The last level of a doser's record topics.
    enum DoserLeaf { kDoseLeaf, kPeriodLeaf, kDoserLeaves };
    struct Stream {
        const char* key = "";
        qint64 acked = 0;                             // stored: acknowledged up to here
        qint64 sent = 0;                              // published up to here on this connection
        std::deque<std::pair<qint64, bool>> inFlight; // seq, acknowledged
        // Entries of inFlight are in send order; acked only moves over a leading run of done
        // entries.
        bool more = false;                            // the last read filled its window
    };
    // A record on the wire, kept until its PUBACK so that it can be set aside.
    struct Sent {
        StreamId stream;
        qint64 seq;
        QByteArray topic;
        QByteArray payload;
    };
    // published is true once a state has gone out. nextAllowed is the earliest time this doser's
    // next state may go.
    struct DoserState {
        PlantDoserState last;
        bool published = false;
        SteadyClock::time_point nextAllowed{};
    };
    // The record the broker dropped the connection on, and how many times in
    // a row.
    struct Suspect {
        // stream -1 means no record is under suspicion.
        int stream = -1;
        qint64 seq = 0;
        int drops = 0;
    };

    // C callbacks of libmosquitto; self is the PlantLink given to mosquitto_new. They run inside
    // the library's read and write calls, which step() and the publish path make on the worker
    // thread.
    static void onConnect(mosquitto*, void* self, int rc)
    {
        static_cast<PlantLink*>(self)->connected(rc);
    }
    static void onDisconnect(mosquitto*, void* self, int rc)
    {
        auto* link = static_cast<PlantLink*>(self);
        // Only raises a flag. run() calls drop() after step() returns, so the client is not
        // destroyed inside its own callback.
        link->m_dropReason = rc == 0 ? "disconnected" : "connection lost";
        link->m_dropRequested = true;
    }
    static void onPublish(mosquitto*, void* self, int mid)
    {
        static_cast<PlantLink*>(self)->acknowledged(mid);
    }

    bool stopping()
    {
        std::lock_guard lock(m_mutex);
        return m_stop;
    }
    void waitFor(int ms)
    {
        std::unique_lock lock(m_mutex);
        // Returns early when requestStop() sets m_stop; otherwise it sleeps the whole ms.
        m_wake.wait_for(lock, milliseconds(ms), [this] { return m_stop; });
    }
    void post(std::function<void(PlantPublisher*)> f)
    {
        // Runs f on the owner's thread through a queued call, with the owner pointer captured now.
        PlantPublisher* owner = m_owner;
        QMetaObject::invokeMethod(
            owner, [owner, f] { f(owner); }, Qt::QueuedConnection);
    }
    void logLine(const QString& text)
    {
        post([text](PlantPublisher* o) { emit o->eventLogLine(text); });
    }
    void setConnection(PlantPublisher::Connection c)
    {
        post([c](PlantPublisher* o) { o->setConnection(c); });
    }
    void reportLines();
    void settingsFailed(const QString& problem);

    void loadSeqs();
    void saveSeqs(bool force);
    bool startConnection();
    QByteArray statusPayload(const char* state) const;
    void connected(int rc);
    void drop(const char* reason);
    int publish(const QByteArray& topic, const QByteArray& payload, int qos, bool retain, int* mid);
    void publishRecord(StreamId s, qint64 seq, const QByteArray& topic, const QByteArray& payload);
    QByteArray doserTopic(const QString& doser, DoserLeaf leaf);
    void acknowledged(int mid);
    void recordDone(StreamId id, qint64 seq);
    void setAside(const Sent& record, const QString& why);
    int recordsInFlight() const;
    int room(StreamId s) const;
    void fill(bool due);
    void fillDoses();
    void fillEvents();
    void fillOpens();
    void fillCloses();
    void updateClosePrefix();
    void checkDatabases();
    void checkDatabase(
        PlantRowReader& db, const char* fileName,
        std::initializer_list<std::pair<PlantRowReader::Table, std::vector<StreamId>>> tables);
    void restartStreams(const std::vector<StreamId>& streams);
    void publishStates(SteadyClock::time_point now);
    void publishState(const QString& doser, const PlantDoserState& s);
    int loopTimeout(SteadyClock::time_point now);
    int step(int timeoutMs);
    void shutdown();

    const PlantConfig m_config;
    PlantPublisher* const m_owner;
    const QString m_seqPath;
    const QString m_settingsDir;
    PlantRowReader m_data;
    PlantRowReader m_log;
    PlantRejectedStore m_rejectedStore;
    const QString m_dataDir;
    const QByteArray m_root;
    const QByteArray m_eventTopic;
    // Topics of the dosers' records by doser id and leaf, for the dosers
    // seen lately (a backlog's rows are of a few dosers).
    QHash<QString, QByteArray> m_doserTopics[kDoserLeaves];
    // Latin-1 bytes of the client id, set at the start of run() and used for every connection.
    QByteArray m_clientId;
    PlantReconnect m_reconnect;

    // m_mutex guards m_stop and m_pendingStates. m_poked is the only other member that other
    // threads touch.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::map<QString, PlantDoserState> m_pendingStates;
    std::atomic<bool> m_poked{false};

    // Null between connections; a new client is made for each attempt and destroyed by drop().
    mosquitto* m_mosq = nullptr;
    // True only between a successful CONNACK and the next drop.
    bool m_connected = false;
    // Raised by the callbacks and by publish(). run() turns it into a drop() with m_dropReason.
    bool m_dropRequested = false;
    bool m_settingsFailed = false;
    const char* m_dropReason = "";
    SteadyClock::time_point m_connectDeadline{};
    // Earliest monotonic ms for the next connection attempt; 0 lets the first attempt go at once.
    qint64 m_nextAttemptMs = 0;

    Stream m_streams[kStreamCount];
    // Maps a message id from mosquitto_publish to its record until the PUBACK arrives or a drop
    // clears the map.
    std::unordered_map<int, Sent> m_mids;
    // The close scan: every period up to m_closesScanned had its close
    // acknowledged except those in m_closesWaiting (open, or the close not
    // yet acknowledged); m_closesInFlight are on the wire.
    qint64 m_closesScanned = 0;
    std::set<qint64> m_closesWaiting;
    std::set<qint64> m_closesInFlight;
    // Asks fill() for a close scan even without a poll: after new opens, acknowledged closes or a
    // page that came back full.
    bool m_closeScanDue = false;
    SteadyClock::time_point m_nextPoll{};
    std::map<QString, DoserState> m_doserStates;

    // One record at a time after a drop with records in flight.
    bool m_cautious = false;
    // Acknowledgements left before the cautious mode ends by itself.
    int m_cautiousLeft = 0;
    Suspect m_suspect;
    // Number of set-aside records. It starts from the store's count and rises with each
    // setAside().
    int m_rejected = 0;

    // Per database file: its identity and the newest id per table last seen, used to notice a
    // replaced or restored file.
    QMap<QString, PlantSeqStore::Database> m_databases;
    bool m_seqsDirty = false;
    // Keeps a save that goes on failing to one log line, until a save succeeds again.
    bool m_saveFailed = false;
    SteadyClock::time_point m_nextSave{};
};

void PlantLink::run()
{
    std::call_once(g_libraryInit, [] {
        const int rc = mosquitto_lib_init();
        if (rc != MOSQ_ERR_SUCCESS)
            qCWarning(lcPlant) << "the MQTT library did not start:" << mosquitto_strerror(rc);
    });
    QString idError;
    // The returned id is used whatever idError says; a failure to write the id file only adds one
    // log line.
    m_clientId = PlantClientId::loadOrCreate(m_settingsDir, &idError).toLatin1();
    if (!idError.isEmpty())
        logLine(
            QCoreApplication::translate("PlantPublisher", "MQTT: не удаётся записать файл %1: %2")
                .arg(QLatin1String(PlantClientId::kFileName), idError));
    loadSeqs();
    // A negative count from the store counts as 0; the owner hears of a count only when it is
    // above 0.
    m_rejected = std::max(0, m_rejectedStore.count());
    if (m_rejected > 0) {
        const int n = m_rejected;
        post([n](PlantPublisher* o) { o->setRejected(n); });
    }
    // Each turn advances the reconnect timer and reports its lines, then connects when due and
    // runs one client step. It then handles drops and the CONNACK deadline, and while connected
    // publishes states and records. Last it saves the numbers when due.
    while (!stopping() && !m_settingsFailed) {
        const auto now = SteadyClock::now();
        m_reconnect.tick(nowMs());
        reportLines();
        if (!m_mosq) {
            // startConnection() returns false only when the settings were refused.
            // m_settingsFailed is then set and the loop test ends the loop.
            if (nowMs() >= m_nextAttemptMs && !startConnection())
                continue;
            // There is no client after an attempt: it is not due yet, or it failed at once. The
            // worker sleeps until the next attempt, but 1..100 ms at a time, so a stop is still
            // seen. An attempt due in 2500 ms waits 100 ms; one already due waits 1 ms.
            if (!m_mosq) {
                saveSeqs(false);
                const qint64 until = m_nextAttemptMs - nowMs();
                waitFor(int(std::clamp<qint64>(until, 1, kLoopWaitMs)));
                continue;
            }
        }
        // The wait is reckoned from the time taken at the top of the turn.
        const int rc = step(loopTimeout(now));
        if (rc != MOSQ_ERR_SUCCESS) {
            drop(mosquitto_strerror(rc));
            continue;
        }
        if (m_dropRequested) {
            drop(m_dropReason);
            continue;
        }
        // A connection started without a CONNACK within 10 s is dropped. Since m_connected is
        // false, the drop counts as a failed attempt.
        if (!m_connected && SteadyClock::now() >= m_connectDeadline) {
            drop("no CONNACK");
            continue;
        }
        if (m_connected) {
            // The cautious mode also ends once the reconnect timer says the connection has held.
            if (m_cautious && m_reconnect.hasHeld())
                m_cautious = false;
            publishStates(SteadyClock::now());
            // New rows are read on a poke or when the poll interval has passed. Otherwise fill()
            // only goes on with streams whose last read filled its window.
            const bool due = m_poked.exchange(false) || SteadyClock::now() >= m_nextPoll;
            fill(due);
        }
        saveSeqs(false);
    }
    shutdown();
}

void PlantLink::reportLines()
{
    // Each report queued by the reconnect timer becomes its event-log line, in order.
    for (const PlantReconnect::Report& r : m_reconnect.takeReports()) {
        switch (r.line) {
        case PlantReconnect::Line::Made:
            logLine(PlantPublisher::connectionMadeLine());
            break;
        case PlantReconnect::Line::NoConnection:
            logLine(PlantPublisher::noConnectionLine());
            break;
        case PlantReconnect::Line::Lost:
            logLine(PlantPublisher::connectionLostLine());
            break;
        case PlantReconnect::Line::Restored:
            logLine(PlantPublisher::connectionRestoredLine());
            break;
        case PlantReconnect::Line::Unstable:
            logLine(PlantPublisher::unstableLine(r.drops));
            break;
        }
    }
}

void PlantLink::settingsFailed(const QString& problem)
{
    const QString line = PlantConfigFile::settingsErrorLine(problem);
    qCWarning(lcPlant) << line;
    logLine(line);
    // The client is destroyed, so nothing more goes out. m_settingsFailed ends run(), and the
    // owner shows the publisher as Off.
    if (m_mosq)
        mosquitto_destroy(m_mosq);
    m_mosq = nullptr;
    m_connected = false;
    m_settingsFailed = true;
    setConnection(PlantPublisher::Connection::Off);
}

int PlantLink::loopTimeout(SteadyClock::time_point now)
{
    // While connected, the wait shrinks to the earliest time a pending doser state may go, and is
    // at least 1 ms. A state allowed in 40 ms gives 40. A doser never published before is due now
    // and gives 1.
    int ms = kLoopWaitMs;
    if (!m_connected)
        return ms;
    std::lock_guard lock(m_mutex);
    for (const auto& [doser, state] : m_pendingStates) {
        const auto it = m_doserStates.find(doser);
        const auto at = it == m_doserStates.end() ? now : it->second.nextAllowed;
        const auto wait = std::chrono::duration_cast<milliseconds>(at - now).count();
        ms = std::min<int>(ms, std::max<int>(1, int(wait)));
    }
    return ms;
}

// One turn of the MQTT client: waits up to timeoutMs for its socket, reads
// what came, writes what waits, keeps the connection alive. Returns the
// library's code: not MOSQ_ERR_SUCCESS when the connection is gone.
//
// The socket is watched here rather than by mosquitto_loop(), which also
// watches the library's wake-up pipe: one byte goes into that pipe with
// every message published and only one comes out per turn, so in a backlog
// it woke the worker for nothing, over and over.
int PlantLink::step(int timeoutMs)
{
#ifdef Q_OS_UNIX
    // A negative socket means the connection is already closed.
    const int fd = mosquitto_socket(m_mosq);
    if (fd < 0)
        return MOSQ_ERR_NO_CONN;
    pollfd p{fd, POLLIN, 0};
    // POLLOUT is asked for only when the library has bytes queued; otherwise poll would return at
    // once on every turn.
    if (mosquitto_want_write(m_mosq))
        p.events |= POLLOUT;
    const int n = ::poll(&p, 1, timeoutMs);
    if (n < 0)
        return errno == EINTR ? MOSQ_ERR_SUCCESS : MOSQ_ERR_ERRNO;
    if (n > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
        // The library stops reading at an EAGAIN left in errno by an
        // earlier call, however many acknowledgements wait.
        errno = 0;
        // One read pass. A negative socket afterwards means the library closed the connection
        // during the read.
        const int rc = mosquitto_loop_read(m_mosq, 1);
        if (rc != MOSQ_ERR_SUCCESS || mosquitto_socket(m_mosq) < 0)
            return rc;
    }
    // Packets queued by the callbacks (the status after CONNACK) or left
    // over by a full socket.
    if ((n > 0 && (p.revents & POLLOUT)) || mosquitto_want_write(m_mosq)) {
        // One write pass. As after the read, a closed socket ends the turn with the library's
        // code.
        const int rc = mosquitto_loop_write(m_mosq, 1);
        if (rc != MOSQ_ERR_SUCCESS || mosquitto_socket(m_mosq) < 0)
            return rc;
    }
    // Keep-alive pings and the library's own timeouts.
    return mosquitto_loop_misc(m_mosq);
#else
    return mosquitto_loop(m_mosq, timeoutMs, 1);
#endif
}

void PlantLink::loadSeqs()
{
    QString error;
    // A number absent from the state reads as 0, and that stream is sent from its first row.
    const PlantSeqStore::State state = PlantSeqStore::loadState(m_seqPath, &error);
    if (!error.isEmpty())
        logLine(
            QCoreApplication::translate(
                "PlantPublisher", "MQTT: файл %1 не читается (%2); данные будут переданы заново")
                .arg(QLatin1String(PlantSeqStore::kFileName), error));
    // sent starts at acked, so anything sent but not acknowledged before the restart goes out
    // again.
    for (Stream& s : m_streams)
        s.acked = s.sent = state.seqs.value(QLatin1String(s.key), 0);
    // Files of earlier versions have the prefix only: closes beyond it are
    // looked at again.
    m_closesScanned = state.closesScanned >= 0
                          ? std::max(state.closesScanned, m_streams[kCloses].acked)
                          : m_streams[kCloses].acked;
    // Only waiting ids between the acknowledged close prefix and the scan cursor are kept; ids at
    // or below the prefix are already done.
    for (const qint64 id : state.closesWaiting) {
        if (id > m_streams[kCloses].acked && id <= m_closesScanned)
            m_closesWaiting.insert(id);
    }
    m_databases = state.databases;
}

void PlantLink::saveSeqs(bool force)
{
    const auto now = SteadyClock::now();
    // Writes at most every 500 ms unless forced, and only when something changed. A failed save
    // stays dirty and is tried again at the next interval.
    if (!m_seqsDirty || (!force && now < m_nextSave))
        return;
    m_nextSave = now + milliseconds(kSaveIntervalMs);
    PlantSeqStore::State state;
    for (const Stream& s : m_streams)
        state.seqs.insert(QLatin1String(s.key), s.acked);
    state.closesScanned = m_closesScanned;
    state.closesWaiting = QList<qint64>(m_closesWaiting.begin(), m_closesWaiting.end());
    state.databases = m_databases;
    QString error;
    // The settings folder is made first, in case this file is the first one written there.
    HomePaths::ensureDir(m_settingsDir);
    if (PlantSeqStore::saveState(m_seqPath, state, &error)) {
        m_seqsDirty = false;
        m_saveFailed = false;
    } else if (!m_saveFailed) {
        m_saveFailed = true;
        logLine(
            QCoreApplication::translate("PlantPublisher", "MQTT: не удаётся записать файл %1: %2")
                .arg(QLatin1String(PlantSeqStore::kFileName), error));
    }
}

QByteArray PlantLink::statusPayload(const char* state) const
{
    // The status payload: the state, the client id and the machine's host name.
    const QJsonObject o{{"state", QLatin1String(state)},
                        {"client_id", QString::fromLatin1(m_clientId)},
                        {"host", QSysInfo::machineHostName()}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Returns false when the settings were refused (the publisher is then off).
bool PlantLink::startConnection()
{
    // Clean session is on, so the broker keeps no session between connections. Resending rests on
    // the stored stream numbers alone.
    m_mosq = mosquitto_new(m_clientId.constData(), true, this);
    if (!m_mosq) {
        // EINVAL from mosquitto_new means the client id was refused, and it would be refused at
        // every try. Any other failure is handled as lack of memory and tried again after the
        // wait.
        if (errno == EINVAL) {
            settingsFailed(
                QCoreApplication::translate("PlantPublisher", "идентификатор клиента %1 не принят")
                    .arg(QString::fromLatin1(m_clientId)));
            return false;
        }
        // drop() without a connection counts a failed attempt and schedules the next one.
        // Returning true keeps the loop running.
        drop("no memory");
        return true;
    }
    // The options below only fail on a value out of range: a fault of this
    // program, logged for its developers.
    for (const int rc :
         {mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311),
          // the streams bound the messages in flight themselves
          mosquitto_max_inflight_messages_set(m_mosq, 0)}) {
        if (rc != MOSQ_ERR_SUCCESS)
            qCWarning(lcPlant) << "mosquitto option refused:" << mosquitto_strerror(rc);
    }
    mosquitto_connect_callback_set(m_mosq, &PlantLink::onConnect);
    mosquitto_disconnect_callback_set(m_mosq, &PlantLink::onDisconnect);
    mosquitto_publish_callback_set(m_mosq, &PlantLink::onPublish);
    // The will is "offline", retained on the status topic, so the broker publishes it when the
    // station falls silent. A refusal other than lack of memory is reported as the station name
    // being refused.
    const QByteArray status = m_root + "status";
    const QByteArray offline = statusPayload("offline");
    int rc = mosquitto_will_set(m_mosq, status.constData(), int(offline.size()),
                                offline.constData(), kQosRecord, true);
    if (rc == MOSQ_ERR_NOMEM) {
        drop(mosquitto_strerror(rc));
        return true;
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        settingsFailed(QCoreApplication::translate("PlantPublisher",
                                                   "имя станции station не принято "
                                                   "библиотекой MQTT (%1)")
                           .arg(QString::fromUtf8(mosquitto_strerror(rc))));
        return false;
    }
    if (!m_config.username.isEmpty()) {
        const QByteArray user = m_config.username.toUtf8();
        const QByteArray password = m_config.password.toUtf8();
        // An empty password is passed as null, so only the user name goes to the broker.
        rc = mosquitto_username_pw_set(
            m_mosq, user.constData(), m_config.password.isEmpty() ? nullptr : password.constData());
        if (rc == MOSQ_ERR_NOMEM) {
            drop(mosquitto_strerror(rc));
            return true;
        }
        if (rc != MOSQ_ERR_SUCCESS) {
            settingsFailed(QCoreApplication::translate("PlantPublisher",
                                                       "имя пользователя или пароль не приняты "
                                                       "библиотекой MQTT (%1)")
                               .arg(QString::fromUtf8(mosquitto_strerror(rc))));
            return false;
        }
    }
    if (m_config.tls) {
        const QByteArray cafile = QFile::encodeName(m_config.cafile);
        // Without a cafile the CA folder is passed instead, and the library checks the broker's
        // certificate against either.
        rc = mosquitto_tls_set(m_mosq, cafile.isEmpty() ? nullptr : cafile.constData(),
                               cafile.isEmpty() ? "/etc/ssl/certs" : nullptr, nullptr, nullptr,
                               nullptr);
        if (rc == MOSQ_ERR_NOMEM) {
            drop(mosquitto_strerror(rc));
            return true;
        }
        if (rc != MOSQ_ERR_SUCCESS) {
            settingsFailed(
                QCoreApplication::translate("PlantPublisher", "настройка TLS не принята (%1)")
                    .arg(QString::fromUtf8(mosquitto_strerror(rc))));
            return false;
        }
    }
    // The flags are reset before connecting, so a drop flag left from the last connection cannot
    // end this one. The CONNACK deadline starts now.
    m_dropRequested = false;
    m_connected = false;
    m_connectDeadline = SteadyClock::now() + milliseconds(kConnectTimeoutMs);
    rc = mosquitto_connect_async(m_mosq, m_config.host.toUtf8().constData(), m_config.port,
                                 kKeepAliveS);
    // MOSQ_ERR_INVAL means the host or port was refused and would be at every try. Other errors,
    // such as a host that cannot be reached, retry after the reconnect wait.
    if (rc == MOSQ_ERR_INVAL) {
        settingsFailed(QCoreApplication::translate("PlantPublisher",
                                                   "адрес брокера host или порт port не приняты "
                                                   "библиотекой MQTT"));
        return false;
    }
    if (rc != MOSQ_ERR_SUCCESS)
        drop(rc == MOSQ_ERR_ERRNO ? "connect failed" : mosquitto_strerror(rc));
    return true;
}

void PlantLink::connected(int rc)
{
    // A refused CONNACK is handled like a drop in run(), with the broker's reason as text.
    if (rc != 0) {
        m_dropReason = mosquitto_connack_string(rc);
        m_dropRequested = true;
        return;
    }
    m_connected = true;
    qCInfo(lcPlant) << "connected to" << m_config.host << m_config.port << "as" << m_clientId;
    m_reconnect.connected(nowMs());
    // The retained "online" replaces the will's "offline". A refusal that is not a connection or
    // memory error points at the topic, which holds the station name.
    const int prc = publish(m_root + "status", statusPayload("online"), kQosRecord, true, nullptr);
    if (prc != MOSQ_ERR_SUCCESS && prc != MOSQ_ERR_NO_CONN && prc != MOSQ_ERR_NOMEM &&
        prc != MOSQ_ERR_ERRNO) {
        settingsFailed(QCoreApplication::translate("PlantPublisher",
                                                   "имя станции station не принято "
                                                   "библиотекой MQTT (%1)")
                           .arg(QString::fromUtf8(mosquitto_strerror(prc))));
        return;
    }
    // Each doser's last published state is sent again on the new connection.
    for (const auto& [doser, state] : m_doserStates) {
        if (state.published)
            publishState(doser, state.last);
    }
    // Rows are read and the close scan runs on the next turn, so a backlog starts without waiting
    // a poll interval.
    m_nextPoll = SteadyClock::now();
    m_closeScanDue = true;
    reportLines();
    setConnection(PlantPublisher::Connection::Connected);
}

void PlantLink::drop(const char* reason)
{
    // wasUp decides whether the reconnect timer counts a lost connection or a failed attempt, and
    // so which wait comes next.
    const bool wasUp = m_connected;
    // A drop while one record was alone on the wire counts against it; a
    // drop with several on the wire makes the next connection careful.
    if (wasUp && recordsInFlight() > 0) {
        // Only a record that was alone on the wire in cautious mode can be blamed; the status
        // entry with stream kStreamCount is not a record. When the same record collects more drops
        // in a row than kRejectAfterDrops, it is set aside.
        if (m_cautious && m_mids.size() == 1 && m_mids.begin()->second.stream != kStreamCount) {
            const Sent record = m_mids.begin()->second;
            if (m_suspect.stream == int(record.stream) && m_suspect.seq == record.seq) {
                ++m_suspect.drops;
            } else {
                m_suspect = {int(record.stream), record.seq, 1};
            }
            if (m_suspect.drops > PlantPublisher::kRejectAfterDrops) {
                setAside(record, QString::fromUtf8(reason));
                m_suspect = {};
            }
        }
        // Cautious mode sends one record at a time for the next kCautiousRecords acknowledgements.
        m_cautious = true;
        m_cautiousLeft = kCautiousRecords;
    }
    if (m_mosq) {
        mosquitto_destroy(m_mosq);
        m_mosq = nullptr;
    }
    qCInfo(lcPlant) << "no connection to" << m_config.host << m_config.port << ":" << reason;
    m_connected = false;
    m_dropRequested = false;
    m_mids.clear();
    // Everything on the wire is forgotten: sent falls back to acked, so unacknowledged records are
    // read and sent again after reconnecting.
    for (Stream& s : m_streams) {
        s.inFlight.clear();
        s.sent = s.acked;
        s.more = false;
    }
    m_closesInFlight.clear();
    // The wait before the next attempt comes from the reconnect timer.
    const qint64 wait = wasUp ? m_reconnect.lost(nowMs()) : m_reconnect.attemptFailed(nowMs());
    m_nextAttemptMs = nowMs() + wait;
    reportLines();
    setConnection(PlantPublisher::Connection::NotConnected);
}

int PlantLink::publish(const QByteArray& topic, const QByteArray& payload, int qos, bool retain,
                       int* mid)
{
    const int rc = mosquitto_publish(m_mosq, mid, topic.constData(), int(payload.size()),
                                     payload.constData(), qos, retain);
    // Connection-level errors ask for a drop. Other codes, such as a topic or size the library
    // refuses, go back to the caller to judge.
    if (rc == MOSQ_ERR_NO_CONN || rc == MOSQ_ERR_NOMEM || rc == MOSQ_ERR_ERRNO ||
        rc == MOSQ_ERR_CONN_LOST) {
        m_dropReason = mosquitto_strerror(rc);
        m_dropRequested = true;
    }
    return rc;
}

void PlantLink::publishRecord(StreamId s, qint64 seq, const QByteArray& topic,
                              const QByteArray& payload)
{
    int mid = 0;
    const int rc = publish(topic, payload, kQosRecord, false, &mid);
    // A connection failure leaves the record unsent. The drop resets the stream, so the record is
    // read again later.
    if (m_dropRequested)
        return;
    if (rc != MOSQ_ERR_SUCCESS) {
        // Refused here (a topic or size the library will not send): it would
        // be refused at every try.
        m_streams[s].inFlight.emplace_back(seq, false);
        // Closes do not move sent: they are tracked by id in m_closesInFlight and m_closesWaiting,
        // not by a contiguous number.
        if (s != kCloses)
            m_streams[s].sent = seq;
        // The entry just added to inFlight lets the recordDone() inside setAside() mark it done,
        // so acked can pass this seq.
        setAside({s, seq, topic, payload}, QString::fromUtf8(mosquitto_strerror(rc)));
        return;
    }
    // Kept until the PUBACK, so the record can still be set aside if the broker drops the
    // connection on it.
    m_mids[mid] = {s, seq, topic, payload};
    m_streams[s].inFlight.emplace_back(seq, false);
    if (s != kCloses)
        m_streams[s].sent = seq;
    else
        m_closesInFlight.insert(seq);
}

QByteArray PlantLink::doserTopic(const QString& doser, DoserLeaf leaf)
{
    QHash<QString, QByteArray>& cache = m_doserTopics[leaf];
    auto it = cache.constFind(doser);
    if (it != cache.constEnd())
        return *it;
    // At 64 dosers the cache is cleared whole rather than trimmed, and topics are built again on
    // demand.
    if (cache.size() >= kTopicCacheSize)
        cache.clear();
    const QByteArray topic =
        m_root + "doser/" + topicLevel(doser) + (leaf == kDoseLeaf ? "/dose" : "/period");
    cache.insert(doser, topic);
    return topic;
}

void PlantLink::acknowledged(int mid)
{
    const auto it = m_mids.find(mid);
    // An unknown mid is ignored. This covers the PUBACK of the "online" status, sent without a
    // mid, and records of a restarted stream whose entries were erased.
    if (it == m_mids.end())
        return;
    const StreamId id = it->second.stream;
    const qint64 seq = it->second.seq;
    m_mids.erase(it);
    if (id == kStreamCount)
        return; // "offline" at stop
    // An acknowledged record is no longer under suspicion.
    if (m_suspect.stream == int(id) && m_suspect.seq == seq)
        m_suspect = {};
    // Each acknowledgement counts down the careful records; at zero the window opens again.
    if (m_cautious && --m_cautiousLeft <= 0)
        m_cautious = false;
    recordDone(id, seq);
}

// The record is off the wire for good: acknowledged or set aside.
void PlantLink::recordDone(StreamId id, qint64 seq)
{
    Stream& s = m_streams[id];
    // Marks the matching entry done, wherever it stands in the window.
    for (auto& f : s.inFlight) {
        if (f.first == seq)
            f.second = true;
    }
    if (id == kCloses) {
        // Closes are acknowledged in any order of Batch id.
        m_closesInFlight.erase(seq);
        // Once acknowledged, the close no longer waits for a rescan.
        m_closesWaiting.erase(seq);
        // Done closes leave the window at once, whatever their order.
        std::erase_if(s.inFlight, [](const auto& f) { return f.second; });
        updateClosePrefix();
        m_closeScanDue = true;
        return;
    }
    // acked only moves over a leading run of done entries. With 5, 6 and 7 in flight and 6 and 7
    // done, acked stays at 4; when 5 is done it jumps to 7.
    while (!s.inFlight.empty() && s.inFlight.front().second) {
        s.acked = s.inFlight.front().first;
        s.inFlight.pop_front();
        m_seqsDirty = true;
    }
}

void PlantLink::setAside(const Sent& record, const QString& why)
{
    const QString stream = QLatin1String(m_streams[record.stream].key);
    QString error;
    // A failed store write is only logged. The record still counts as done, so the stream moves
    // past it.
    if (!m_rejectedStore.add(stream, record.seq, record.topic, record.payload, &error))
        qCWarning(lcPlant) << "the set-aside message" << stream << record.seq
                           << "could not be stored:" << error;
    qCWarning(lcPlant) << "the broker does not take" << stream << record.seq << ":" << why;
    logLine(PlantPublisher::rejectedLine(stream, record.seq));
    // The new count goes to the owner by a queued call.
    const int n = ++m_rejected;
    post([n](PlantPublisher* o) { o->setRejected(n); });
    recordDone(record.stream, record.seq);
}

int PlantLink::recordsInFlight() const
{
    int n = 0;
    for (const Stream& s : m_streams)
        n += int(s.inFlight.size());
    return n;
}

int PlantLink::room(StreamId s) const
{
    // In cautious mode there is room for one record across all streams, and only when nothing is
    // in flight.
    if (m_cautious)
        return std::max(0, 1 - recordsInFlight());
    // Otherwise each stream has its own window of kMaxInFlightPerStream records.
    return PlantPublisher::kMaxInFlightPerStream - int(m_streams[s].inFlight.size());
}

void PlantLink::fill(bool due)
{
    if (due) {
        // The databases are checked for replacement before reading, so a restarted stream already
        // reads from 0 in this pass.
        m_nextPoll = SteadyClock::now() + milliseconds(kPollIntervalMs);
        checkDatabases();
    }
    // A stream is read again when it has room for half a window, so that a
    // backlog goes out in large reads.
    auto wants = [&](StreamId s) {
        // Outside cautious mode a stream is read when at least half its window is free; in
        // cautious mode any room will do.
        const int r = room(s);
        return (due || m_streams[s].more) &&
               (m_cautious ? r > 0 : r >= PlantPublisher::kMaxInFlightPerStream / 2);
    };
    if (wants(kDoses))
        fillDoses();
    if (wants(kEvents))
        fillEvents();
    if (wants(kOpens))
        fillOpens();
    // Closes need only one free slot, since the close scan publishes single ids.
    if ((due || m_closeScanDue) && room(kCloses) > 0)
        fillCloses();
}

void PlantLink::fillDoses()
{
    Stream& s = m_streams[kDoses];
    const int n = room(kDoses);
    std::vector<PlantRowReader::Row> rows;
    // Reads up to n rows after the last sent id. A failed read leaves the stream as it is for the
    // next poll.
    if (!m_data.doses(s.sent, n, &rows))
        return;
    // A full window means more rows may wait, so the next turn reads again without waiting for a
    // poll.
    s.more = int(rows.size()) == n;
    using R = PlantRowReader;
    for (const auto& r : rows) {
        // The row id is the seq that sent, acked and the acknowledgements track.
        const qint64 seq = r[R::kDoseId].text.toLongLong();
        PlantJsonObject o;
        o.addNumber("seq", double(seq));
        addNumber(o, "period", r[R::kDoseBatchId]);
        o.addString("date", r[R::kDoseDate].text);
        o.addString("time", r[R::kDoseTime].text);
        o.addJson("ts", storedTs(r[R::kDoseDate].text, r[R::kDoseTime].text));
        addNumber(o, "weight_kg", r[R::kDoseWeight]);
        o.addString("doser_id", r[R::kDoseDoserId].text);
        o.addString("doser_name", r[R::kDoseDoserName].text);
        publishRecord(kDoses, seq, doserTopic(r[R::kDoseDoserId].text, kDoseLeaf), o.toJson());
        // Stops at a drop; the remaining rows are read again after reconnecting.
        if (m_dropRequested)
            return;
    }
}

void PlantLink::fillEvents()
{
    Stream& s = m_streams[kEvents];
    const int n = room(kEvents);
    std::vector<PlantRowReader::Row> rows;
    // Same window rules as the doses, on the event log's rows.
    if (!m_log.events(s.sent, n, &rows))
        return;
    s.more = int(rows.size()) == n;
    using R = PlantRowReader;
    for (const auto& r : rows) {
        const qint64 seq = r[R::kEventId].text.toLongLong();
        PlantJsonObject o;
        o.addNumber("seq", double(seq));
        o.addString("date", r[R::kEventDate].text);
        o.addString("time", r[R::kEventTime].text);
        o.addJson("ts", storedTs(r[R::kEventDate].text, r[R::kEventTime].text));
        o.addString("text", r[R::kEventText].text);
        // All events share one topic under the station root.
        publishRecord(kEvents, seq, m_eventTopic, o.toJson());
        if (m_dropRequested)
            return;
    }
}

namespace
{
// The Batch columns as a period message: begin fields, and with close the
// end fields too.
QByteArray periodMessage(const PlantRowReader::Row& r, bool close)
{
    using R = PlantRowReader;
    PlantJsonObject o;
    o.addNumber("seq", double(r[R::kPeriodId].text.toLongLong()));
    o.addString("kind", close ? QStringLiteral("close") : QStringLiteral("open"));
    o.addString("doser_id", r[R::kPeriodDoserId].text);
    o.addString("doser_name", r[R::kPeriodDoserName].text);
    o.addString("date_begin", r[R::kPeriodDateBegin].text);
    o.addString("time_begin", r[R::kPeriodTimeBegin].text);
    addNumber(o, "weight_scale_begin", r[R::kPeriodScaleBegin]);
    addNumber(o, "decimal_digits_begin", r[R::kPeriodDigitsBegin]);
    addNumber(o, "uploaded_weight_total_begin", r[R::kPeriodTotalBegin]);
    // The begin time goes as ts in an open. In a close, ts holds the end time and ts_begin the
    // begin time.
    const QByteArray begin = storedTs(r[R::kPeriodDateBegin].text, r[R::kPeriodTimeBegin].text);
    if (close) {
        o.addString("date_end", r[R::kPeriodDateEnd].text);
        o.addString("time_end", r[R::kPeriodTimeEnd].text);
        addNumber(o, "weight_scale_end", r[R::kPeriodScaleEnd]);
        addNumber(o, "decimal_digits_end", r[R::kPeriodDigitsEnd]);
        addNumber(o, "uploaded_weight_total_end", r[R::kPeriodTotalEnd]);
        addNumber(o, "batch_weight", r[R::kPeriodBatchWeight]);
        o.addJson("ts", storedTs(r[R::kPeriodDateEnd].text, r[R::kPeriodTimeEnd].text));
        o.addJson("ts_begin", begin);
    } else {
        o.addJson("ts", begin);
    }
    return o.toJson();
}
} // namespace

void PlantLink::fillOpens()
{
    Stream& s = m_streams[kOpens];
    const int n = room(kOpens);
    std::vector<PlantRowReader::Row> rows;
    if (!m_data.periods(s.sent, n, &rows))
        return;
    s.more = int(rows.size()) == n;
    for (const auto& r : rows) {
        publishRecord(kOpens, r[PlantRowReader::kPeriodId].text.toLongLong(),
                      doserTopic(r[PlantRowReader::kPeriodDoserId].text, kPeriodLeaf),
                      periodMessage(r, false));
        if (m_dropRequested)
            return;
    }
    // New opens raise the limit of the close scan, so the scan runs on the next fill.
    m_closeScanDue = true;
}

void PlantLink::fillCloses()
{
    // Cleared first. The paths below set it again when more work remains.
    m_closeScanDue = false;
    std::vector<PlantRowReader::Row> rows;
    // Periods behind the cursor that were open or whose close went
    // unacknowledged.
    const std::vector<qint64> waiting(m_closesWaiting.begin(), m_closesWaiting.end());
    for (const qint64 id : waiting) {
        if (room(kCloses) <= 0)
            return;
        // Already on the wire: it waits for its PUBACK.
        if (m_closesInFlight.count(id))
            continue;
        // A read failure stops the pass. The flag stays cleared, so the scan resumes on the next
        // poll or acknowledgement.
        if (!m_data.period(id, &rows))
            return;
        if (rows.empty()) { // removed: nothing to close
            m_closesWaiting.erase(id);
            updateClosePrefix();
            continue;
        }
        // A period still open stays waiting and is looked at again on a later scan.
        if (PlantRowReader::isOpenPeriod(rows[0]))
            continue; // still open
        publishRecord(kCloses, id,
                      doserTopic(rows[0][PlantRowReader::kPeriodDoserId].text, kPeriodLeaf),
                      periodMessage(rows[0], true));
        if (m_dropRequested)
            return;
    }
    // Periods beyond the cursor, up to the last open published (a close
    // follows its open on the same topic).
    const qint64 limit = m_streams[kOpens].sent;
    // Scanning beyond the last open sent would publish a close before its open. With opens sent up
    // to 120 and the cursor at 100, ids 101..120 are looked at.
    if (m_closesScanned >= limit || room(kCloses) <= 0)
        return;
    // Reads up to kPeriodScanRows Batch rows after the cursor.
    if (!m_data.periods(m_closesScanned, kPeriodScanRows, &rows))
        return;
    for (const auto& r : rows) {
        const qint64 id = r[PlantRowReader::kPeriodId].text.toLongLong();
        // Rows beyond the limit wait for later. The cursor stays at the last row handled.
        if (id > limit)
            return;
        const bool closed = !PlantRowReader::isOpenPeriod(r);
        if (closed) {
            if (room(kCloses) <= 0)
                return; // the cursor stays before it; acknowledgements scan again
            publishRecord(kCloses, id,
                          doserTopic(r[PlantRowReader::kPeriodDoserId].text, kPeriodLeaf),
                          periodMessage(r, true));
            if (m_dropRequested)
                return;
        }
        // (A close refused at once was set aside: done.)
        if (!closed || m_closesInFlight.count(id))
            m_closesWaiting.insert(id);
        // The cursor passes every row handled, open or closed. Open periods and closes still on
        // the wire went into the waiting set just above.
        m_closesScanned = id;
        m_seqsDirty = true;
    }
    updateClosePrefix();
    // A full page means rows may lie beyond it.
    if (int(rows.size()) == kPeriodScanRows)
        m_closeScanDue = true; // more rows beyond this page
}

void PlantLink::updateClosePrefix()
{
    Stream& s = m_streams[kCloses];
    // The acknowledged close number is a prefix. It is the scan cursor when nothing waits, else
    // one below the lowest waiting id: cursor 500 with 230 and 410 waiting gives 229.
    const qint64 prefix = m_closesWaiting.empty() ? m_closesScanned : *m_closesWaiting.begin() - 1;
    if (prefix != s.acked) {
        s.acked = prefix;
        m_seqsDirty = true;
    }
}

void PlantLink::checkDatabases()
{
    using Table = PlantRowReader::Table;
    checkDatabase(m_data, WeightHistory::kFileName,
                  {{Table::Task, {kDoses}}, {Table::Batch, {kOpens, kCloses}}});
    checkDatabase(m_log, EventLog::kFileName, {{Table::Log, {kEvents}}});
}

void PlantLink::checkDatabase(
    PlantRowReader& db, const char* fileName,
    std::initializer_list<std::pair<PlantRowReader::Table, std::vector<StreamId>>> tables)
{
    // The file is reopened if it was swapped on disk. An absent file is not an error and skips the
    // check.
    db.closeIfReplaced();
    if (!db.exists())
        return;
    const QString key = QLatin1String(fileName);
    PlantSeqStore::Database& stored = m_databases[key];
    const QString identity = db.identity();
    // A changed identity means another database. An empty identity on either side cannot be
    // compared and does not count.
    bool replaced =
        !stored.identity.isEmpty() && !identity.isEmpty() && identity != stored.identity;
    QMap<QString, qint64> newest;
    std::vector<StreamId> streams;
    for (const auto& [t, ids] : tables) {
        qint64 top = 0;
        // If any table's newest id cannot be read, nothing is decided this time.
        if (!db.newestId(t, &top))
            return;
        const QString table = PlantRowReader::tableName(t);
        newest.insert(table, top);
        // floor is the highest id already known from this table: the stored newest id, the
        // stream's acked number or the close cursor. With acked at 800 and a newest id of 50, the
        // file has gone back, as after a restore.
        qint64 floor = stored.newest.value(table, 0);
        for (const StreamId s : ids) {
            floor = std::max(floor, m_streams[s].acked);
            if (s == kCloses)
                floor = std::max(floor, m_closesScanned);
            streams.push_back(s);
        }
        if (top < floor)
            replaced = true;
    }
    // The streams restart at 0, and the new identity and newest ids become the reference.
    if (replaced) {
        qCWarning(lcPlant) << fileName << "was replaced or restored; its rows are sent again";
        logLine(PlantPublisher::databaseReplacedLine(key));
        restartStreams(streams);
        stored.identity = identity;
        stored.newest = newest;
        m_seqsDirty = true;
        return;
    }
    if (stored.identity.isEmpty() && !identity.isEmpty()) {
        stored.identity = identity;
        m_seqsDirty = true;
    }
    // Stored newest ids only rise. A lower one already counted as a replacement above, and the
    // default -1 lets a first 0 be stored.
    for (auto it = newest.begin(); it != newest.end(); ++it) {
        if (it.value() > stored.newest.value(it.key(), -1)) {
            stored.newest[it.key()] = it.value();
            m_seqsDirty = true;
        }
    }
}

void PlantLink::restartStreams(const std::vector<StreamId>& streams)
{
    for (const StreamId id : streams) {
        Stream& s = m_streams[id];
        s.acked = s.sent = 0;
        s.inFlight.clear();
        s.more = false;
        // acknowledgements of what is still on the wire no longer count
        std::erase_if(m_mids, [id](const auto& m) { return m.second.stream == id; });
        if (id == kCloses) {
            m_closesScanned = 0;
            m_closesWaiting.clear();
            m_closesInFlight.clear();
        }
    }
    // A suspect in a restarted stream names a seq that now means another row.
    if (m_suspect.stream >= 0 &&
        std::find(streams.begin(), streams.end(), StreamId(m_suspect.stream)) != streams.end())
        m_suspect = {};
    // Closes are then scanned again from the start.
    m_closeScanDue = true;
}

void PlantLink::publishStates(SteadyClock::time_point now)
{
    // Due states are taken under the lock and published outside it, so callers of setState() wait
    // only for the copy.
    std::vector<std::pair<QString, PlantDoserState>> due;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_pendingStates.begin(); it != m_pendingStates.end();) {
            const auto known = m_doserStates.find(it->first);
            // A doser still inside its interval keeps its pending state, which later calls may
            // overwrite. loopTimeout() wakes the worker when that state becomes due.
            if (known != m_doserStates.end() && now < known->second.nextAllowed) {
                ++it;
                continue;
            }
            due.emplace_back(it->first, it->second);
            it = m_pendingStates.erase(it);
        }
    }
    for (const auto& [doser, state] : due) {
        DoserState& d = m_doserStates[doser];
        // Values equal to the last published ones are skipped, and the interval is not restarted.
        if (d.published && d.last.sameValues(state))
            continue;
        d.last = state;
        d.published = true;
        d.nextAllowed = now + milliseconds(kStateIntervalMs);
        publishState(doser, state);
    }
}

void PlantLink::publishState(const QString& doser, const PlantDoserState& s)
{
    // Retained at QoS 0: the broker hands the last state to a new subscriber at once.
    const QJsonObject o{{"weight_kg", s.weightKg},
                        {"total_kg", s.totalKg},
                        {"per_minute_kg", s.perMinuteKg},
                        {"working", s.working},
                        {"error_code", s.errorCode},
                        {"error_text", s.errorText},
                        {"state_text", s.stateText},
                        {"connection", s.connectionOk ? "ok" : "lost"},
                        {"ts", stateTs(s.ts)}};
    const int rc =
        publish(m_root + "doser/" + topicLevel(doser) + "/state",
                QJsonDocument(o).toJson(QJsonDocument::Compact), kQosState, true, nullptr);
    // A failure that caused a drop is reported by the drop. Others are only logged, and the state
    // goes again only when it changes or the connection is made anew.
    if (rc != MOSQ_ERR_SUCCESS && !m_dropRequested)
        qCWarning(lcPlant) << "the state of doser" << doser
                           << "was not sent:" << mosquitto_strerror(rc);
}

void PlantLink::shutdown()
{
    // "offline" with a PUBACK is sent only on a connected client. Its entry in m_mids with stream
    // kStreamCount lets the loop below see the acknowledgement.
    if (m_mosq && m_connected) {
        int mid = 0;
        if (publish(m_root + "status", statusPayload("offline"), kQosRecord, true, &mid) ==
            MOSQ_ERR_SUCCESS) {
            m_mids[mid] = {kStreamCount, 0, {}, {}};
            const auto deadline = SteadyClock::now() + milliseconds(kStopFlushMs);
            // Turns the client until the PUBACK, one second or an error, whichever comes first.
            while (m_mids.count(mid) && SteadyClock::now() < deadline &&
                   step(kLoopWaitMs) == MOSQ_ERR_SUCCESS) {
            }
        }
        // At stop a failure only means the broker hears of it by the keep-alive.
        const int rc = mosquitto_disconnect(m_mosq);
        // step(0) writes out the DISCONNECT without waiting.
        if (rc == MOSQ_ERR_SUCCESS)
            step(0);
        else
            qCInfo(lcPlant) << "disconnect at stop:" << mosquitto_strerror(rc);
    }
    if (m_mosq)
        mosquitto_destroy(m_mosq);
    m_mosq = nullptr;
    // Forced save: the last acknowledged numbers are written even inside the 500 ms interval.
    saveSeqs(true);
}

PlantPublisher::Paths PlantPublisher::homePaths()
{
    return {HomePaths::settingsDir(), HomePaths::dataDir()};
}

QString PlantPublisher::connectionLostLine()
{
    return QCoreApplication::translate("PlantPublisher", "MQTT: связь с брокером потеряна");
}

QString PlantPublisher::connectionRestoredLine()
{
    return QCoreApplication::translate("PlantPublisher", "MQTT: связь с брокером восстановлена");
}

QString PlantPublisher::connectionMadeLine()
{
    return QCoreApplication::translate("PlantPublisher", "MQTT: связь с брокером установлена");
}

QString PlantPublisher::noConnectionLine()
{
    return QCoreApplication::translate("PlantPublisher", "MQTT: нет связи с брокером");
}

QString PlantPublisher::unstableLine(int drops)
{
    return QCoreApplication::translate("PlantPublisher",
                                       "MQTT: связь нестабильна: %1 обрывов за час")
        .arg(drops);
}

QString PlantPublisher::rejectedLine(const QString& stream, qint64 seq)
{
    return QCoreApplication::translate("PlantPublisher",
                                       "MQTT: брокер разрывает связь на сообщении %1 seq=%2; "
                                       "оно отложено в %3, передача идёт дальше")
        .arg(stream)
        .arg(seq)
        .arg(QLatin1String(PlantRejectedStore::kFileName));
}

QString PlantPublisher::databaseReplacedLine(const QString& fileName)
{
    return QCoreApplication::translate("PlantPublisher",
                                       "MQTT: база %1 заменена или восстановлена из копии; её "
                                       "строки передаются заново с первой")
        .arg(fileName);
}

PlantPublisher::PlantPublisher(const Paths& paths, QObject* parent)
    : QObject(parent), m_paths(paths)
{
}

PlantPublisher::~PlantPublisher()
{
    if (m_thread) {
        // requestStop() wakes the worker, and wait() joins it before m_link and this object go
        // away.
        m_link->requestStop();
        m_thread->wait();
        delete m_thread;
    }
}

bool PlantPublisher::start()
{
    // Already running: a second start does nothing and reports success.
    if (m_thread)
        return true;
    return start(
        PlantConfigFile::load(m_paths.settingsDir + QLatin1String(PlantConfigFile::kFileName)));
}

bool PlantPublisher::start(const PlantConfigResult& r)
{
    if (m_thread)
        return true;
    // A settings error is logged even though the publisher stays off; a missing file gives no
    // error line and just returns false.
    if (!r.error.isEmpty()) {
        qCWarning(lcPlant) << r.error;
        emit eventLogLine(r.error);
    }
    if (!r.config.enabled)
        return false;
    if (!r.warning.isEmpty()) {
        qCWarning(lcPlant) << r.warning;
        emit eventLogLine(r.warning);
    }
    // The worker starts here; the connection shows NotConnected until the worker reports.
    m_link = std::make_unique<PlantLink>(r.config, m_paths, m_timing, this);
    PlantLink* link = m_link.get();
    m_thread = QThread::create([link] { link->run(); });
    m_thread->setObjectName(QStringLiteral("plant-mqtt"));
    m_thread->start();
    setConnection(Connection::NotConnected);
    return true;
}

void PlantPublisher::publishDoserState(const QString& doserId, const PlantDoserState& state)
{
    // Ignored when the publisher was not started.
    if (m_link)
        m_link->setState(doserId, state);
}

void PlantPublisher::poke()
{
    if (m_link)
        m_link->poke();
}

void PlantPublisher::setRejected(int count)
{
    // The signal goes out only on a change of the count.
    if (count == m_rejected)
        return;
    m_rejected = count;
    emit rejectedCountChanged(count);
}

void PlantPublisher::setConnection(Connection connection)
{
    if (connection == m_connection)
        return;
    m_connection = connection;
    emit connectionChanged(connection);
}
