#pragma once
// One bus transaction at a time on a shared serial port, seen from one link:
// write a request, collect the expected number of fixed-size reply packets
// within time limits and hand them to the subclass (VELK21Link frames and
// decodes them).
//
// The link does not own a thread: send() posts the request into the queue of
// the port's worker (bus/busworker.h), shared by every link of that port,
// and returns at once. The worker serves the requests of all links strictly
// in the order posted, one on the wire at a time, and runs serve() of the
// posting link on its thread. The port setters take the port from the worker
// in queue order, so they apply between the requests posted before and
// after them. stop() ends this link's reception at the next byte.
//
// Threads: the object lives on its user's thread (the line's, or the GUI
// thread for the test window); send, stop, the setters and destruction run
// there. serve(), readReplyBytes and processReplies run on the port's
// worker thread; signals emitted there reach receivers on that thread at
// once and those on other threads queued. The transmit and receive buffers are touched only by the
// worker thread (the request bytes travel in the queue by value).
// Ownership: owns the buffers and a share of the port's worker; the port is
// not owned. Destruction drops the link's waiting requests (their owner gets
// nothing) and ends its transaction on the wire (its replies or the no-answer
// packet are still handed over) before the buffers go.
#include "bus/linkstatus.h"

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <memory>

class BusWorker;
class SerialPort;

class SerialSchedule : public QObject
{
    Q_OBJECT
public:
    enum e_mode { MASTER = 0, SLAVE = 1 };

    // Overall limit of one reception, in ms.
    static constexpr int receiveWindow = 1000;
    // Initial size of the transmit and receive buffers.
    static constexpr int initialBufferSize = 128;
    // Longest wait of a setter for the requests posted before it.
    static constexpr int reconfigureWaitMs = receiveWindow + 200;

    explicit SerialSchedule(SerialPort* port, QObject* parent = nullptr);
    ~SerialSchedule() override;

    // Posts the request of `length` bytes, expecting `replyCount` replies of
    // `replySize` bytes. Returns 1 when the request is posted, or -3 (port
    // closed), -5 (SLAVE mode, or a request the port cannot carry), -8 (the
    // port's queue is full). Never waits for the wire. A posted request that
    // could not get the wire within replyWaitTimeout later sets status -8
    // with its message and is not written.
    int send(const quint8* request, int length, int replySize, int replyCount);

    void setMode(e_mode mode);
    e_mode mode() const { return m_mode.load(); }
    // Ends this link's reception in progress at the next byte (within the
    // port's read time-out) and returns once its replies are handed over; a
    // stop taking longer than linkStopTimeout is traced. Waiting requests
    // stay queued.
    void stop();

    // Port setters: end this link's own reception, take the port in queue
    // order (waiting at most reconfigureWaitMs for the requests before),
    // apply, give the port back. Each emits its system message and returns 1
    // or its failure status (-10, -9, -4, -11).
    int setReadTimeout(int ms);
    int setWriteTimeout(int ms);
    int setRate(int bitsPerSecond);
    int openPort(const QString& name);
    int rate() const;
    int readTimeout() const;
    int writeTimeout() const;

    // Result of the last operation: 1 or a negative status.
    int status() const { return m_status.load(); }
    SerialPort* port() const { return m_port; }
    BusWorker* worker() const { return m_worker.get(); }
    // The port worker's limits (bus/busworker.h).
    quint16 replyWaitTimeout() const;
    quint16 linkStopTimeout() const;
    // Requests of this link waiting or on the wire.
    int pendingRequests() const;

    // "dd.MM.yyyy (hh:mm:ss:zzz) " + text + "\n".
    static QString stampedMessage(const QString& text);

signals:
    void linkMaster(bool master);
    void systemMessagePosted(QString message);

protected:
    // Called on the worker thread after each reception: `buffer` holds
    // `received` complete packets of `replySize` bytes (null and 0 when none
    // came). The transmit buffer still holds the request.
    virtual void processReplies(const quint8* buffer, int replySize, quint32 received,
                                quint32 expected) = 0;
    // Reads what has arrived (waiting at most the port's read time-out for
    // the first byte, never more than the expected replies still need) and
    // updates the framing: `complete` replies are in the receive buffer;
    // sets `missing` when the reception must end.
    virtual void readReplyBytes(quint32& complete, quint32& missing) = 0;

    // Emits a time-stamped system message (any thread).
    void systemMessage(const QString& text);
    void fail(LinkStatus status, const QString& arg1 = QString(), const QString& arg2 = QString());
    void setStatus(int s) { m_status.store(s); }
    // For subclass destructors: leave the port's worker (waiting requests
    // dropped, the one on the wire ended) before the subclass is gone.
    void shutDown();

    // Buffers, worker thread only.
    QByteArray m_transmit;
    int m_transmitLength = 0;
    QByteArray m_receive;
    int m_replySize = 0;
    quint32 m_expectedReplies = 0;
    int m_receivePosition = 0;

private:
    friend class BusWorker;
    // Worker thread: one transaction; `cut` ends the reception early. With
    // readDelayMs > 0 the thread sleeps that long after the request is
    // written before it looks for the reply (which waits in the port's
    // buffer meanwhile); a cut takes effect after that sleep.
    void serve(const QByteArray& request, int replySize, quint32 replyCount,
               const std::atomic<bool>& cut, int readDelayMs = 0);
    // Worker thread: a request that waited too long for the wire.
    void refuseLate(quint16 waitedLimitMs);
    // Setter frame: end own reception, hold the port, apply, release.
    template <typename Apply> int reconfigure(Apply apply);

    SerialPort* m_port;
    std::shared_ptr<BusWorker> m_worker;
    std::atomic<int> m_status{1};
    std::atomic<e_mode> m_mode{MASTER};
};
