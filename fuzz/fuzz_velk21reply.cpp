// libFuzzer target: reply framing and decoding of the bus packets, as the
// link thread does them, plus the request/address decoders and the value
// coding. Any input must neither crash nor break the framing's promises.
//
// Input layout: byte 0 chooses the number of expected replies (1..5), the
// rest is the byte stream as it arrives from the line.
#include "protocol/velk21packet.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{

[[noreturn]] void broken()
{
    __builtin_trap();
}

void checkFraming(const quint8* data, size_t size)
{
    if (size < 1)
        return;
    const int expected = 1 + data[0] % 5;
    const int replySize = Velk21::ReplySize;
    quint8 buffer[5 * Velk21::ReplySize];
    int position = 0;
    int complete = 0;
    for (size_t i = 1; i < size && complete < expected; ++i) {
        const int before = position;
        position = Velk21::frameReplyByte(buffer, position, replySize, data[i]);
        if (position < 0 || position > before + 1 || position < complete * replySize)
            broken(); // never moves back into complete packets, grows by one at most
        complete = position / replySize;
    }
    for (int k = 0; k < complete; ++k) {
        const quint8* packet = buffer + k * replySize;
        VELK21DataPacket p;
        const int r = Velk21::decodeReply(packet, replySize, p);
        // Framed packets start with a reply marker and carry no other byte
        // with bit 7 set: only the checksum can be wrong.
        if (r != Velk21::ReplySize && r != Velk21::DecodeBadChecksum)
            broken();
        if (r == Velk21::ReplySize) {
            quint8 again[Velk21::DataPacketSize];
            if (Velk21::encodeData(p, again) != Velk21::DataPacketSize ||
                std::memcmp(again, packet, sizeof again) != 0)
                broken();
        }
        if (Velk21::decodeErrorText(r).isEmpty() != (r == Velk21::ReplySize))
            broken();
    }
}

void checkDecoders(const quint8* data, size_t size)
{
    VELK21DataPacket p;
    const int n = int(size);
    const int r = Velk21::decodeReply(data, n, p);
    if (r != Velk21::ReplySize && (r < -4 || r > -1))
        broken();
    if (size >= Velk21::RequestSize &&
        Velk21::decodeRequest(data, Velk21::RequestSize, p) == Velk21::RequestSize) {
        quint8 out[Velk21::RequestSize];
        VELK21DataPacket q = p;
        if (Velk21::encodeRequest(q, out) != Velk21::RequestSize)
            broken();
        VELK21DataPacket back;
        if (Velk21::decodeRequest(out, Velk21::RequestSize, back) != Velk21::RequestSize)
            broken();
        q.expectedReplies = 0;
        if (!(back == q))
            broken();
    }
    VELK21DestAddressPacket a;
    Velk21::decodeAddress(data, n < 6 ? n : 6, a);
}

void checkValues(const quint8* data, size_t size)
{
    if (size < 9)
        return;
    double x;
    std::memcpy(&x, data, sizeof x);
    const int digits = int(int8_t(data[8]));
    VELK21DataPacket p;
    Velk21::setFixedValue(p, x, digits);
    (void)Velk21::fixedValue(p);
    Velk21::setIntegerValue(p, quint32(data[0]) << 24 | quint32(data[1]));
    (void)Velk21::integerValue(p);
    (void)Velk21::crc7(data, int(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    checkFraming(data, size);
    checkDecoders(data, size);
    checkValues(data, size);
    return 0;
}
