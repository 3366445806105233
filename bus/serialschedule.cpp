/*
 * Carries one link's requests onto a serial port shared through a BusWorker. send() checks the
 * mode, the port and the sizes, then posts the request to the worker. serve() is private and
 * reached by the worker as a friend. It copies the request into the transmit buffer, writes it
 * and, after an optional sleep, calls the subclass's readReplyBytes until every expected reply is
 * complete or declared missing, then hands the result to processReplies. Failures go through
 * fail(), which emits a time-stamped message and stores the negative status. The port setters run
 * inside reconfigure(), which cuts this link's reception and applies the change only when the
 * worker let it hold the port.
 */
#include "bus/serialschedule.h"

#include "bus/buslog.h"
#include "bus/busworker.h"
#include "bus/serialport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <thread>

// Uses the local date and time with milliseconds, so messages from different threads can be
// ordered by their stamp.
QString SerialSchedule::stampedMessage(const QString& text)
{
    return QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy (hh:mm:ss:zzz) ")) +
           text + QLatin1Char('\n');
}

// Both buffers start as initialBufferSize zero bytes and only grow in serve(); the worker comes
// from BusWorker::forPort for this port.
SerialSchedule::SerialSchedule(SerialPort* port, QObject* parent)
    : QObject(parent), m_transmit(initialBufferSize, '\0'), m_receive(initialBufferSize, '\0'),
      m_port(port), m_worker(BusWorker::forPort(port))
{
    m_worker->takeTimeoutsFromPort();
}

SerialSchedule::~SerialSchedule()
{
    qCDebug(lcBus).noquote() << "\n ~SerialSchedule() begin";
    // Leaves the worker before the buffers are cleared, so the worker no longer reaches this link
    // once its buffers are emptied.
    shutDown();
    m_transmit.clear();
    m_receive.clear();
    qCDebug(lcBus).noquote() << "\n ~SerialSchedule() end";
}

void SerialSchedule::shutDown()
{
    m_worker->detach(this);
}

quint16 SerialSchedule::replyWaitTimeout() const
{
    return m_worker->replyWaitTimeout();
}

quint16 SerialSchedule::linkStopTimeout() const
{
    return m_worker->linkStopTimeout();
}

int SerialSchedule::pendingRequests() const
{
    return m_worker->pendingOf(this);
}

void SerialSchedule::systemMessage(const QString& text)
{
    emit systemMessagePosted(stampedMessage(text));
}

// The message is emitted before the status is stored, so a caller reading status() after fail()
// sees the new code.
void SerialSchedule::fail(LinkStatus status, const QString& arg1, const QString& arg2)
{
    systemMessage(linkStatusText(status, arg1, arg2));
    setStatus(linkStatusCode(status));
}

void SerialSchedule::setMode(e_mode mode)
{
    m_mode = mode;
    emit linkMaster(mode == MASTER);
}

// The checks run in a fixed order (mode, port, sizes, queue), and the first that fails decides the
// status; each refusal returns the code that fail() has just stored.
int SerialSchedule::send(const quint8* request, int length, int replySize, int replyCount)
{
    if (m_mode == SLAVE) {
        fail(LinkStatus::SlaveMode);
        return status();
    }
    if (!m_port || !m_port->isOpen()) {
        fail(LinkStatus::PortClosed);
        return status();
    }
    // Nothing to write, or more reply bytes than one read may bring: refused
    // like a write that could not be made.
    if (!request || length <= 0 || length > SerialPort::MaxTransfer || replySize < 0 ||
        replyCount < 0 || qint64(replySize) * replyCount > SerialPort::MaxTransfer ||
        (replyCount > 0 && replySize == 0)) {
        // Reported as a short write of 0 bytes out of `length`, because nothing reached the port.
        fail(LinkStatus::ShortWrite, QString::number(0), QString::number(length));
        return status();
    }
    if (!m_worker->post(this, request, length, replySize, replyCount)) {
        // The message carries the worker's reply-wait limit in ms as its argument.
        fail(LinkStatus::PortBusy, QString::number(replyWaitTimeout()));
        qCWarning(lcBus).noquote()
            << "SerialSchedule Ошибка: таймаут записи в порт (очередь полна)";
        return status();
    }
    // A status of 1 here only means that the request was queued; problems on the wire are reported
    // later by serve() or refuseLate().
    setStatus(1);
    return 1;
}

// The request is dropped unwritten; the status becomes PortBusy, quoting the limit that was
// waited.
void SerialSchedule::refuseLate(quint16 waitedLimitMs)
{
    fail(LinkStatus::PortBusy, QString::number(waitedLimitMs));
    qCWarning(lcBus).noquote() << "SerialSchedule Ошибка: таймаут записи в порт";
}

void SerialSchedule::serve(const QByteArray& request, int replySize, quint32 replyCount,
                           const std::atomic<bool>& cut, int readDelayMs)
{
    // A port that closed while the request was queued ends the transaction without calling
    // processReplies.
    if (!m_port || !m_port->isOpen()) {
        fail(LinkStatus::PortClosedOnServe);
        return;
    }
    // A link switched to SLAVE after posting returns silently and leaves its status unchanged.
    if (m_mode != MASTER)
        return;
    // The transmit buffer never shrinks, so m_transmitLength, not its size, marks the request
    // bytes that processReplies decodes later.
    if (m_transmit.size() < request.size())
        m_transmit.resize(request.size());
    std::copy(request.begin(), request.end(), m_transmit.begin());
    m_transmitLength = int(request.size());
    // Computed as qsizetype so the product cannot overflow int. For example, 3 replies of 12 bytes
    // need 36 bytes, which fits the initial 128.
    const qsizetype need = qsizetype(replySize) * replyCount;
    if (m_receive.size() < need)
        m_receive.resize(need);
    m_replySize = replySize;
    m_expectedReplies = replyCount;
    setStatus(1);

    // Drops stale bytes before the write, so leftovers of an earlier transaction are not framed as
    // this reply.
    m_port->clearBuffers();
    const int written =
        m_port->write(reinterpret_cast<const quint8*>(m_transmit.constData()), m_transmitLength);
    if (written != m_transmitLength) {
        fail(LinkStatus::ShortWrite, QString::number(written), QString::number(m_transmitLength));
        // A short write is handed over as a reception with no replies, so the subclass still
        // reports the request as unanswered.
        processReplies(nullptr, 0, 0, m_expectedReplies);
        return;
    }

    // One sleep instead of a wake-up at the reply and another one at the
    // next due request: the reply is read when the caller has its next use
    // for the thread anyway.
    if (readDelayMs > 0 && !cut.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(readDelayMs));

    // Framing restarts at position 0 in a zeroed buffer for each transaction.
    m_receivePosition = 0;
    m_receive.fill('\0');
    QElapsedTimer clock;
    clock.start();
    const quint32 expected = m_expectedReplies;
    quint32 complete = 0;
    quint32 missing = 0;
    // Ends when every reply is complete or declared missing: at the first
    // silence longer than the port's read time-out, after the receive window,
    // or at once when the reception is cut short.
    while (complete + missing < expected) {
        if (cut.load()) {
            missing = expected - complete;
            break;
        }
        readReplyBytes(complete, missing);
        // Clamps whatever the subclass reports so that complete + missing never exceeds expected.
        // For example, with expected 2, a report of complete 3 becomes 2 with missing 0, and the
        // loop ends.
        complete = std::min(complete, expected);
        missing = std::min(missing, expected - complete);
        // receiveWindow bounds the whole reception even while bytes keep arriving; every reply not
        // yet complete counts as missing.
        if (complete + missing < expected && clock.elapsed() > receiveWindow)
            missing = expected - complete;
    }

    // Only the first complete × m_replySize bytes of the receive buffer are passed on as packets.
    if (complete > 0)
        processReplies(reinterpret_cast<const quint8*>(m_receive.constData()), m_replySize,
                       complete, expected);
    else
        processReplies(nullptr, 0, 0, expected);
}

void SerialSchedule::stop()
{
    m_worker->cutShort(this);
}

template <typename Apply> int SerialSchedule::reconfigure(Apply apply)
{
    // This link's own reception ends at once; the transactions of the other
    // links, and the requests posted before, come first.
    m_worker->cutShort(this);
    // held is false when the port was not free within reconfigureWaitMs. apply still runs with
    // false, so the setter reports its refusal, and the port is released only if it was taken.
    const bool held = m_worker->holdPort(reconfigureWaitMs);
    const int result = apply(held);
    if (held)
        m_worker->releasePort();
    return result;
}

int SerialSchedule::setReadTimeout(int ms)
{
    return reconfigure([this, ms](bool portFree) {
        if (portFree && m_port && m_port->setReadTimeout(ms)) {
            // Only the read time-out is passed on to the worker; the other setters change the port
            // alone.
            m_worker->readTimeoutChanged(ms);
            systemMessage(QCoreApplication::translate(
                       "SerialSchedule",
                       "Установлено предельное время ожидания ответного сообщения "
                       "(чтение из COM порта) %1 мс")
                       .arg(ms));
            setStatus(1);
            return 1;
        }
        fail(LinkStatus::ReadTimeoutRefused, QString::number(ms));
        return status();
    });
}

int SerialSchedule::setWriteTimeout(int ms)
{
    return reconfigure([this, ms](bool portFree) {
        if (portFree && m_port && m_port->setWriteTimeout(ms)) {
            systemMessage(QCoreApplication::translate(
                       "SerialSchedule",
                       "Установлено предельное время передачи сообщения (запись в COM "
                       "порт) %1 мс")
                       .arg(ms));
            setStatus(1);
            return 1;
        }
        fail(LinkStatus::WriteTimeoutRefused, QString::number(ms));
        return status();
    });
}

int SerialSchedule::setRate(int bitsPerSecond)
{
    return reconfigure([this, bitsPerSecond](bool portFree) {
        if (portFree && m_port && m_port->setRate(bitsPerSecond)) {
            systemMessage(QCoreApplication::translate("SerialSchedule", "Установлена скорость %1 бит/с")
                       .arg(bitsPerSecond));
            setStatus(1);
            return 1;
        }
        fail(LinkStatus::RateRefused, QString::number(bitsPerSecond));
        return status();
    });
}

int SerialSchedule::openPort(const QString& name)
{
    // The name is captured by reference, which is sound because reconfigure() calls apply before
    // it returns.
    return reconfigure([this, &name](bool portFree) {
        if (portFree && m_port && m_port->open(name)) {
            setStatus(1);
            return 1;
        }
        fail(LinkStatus::OpenRefused, name);
        return status();
    });
}

int SerialSchedule::rate() const
{
    // Without a port the getters return 0.
    return m_port ? m_port->rate() : 0;
}

int SerialSchedule::readTimeout() const
{
    return m_port ? m_port->readTimeout() : 0;
}

int SerialSchedule::writeTimeout() const
{
    return m_port ? m_port->writeTimeout() : 0;
}
