#pragma once
// Helpers of the plant publisher tests: a station home in a temporary
// folder (plant.ini, data.sqlite, log.sqlite), a mosquitto broker of the
// test's own on a free local port (stopped by its pid), and a subscriber
// over libmosquitto that collects what it receives.
//
// Thread affinity: the test thread; the subscriber's callbacks run in
// libmosquitto's thread and only append under a mutex.
#include "storage/databaseidentity.h"
#include "storage/eventlog.h"
#include "storage/sqlitedatabase.h"
#include "storage/weighthistory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <memory>
#include <mosquitto.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace PlantFixture
{

// Longest wait for a started broker to take connections.
constexpr int kBrokerStartTimeoutMs = 10000;
// Longest wait for a subscriber's subscription to be taken.
constexpr int kSubscribeTimeoutMs = 10000;
// Longest wait for a stopped broker to end.
constexpr int kBrokerStopTimeoutMs = 10000;

inline int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0)
            ::close(fd);
        return 0;
    }
    ::close(fd);
    return ntohs(a.sin_port);
}

inline bool portAccepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// A mosquitto broker on 127.0.0.1:port, its sessions and retained messages
// kept in dir across a restart.
class Broker
{
public:
    Broker(const QString& dir, int port, const QString& extraConfig = {})
        : m_dir(dir), m_port(port), m_extra(extraConfig)
    {
    }
    ~Broker() { stop(); }

    bool start()
    {
        QDir().mkpath(m_dir);
        QFile conf(m_dir + "/mosquitto.conf");
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        // "user": a broker started as root would otherwise become the user
        // mosquitto, which cannot read the test's private folder.
        // "max_queued_messages 0": a subscriber that is away keeps every
        // message (the broker's default drops all beyond 1000).
        const passwd* me = ::getpwuid(::getuid());
        conf.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\n"
                                  "persistence true\npersistence_location %2/\nuser %3\n"
                                  "max_queued_messages 0\n%4\n")
                       .arg(m_port)
                       .arg(m_dir, QString::fromLocal8Bit(me ? me->pw_name : "mosquitto"), m_extra)
                       .toUtf8());
        conf.close();
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->setStandardOutputFile(m_dir + "/broker.log", QIODevice::Append);
        m_process->start(QStringLiteral("mosquitto"), {"-c", conf.fileName()});
        if (!m_process->waitForStarted())
            return false;
        return QTest::qWaitFor(
                   [this] {
                       return portAccepts(m_port) || m_process->state() == QProcess::NotRunning;
                   },
                   kBrokerStartTimeoutMs) &&
               m_process->state() == QProcess::Running;
    }
    // SIGSTOP: the broker takes nothing from its sockets and acknowledges
    // nothing until resume(); its clients stay connected. This is how a test
    // holds the acknowledgements at a known number instead of racing a fast
    // publisher.
    void pause()
    {
        if (m_process && m_process->state() == QProcess::Running)
            ::kill(pid_t(m_process->processId()), SIGSTOP);
    }
    void resume()
    {
        if (m_process && m_process->state() == QProcess::Running)
            ::kill(pid_t(m_process->processId()), SIGCONT);
    }
    // SIGTERM to the broker's pid (a paused broker is continued to take it)
    // and wait for its end.
    void stop()
    {
        if (!m_process || m_process->state() == QProcess::NotRunning)
            return;
        m_process->terminate();
        resume();
        if (!m_process->waitForFinished(kBrokerStopTimeoutMs)) {
            m_process->kill();
            m_process->waitForFinished(kBrokerStopTimeoutMs);
        }
    }
    int port() const { return m_port; }

private:
    QString m_dir;
    int m_port;
    QString m_extra;
    std::unique_ptr<QProcess> m_process;
};

struct Message {
    QByteArray topic;
    QByteArray payload;
    bool retained;
    QJsonObject json() const { return QJsonDocument::fromJson(payload).object(); }
};

// A subscriber with a persistent session (QoS 1): it receives what was
// published while it or the broker was away.
class Subscriber
{
public:
    Subscriber(const QByteArray& id, int port, const QByteArray& topic, const QString& cafile = {})
        : m_topic(topic)
    {
        mosquitto_lib_init();
        m_mosq = mosquitto_new(id.constData(), false, this);
        mosquitto_connect_callback_set(m_mosq, [](mosquitto* m, void* self, int rc) {
            if (rc == 0)
                mosquitto_subscribe(m, nullptr, static_cast<Subscriber*>(self)->m_topic.constData(),
                                    1);
        });
        mosquitto_subscribe_callback_set(m_mosq, [](mosquitto*, void* self, int, int, const int*) {
            static_cast<Subscriber*>(self)->m_subscribed = true;
        });
        mosquitto_message_callback_set(m_mosq, [](mosquitto*, void* self,
                                                  const mosquitto_message* msg) {
            auto* s = static_cast<Subscriber*>(self);
            std::lock_guard lock(s->m_mutex);
            s->m_messages.push_back(
                {QByteArray(msg->topic),
                 QByteArray(static_cast<const char*>(msg->payload), msg->payloadlen), msg->retain});
        });
        mosquitto_reconnect_delay_set(m_mosq, 1, 1, false);
        if (!cafile.isEmpty())
            mosquitto_tls_set(m_mosq, QFile::encodeName(cafile).constData(), nullptr, nullptr,
                              nullptr, nullptr);
        mosquitto_connect_async(m_mosq, "127.0.0.1", port, 10);
        mosquitto_loop_start(m_mosq);
        // Ready when the broker took the subscription.
        (void)QTest::qWaitFor([this] { return m_subscribed.load(); }, kSubscribeTimeoutMs);
    }
    bool subscribed() const { return m_subscribed; }
    ~Subscriber()
    {
        mosquitto_disconnect(m_mosq);
        mosquitto_loop_stop(m_mosq, true);
        mosquitto_destroy(m_mosq);
    }
    size_t count()
    {
        std::lock_guard lock(m_mutex);
        return m_messages.size();
    }
    std::vector<Message> messages()
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    // The messages whose topic ends with suffix.
    std::vector<Message> on(const QByteArray& suffix)
    {
        std::vector<Message> out;
        for (const Message& m : messages()) {
            if (m.topic.endsWith(suffix))
                out.push_back(m);
        }
        return out;
    }

private:
    QByteArray m_topic;
    std::atomic<bool> m_subscribed{false};
    mosquitto* m_mosq = nullptr;
    std::mutex m_mutex;
    std::vector<Message> m_messages;
};

// A station home: settings/ with plant.ini, data/ with the two databases.
class Home
{
public:
    explicit Home(const QString& root) : m_root(root)
    {
        QDir().mkpath(settingsDir());
        QDir().mkpath(dataDir());
        m_data = std::make_unique<SqliteDatabase>(dataDir() + WeightHistory::kFileName);
        m_data->query(WeightHistory::kCreateBatchSql);
        m_data->query(WeightHistory::kCreateTaskSql);
        m_data->query(DatabaseIdentity::kCreateSql);
        openLog();
    }
    // The event log made as the station makes it (with its identity).
    void openLog()
    {
        m_log = std::make_unique<SqliteDatabase>(dataDir() + EventLog::kFileName);
        m_log->query(EventLog::kCreateLogSql);
        m_log->query(DatabaseIdentity::kCreateSql);
    }
    // Puts the file at path in place of log.sqlite (a restore from a copy,
    // or another database), as a new file.
    bool replaceLog(const QString& path)
    {
        m_log.reset();
        const QString target = dataDir() + EventLog::kFileName;
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) !=
            0)
            return false;
        openLog();
        return true;
    }
    // A copy of log.sqlite at path.
    bool copyLog(const QString& path) { return QFile::copy(dataDir() + EventLog::kFileName, path); }
    QString settingsDir() const { return m_root + "/settings/"; }
    QString dataDir() const { return m_root + "/data/"; }

    void writeIni(const QByteArray& text,
                  QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner)
    {
        QFile f(settingsDir() + "plant.ini");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        QVERIFY(f.setPermissions(mode));
    }
    void writeBrokerIni(int port, const QByteArray& extra = {})
    {
        writeIni("[mqtt]\nhost=127.0.0.1\nport=" + QByteArray::number(port) + "\nstation=line1\n" +
                 extra);
    }

    // A dose of doser doserId in period batchId; returns its Task id.
    qint64 addDose(int batchId, const QString& doserId, const QString& weight)
    {
        const int rc = m_data->query(
            QStringLiteral(
                "INSERT INTO Task (id, batch_id, doser_id, doser_name, date, time, "
                "uploaded_weight) VALUES (NULL,?,?,?,?,?,?); SELECT last_insert_rowid()"),
            {QString::number(batchId), doserId, QStringLiteral("дозатор 1"),
             QStringLiteral("2026.12.13"), QStringLiteral("10:00:00"), weight});
        return rc == 0 ? m_data->value(0, 0).toLongLong() : -1;
    }
    qint64 addEvent(const QString& text)
    {
        const int rc =
            m_log->query(QStringLiteral("INSERT INTO Log (id, date, time, log_str) "
                                        "VALUES (NULL,?,?,?); SELECT last_insert_rowid()"),
                         {QStringLiteral("2026.12.13"), QStringLiteral("10:00:01"), text});
        return rc == 0 ? m_log->value(0, 0).toLongLong() : -1;
    }
    qint64 openPeriod(const QString& doserId, const QString& counter)
    {
        const int rc = m_data->query(
            QStringLiteral("INSERT INTO Batch (doser_id, doser_name, date_begin, time_begin, "
                           "weight_scale_begin, decimal_digits_begin, uploaded_weight_total_begin) "
                           "VALUES (?,?,?,?,?,?,?); SELECT last_insert_rowid()"),
            {doserId, QStringLiteral("дозатор 1"), QStringLiteral("2026.12.13"),
             QStringLiteral("08:00:00"), QStringLiteral("1"), QStringLiteral("2"), counter});
        return rc == 0 ? m_data->value(0, 0).toLongLong() : -1;
    }
    bool closePeriod(qint64 id, const QString& counter, const QString& weight)
    {
        return m_data->query(QStringLiteral("UPDATE Batch SET date_end=?, time_end=?, "
                                            "weight_scale_end=?, decimal_digits_end=?, "
                                            "uploaded_weight_total_end=?, batch_weight=? "
                                            "WHERE id=?"),
                             {QStringLiteral("2026.12.13"), QStringLiteral("20:00:00"),
                              QStringLiteral("1"), QStringLiteral("2"), counter, weight,
                              QString::number(id)}) == 0;
    }
    // Many doses in one transaction (a backlog).
    bool addDoses(int count, int batchId, const QString& doserId)
    {
        if (m_data->query(QStringLiteral("BEGIN TRANSACTION")) != 0)
            return false;
        for (int i = 0; i < count; ++i) {
            if (m_data->query(
                    QStringLiteral("INSERT INTO Task (id, batch_id, doser_id, doser_name, "
                                   "date, time, uploaded_weight) VALUES "
                                   "(NULL,?,?,?,?,?,?)"),
                    {QString::number(batchId), doserId, QStringLiteral("дозатор 1"),
                     QStringLiteral("2026.12.13"), QStringLiteral("10:00:00"),
                     QStringLiteral("1.5")}) != 0)
                return false;
        }
        return m_data->query(QStringLiteral("COMMIT")) == 0;
    }

private:
    QString m_root;
    std::unique_ptr<SqliteDatabase> m_data;
    std::unique_ptr<SqliteDatabase> m_log;
};

// A broker of the test's own for what mosquitto cannot be made to do: it
// takes every connection (MQTT 3.1.1: CONNACK, PUBACK, PINGRESP), holds it
// for holdMs and then closes it. Records when each connection was taken.
// Thread affinity: its own thread; the accessors lock.
class ScriptedBroker
{
public:
    explicit ScriptedBroker(int holdMs) : m_holdMs(holdMs)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) == 0 &&
            ::listen(m_fd, 4) == 0)
            m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~ScriptedBroker()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    int port() const { return m_port; }
    int connections()
    {
        std::lock_guard lock(m_mutex);
        return m_connections;
    }

private:
    static constexpr int kPollMs = 10;

    void run()
    {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, kPollMs) <= 0)
                continue;
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0)
                continue;
            serve(c);
            ::close(c);
        }
    }
    // One connection: answers until the hold time is over, then closes.
    void serve(int c)
    {
        QByteArray in;
        bool accepted = false;
        QElapsedTimer held;
        while (!m_stop && (!accepted || held.elapsed() < m_holdMs)) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, kPollMs) > 0) {
                char buf[4096];
                const ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0)
                    return;
                in.append(buf, int(n));
            }
            // Whole packets: fixed header, remaining length, body.
            while (in.size() >= 2) {
                qint64 length = 0;
                int shift = 0, i = 1;
                bool complete = false;
                for (; i < in.size() && i <= 4; ++i) {
                    length |= qint64(uchar(in[i]) & 0x7f) << shift;
                    shift += 7;
                    if (!(uchar(in[i]) & 0x80)) {
                        complete = true;
                        break;
                    }
                }
                if (!complete || in.size() < i + 1 + length)
                    break;
                const uchar type = uchar(in[0]) >> 4;
                const uchar flags = uchar(in[0]) & 0x0f;
                const QByteArray body = in.mid(i + 1, int(length));
                in.remove(0, i + 1 + int(length));
                if (type == 1) { // CONNECT
                    send(c, QByteArray("\x20\x02\x00\x00", 4));
                    accepted = true;
                    held.start();
                    std::lock_guard lock(m_mutex);
                    ++m_connections;
                } else if (type == 3 && (flags & 0x06) && body.size() >= 2) { // PUBLISH, QoS 1
                    const int topicLength = (uchar(body[0]) << 8) | uchar(body[1]);
                    send(c, QByteArray("\x40\x02", 2) + body.mid(2 + topicLength, 2));
                } else if (type == 12) { // PINGREQ
                    send(c, QByteArray("\xd0\x00", 2));
                } else if (type == 14) { // DISCONNECT
                    return;
                }
            }
        }
    }
    static void send(int c, const QByteArray& b)
    {
        (void)!::write(c, b.constData(), size_t(b.size()));
    }

    int m_fd = -1;
    int m_port = 0;
    const int m_holdMs;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    int m_connections = 0;
    std::thread m_thread;
};

// The seq of each message, in the order received.
inline std::vector<qint64> seqs(const std::vector<Message>& messages)
{
    std::vector<qint64> out;
    for (const Message& m : messages)
        out.push_back(qint64(m.json().value("seq").toDouble()));
    return out;
}

// How many different seqs were received (repeats counted once).
inline size_t distinct(const std::vector<qint64>& got)
{
    return std::set<qint64>(got.begin(), got.end()).size();
}

// True when every seq 1..count was received, the first receptions in
// increasing order, and a repeat only after its first reception (with the
// same payload: checked by the caller where it matters).
inline bool completeInOrder(const std::vector<qint64>& got, qint64 count, QString* why)
{
    std::vector<bool> seen(size_t(count) + 1, false);
    qint64 lastNew = 0;
    for (const qint64 s : got) {
        if (s < 1 || s > count) {
            *why = QStringLiteral("unknown seq %1").arg(s);
            return false;
        }
        if (seen[size_t(s)])
            continue;
        if (s < lastNew) {
            *why = QStringLiteral("seq %1 first came after %2").arg(s).arg(lastNew);
            return false;
        }
        seen[size_t(s)] = true;
        lastNew = s;
    }
    for (qint64 s = 1; s <= count; ++s) {
        if (!seen[size_t(s)]) {
            *why = QStringLiteral("seq %1 missing").arg(s);
            return false;
        }
    }
    return true;
}

} // namespace PlantFixture
