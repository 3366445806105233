// Win32 backend of the serial port: the COM port API, synchronous I/O bounded
// by the port's total time-outs, RTS toggled by the driver around
// transmission. Free of Qt so that it compiles on its own.
#include "platform/serialbackend.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace
{

// Passed to SetupComm in configure as both the input and the output queue size of the driver.
constexpr DWORD QueueSize = 65534;

// Owns at most one port handle; every method but open does nothing, or fails, while m_handle is
// INVALID_HANDLE_VALUE. m_dcb and m_timeouts mirror what was last applied to the port, while the
// saved copies hold what the port had at open and are written back by restoreAndPurge.
class Win32SerialBackend final : public SerialBackend
{
public:
    // Puts back the settings found at open and drops pending I/O before closing; abandon, by
    // contrast, closes without touching the port's state.
    ~Win32SerialBackend() override
    {
        if (m_handle != INVALID_HANDLE_VALUE) {
            restoreAndPurge();
            closeHandle();
        }
    }

    OpenResult open(const std::string& name, const Settings& settings) override
    {
        // A second open on a held handle reports ConfigFailed, not NotOpened, and leaves the held
        // handle as it is.
        if (m_handle != INVALID_HANDLE_VALUE)
            return OpenResult::ConfigFailed;
        const std::string device = serialDeviceFor(name);
        // Share mode 0 asks for exclusive access, and without FILE_FLAG_OVERLAPPED every ReadFile
        // and WriteFile below blocks until its count is done or its time-out expires.
        m_handle = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        if (m_handle == INVALID_HANDLE_VALUE) {
            m_lastError = GetLastError();
            return OpenResult::NotOpened;
        }
        // On failure the handle is not closed: isHeld stays true, and m_lastError holds the
        // failing call's code, ERROR_INVALID_PARAMETER for rejected settings.
        if (!configure(settings)) {
            m_lastError = GetLastError();
            return OpenResult::ConfigFailed;
        }
        return OpenResult::Ok;
    }

    // Closes without restoring state, purging or checking the result; m_gone keeps its value,
    // unlike in closeHandle.
    void abandon() override
    {
        if (m_handle == INVALID_HANDLE_VALUE)
            return;
        CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }

    // No result is checked, so every step is tried even when an earlier one fails.
    void restoreAndPurge() override
    {
        if (m_handle == INVALID_HANDLE_VALUE)
            return;
        SetCommState(m_handle, &m_savedDcb);
        SetCommTimeouts(m_handle, &m_savedTimeouts);
        EscapeCommFunction(m_handle, CLRRTS);
        // Aborting first ends any outstanding read or write; the clear then discards whatever is
        // still queued in either direction.
        PurgeComm(m_handle, PURGE_RXABORT | PURGE_TXABORT);
        PurgeComm(m_handle, PURGE_RXCLEAR | PURGE_TXCLEAR);
    }

    // On failure the handle is kept and the error recorded, so the call can be repeated; on
    // success m_gone is reset, so a later open starts clean.
    bool closeHandle() override
    {
        if (m_handle == INVALID_HANDLE_VALUE)
            return true;
        if (!CloseHandle(m_handle)) {
            m_lastError = GetLastError();
            return false;
        }
        m_handle = INVALID_HANDLE_VALUE;
        m_gone = false;
        return true;
    }

    bool isHeld() const override { return m_handle != INVALID_HANDLE_VALUE; }

    // Returns -1 for no handle, a negative count, or a null buffer with a positive count; a null
    // buffer with count 0 is accepted. A read cut short by the time-out is a success: the result
    // may be below count, or 0.
    int read(unsigned char* buffer, int count) override
    {
        if (m_handle == INVALID_HANDLE_VALUE || count < 0 || (!buffer && count > 0))
            return -1;
        // The pending error fails this call once and the data is left unread; lineErrorPending has
        // already cleared it, so the next call proceeds.
        if (lineErrorPending())
            return -1;
        DWORD got = 0;
        // With a read time-out of 250 ms, this returns once count bytes have arrived or after 250
        // ms, with whatever came by then.
        if (!ReadFile(m_handle, buffer, DWORD(count), &got, nullptr)) {
            m_lastError = GetLastError();
            // m_gone is recomputed on every failure and reset on every success, so it reflects
            // only the last transfer.
            m_gone = goneError(m_lastError);
            return -1;
        }
        m_gone = false;
        return int(got);
    }

    // Same checks as read; the caller must compare the result with count, since the write total
    // time-out can end the call early. The driver raises RTS while these bytes go out.
    int write(const unsigned char* buffer, int count) override
    {
        if (m_handle == INVALID_HANDLE_VALUE || count < 0 || (!buffer && count > 0))
            return -1;
        if (lineErrorPending())
            return -1;
        DWORD put = 0;
        if (!WriteFile(m_handle, buffer, DWORD(count), &put, nullptr)) {
            m_lastError = GetLastError();
            m_gone = goneError(m_lastError);
            return -1;
        }
        m_gone = false;
        return int(put);
    }

    bool deviceGone() const override { return m_gone; }

    // Discards queued data in both directions; only the receive purge's result is returned.
    bool clearBuffers() override
    {
        if (m_handle == INVALID_HANDLE_VALUE)
            return false;
        PurgeComm(m_handle, PURGE_TXCLEAR);
        return PurgeComm(m_handle, PURGE_RXCLEAR) != FALSE;
    }

    // Works on a copy, so m_dcb, and with it rate(), changes only once the port accepted the new
    // rate; setRate(0) fails without touching the port or m_lastError.
    bool setRate(int bitsPerSecond) override
    {
        if (m_handle == INVALID_HANDLE_VALUE || bitsPerSecond <= 0)
            return false;
        DCB dcb = m_dcb;
        dcb.BaudRate = DWORD(bitsPerSecond);
        if (!SetCommState(m_handle, &dcb)) {
            m_lastError = GetLastError();
            return false;
        }
        m_dcb = dcb;
        return true;
    }

    // setReadTimeout(250) gives interval 0 and constant 250, bounding each whole read at 250 ms;
    // setReadTimeout(0) gives interval MAXDWORD and constant 0, returning at once. readTimeout
    // reports the ms last accepted.
    bool setReadTimeout(int ms) override
    {
        if (m_handle == INVALID_HANDLE_VALUE || ms < 0)
            return false;
        COMMTIMEOUTS t = m_timeouts;
        setReadTimeouts(t, ms);
        if (!SetCommTimeouts(m_handle, &t)) {
            m_lastError = GetLastError();
            return false;
        }
        m_timeouts = t;
        m_readTimeoutMs = ms;
        return true;
    }

    // Multiplier 0 keeps the bound independent of the count: 1000 means at most 1000 ms for any
    // write.
    bool setWriteTimeout(int ms) override
    {
        if (m_handle == INVALID_HANDLE_VALUE || ms < 0)
            return false;
        COMMTIMEOUTS t = m_timeouts;
        t.WriteTotalTimeoutMultiplier = 0;
        t.WriteTotalTimeoutConstant = DWORD(ms);
        if (!SetCommTimeouts(m_handle, &t)) {
            m_lastError = GetLastError();
            return false;
        }
        m_timeouts = t;
        return true;
    }

    int rate() const override { return int(m_dcb.BaudRate); }
    int readTimeout() const override { return m_readTimeoutMs; }
    int writeTimeout() const override { return int(m_timeouts.WriteTotalTimeoutConstant); }
    // Derived from whether a handle is held, not read back from the port; configure sets
    // RTS_CONTROL_TOGGLE.
    RtsMode rtsMode() const override
    {
        return m_handle != INVALID_HANDLE_VALUE ? RtsMode::Driver : RtsMode::None;
    }
    // Gives only the numeric code, for example "Win32 error 5" after ERROR_ACCESS_DENIED, and
    // "Win32 error 0" before any failure.
    std::string lastError() const override
    {
        return "Win32 error " + std::to_string(unsigned(m_lastError));
    }

private:
    // A total read time-out of 0 with no interval time-out would make every
    // read wait for its full count without limit; 0 therefore means "return
    // at once with what has arrived" (MAXDWORD interval, no totals).
    static void setReadTimeouts(COMMTIMEOUTS& t, int ms)
    {
        t.ReadIntervalTimeout = ms == 0 ? MAXDWORD : 0;
        t.ReadTotalTimeoutMultiplier = 0;
        t.ReadTotalTimeoutConstant = DWORD(ms);
    }

    // Rejects bad settings before any port call, then records the port's state twice: once to
    // restore later, once as the base for the new 8N1 binary state with no flow control.
    // m_readTimeoutMs is set only when every step has succeeded.
    bool configure(const Settings& settings)
    {
        if (settings.rate <= 0 || settings.readTimeoutMs < 0 || settings.writeTimeoutMs < 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        if (!SetupComm(m_handle, QueueSize, QueueSize))
            return false;
        // DCBlength must be set before GetCommState fills the structure; m_dcb starts from the
        // same zeroed copy.
        m_savedDcb = DCB{};
        m_savedDcb.DCBlength = sizeof(DCB);
        m_dcb = m_savedDcb;
        if (!GetCommState(m_handle, &m_savedDcb) || !GetCommState(m_handle, &m_dcb))
            return false;
        if (!GetCommTimeouts(m_handle, &m_savedTimeouts) || !GetCommTimeouts(m_handle, &m_timeouts))
            return false;
        if (!PurgeComm(m_handle, PURGE_RXCLEAR | PURGE_TXCLEAR))
            return false;

        m_dcb.DCBlength = sizeof(DCB);
        m_dcb.BaudRate = DWORD(settings.rate);
        m_dcb.fBinary = 1;
        m_dcb.fParity = 0;
        m_dcb.fOutxCtsFlow = 0;
        m_dcb.fOutxDsrFlow = 0;
        m_dcb.fDtrControl = DTR_CONTROL_DISABLE;
        m_dcb.fDsrSensitivity = 0;
        m_dcb.fTXContinueOnXoff = 1;
        m_dcb.fOutX = 0;
        m_dcb.fInX = 0;
        m_dcb.fErrorChar = 0;
        m_dcb.fNull = 0;
        // The driver raises RTS while bytes are being transmitted and lowers it afterwards;
        // rtsMode reports this as Driver.
        m_dcb.fRtsControl = RTS_CONTROL_TOGGLE;
        m_dcb.fAbortOnError = 0;
        m_dcb.wReserved = 0;
        m_dcb.ByteSize = 8;
        m_dcb.Parity = NOPARITY;
        m_dcb.StopBits = ONESTOPBIT;

        setReadTimeouts(m_timeouts, settings.readTimeoutMs);
        m_timeouts.WriteTotalTimeoutMultiplier = 0;
        m_timeouts.WriteTotalTimeoutConstant = DWORD(settings.writeTimeoutMs);

        if (!SetCommState(m_handle, &m_dcb) || !SetCommTimeouts(m_handle, &m_timeouts))
            return false;
        // A second purge drops anything received while the new state was being applied.
        if (!PurgeComm(m_handle, PURGE_RXCLEAR | PURGE_TXCLEAR))
            return false;
        if (!SetCommMask(m_handle, EV_RXCHAR | EV_TXEMPTY))
            return false;
        m_readTimeoutMs = settings.readTimeoutMs;
        return true;
    }

    // ClearCommError also clears the pending line error, so the next call
    // proceeds.
    bool lineErrorPending()
    {
        DWORD errors = 0;
        COMSTAT stat{};
        // A failing ClearCommError counts as a pending error, and its code may mark the device
        // gone.
        if (!ClearCommError(m_handle, &errors, &stat)) {
            m_lastError = GetLastError();
            m_gone = goneError(m_lastError);
            return true;
        }
        // The error flags themselves are discarded; m_lastError is not changed for them.
        return errors != 0;
    }

    // The answers of a port whose device was removed (a USB adapter pulled).
    static bool goneError(DWORD error)
    {
        switch (error) {
        case ERROR_ACCESS_DENIED:
        case ERROR_BAD_COMMAND:
        case ERROR_GEN_FAILURE:
        case ERROR_INVALID_HANDLE:
        case ERROR_DEVICE_REMOVED:
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_OPERATION_ABORTED:
            return true;
        default:
            return false;
        }
    }

    // INVALID_HANDLE_VALUE means no port is held.
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    bool m_gone = false; // the last transfer found the device gone
    // State last applied successfully; setRate and rate() work from it.
    DCB m_dcb{};
    // State as found at open, written back by restoreAndPurge.
    DCB m_savedDcb{};
    COMMTIMEOUTS m_timeouts{};
    COMMTIMEOUTS m_savedTimeouts{};
    // Kept as given, since 0 is stored on the port as interval MAXDWORD rather than as a plain
    // total.
    int m_readTimeoutMs = 0;
    DWORD m_lastError = 0;
};

} // namespace

// Returns a backend with no port; open must succeed before the other calls act.
std::unique_ptr<SerialBackend> createSerialBackend()
{
    return std::make_unique<Win32SerialBackend>();
}

// "COM3" becomes "\\.\COM3"; a name that already starts with two backslashes is returned
// unchanged.
std::string serialDeviceFor(const std::string& name)
{
    if (name.rfind("\\\\", 0) == 0) // already a device path
        return name;
    return "\\\\.\\" + name;
}
