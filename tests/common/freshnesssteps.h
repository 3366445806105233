#pragma once
// Test helper: drives a doser's freshness through named steps, without a
// bus. The device's requests stop at a responder that answers each with a
// reply of the same command (or stays silent), the replies and no-answer
// packets are handed to the device as its link would hand them, and the
// station ages the values on a test clock. Lives on the test's thread; owns
// nothing (the station and the device must outlive it).
//
// Steps, separated by blanks:
//   answer       the doser's first answer after silence; the station runs the
//                full update (served by the responder unless "silent" came
//                before) and the step waits for its end
//   startupdate  the same answer without waiting for the update's end
//   lose         the no-answer packets that make the device report the
//                connection lost
//   read         one weight reply
//   noanswer     one no-answer packet
//   age:N        N ms on the clock, then the station's check
//   stale:N      N ms on the clock; the station's own timer ages the values
//                (the step waits for them to go not current)
//   panel:on     the controller panel takes over the polling (panel:off back)
//   silent       the controller no longer answers requests
#include <QObject>
#include <QString>
#include <QtTest>

#include "devices/velk21device.h"
#include "station/doserstation.h"

namespace FreshnessSteps
{

// Limit of a wait for the device's full update (never asserted as a time).
constexpr int kUpdateTimeoutMs = 10000;
// Limit of a wait for the station's own ageing check, which may have been set
// for up to the age limit on the real clock (never asserted as a time).
constexpr int kAgeingTimeoutMs = 3 * int(DoserFreshness::staleAfterMs) + 5000;
// Weight value of every reply of the responder.
constexpr quint32 kReplyValue = 82;

inline VELK21DataPacket reply(quint8 code, quint8 param, bool noAnswer = false)
{
    VELK21DataPacket p;
    p.ao = 1; // the doser at 1.0.0.0
    p.zerobyte = Velk21::DataReply;
    p.code = code;
    p.index = param;
    if (noAnswer) {
        p.status = 0x80;
        p.packetOrigin = Velk21::OriginNoAnswer;
    } else {
        Velk21::setIntegerValue(p, kReplyValue);
    }
    return p;
}

class Driver : public QObject
{
public:
    Driver(DoserStation* station, VELK21Device* doser) : m_station(station), m_doser(doser)
    {
        qRegisterMetaType<VELK21DataPacket>("VELK21DataPacket");
        m_station->setMonotonicClock([this] { return m_now; });
        QObject::disconnect(m_doser, &VELK21Device::requestSignal, nullptr, nullptr);
        connect(m_doser, &VELK21Device::requestSignal, this, [this](VELK21DataPacket request) {
            if (!m_answering)
                return;
            const VELK21DataPacket answer = reply(request.code, request.index);
            QMetaObject::invokeMethod(
                this, [this, answer] { deliver(answer); }, Qt::QueuedConnection);
        });
    }
    ~Driver() override { m_station->setMonotonicClock(nullptr); }

    void deliver(const VELK21DataPacket& p) { m_doser->replyPacketReceived(p, 1, 1); }

    // Runs one step; a failed check inside ends the test function's row.
    void step(const QString& s)
    {
        if (s == QLatin1String("answer") || s == QLatin1String("startupdate")) {
            QVERIFY(m_doser->needsChecking());
            deliver(reply(0, 0));
            QVERIFY(m_station->pollLoop()->fullUpdateUnderWay(m_doser));
            if (s == QLatin1String("answer"))
                QTRY_VERIFY_WITH_TIMEOUT(!m_station->pollLoop()->fullUpdateUnderWay(m_doser),
                                         kUpdateTimeoutMs);
        } else if (s == QLatin1String("lose")) {
            for (int i = 0; i < m_doser->noAnswerLimit(); ++i)
                deliver(reply(0, 0, true));
            QVERIFY(m_doser->needsChecking());
        } else if (s == QLatin1String("read")) {
            deliver(reply(0, 0));
        } else if (s == QLatin1String("noanswer")) {
            deliver(reply(0, 0, true));
        } else if (s.startsWith(QLatin1String("age:"))) {
            m_now += s.mid(4).toLongLong();
            m_station->checkFreshness();
        } else if (s.startsWith(QLatin1String("stale:"))) {
            m_now += s.mid(6).toLongLong();
            QTRY_VERIFY_WITH_TIMEOUT(!m_station->valuesCurrent(0), kAgeingTimeoutMs);
        } else if (s == QLatin1String("panel:on") || s == QLatin1String("panel:off")) {
            m_station->setPanelDoser(s.endsWith(QLatin1String("on")) ? 0 : -1);
        } else if (s == QLatin1String("silent")) {
            m_answering = false;
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + s));
        }
    }

private:
    DoserStation* m_station;
    VELK21Device* m_doser;
    qint64 m_now = 1000;
    bool m_answering = true;
};

} // namespace FreshnessSteps
