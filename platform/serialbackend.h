#pragma once
// One serial port as the operating system offers it: the Win32 COM port API
// on Windows, termios on POSIX. SerialPort (bus/serialport.h) is the only
// user; this header is free of Qt so that each backend compiles on its own.
//
// The port runs 8 data bits, no parity, one stop bit, binary, no flow
// control, with RTS raised only while transmitting. Reads and writes block
// at most for the port's total time-out and then return what was
// transferred, 0 bytes on silence.
//
// Not internally locked: configuration calls and transfers must not overlap
// (the owner guarantees it). Owned by one SerialPort.
#include <memory>
#include <string>

class SerialBackend
{
public:
    enum class OpenResult {
        Ok,           // configured and ready
        NotOpened,    // the device could not be opened; nothing is held
        ConfigFailed, // opened but not configured; the caller must abandon()
    };

    // How the transmitter's direction (RTS) is driven.
    enum class RtsMode {
        None,   // the device has no RTS line (a pseudo-terminal)
        Driver, // the driver raises RTS around transmission (RS-485 mode, toggle)
        Manual, // raised before each write and dropped once the bytes are out
    };

    struct Settings {
        int rate = 115200;       // bit/s
        int readTimeoutMs = 100; // total time-out of one read call
        int writeTimeoutMs = 100;
    };

    virtual ~SerialBackend() = default;

    // Opens the port by name ("COM1" or a device path; see the backend for
    // how names map to devices), keeps its present configuration for
    // restoreAndPurge() and applies the settings.
    virtual OpenResult open(const std::string& name, const Settings& settings) = 0;
    // After OpenResult::ConfigFailed: gives the device back as it was found
    // (as far as it can) and forgets it.
    virtual void abandon() = 0;
    // Puts back the configuration the port had before open, drops RTS, aborts
    // pending transfers and discards both buffers. The port stays held.
    virtual void restoreAndPurge() = 0;
    // Releases the device. False when the system refused (still held).
    virtual bool closeHandle() = 0;
    virtual bool isHeld() const = 0;

    // Line errors since the last call are reported as -1 once (and cleared).
    // Otherwise the bytes transferred, possibly fewer than count when the
    // time-out ended the call; -1 on a failure of the device.
    virtual int read(unsigned char* buffer, int count) = 0;
    virtual int write(const unsigned char* buffer, int count) = 0;
    // Waits at most the read time-out for the first byte, then returns it
    // together with whatever else has already arrived, at most count bytes:
    // one call per burst instead of one per byte. 0 on silence; errors as
    // read(). This default reads a single byte (a backend whose time-outs
    // cannot express "what is there" keeps the byte-wise behaviour).
    virtual int readAvailable(unsigned char* buffer, int count)
    {
        return read(buffer, count > 0 ? 1 : count);
    }
    // Discards the transmit buffer, then the receive buffer.
    virtual bool clearBuffers() = 0;
    // True when the last read or write failed because the device is gone
    // (the line was hung up, the adapter removed): only closing and opening
    // it again can help. A transfer that works clears it.
    virtual bool deviceGone() const = 0;

    // Apply one setting to the held port; false (and nothing changed) when
    // the port refuses it or nothing is held.
    virtual bool setRate(int bitsPerSecond) = 0;
    virtual bool setReadTimeout(int ms) = 0;
    virtual bool setWriteTimeout(int ms) = 0;
    // The values the port runs with.
    virtual int rate() const = 0;
    virtual int readTimeout() const = 0;
    virtual int writeTimeout() const = 0;

    virtual RtsMode rtsMode() const = 0;
    // The system's text for the last failure, for traces.
    virtual std::string lastError() const = 0;
};

// The backend of this platform.
std::unique_ptr<SerialBackend> createSerialBackend();

// The device a port name stands for. Windows: "\\.\" + name (reaches ports
// above COM9). POSIX: "COMn" is the device named by the environment variable
// LINE_STATION_COMn when it is set and not empty, else /dev/ttyS(n-1); any
// other name is a device path.
std::string serialDeviceFor(const std::string& name);
