#pragma once
// Test helpers for bus devices: reply packets as a controller would send
// them, and a responder that answers every request queued, as the link does.
#include <QObject>
#include <QSignalSpy>
#include <QTimer>
#include <functional>

#include "devices/velk21device.h"

namespace fixture
{

inline VELK21DataPacket reply(quint8 code, quint8 index, quint8 status = 0, quint8 ntxt = 0,
                              quint32 value = 0, quint8 ao = 1)
{
    VELK21DataPacket p;
    p.destination.zerobyte = Velk21::DestDevice;
    p.destination.address[0] = 1;
    p.zerobyte = 0xC4;
    p.ao = ao;
    p.ntxt = ntxt;
    p.code = code;
    p.index = index;
    p.status = status;
    Velk21::setIntegerValue(p, value);
    return p;
}

// The no-answer packet the link makes for an unanswered direct request.
inline VELK21DataPacket noAnswer(quint8 code, quint8 index, quint8 ao = 1)
{
    VELK21DataPacket p = reply(code, index, 0x80, 0, 0, ao);
    p.zerobyte = Velk21::DataReply;
    p.packetOrigin = Velk21::OriginNoAnswer;
    return p;
}

// Runs a full update to its end: true when it started and every answer came
// in time. The wait is bounded by one reply time-out per command and the
// settling wait.
inline bool runFullUpdate(VELK21Device& d, bool force)
{
    QSignalSpy finished(&d, &VELK21Device::fullUpdateFinished);
    if (!d.startFullUpdate(force))
        return false;
    const int limit = (d.commands().size() + 2) * VELK21Device::deviceReplyTimeout;
    if (!finished.wait(limit))
        return false;
    return finished.at(0).at(0).toBool();
}

inline void deliver(VELK21Device& d, const VELK21DataPacket& p)
{
    d.replyPacketReceived(p, p.packetOrigin == Velk21::OriginNoAnswer ? 0 : 1, 1);
}

// Answers each request of a device through the event loop, like the link.
// The answer function returns false to stay silent.
class Responder : public QObject
{
public:
    using Answer = std::function<bool(const VELK21DataPacket& request, VELK21DataPacket& reply)>;
    QList<VELK21DataPacket> requests;

    Responder(VELK21Device* device, Answer answer) : m_device(device), m_answer(std::move(answer))
    {
        connect(device, &VELK21Device::requestSignal, this, [this](VELK21DataPacket request) {
            requests.append(request);
            VELK21DataPacket r;
            if (!m_answer(request, r))
                return;
            QTimer::singleShot(0, m_device, [dev = m_device, r] {
                dev->replyPacketReceived(r, r.packetOrigin == Velk21::OriginNoAnswer ? 0 : 1, 1);
            });
        });
    }

private:
    VELK21Device* m_device;
    Answer m_answer;
};

} // namespace fixture
