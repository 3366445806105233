// libFuzzer target: the simulated controller as it serves a line, fed with
// arbitrary bus bytes and control lines. Whatever arrives, it must not crash,
// produce more or larger replies than the bytes can ask for, schedule a
// reply in the past, or keep more state than one request.
//
// Input layout: records of [tag][length][length bytes]; the last record may
// be short. tag % 4: 0 or 1 bus bytes, the clock first advancing by tag / 4
// ms; 2 one or more control lines ("\n" separated) as the control FIFO
// delivers them; 3 wire timing on or off (tag & 4).
#include "protocol/velk21packet.h"
#include "sim/b358model.h"
#include "sim/b358responder.h"
#include "sim/simcontrol.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace
{

[[noreturn]] void broken()
{
    __builtin_trap();
}

// The longest delay a control command can give a reply.
constexpr qint64 MaxLateUs = 60000 * qint64(1000);

void checkOutputs(const B358Sim::B358Responder& responder, const QByteArray& bytes,
                  const QList<B358Sim::B358Responder::Output>& outputs, qint64 nowUs)
{
    // A request needs RequestSize bytes; up to RequestSize - 1 of them may
    // have come in earlier chunks.
    if (outputs.size() > (bytes.size() + Velk21::RequestSize - 1) / Velk21::RequestSize)
        broken();
    for (const B358Sim::B358Responder::Output& o : outputs) {
        if (o.bytes.size() < Velk21::ReplySize ||
            o.bytes.size() > B358Sim::MaxNoiseBytes + 2 * Velk21::ReplySize)
            broken();
        if (o.dueUs < nowUs || o.dueUs > nowUs + MaxLateUs + B358Sim::WireTransactionUs)
            broken();
        // The reply itself ends the output, noise only comes before it.
        VELK21DataPacket reply;
        const int r = Velk21::decodeReply(reinterpret_cast<const quint8*>(o.bytes.constData()) +
                                              o.bytes.size() - Velk21::ReplySize,
                                          Velk21::ReplySize, reply);
        const bool badChecksum = responder.fault().mode == B358Sim::FaultMode::BadChecksum;
        if (r != (badChecksum ? Velk21::DecodeBadChecksum : Velk21::ReplySize))
            broken();
    }
}

void checkAnswer(const QString& line, const QString& answer)
{
    const QString trimmed = line.trimmed();
    const bool silent = trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'));
    if (silent != answer.isEmpty())
        broken();
    if (!silent && !answer.startsWith(QLatin1String("ok")) &&
        !answer.startsWith(QLatin1String("error: ")) &&
        !answer.startsWith(QLatin1String("status ")))
        broken();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    B358Sim::B358Model model;
    B358Sim::B358Responder responder(model);
    B358Sim::SimControl control(model, responder);
    qint64 nowUs = 0;
    quint64 fed = 0;
    size_t i = 0;
    while (i + 1 < size) {
        const quint8 tag = data[i];
        size_t length = data[i + 1];
        i += 2;
        if (length > size - i)
            length = size - i;
        const QByteArray payload(reinterpret_cast<const char*>(data + i), qsizetype(length));
        i += length;
        switch (tag % 4) {
        case 0:
        case 1: {
            const qint64 stepMs = tag / 4;
            model.step(stepMs);
            nowUs += stepMs * 1000;
            fed += quint64(payload.size());
            const QList<B358Sim::B358Responder::Output> outputs = responder.receive(payload, nowUs);
            checkOutputs(responder, payload, outputs, nowUs);
            break;
        }
        case 2:
            for (const QByteArray& line : payload.split('\n')) {
                const QString text = QString::fromUtf8(line);
                bool quit = false;
                checkAnswer(text, control.execute(text, &quit));
            }
            break;
        default:
            responder.setWireTime(tag & 4);
            break;
        }
        const B358Sim::B358Responder::Stats& s = responder.stats();
        if (s.requests * Velk21::RequestSize + s.droppedBytes > fed)
            broken(); // no byte counted twice
        if (s.answered > 2 * s.requests || s.otherAddress > s.requests)
            broken();
    }
    (void)control.statusLine();
    return 0;
}
