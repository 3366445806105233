#include "plant/plantpublisher.h"

#include "plant/plantseqstore.h"
#include "platform/homepaths.h"
#include "storage/eventlog.h"
#include "storage/weighthistory.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mosquitto.h>
#include <mutex>
#include <set>
#include <sqlite3.h>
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
// Waits between connection attempts: doubled after each failure up to the
// longest.
constexpr int kReconnectMinMs = 1000;
constexpr int kReconnectMaxMs = 10000;
// Longest wait for the broker's CONNACK after the connection was started.
constexpr int kConnectTimeoutMs = 10000;
// MQTT keep-alive: the broker gives the last will this long (x 1.5) after
// the station fell silent.
constexpr int kKeepAliveS = 10;
// The acknowledged numbers are written at most this often.
constexpr int kSaveIntervalMs = 500;
// At stop: longest wait for the broker to take "offline".
constexpr int kStopFlushMs = 1000;
// Longest wait of a database read for the station's write lock.
constexpr int kDbBusyTimeoutMs = 200;
// Batch rows looked at per pass for closed periods.
constexpr int kPeriodScanRows = 1000;
constexpr int kStateIntervalMs = 1000 / PlantPublisher::kStateMaxPerSecond;
constexpr int kQosState = 0;
constexpr int kQosRecord = 1;

const char* const kTopicRoot = "line-station/";

std::once_flag g_libraryInit;

// One topic level from any text: '/', '+', '#', '%' and control bytes as %XX.
QByteArray topicLevel(const QString& text)
{
    if (text.isEmpty())
        return QByteArrayLiteral("%");
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    for (const char ch : utf8) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b < 0x20 || b == 0x7f || ch == '/' || ch == '+' || ch == '#' || ch == '%')
            out += '%' + QByteArray::number(b, 16).rightJustified(2, '0').toUpper();
        else
            out += ch;
    }
    return out;
}

// A column's text as a JSON number, null when it is NULL or not a number.
QJsonValue number(const QString& text, bool isNull)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return isNull || !ok ? QJsonValue(QJsonValue::Null) : QJsonValue(v);
}

QString isoWithOffset(const QDateTime& ts)
{
    const QDateTime t = ts.isValid() ? ts : QDateTime::currentDateTime();
    const int offset = t.offsetFromUtc();
    const int a = std::abs(offset) / 60;
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QStringLiteral("%1%2:%3")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(a / 60, 2, 10, QLatin1Char('0'))
               .arg(a % 60, 2, 10, QLatin1Char('0'));
}

// One read-only connection to a database file of the station; opened when
// first needed and again after a failure. Worker thread only.
class ReadOnlyDb
{
public:
    struct Cell {
        QString text;
        bool isNull;
    };
    using Row = std::vector<Cell>;

    explicit ReadOnlyDb(const QString& path) : m_path(path) {}
    ~ReadOnlyDb() { close(); }

    // Runs sql (one statement, its integer parameters in args); rows in out.
    bool select(const char* sql, std::initializer_list<qint64> args, std::vector<Row>* out)
    {
        out->clear();
        if (!m_db && !open())
            return false;
        sqlite3_stmt*& st = m_statements[sql];
        if (!st && sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK) {
            failed("prepare");
            return false;
        }
        int i = 1;
        for (const qint64 a : args)
            sqlite3_bind_int64(st, i++, a);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            Row row;
            const int n = sqlite3_column_count(st);
            row.reserve(n);
            for (int c = 0; c < n; ++c) {
                const bool isNull = sqlite3_column_type(st, c) == SQLITE_NULL;
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                row.push_back({QString::fromUtf8(text, sqlite3_column_bytes(st, c)), isNull});
            }
            out->push_back(std::move(row));
        }
        // Reset at once: a statement left open would hold the read lock.
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) {
            out->clear();
            failed("step");
            return false;
        }
        return true;
    }

private:
    bool open()
    {
        if (!QFile::exists(m_path))
            return false;
        if (sqlite3_open_v2(m_path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK) {
            failed("open");
            return false;
        }
        sqlite3_busy_timeout(m_db, kDbBusyTimeoutMs);
        return true;
    }
    void failed(const char* what)
    {
        qCWarning(lcPlant) << "reading" << m_path << what
                           << "failed:" << (m_db ? sqlite3_errmsg(m_db) : "no connection");
        close();
    }
    void close()
    {
        for (auto& [sql, st] : m_statements)
            sqlite3_finalize(st);
        m_statements.clear();
        if (m_db)
            sqlite3_close(m_db);
        m_db = nullptr;
    }

    QString m_path;
    sqlite3* m_db = nullptr;
    std::map<const char*, sqlite3_stmt*> m_statements;
};

} // namespace

// The worker: MQTT client, database reads and the acknowledged numbers.
// Thread affinity: run() and everything it calls run in the worker thread;
// setState(), poke() and requestStop() may be called from any thread. Owns
// the mosquitto client, the read-only connections and the numbers.
class PlantLink
{
public:
    PlantLink(const PlantConfig& config, const PlantPublisher::Paths& paths, PlantPublisher* owner)
        : m_config(config), m_owner(owner),
          m_seqPath(paths.settingsDir + QLatin1String(PlantSeqStore::kFileName)),
          m_settingsDir(paths.settingsDir),
          m_data(paths.dataDir + QLatin1String(WeightHistory::kFileName)),
          m_log(paths.dataDir + QLatin1String(EventLog::kFileName)),
          m_root(kTopicRoot + topicLevel(config.station) + '/')
    {
        m_streams[kDoses].key = PlantSeqStore::kDoses;
        m_streams[kEvents].key = PlantSeqStore::kEvents;
        m_streams[kOpens].key = PlantSeqStore::kPeriodsOpen;
        m_streams[kCloses].key = PlantSeqStore::kPeriodsClose;
    }

    void requestStop()
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_wake.notify_all();
    }
    void setState(const QString& doser, const PlantDoserState& state)
    {
        std::lock_guard lock(m_mutex);
        m_pendingStates[doser] = state;
    }
    void poke() { m_poked = true; }

    void run();

private:
    enum StreamId { kDoses, kEvents, kOpens, kCloses, kStreamCount };
    struct Stream {
        const char* key = "";
        qint64 acked = 0;                             // stored: acknowledged up to here
        qint64 sent = 0;                              // published up to here on this connection
        std::deque<std::pair<qint64, bool>> inFlight; // seq, acknowledged
        bool more = false;                            // the last read filled its window
    };
    struct DoserState {
        PlantDoserState last;
        bool published = false;
        SteadyClock::time_point nextAllowed{};
    };
    enum class Reported { Nothing, Up, Down };

    static void onConnect(mosquitto*, void* self, int rc)
    {
        static_cast<PlantLink*>(self)->connected(rc);
    }
    static void onDisconnect(mosquitto*, void* self, int rc)
    {
        auto* link = static_cast<PlantLink*>(self);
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
        m_wake.wait_for(lock, milliseconds(ms), [this] { return m_stop; });
    }
    void post(std::function<void(PlantPublisher*)> f)
    {
        PlantPublisher* owner = m_owner;
        QMetaObject::invokeMethod(
            owner, [owner, f] { f(owner); }, Qt::QueuedConnection);
    }
    void logLine(const QString& text)
    {
        post([text](PlantPublisher* o) { emit o->eventLogLine(text); });
    }
    void report(bool up)
    {
        if (up) {
            if (m_reported != Reported::Up)
                logLine(m_reported == Reported::Down ? PlantPublisher::connectionRestoredLine()
                                                     : PlantPublisher::connectionMadeLine());
            m_reported = Reported::Up;
        } else {
            if (m_reported == Reported::Up)
                logLine(PlantPublisher::connectionLostLine());
            else if (m_reported == Reported::Nothing)
                logLine(PlantPublisher::noConnectionLine());
            m_reported = Reported::Down;
        }
        const auto c =
            up ? PlantPublisher::Connection::Connected : PlantPublisher::Connection::NotConnected;
        post([c](PlantPublisher* o) { o->setConnection(c); });
    }

    void loadSeqs();
    void saveSeqs(bool force);
    void startConnection();
    void connected(int rc);
    void drop(const char* reason);
    bool publish(const QByteArray& topic, const QByteArray& payload, int qos, bool retain,
                 int* mid);
    void publishRecord(StreamId s, qint64 seq, const QByteArray& topic, const QJsonObject& o);
    void acknowledged(int mid);
    void fill(bool due);
    void fillDoses();
    void fillEvents();
    void fillOpens();
    void fillCloses();
    void publishStates(SteadyClock::time_point now);
    void publishState(const QString& doser, const PlantDoserState& s);
    int loopTimeout(SteadyClock::time_point now);
    void shutdown();

    const PlantConfig m_config;
    PlantPublisher* const m_owner;
    const QString m_seqPath;
    const QString m_settingsDir;
    ReadOnlyDb m_data;
    ReadOnlyDb m_log;
    const QByteArray m_root;

    std::mutex m_mutex; // guards m_stop and m_pendingStates
    std::condition_variable m_wake;
    bool m_stop = false;
    std::map<QString, PlantDoserState> m_pendingStates;
    std::atomic<bool> m_poked{false};

    mosquitto* m_mosq = nullptr;
    bool m_connected = false;
    bool m_dropRequested = false;
    const char* m_dropReason = "";
    SteadyClock::time_point m_connectDeadline{};
    SteadyClock::time_point m_nextAttempt{};
    int m_backoffMs = kReconnectMinMs;
    Reported m_reported = Reported::Nothing;

    Stream m_streams[kStreamCount];
    std::unordered_map<int, std::pair<StreamId, qint64>> m_mids;
    std::set<qint64> m_closesInFlight;
    std::set<qint64> m_closesAckedBeyond;
    bool m_closeScanDue = false;
    SteadyClock::time_point m_nextPoll{};
    std::map<QString, DoserState> m_doserStates;

    bool m_seqsDirty = false;
    bool m_saveFailed = false;
    SteadyClock::time_point m_nextSave{};
};

void PlantLink::run()
{
    std::call_once(g_libraryInit, [] { mosquitto_lib_init(); });
    loadSeqs();
    while (!stopping()) {
        const auto now = SteadyClock::now();
        if (!m_mosq) {
            if (now >= m_nextAttempt)
                startConnection();
            if (!m_mosq) {
                saveSeqs(false);
                waitFor(kLoopWaitMs);
                continue;
            }
        }
        const int rc = mosquitto_loop(m_mosq, loopTimeout(now), 1);
        if (rc != MOSQ_ERR_SUCCESS) {
            drop(mosquitto_strerror(rc));
            continue;
        }
        if (m_dropRequested) {
            drop(m_dropReason);
            continue;
        }
        if (!m_connected && SteadyClock::now() >= m_connectDeadline) {
            drop("no CONNACK");
            continue;
        }
        if (m_connected) {
            publishStates(SteadyClock::now());
            const bool due = m_poked.exchange(false) || SteadyClock::now() >= m_nextPoll;
            fill(due);
        }
        saveSeqs(false);
    }
    shutdown();
}

int PlantLink::loopTimeout(SteadyClock::time_point now)
{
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

void PlantLink::loadSeqs()
{
    QString error;
    const QMap<QString, qint64> seqs = PlantSeqStore::load(m_seqPath, &error);
    if (!error.isEmpty())
        logLine(
            QCoreApplication::translate(
                "PlantPublisher", "MQTT: файл %1 не читается (%2); данные будут переданы заново")
                .arg(QLatin1String(PlantSeqStore::kFileName), error));
    for (Stream& s : m_streams)
        s.acked = s.sent = seqs.value(QLatin1String(s.key), 0);
}

void PlantLink::saveSeqs(bool force)
{
    const auto now = SteadyClock::now();
    if (!m_seqsDirty || (!force && now < m_nextSave))
        return;
    m_nextSave = now + milliseconds(kSaveIntervalMs);
    QMap<QString, qint64> seqs;
    for (const Stream& s : m_streams)
        seqs.insert(QLatin1String(s.key), s.acked);
    QString error;
    HomePaths::ensureDir(m_settingsDir);
    if (PlantSeqStore::save(m_seqPath, seqs, &error)) {
        m_seqsDirty = false;
        m_saveFailed = false;
    } else if (!m_saveFailed) {
        m_saveFailed = true;
        logLine(
            QCoreApplication::translate("PlantPublisher", "MQTT: не удаётся записать файл %1: %2")
                .arg(QLatin1String(PlantSeqStore::kFileName), error));
    }
}

void PlantLink::startConnection()
{
    const QByteArray clientId = "line-station-" + m_config.station.toUtf8();
    m_mosq = mosquitto_new(clientId.constData(), true, this);
    if (!m_mosq) {
        drop("no memory");
        return;
    }
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_max_inflight_messages_set(m_mosq, 0); // the streams bound it themselves
    mosquitto_connect_callback_set(m_mosq, &PlantLink::onConnect);
    mosquitto_disconnect_callback_set(m_mosq, &PlantLink::onDisconnect);
    mosquitto_publish_callback_set(m_mosq, &PlantLink::onPublish);
    const QByteArray status = m_root + "status";
    const QByteArray offline = QByteArrayLiteral("\"offline\"");
    mosquitto_will_set(m_mosq, status.constData(), offline.size(), offline.constData(), kQosRecord,
                       true);
    if (!m_config.username.isEmpty())
        mosquitto_username_pw_set(
            m_mosq, m_config.username.toUtf8().constData(),
            m_config.password.isEmpty() ? nullptr : m_config.password.toUtf8().constData());
    if (m_config.tls) {
        const QByteArray cafile = QFile::encodeName(m_config.cafile);
        const int rc = mosquitto_tls_set(m_mosq, cafile.isEmpty() ? nullptr : cafile.constData(),
                                         cafile.isEmpty() ? "/etc/ssl/certs" : nullptr, nullptr,
                                         nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            drop(mosquitto_strerror(rc));
            return;
        }
    }
    m_dropRequested = false;
    m_connected = false;
    m_connectDeadline = SteadyClock::now() + milliseconds(kConnectTimeoutMs);
    const int rc = mosquitto_connect_async(m_mosq, m_config.host.toUtf8().constData(),
                                           m_config.port, kKeepAliveS);
    if (rc != MOSQ_ERR_SUCCESS)
        drop(rc == MOSQ_ERR_ERRNO ? "connect failed" : mosquitto_strerror(rc));
}

void PlantLink::connected(int rc)
{
    if (rc != 0) {
        m_dropReason = mosquitto_connack_string(rc);
        m_dropRequested = true;
        return;
    }
    m_connected = true;
    m_backoffMs = kReconnectMinMs;
    qCInfo(lcPlant) << "connected to" << m_config.host << m_config.port;
    publish(m_root + "status", QByteArrayLiteral("\"online\""), kQosRecord, true, nullptr);
    for (const auto& [doser, state] : m_doserStates) {
        if (state.published)
            publishState(doser, state.last);
    }
    m_nextPoll = SteadyClock::now();
    m_closeScanDue = true;
    report(true);
}

void PlantLink::drop(const char* reason)
{
    if (m_mosq) {
        mosquitto_destroy(m_mosq);
        m_mosq = nullptr;
    }
    qCInfo(lcPlant) << "no connection to" << m_config.host << m_config.port << ":" << reason;
    m_connected = false;
    m_dropRequested = false;
    m_mids.clear();
    for (Stream& s : m_streams) {
        s.inFlight.clear();
        s.sent = s.acked;
        s.more = false;
    }
    m_closesInFlight.clear();
    m_nextAttempt = SteadyClock::now() + milliseconds(m_backoffMs);
    m_backoffMs = std::min(m_backoffMs * 2, kReconnectMaxMs);
    report(false);
}

bool PlantLink::publish(const QByteArray& topic, const QByteArray& payload, int qos, bool retain,
                        int* mid)
{
    const int rc = mosquitto_publish(m_mosq, mid, topic.constData(), payload.size(),
                                     payload.constData(), qos, retain);
    if (rc != MOSQ_ERR_SUCCESS) {
        m_dropReason = mosquitto_strerror(rc);
        m_dropRequested = true;
        return false;
    }
    return true;
}

void PlantLink::publishRecord(StreamId s, qint64 seq, const QByteArray& topic, const QJsonObject& o)
{
    int mid = 0;
    if (!publish(topic, QJsonDocument(o).toJson(QJsonDocument::Compact), kQosRecord, false, &mid))
        return;
    m_mids[mid] = {s, seq};
    m_streams[s].inFlight.emplace_back(seq, false);
    if (s != kCloses)
        m_streams[s].sent = seq;
}

void PlantLink::acknowledged(int mid)
{
    const auto it = m_mids.find(mid);
    if (it == m_mids.end())
        return;
    const auto [id, seq] = it->second;
    m_mids.erase(it);
    if (id == kStreamCount)
        return; // "offline" at stop
    Stream& s = m_streams[id];
    for (auto& f : s.inFlight) {
        if (f.first == seq)
            f.second = true;
    }
    if (id == kCloses) {
        // Closes are acknowledged in any order of Batch id; the stored
        // number moves in fillCloses().
        m_closesInFlight.erase(seq);
        m_closesAckedBeyond.insert(seq);
        std::erase_if(s.inFlight, [](const auto& f) { return f.second; });
        m_closeScanDue = true;
        return;
    }
    while (!s.inFlight.empty() && s.inFlight.front().second) {
        s.acked = s.inFlight.front().first;
        s.inFlight.pop_front();
        m_seqsDirty = true;
    }
}

void PlantLink::fill(bool due)
{
    if (due)
        m_nextPoll = SteadyClock::now() + milliseconds(kPollIntervalMs);
    // A stream is read again when it has room for half a window, so that a
    // backlog goes out in large reads.
    auto wants = [&](StreamId s) {
        const Stream& st = m_streams[s];
        const auto room = PlantPublisher::kMaxInFlightPerStream - int(st.inFlight.size());
        return (due || st.more) && room >= PlantPublisher::kMaxInFlightPerStream / 2;
    };
    if (wants(kDoses))
        fillDoses();
    if (wants(kEvents))
        fillEvents();
    if (wants(kOpens))
        fillOpens();
    if (due || m_closeScanDue)
        fillCloses();
}

void PlantLink::fillDoses()
{
    Stream& s = m_streams[kDoses];
    const int room = PlantPublisher::kMaxInFlightPerStream - int(s.inFlight.size());
    std::vector<ReadOnlyDb::Row> rows;
    if (!m_data.select("SELECT id, batch_id, doser_id, doser_name, date, time, uploaded_weight "
                       "FROM Task WHERE id > ? ORDER BY id LIMIT ?",
                       {s.sent, room}, &rows))
        return;
    s.more = int(rows.size()) == room;
    for (const auto& r : rows) {
        const qint64 seq = r[0].text.toLongLong();
        QJsonObject o{{"seq", double(seq)},
                      {"period", number(r[1].text, r[1].isNull)},
                      {"date", r[4].text},
                      {"time", r[5].text},
                      {"weight_kg", number(r[6].text, r[6].isNull)},
                      {"doser_id", r[2].text},
                      {"doser_name", r[3].text}};
        publishRecord(kDoses, seq, m_root + "doser/" + topicLevel(r[2].text) + "/dose", o);
        if (m_dropRequested)
            return;
    }
}

void PlantLink::fillEvents()
{
    Stream& s = m_streams[kEvents];
    const int room = PlantPublisher::kMaxInFlightPerStream - int(s.inFlight.size());
    std::vector<ReadOnlyDb::Row> rows;
    if (!m_log.select("SELECT id, date, time, log_str FROM Log WHERE id > ? ORDER BY id LIMIT ?",
                      {s.sent, room}, &rows))
        return;
    s.more = int(rows.size()) == room;
    for (const auto& r : rows) {
        const qint64 seq = r[0].text.toLongLong();
        QJsonObject o{
            {"seq", double(seq)}, {"date", r[1].text}, {"time", r[2].text}, {"text", r[3].text}};
        publishRecord(kEvents, seq, m_root + "event", o);
        if (m_dropRequested)
            return;
    }
}

namespace
{
// The Batch columns as a period message: begin fields, and with close the
// end fields too.
QJsonObject periodMessage(const ReadOnlyDb::Row& r, bool close)
{
    QJsonObject o{{"seq", double(r[0].text.toLongLong())},
                  {"kind", close ? "close" : "open"},
                  {"doser_id", r[1].text},
                  {"doser_name", r[2].text},
                  {"date_begin", r[3].text},
                  {"time_begin", r[4].text},
                  {"weight_scale_begin", number(r[5].text, r[5].isNull)},
                  {"decimal_digits_begin", number(r[6].text, r[6].isNull)},
                  {"uploaded_weight_total_begin", number(r[7].text, r[7].isNull)}};
    if (close) {
        o.insert("date_end", r[8].text);
        o.insert("time_end", r[9].text);
        o.insert("weight_scale_end", number(r[10].text, r[10].isNull));
        o.insert("decimal_digits_end", number(r[11].text, r[11].isNull));
        o.insert("uploaded_weight_total_end", number(r[12].text, r[12].isNull));
        o.insert("batch_weight", number(r[13].text, r[13].isNull));
    }
    return o;
}

const char* const kBatchRowsSql =
    "SELECT id, doser_id, doser_name, date_begin, time_begin, weight_scale_begin, "
    "decimal_digits_begin, uploaded_weight_total_begin, date_end, time_end, weight_scale_end, "
    "decimal_digits_end, uploaded_weight_total_end, batch_weight FROM Batch WHERE id > ? "
    "ORDER BY id LIMIT ?";
} // namespace

void PlantLink::fillOpens()
{
    Stream& s = m_streams[kOpens];
    const int room = PlantPublisher::kMaxInFlightPerStream - int(s.inFlight.size());
    std::vector<ReadOnlyDb::Row> rows;
    if (!m_data.select(kBatchRowsSql, {s.sent, room}, &rows))
        return;
    s.more = int(rows.size()) == room;
    for (const auto& r : rows) {
        publishRecord(kOpens, r[0].text.toLongLong(),
                      m_root + "doser/" + topicLevel(r[1].text) + "/period",
                      periodMessage(r, false));
        if (m_dropRequested)
            return;
    }
    m_closeScanDue = true;
}

void PlantLink::fillCloses()
{
    m_closeScanDue = false;
    Stream& s = m_streams[kCloses];
    std::vector<ReadOnlyDb::Row> rows;
    if (!m_data.select(kBatchRowsSql, {s.acked, kPeriodScanRows}, &rows))
        return;
    bool prefix = true;
    for (const auto& r : rows) {
        const qint64 id = r[0].text.toLongLong();
        const bool closed = !r[12].isNull;
        if (prefix && closed && m_closesAckedBeyond.count(id)) {
            // Every period up to here is closed and its close acknowledged.
            m_closesAckedBeyond.erase(id);
            s.acked = id;
            m_seqsDirty = true;
            continue;
        }
        prefix = false;
        // A close follows its open on the same topic.
        if (id > m_streams[kOpens].sent)
            break;
        if (!closed || m_closesAckedBeyond.count(id) || m_closesInFlight.count(id))
            continue;
        if (int(m_closesInFlight.size()) >= PlantPublisher::kMaxInFlightPerStream)
            break;
        publishRecord(kCloses, id, m_root + "doser/" + topicLevel(r[1].text) + "/period",
                      periodMessage(r, true));
        if (m_dropRequested)
            return;
        m_closesInFlight.insert(id);
    }
}

void PlantLink::publishStates(SteadyClock::time_point now)
{
    std::vector<std::pair<QString, PlantDoserState>> due;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_pendingStates.begin(); it != m_pendingStates.end();) {
            const auto known = m_doserStates.find(it->first);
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
    const QJsonObject o{
        {"weight_kg", s.weightKg},        {"total_kg", s.totalKg},
        {"per_minute_kg", s.perMinuteKg}, {"working", s.working},
        {"error_code", s.errorCode},      {"error_text", s.errorText},
        {"state_text", s.stateText},      {"connection", s.connectionOk ? "ok" : "lost"},
        {"ts", isoWithOffset(s.ts)}};
    publish(m_root + "doser/" + topicLevel(doser) + "/state",
            QJsonDocument(o).toJson(QJsonDocument::Compact), kQosState, true, nullptr);
}

void PlantLink::shutdown()
{
    if (m_mosq && m_connected) {
        int mid = 0;
        if (publish(m_root + "status", QByteArrayLiteral("\"offline\""), kQosRecord, true, &mid)) {
            m_mids[mid] = {kStreamCount, 0};
            const auto deadline = SteadyClock::now() + milliseconds(kStopFlushMs);
            while (m_mids.count(mid) && SteadyClock::now() < deadline &&
                   mosquitto_loop(m_mosq, kLoopWaitMs, 1) == MOSQ_ERR_SUCCESS) {
            }
        }
        mosquitto_disconnect(m_mosq);
        mosquitto_loop(m_mosq, 0, 1);
    }
    if (m_mosq)
        mosquitto_destroy(m_mosq);
    m_mosq = nullptr;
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

PlantPublisher::PlantPublisher(const Paths& paths, QObject* parent)
    : QObject(parent), m_paths(paths)
{
}

PlantPublisher::~PlantPublisher()
{
    if (m_thread) {
        m_link->requestStop();
        m_thread->wait();
        delete m_thread;
    }
}

bool PlantPublisher::start()
{
    if (m_thread)
        return true;
    const PlantConfigResult r =
        PlantConfigFile::load(m_paths.settingsDir + QLatin1String(PlantConfigFile::kFileName));
    if (!r.error.isEmpty()) {
        qCWarning(lcPlant) << r.error;
        emit eventLogLine(r.error);
    }
    if (!r.config.enabled)
        return false;
    m_link = std::make_unique<PlantLink>(r.config, m_paths, this);
    PlantLink* link = m_link.get();
    m_thread = QThread::create([link] { link->run(); });
    m_thread->setObjectName(QStringLiteral("plant-mqtt"));
    m_thread->start();
    setConnection(Connection::NotConnected);
    return true;
}

void PlantPublisher::publishDoserState(const QString& doserId, const PlantDoserState& state)
{
    if (m_link)
        m_link->setState(doserId, state);
}

void PlantPublisher::poke()
{
    if (m_link)
        m_link->poke();
}

void PlantPublisher::setConnection(Connection connection)
{
    if (connection == m_connection)
        return;
    m_connection = connection;
    emit connectionChanged(connection);
}
