#pragma once
// The link of one bus device (or of the protocol test window) for VELK21
// packets: encodes a request into its 18 bytes, frames the incoming bytes
// into 12-byte replies (resynchronising on marker bytes), decodes them and
// emits each as replyPacketReceived; a request that got no reply from the
// controller it asked ends in a no-answer packet (packetOrigin 2): silence,
// replies that fail to decode and replies of another sender alike.
//
// Threads: lives on its device's thread (the line's; the test window's
// link on the GUI thread); sendCommandPacket runs there (devices call it
// directly) and only posts the request to the port's worker.
// readReplyBytes and processReplies run on that worker's thread:
// replyPacketReceived and systemMessagePosted reach receivers on that
// thread at once, inside the transaction, and those on other threads
// queued, the packet by value.
// Ownership: owned by its device (or the test window); owns its encoding and
// decoding buffers; the port and its worker are not owned (shared).
#include "bus/serialschedule.h"
#include "protocol/velk21packet.h"

class VELK21Link : public SerialSchedule
{
    Q_OBJECT
public:
    explicit VELK21Link(SerialPort* port, QObject* parent = nullptr);
    ~VELK21Link() override;

    // Builds the no-answer packet for a request that got no reply: a
    // full-route request (destination flag 0x20) gets flags 0x24, code 30,
    // index 0; any other keeps its code and index with flag 0x04 and status
    // 0x80. Both carry ao = address level 0, the request's destination and
    // packetOrigin 2. Pure.
    static VELK21DataPacket noAnswerPacket(const VELK21DataPacket& request);
    // True when a decoded reply comes from the controller the request asked:
    // its sender is the request's address level 0. Pure.
    static bool isFromAddressee(const VELK21DataPacket& reply, const VELK21DataPacket& request);

    // Bytes taken from the port per read call at most (two replies).
    static constexpr int ChunkSize = 2 * Velk21::ReplySize;

public slots:
    // Encodes the packet as a request and sends it, expecting the packet's
    // expectedReplies replies. Returns the send status (1 or negative), or 0
    // at once in SLAVE mode. Refused sends emit nothing, except on a port
    // closed because its device went away (SerialPort::isLost()): that
    // request gets the no-answer packet.
    qint8 sendCommandPacket(VELK21DataPacket dataPacket);

signals:
    // One reply: its 1-based number within the request's replies (0 for the
    // no-answer packet) and the number of replies the request expected.
    // Decoded replies of another sender are passed on too; when no reply of
    // the addressee decoded, the no-answer packet follows them.
    void replyPacketReceived(VELK21DataPacket packet, quint32 number, quint32 expected);

protected:
    void processReplies(const quint8* buffer, int replySize, quint32 received,
                        quint32 expected) override;
    void readReplyBytes(quint32& complete, quint32& missing) override;

private:
    quint8 m_requestBytes[Velk21::RequestSize] = {}; // GUI thread: encoding (copied on post)
    quint8 m_packetBytes[Velk21::ReplySize] = {};    // worker: one reply
    VELK21DataPacket m_lastRequest;                  // worker: request just sent
    VELK21DataPacket m_decoding;                     // worker: reply being decoded
    // worker: one read's bytes before framing (bounds each read call)
    quint8 m_chunk[ChunkSize] = {};
};
