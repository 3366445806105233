#pragma once
// The bus side of the simulated controller: finds requests in the received
// byte stream (resynchronising on every byte with bit 7 set), answers those
// addressed to the controller's own four address levels with one reply
// packet built from the model, and applies the injected fault.
//
// Pure apart from the model it drives: bytes and a time stamp in, reply
// bytes with the time they are due out; the caller does the I/O. Not
// thread-safe; one owner thread. Does not own the model.
#include "protocol/velk21packet.h"
#include "sim/b358model.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace B358Sim
{

// Failure modes that can be switched while the controller runs.
enum class FaultMode {
    None,        // answers normally
    Silence,     // receives and acts, never answers
    LateReply,   // answers `argument` ms late (default LateReplyDefaultMs)
    Noise,       // `argument` noise bytes before every reply (default NoiseDefaultBytes)
    BadChecksum, // the reply's checksum byte is wrong
    WrongSender, // the reply carries `argument` as sender address (default WrongSenderDefault)
    ErrorNumber, // a cause keeps error `argument` active; it stays latched until reset afterwards
    PowerLoss    // dead: no answers, no work; leaving this mode powers up again
};

inline constexpr int LateReplyDefaultMs = 200;
inline constexpr int NoiseDefaultBytes = 5;
inline constexpr int MaxNoiseBytes = 64;
inline constexpr int WrongSenderDefault = 2;
// Wire time of one transaction at 115200 bit/s: 18 request bytes and 12
// reply bytes of 10 bits each.
inline constexpr int WireBitRate = 115200;
inline constexpr qint64 WireTransactionUs =
    qint64(Velk21::RequestSize + Velk21::ReplySize) * 10 * 1000000 / WireBitRate;

struct Fault {
    FaultMode mode = FaultMode::None;
    int argument = 0;
};

// Name used by the control commands ("none", "silence", "late", ...).
QString faultModeName(FaultMode mode);

class B358Responder
{
public:
    struct Output {
        qint64 dueUs = 0; // when the bytes are to be written
        QByteArray bytes;
    };
    struct Stats {
        quint64 requests = 0;     // valid requests decoded
        quint64 answered = 0;     // reply packets produced
        quint64 otherAddress = 0; // valid requests for another controller
        quint64 weightReads = 0;  // reads of the weight (0, 0) for this one, answered or not
        quint64 droppedBytes = 0; // bytes outside any valid request
    };

    explicit B358Responder(B358Model& model);

    // The controller's address levels (default 1.0.0.0).
    void setAddress(quint8 a0, quint8 a1, quint8 a2, quint8 a3);
    const quint8* address() const { return m_address; }
    // Delays every reply so that the transaction takes its 115200 bit/s wire
    // time, counted from the first byte of the request.
    void setWireTime(bool on) { m_wireTime = on; }
    bool wireTime() const { return m_wireTime; }

    void setFault(FaultMode mode, int argument = -1);
    Fault fault() const { return m_fault; }

    // Bytes received at time nowUs. Returns the replies they complete.
    QList<Output> receive(const QByteArray& bytes, qint64 nowUs);

    // The reply packet to a decoded request, as the controller answers it
    // without any fault: data flags 0x04, own address, ntxt, status and the
    // current value. Acts on the model for a write.
    VELK21DataPacket answer(const VELK21DataPacket& request);

    const Stats& stats() const { return m_stats; }
    // The last valid request addressed to this controller.
    const VELK21DataPacket& lastRequest() const { return m_lastRequest; }

private:
    void reset();
    void completeRequest(qint64 nowUs, QList<Output>& out);
    QByteArray noise(int count);

    B358Model& m_model;
    quint8 m_address[4] = {1, 0, 0, 0};
    bool m_wireTime = false;
    Fault m_fault;
    Stats m_stats;
    VELK21DataPacket m_lastRequest;
    quint8 m_frame[Velk21::RequestSize] = {};
    int m_frameLength = 0;
    qint64 m_frameStartUs = 0;
    quint32 m_noiseSeed = 0x2545F491u;
};

} // namespace B358Sim
