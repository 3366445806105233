#include "bus/velk21link.h"

#include "bus/buslog.h"
#include "bus/serialport.h"
#include "protocol/b358codes.h"

#include <algorithm>
#include <cstring>

VELK21Link::VELK21Link(SerialPort* port, QObject* parent) : SerialSchedule(port, parent)
{
    Velk21::registerMetaTypes();
}

VELK21Link::~VELK21Link()
{
    qCDebug(lcBus).noquote() << "\n ~VELK21Link() begin";
    // The port's worker calls this class's overrides: this link must leave
    // it before they go.
    shutDown();
    qCDebug(lcBus).noquote() << "\n ~VELK21Link() end";
}

qint8 VELK21Link::sendCommandPacket(VELK21DataPacket dataPacket)
{
    if (mode() == SLAVE)
        return 0;
    Velk21::encodeRequest(dataPacket, m_requestBytes);
    const int status =
        send(m_requestBytes, Velk21::RequestSize, Velk21::ReplySize, dataPacket.expectedReplies);
    // A port closed because its device went away answers nothing: the
    // request ends like an unanswered one, so the device learns of the loss.
    if (status == -3 && port() && port()->isLost())
        emit replyPacketReceived(noAnswerPacket(dataPacket), 0, dataPacket.expectedReplies);
    return qint8(status);
}

VELK21DataPacket VELK21Link::noAnswerPacket(const VELK21DataPacket& request)
{
    VELK21DataPacket p;
    p.destination = request.destination;
    p.ao = request.destination.address[0];
    p.ntxt = B358CommandTable::ERROR_NO_LINK;
    p.status = 0;
    if (request.destination.zerobyte & Velk21::DestFullRoute) {
        p.zerobyte = Velk21::DataNoAnswerFullRoute | Velk21::DataReply;
        p.code = B358CommandTable::CODE_SUBLEVEL_LINK_ERROR;
        p.index = B358CommandTable::PARAM_VALUE;
    } else {
        p.zerobyte = Velk21::DataReply;
        p.status = B358CommandTable::STATUS_ERROR;
        p.code = request.code;
        p.index = request.index;
    }
    p.packetOrigin = Velk21::OriginNoAnswer;
    return p;
}

void VELK21Link::readReplyBytes(quint32& complete, quint32& missing)
{
    const int capacity = int(m_receive.size());
    const int wanted =
        std::min<qint64>(capacity, qint64(m_replySize) * m_expectedReplies) - m_receivePosition;
    // Never more than the replies still need: framing moves the position by
    // at most one per byte, so no byte of a later transaction is taken here.
    const int room = std::min(wanted, int(sizeof m_chunk));
    const int got = (room > 0 && m_replySize > 0) ? port()->readAvailable(m_chunk, room) : 0;
    if (got <= 0) {
        // Silence longer than the port's read time-out (or a failed read)
        // ends the reception.
        missing = m_expectedReplies - complete;
        return;
    }
    auto* buffer = reinterpret_cast<quint8*>(m_receive.data());
    for (int i = 0; i < got; ++i)
        m_receivePosition =
            Velk21::frameReplyByte(buffer, m_receivePosition, m_replySize, m_chunk[i]);
    complete = quint32(m_receivePosition / m_replySize);
}

void VELK21Link::processReplies(const quint8* buffer, int replySize, quint32 received,
                                quint32 expected)
{
    m_lastRequest = VELK21DataPacket();
    Velk21::decodeRequest(reinterpret_cast<const quint8*>(m_transmit.constData()), m_transmitLength,
                          m_lastRequest);
    if (received == 0 || !buffer) {
        emit replyPacketReceived(noAnswerPacket(m_lastRequest), 0, expected);
        return;
    }
    // A reply counts as the answer only when it decodes and comes from the
    // controller that was asked (its address level 0). Garbage and foreign
    // replies alone leave the request unanswered, exactly like silence.
    bool answered = false;
    for (quint32 i = 0; i < received; ++i) {
        const int size = std::min<int>(replySize, sizeof m_packetBytes);
        std::memcpy(m_packetBytes, buffer + i * quint32(replySize), size_t(size));
        m_decoding = VELK21DataPacket();
        const int result = Velk21::decodeReply(m_packetBytes, replySize, m_decoding);
        if (result < 0) {
            qCWarning(lcBus).noquote()
                << QStringLiteral("VELK21Link Ошибка %1 дешифрования пакета, номер пакета %2")
                       .arg(result)
                       .arg(i);
            systemMessage(Velk21::decodeErrorText(result));
            qCWarning(lcBus).noquote() << Velk21::decodeErrorTrace(result).trimmed();
            continue;
        }
        m_decoding.destination = m_lastRequest.destination;
        if (isFromAddressee(m_decoding, m_lastRequest))
            answered = true;
        emit replyPacketReceived(m_decoding, i + 1, expected);
    }
    if (!answered)
        emit replyPacketReceived(noAnswerPacket(m_lastRequest), 0, expected);
}

bool VELK21Link::isFromAddressee(const VELK21DataPacket& reply, const VELK21DataPacket& request)
{
    return reply.ao == (request.destination.address[0] & 0x7F);
}
