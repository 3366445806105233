#include "bus/serialschedule.h"

#include "bus/serialport.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutexLocker>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

std::atomic<bool> g_linkBusy{false};
std::atomic<quint16> g_replyWaitTimeout{2 * SerialPort::DefaultReadTimeoutMs};
std::atomic<quint16> g_linkStopTimeout{4 * SerialPort::DefaultReadTimeoutMs};

quint16 clampMs(qint64 ms)
{
    return quint16(std::clamp<qint64>(ms, 0, 0xFFFF));
}

void trace(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

} // namespace

QSemaphore& SerialSchedule::portHandshake()
{
    static QSemaphore handshake(handshakePermits);
    return handshake;
}

bool SerialSchedule::linkBusy()
{
    return g_linkBusy.load();
}

quint16 SerialSchedule::replyWaitTimeout()
{
    return g_replyWaitTimeout.load();
}

quint16 SerialSchedule::linkStopTimeout()
{
    return g_linkStopTimeout.load();
}

QString SerialSchedule::stampedMessage(const QString& text)
{
    return QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy (hh:mm:ss:zzz) ")) +
           text + QLatin1Char('\n');
}

SerialSchedule::SerialSchedule(SerialPort* port, QObject* parent)
    : QThread(parent), m_transmit(initialBufferSize, '\0'), m_receive(initialBufferSize, '\0'),
      m_port(port)
{
    portHandshake(); // exists before any link thread runs
    const int readTimeout = m_port ? m_port->readTimeout() : SerialPort::DefaultReadTimeoutMs;
    g_replyWaitTimeout.store(clampMs(2 * qint64(readTimeout)));
    g_linkStopTimeout.store(clampMs(4 * qint64(readTimeout)));
}

SerialSchedule::~SerialSchedule()
{
    trace(QStringLiteral("\n ~SerialSchedule() begin"));
    shutDown();
    m_transmit.clear();
    m_receive.clear();
    trace(QStringLiteral("\n ~SerialSchedule() end"));
}

void SerialSchedule::sysMes(const QString& text)
{
    emit hasSysMes(stampedMessage(text));
}

void SerialSchedule::setMode(e_mode mode)
{
    m_mode = mode;
    emit linkMaster(mode == MASTER);
}

void SerialSchedule::ensureRunning()
{
    if (isRunning())
        return;
    // A thread that was stopped has ended (stop waits for it); clear the
    // request so the new run waits for work.
    m_stopRequested.store(false);
    start(m_priority);
}

int SerialSchedule::send(const quint8* request, int length, int replySize, int replyCount)
{
    if (m_mode == SLAVE) {
        sysMes(QStringLiteral("Ошибка: невозможно отослать команду, режим SLAVE"));
        setStatus(-5);
        return -5;
    }
    if (!m_port || !m_port->isOpen()) {
        sysMes(QStringLiteral("Ошибка: порт не открыт"));
        setStatus(-3);
        return -3;
    }
    // Nothing to write, or more reply bytes than one read may bring: refused
    // like a write that could not be made.
    if (!request || length <= 0 || length > SerialPort::MaxTransfer || replySize < 0 ||
        replyCount < 0 || qint64(replySize) * replyCount > SerialPort::MaxTransfer ||
        (replyCount > 0 && replySize == 0)) {
        sysMes(QStringLiteral("Ошибка: послано %1 байт (корректно %2 байт)").arg(0).arg(length));
        setStatus(-5);
        return -5;
    }
    ensureRunning();

    if (!portHandshake().tryAcquire(handshakePermits, replyWaitTimeout())) {
        sysMes(QStringLiteral("Ошибка: таймаут записи в порт %1 мс").arg(replyWaitTimeout()));
        trace(QStringLiteral("SerialSchedule Ошибка: таймаут записи в порт\n"));
        setStatus(-8);
        return -8;
    }
    // State 0: this sender fills the buffers.
    if (m_transmit.size() < length)
        m_transmit.resize(length);
    std::memcpy(m_transmit.data(), request, size_t(length));
    m_transmitLength = length;
    const int need = replySize * replyCount;
    if (m_receive.size() < need)
        m_receive.resize(need);
    m_replySize = replySize;
    m_expectedReplies = quint32(replyCount);
    setStatus(1);

    portHandshake().release(1); // state 1: posted
    {
        QMutexLocker lock(&m_postMutex);
        m_posted = true;
    }
    m_postCondition.wakeOne();
    ensureRunning();
    return 1;
}

void SerialSchedule::run()
{
    for (;;) {
        {
            QMutexLocker lock(&m_postMutex);
            while (!m_posted && !stopRequested())
                m_postCondition.wait(&m_postMutex);
            // A request posted but not yet taken stays posted: the next run
            // serves it.
            if (stopRequested())
                return;
            m_posted = false;
        }
        serve();
    }
}

void SerialSchedule::serve()
{
    QSemaphore& handshake = portHandshake();
    auto backToIdle = [&handshake] {
        g_linkBusy.store(false);
        handshake.release(std::max(0, handshakePermits - handshake.available()));
    };

    if (!m_port || !m_port->isOpen()) {
        sysMes(QStringLiteral("Ошибка: порт не открыт"));
        setStatus(-11);
        backToIdle();
        return;
    }
    if (m_mode != MASTER) {
        backToIdle();
        return;
    }
    setStatus(1);
    g_linkBusy.store(true);
    m_port->clearBuffers();
    const int written =
        m_port->write(reinterpret_cast<const quint8*>(m_transmit.constData()), m_transmitLength);
    if (written != m_transmitLength) {
        sysMes(QStringLiteral("Ошибка: послано %1 байт (корректно %2 байт)")
                   .arg(written)
                   .arg(m_transmitLength));
        setStatus(-5);
        processReplies(nullptr, 0, 0, m_expectedReplies);
        backToIdle();
        return;
    }

    handshake.release(1); // state 2: written, reception running
    m_receivePosition = 0;
    m_receive.fill('\0');
    QElapsedTimer clock;
    clock.start();
    const quint32 expected = m_expectedReplies;
    quint32 complete = 0;
    quint32 missing = 0;
    // Ends when every reply is complete or declared missing: at the first
    // silence longer than the port's read time-out, after the receive window,
    // or at once when the link is being stopped.
    while (complete + missing < expected) {
        if (stopRequested()) {
            missing = expected - complete;
            break;
        }
        readNextByte(complete, missing);
        complete = std::min(complete, expected);
        missing = std::min(missing, expected - complete);
        if (complete + missing < expected && clock.elapsed() > receiveWindow)
            missing = expected - complete;
    }

    handshake.release(1); // state 3: reception ended, replies handed over
    if (complete > 0)
        processReplies(reinterpret_cast<const quint8*>(m_receive.constData()), m_replySize,
                       complete, expected);
    else
        processReplies(nullptr, 0, 0, expected);
    backToIdle();
}

void SerialSchedule::stop()
{
    if (!isRunning() || QThread::currentThread() == this)
        return;
    m_stopGuard.acquire();
    {
        QMutexLocker lock(&m_postMutex);
        m_stopRequested.store(true);
    }
    m_postCondition.wakeAll();
    if (!wait(QDeadlineTimer(linkStopTimeout()))) {
        // Every step of a transaction is bounded by the port's time-outs, so
        // the thread does end; reconfiguring the port under it would not be
        // safe, so wait for it.
        trace(QStringLiteral("\n SerialSchedule: link thread still busy after %1 ms, waiting")
                  .arg(linkStopTimeout()));
        wait();
    }
    m_stopGuard.release();
}

void SerialSchedule::shutDown()
{
    stop();
    QMutexLocker lock(&m_postMutex);
    if (m_posted) {
        // The link goes away with a request nobody will serve: give the port
        // back to the other links.
        m_posted = false;
        QSemaphore& handshake = portHandshake();
        handshake.release(std::max(0, handshakePermits - handshake.available()));
    }
}

template <typename Apply> int SerialSchedule::reconfigure(Apply apply)
{
    const bool wasRunning = isRunning();
    stop();
    bool ownPosted;
    {
        QMutexLocker lock(&m_postMutex);
        ownPosted = m_posted;
    }
    // Take the port from every link, so that no transaction of another link
    // runs while the port changes. With a request of this link posted, the
    // handshake is already this link's (state 1) and no thread touches the
    // port.
    bool took = false;
    if (!ownPosted) {
        took = portHandshake().tryAcquire(handshakePermits, reconfigureWaitMs);
        if (!took) {
            const int result = apply(false);
            if (wasRunning)
                ensureRunning();
            return result;
        }
    }
    const int result = apply(true);
    if (took)
        portHandshake().release(handshakePermits);
    if (wasRunning || ownPosted)
        ensureRunning();
    return result;
}

int SerialSchedule::setReadTimeout(int ms)
{
    return reconfigure([this, ms](bool portFree) {
        if (portFree && m_port && m_port->setReadTimeout(ms)) {
            g_replyWaitTimeout.store(clampMs(2 * qint64(ms)));
            sysMes(QStringLiteral("Установлено предельное время ожидания ответного сообщения "
                                  "(чтение из COM порта) %1 мс")
                       .arg(ms));
            setStatus(1);
            return 1;
        }
        sysMes(QStringLiteral("Ошибка: невозможно установиьт предельное время ожидания ответного "
                              "сообщения (чтение из COM порта) %1 мс")
                   .arg(ms));
        setStatus(-10);
        return -10;
    });
}

int SerialSchedule::setWriteTimeout(int ms)
{
    return reconfigure([this, ms](bool portFree) {
        if (portFree && m_port && m_port->setWriteTimeout(ms)) {
            sysMes(QStringLiteral("Установлено предельное время передачи сообщения (запись в COM "
                                  "порт) %1 мс")
                       .arg(ms));
            setStatus(1);
            return 1;
        }
        sysMes(QStringLiteral("Ошибка: невозможно установиьт предельное время передачи сообщения "
                              "(запись в COM порт) %1 мс")
                   .arg(ms));
        setStatus(-9);
        return -9;
    });
}

int SerialSchedule::setRate(int bitsPerSecond)
{
    return reconfigure([this, bitsPerSecond](bool portFree) {
        if (portFree && m_port && m_port->setRate(bitsPerSecond)) {
            sysMes(QStringLiteral("Установлена скорость %1 бит/с").arg(bitsPerSecond));
            setStatus(1);
            return 1;
        }
        sysMes(
            QStringLiteral("Ошибка: невозможно установиьт скорость %1 бит/с").arg(bitsPerSecond));
        setStatus(-4);
        return -4;
    });
}

int SerialSchedule::openPort(const QString& name)
{
    return reconfigure([this, &name](bool portFree) {
        if (portFree && m_port && m_port->open(name)) {
            setStatus(1);
            return 1;
        }
        sysMes(QStringLiteral("Ошибка: невозможно открыть порт %1").arg(name));
        setStatus(-11);
        return -11;
    });
}

int SerialSchedule::rate() const
{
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
