#pragma once
// One bus transaction at a time on a shared serial port: write a request,
// collect the expected number of fixed-size reply packets within time limits
// and hand them to the subclass (VELK21Link frames and decodes them).
//
// Every link has one long-lived worker thread (this QThread), started on the
// first send. It sleeps until its link posts a request, serves it, and sleeps
// again, so every posted request is served, in the order posted; stop() ends
// it (a reception in progress ends at the next byte boundary) and the next
// send or a setter starts it again.
//
// All links of the process share one port and the process-wide handshake
// portHandshake(): a counting semaphore of 4 permits whose free count is the
// transaction state (4 idle, 0 a sender is filling the buffers, 1 request
// posted, 2 request written and reception running, 3 reception ended and
// replies being handed over). So only one transaction is ever on the wire.
//
// Threads: the object lives on the GUI thread; send, stop, the setters and
// destruction run there. The write, the reception, readNextByte and
// processReplies run on the worker thread; signals emitted there reach
// receivers on the GUI thread queued. The transmit and receive buffers are
// touched by the sender only while it holds all 4 permits and by the worker
// only while it serves a posted request.
// Ownership: the port is not owned; the buffers are.
#include <QByteArray>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

class SerialPort;

class SerialSchedule : public QThread
{
    Q_OBJECT
public:
    enum e_mode { MASTER = 0, SLAVE = 1 };

    // Overall limit of one reception, in ms.
    static constexpr int receiveWindow = 1000;
    // Permits of portHandshake(); all free = idle.
    static constexpr int handshakePermits = 4;
    // Initial size of the transmit and receive buffers.
    static constexpr int initialBufferSize = 128;

    // Process-wide: the handshake of all links on the port.
    static QSemaphore& portHandshake();
    // Process-wide: true while a link thread is inside a transaction.
    static bool linkBusy();
    // Process-wide: longest wait of a sender for the handshake (and of the
    // main window for an answer): 2 x the port's read time-out, set when a
    // schedule is constructed and when its read time-out is changed.
    static quint16 replyWaitTimeout();
    // Process-wide: longest expected wait for a link thread to stop: 4 x the
    // port's read time-out, set when a schedule is constructed.
    static quint16 linkStopTimeout();

    explicit SerialSchedule(SerialPort* port, QObject* parent = nullptr);
    ~SerialSchedule() override;

    // Writes the request of `length` bytes and expects `replyCount` replies
    // of `replySize` bytes. Returns 1 when the request is posted, or -3 (port
    // closed), -5 (SLAVE mode), -8 (handshake not obtained within
    // replyWaitTimeout). Blocks the caller for at most replyWaitTimeout.
    int send(const quint8* request, int length, int replySize, int replyCount);

    void setMode(e_mode mode);
    e_mode mode() const { return m_mode.load(); }
    // Ends the worker thread; a reception in progress ends at the next byte
    // (within the port's read time-out). Returns when the thread has ended;
    // a stop taking longer than linkStopTimeout is traced.
    void stop();

    // Port setters: stop the thread, take the port from every link (waiting
    // at most reconfigureWaitMs for a running transaction), apply, restart
    // the thread if it was running. Each emits its system message and
    // returns 1 or its failure status (-10, -9, -4, -11).
    int setReadTimeout(int ms);
    int setWriteTimeout(int ms);
    int setRate(int bitsPerSecond);
    int openPort(const QString& name);
    int rate() const;
    int readTimeout() const;
    int writeTimeout() const;

    // Longest wait of a setter for another link's transaction to end.
    static constexpr int reconfigureWaitMs = receiveWindow + 200;

    // Result of the last operation: 1 or a negative status.
    int status() const { return m_status.load(); }
    void setThreadPriority(QThread::Priority p) { m_priority = p; }
    SerialPort* port() const { return m_port; }

    // "dd.MM.yyyy (hh:mm:ss:zzz) " + text + "\n".
    static QString stampedMessage(const QString& text);

signals:
    void linkMaster(bool master);
    void hasSysMes(QString message);

protected:
    void run() override;

    // Called on the worker thread after each reception: `buffer` holds
    // `received` complete packets of `replySize` bytes (null and 0 when none
    // came). The transmit buffer still holds the request.
    virtual void processReplies(const quint8* buffer, int replySize, quint32 received,
                                quint32 expected) = 0;
    // Reads one byte and updates the framing: `complete` replies are in the
    // receive buffer; sets `missing` when the reception must end.
    virtual void readNextByte(quint32& complete, quint32& missing) = 0;

    // Emits a time-stamped system message (any thread).
    void sysMes(const QString& text);
    void setStatus(int s) { m_status.store(s); }
    // For subclass destructors: end the thread and give back a posted
    // request that was never served, before the subclass is gone.
    void shutDown();

    // Buffers (see the header comment for who may touch them when).
    QByteArray m_transmit;
    int m_transmitLength = 0;
    QByteArray m_receive;
    int m_replySize = 0;
    quint32 m_expectedReplies = 0;
    int m_receivePosition = 0;

private:
    void ensureRunning();
    void serve();
    bool stopRequested() const { return m_stopRequested.load(); }
    // Setter frame: stop, take the port from all links, apply, restart.
    template <typename Apply> int reconfigure(Apply apply);

    SerialPort* m_port;
    std::atomic<int> m_status{1};
    std::atomic<e_mode> m_mode{MASTER};
    QThread::Priority m_priority = QThread::NormalPriority;
    QSemaphore m_stopGuard{1};
    std::atomic<bool> m_stopRequested{false};

    // A posted request waiting for the worker.
    QMutex m_postMutex;
    QWaitCondition m_postCondition;
    bool m_posted = false;
};
