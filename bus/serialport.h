#pragma once
// The station's serial port to the bus: 8 data bits, no parity, one stop bit,
// binary, no flow control, RTS raised only while transmitting. Blocking reads
// and writes bounded by the port's total time-outs: a read returns 0 bytes
// when nothing arrives within the read time-out. The port's previous
// configuration is put back when it is closed.
//
// Names: "COMn" or a device path; on POSIX "COMn" is the device named by the
// environment variable LINE_STATION_COMn when set, else /dev/ttyS(n-1).
//
// Threads: not internally locked. open, close and the setters run on the GUI
// thread while it holds the port (BusWorker::holdPort); read, write and
// clearBuffers on the port's worker thread (bus/busworker.h). Nobody may
// reconfigure the port while a transaction is on the wire.
// Ownership: the main window holds one by value; links and the test window
// use it through a pointer and never own it. Not a QObject, not copyable.
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class SerialBackend;

class SerialPort
{
public:
    static constexpr int DefaultRate = 115200;        // bit/s
    static constexpr int DefaultReadTimeoutMs = 100;  // total time-out of one read
    static constexpr int DefaultWriteTimeoutMs = 100; // total time-out of one write
    static constexpr int SettleMs = 100;              // wait after a failed open and on close
    static constexpr int MaxTransfer = 65535;         // bytes per read or write call

    // Opens the port when the name is not empty.
    explicit SerialPort(const QString& name = QString());
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Closes the port if open, then opens and configures it under the name.
    // False when the device cannot be opened or configured (the port is then
    // closed and the name empty); no message is shown.
    bool open(const QString& name);
    // Restores the previous configuration and releases the device. True when
    // the port is closed afterwards (also when it never was open).
    bool close();
    bool isOpen() const { return m_open; }
    // The system's text for the last failure (such as a failed open).
    QString lastError() const;
    // The device a port name stands for ("COMn": LINE_STATION_COMn or
    // /dev/ttyS(n-1) on POSIX; any other name is a path).
    static QString deviceFor(const QString& name);
    // The name last opened successfully; empty while closed.
    QString portName() const { return m_name; }

    // Bytes transferred (fewer than count when the time-out ended the call,
    // 0 on silence), or -1: port closed, device failure, or a line error
    // pending (which this call clears, so the next one proceeds). At most
    // MaxTransfer bytes per call.
    int read(quint8* buffer, int count);
    int write(const quint8* buffer, int count);
    // Waits at most the read time-out for the first byte, then returns it
    // with whatever else has already arrived (at most count, at most
    // MaxTransfer): 0 on silence, -1 as read(). A silence of the read
    // time-out between two calls ends a reception exactly as a byte-wise
    // read() would, at a fraction of the system calls.
    int readAvailable(quint8* buffer, int count);
    // Discards the transmit buffer, then the receive buffer; the result of
    // the second.
    bool clearBuffers();
    // Reads and writes in a row that failed because the device is gone (line
    // hung up, adapter removed); a transfer that works, open and close reset
    // it. Readable from any thread (PortKeeper watches it).
    int goneCount() const { return m_goneCount.load(); }
    // Called on the transferring thread after each transfer that found the
    // device gone (goneCount() has counted it); null for none. Set from any
    // thread; once the call that sets another one (or null) returns, the
    // previous one is no longer called.
    void setGoneWatcher(std::function<void()> watcher);
    // Set by whoever closes the port because its device went away, until
    // the port is open again: requests meanwhile are lost, not refused.
    void setLost(bool lost) { m_lost = lost; }
    bool isLost() const { return m_lost && !m_open; }

    // Setters: false when the port is closed (nothing changes then) or the
    // device refuses the value.
    bool setRate(int bitsPerSecond);
    bool setReadTimeout(int ms);
    bool setWriteTimeout(int ms);
    // The values the port runs with (the stored ones while closed).
    int rate() const;
    int readTimeout() const;
    int writeTimeout() const;

    // Whether RTS follows transmission on this device (a pseudo-terminal has
    // no RTS line). Informational.
    bool hasRtsControl() const;

private:
    std::unique_ptr<SerialBackend> m_backend;
    QString m_name;
    int m_rate = DefaultRate;
    int m_readTimeoutMs = DefaultReadTimeoutMs;
    int m_writeTimeoutMs = DefaultWriteTimeoutMs;
    bool m_open = false;
    std::atomic<int> m_goneCount{0};
    std::mutex m_goneWatcherMutex;
    std::function<void()> m_goneWatcher;
    bool m_lost = false;

    // Counts a transfer's outcome into m_goneCount; returns the result.
    int countTransfer(int result);
};
