/*
 * Turns received bytes into replies. receive() collects an address packet followed by a data
 * packet in m_frame. completeRequest() decodes the request, checks its address and hands it to
 * answer(), which reads or writes the model. completeRequest() then applies the current fault to
 * the encoded reply and its due time. setFault() keeps the model in step with the fault, forcing
 * an error or cutting power, and undoes those effects when the mode is left. m_frameLength is the
 * only parsing state kept between calls, so a request may arrive split over any number of
 * receive() calls.
 */
#include "sim/b358responder.h"

#include <algorithm>

namespace B358Sim
{

// The empty string after the switch is reached only for a value outside the enumerators.
QString faultModeName(FaultMode mode)
{
    switch (mode) {
    case FaultMode::None:
        return QStringLiteral("none");
    case FaultMode::Silence:
        return QStringLiteral("silence");
    case FaultMode::LateReply:
        return QStringLiteral("late");
    case FaultMode::Noise:
        return QStringLiteral("noise");
    case FaultMode::BadChecksum:
        return QStringLiteral("badcrc");
    case FaultMode::WrongSender:
        return QStringLiteral("sender");
    case FaultMode::ErrorNumber:
        return QStringLiteral("error");
    case FaultMode::PowerLoss:
        return QStringLiteral("power");
    }
    return QString();
}

B358Responder::B358Responder(B358Model& model) : m_model(model) {}

void B358Responder::setAddress(quint8 a0, quint8 a1, quint8 a2, quint8 a3)
{
    m_address[0] = a0;
    m_address[1] = a1;
    m_address[2] = a2;
    m_address[3] = a3;
}

void B358Responder::setFault(FaultMode mode, int argument)
{
    // Leave the old mode: a removed cause leaves its error latched; power
    // comes back.
    if (m_fault.mode == FaultMode::ErrorNumber && mode != FaultMode::ErrorNumber)
        m_model.setForcedError(ERROR_NONE);
    if (m_fault.mode == FaultMode::PowerLoss && mode != FaultMode::PowerLoss)
        m_model.setPowered(true);

    // A negative argument means the mode's default, so setFault(LateReply) stores 200 ms. Noise is
    // held to 1..64 bytes, so 0 becomes 1 and 100 becomes 64. Modes without an argument store 0.
    Fault fault{mode, argument};
    switch (mode) {
    case FaultMode::LateReply:
        if (fault.argument < 0)
            fault.argument = LateReplyDefaultMs;
        break;
    case FaultMode::Noise:
        if (fault.argument < 0)
            fault.argument = NoiseDefaultBytes;
        fault.argument = std::clamp(fault.argument, 1, MaxNoiseBytes);
        break;
    case FaultMode::WrongSender:
        if (fault.argument < 0)
            fault.argument = WrongSenderDefault;
        // Only the seven low bits are kept, so 0x82 becomes 0x02.
        fault.argument &= 0x7F;
        break;
    case FaultMode::ErrorNumber:
        // The number is held to 1..127, so 0 becomes 1. A switch from one error number to another
        // just replaces the forced cause.
        fault.argument = std::clamp(fault.argument, 1, 127);
        m_model.setForcedError(fault.argument);
        break;
    case FaultMode::PowerLoss:
        m_model.setPowered(false);
        fault.argument = 0;
        reset(); // a dead receiver forgets the bytes it had
        break;
    default:
        fault.argument = 0;
        break;
    }
    m_fault = fault;
}

void B358Responder::reset()
{
    // After this a byte with bit 7 clear is dropped until an address packet begins.
    m_frameLength = 0;
}

QList<B358Responder::Output> B358Responder::receive(const QByteArray& bytes, qint64 nowUs)
{
    QList<Output> out;
    for (char c : bytes) {
        const quint8 b = quint8(c);
        if (m_fault.mode == FaultMode::PowerLoss) {
            ++m_stats.droppedBytes;
            continue;
        }
        if (b & 0x80) {
            // Top bits 10 mark the first byte of an address packet; top bits 11 mark the first
            // byte of a data packet.
            const bool addressStart = (b & 0xC0) == 0x80;
            if (m_frameLength == Velk21::AddressPacketSize && !addressStart) {
                // The data packet of the request starts where it must.
                m_frame[m_frameLength++] = b;
                continue;
            }
            // Any other byte with bit 7 set starts over.
            m_stats.droppedBytes += quint64(m_frameLength);
            m_frameLength = 0;
            if (addressStart) {
                m_frame[m_frameLength++] = b;
                m_frameStartUs = nowUs;
            } else {
                ++m_stats.droppedBytes; // a data packet without its address packet
            }
            continue;
        }
        // The partial frame and this byte are counted as dropped, and parsing waits for the next
        // address start.
        if (m_frameLength == 0 || m_frameLength == Velk21::AddressPacketSize) {
            // Outside a packet, or where a data packet's first byte must be.
            m_stats.droppedBytes += quint64(m_frameLength) + 1;
            m_frameLength = 0;
            continue;
        }
        m_frame[m_frameLength++] = b;
        if (m_frameLength == Velk21::RequestSize) {
            completeRequest(nowUs, out);
            m_frameLength = 0;
        }
    }
    return out;
}

void B358Responder::completeRequest(qint64 nowUs, QList<Output>& out)
{
    VELK21DataPacket request;
    // A request that the decoder does not take in full counts all its bytes as dropped and gets no
    // reply.
    if (Velk21::decodeRequest(m_frame, Velk21::RequestSize, request) != Velk21::RequestSize) {
        m_stats.droppedBytes += Velk21::RequestSize;
        return;
    }
    // This is counted before the address check, so requests also includes the ones counted in
    // otherAddress.
    ++m_stats.requests;
    if (!std::equal(std::begin(m_address), std::end(m_address),
                    std::begin(request.destination.address))) {
        ++m_stats.otherAddress;
        return;
    }
    m_lastRequest = request;
    if (request.code == B358CommandTable::CODE_COUNTERS &&
        request.index == B358CommandTable::PARAM_WEIGHT && !(request.zerobyte & Velk21::DataWrite))
        ++m_stats.weightReads;

    // answer() runs before any fault is looked at, so under Silence a write still changes the
    // model; only the reply is withheld.
    VELK21DataPacket reply = answer(request);
    if (m_fault.mode == FaultMode::Silence)
        return;
    if (m_fault.mode == FaultMode::WrongSender)
        reply.ao = quint8(m_fault.argument);

    quint8 packet[Velk21::ReplySize];
    Velk21::encodeData(reply, packet);
    if (m_fault.mode == FaultMode::BadChecksum)
        packet[Velk21::ReplySize - 1] ^= 0x01;

    Output output;
    output.dueUs = nowUs;
    // With wire time the reply is due no earlier than the request's first byte plus 2604 µs, which
    // is (18 + 12) * 10 * 1000000 / 115200 in integer arithmetic. For example, a frame started at
    // 1000 µs and completed at 2500 µs is due at 3604 µs. A late reply adds its delay on top of
    // that.
    if (m_wireTime)
        output.dueUs = std::max(nowUs, m_frameStartUs + WireTransactionUs);
    if (m_fault.mode == FaultMode::LateReply)
        output.dueUs += qint64(m_fault.argument) * 1000;
    // The noise goes first and the reply copies follow, all in one Output with one due time.
    if (m_fault.mode == FaultMode::Noise)
        output.bytes = noise(m_fault.argument);
    // With destination flag 0x10 one further packet is expected: the
    // controller repeats its reply.
    const int copies = (request.destination.zerobyte & Velk21::DestExtraReply) ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
        output.bytes.append(reinterpret_cast<const char*>(packet), Velk21::ReplySize);
        ++m_stats.answered;
    }
    out.append(output);
}

VELK21DataPacket B358Responder::answer(const VELK21DataPacket& request)
{
    B358Model::Value value;
    // ntxt and status are read after the write, so the reply already shows the phase or error that
    // the write caused.
    if (request.zerobyte & Velk21::DataWrite) {
        value = m_model.write(request.code, request.index, Velk21::integerValue(request),
                              Velk21::fixedValue(request));
    } else {
        value = m_model.read(request.code, request.index);
    }
    VELK21DataPacket reply;
    reply.destination = request.destination;
    reply.zerobyte = Velk21::DataReply;
    // The sender is the first address level cut to seven bits; WrongSender overwrites it later.
    reply.ao = quint8(m_address[0] & 0x7F);
    reply.ntxt = m_model.ntxt();
    reply.code = request.code;
    reply.index = request.index;
    reply.status = m_model.status();
    if (value.integer)
        Velk21::setIntegerValue(reply, value.raw);
    else
        Velk21::setFixedValue(reply, value.number, value.digits);
    return reply;
}

QByteArray B358Responder::noise(int count)
{
    // Deterministic line noise: bytes of every kind, bit 7 set or clear.
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        // These are xorshift32 steps on a seed that persists between calls, so each burst
        // continues one fixed sequence and every run produces the same bytes.
        m_noiseSeed ^= m_noiseSeed << 13;
        m_noiseSeed ^= m_noiseSeed >> 17;
        m_noiseSeed ^= m_noiseSeed << 5;
        bytes.append(char(m_noiseSeed & 0xFF));
    }
    return bytes;
}

} // namespace B358Sim
