// The simulated controller's bus side: requests and replies as byte vectors.
#include "protocol/velk21packet.h"
#include "sim/b358model.h"
#include "sim/b358responder.h"
#include "sim/simcontrol.h"

#include <QTest>

using namespace B358Sim;

namespace
{

// The spaces are stripped before QByteArray::fromHex so that test vectors can be written as spaced
// byte dumps, the same way out.toHex(' ') prints them.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A station request for 1.0.0.0 (or another address) through the codec.
QByteArray request(quint8 code, quint8 index, bool write = false, double value = 0, int digits = -1,
                   quint8 address0 = 1, quint8 destFlags = Velk21::DestDevice)
{
    VELK21DataPacket p;
    // destFlags sets the destination's zerobyte; tests add DestExtraReply or DestFullRoute to
    // DestDevice to reach the other reply paths.
    p.destination.zerobyte = destFlags;
    p.destination.address[0] = address0;
    // The data zerobyte alone decides read or write. A read sets no value, so its data bytes stay
    // as the packet was constructed.
    p.zerobyte = write ? Velk21::DataWrite : 0;
    // Every test request claims the station as its sender; the reply's ao is then the controller's
    // own address, not this one.
    p.ao = Velk21::StationAddress;
    p.code = code;
    p.index = index;
    if (write) {
        // A negative digits selects the integer encoding, used for counts and commands such as
        // tempo or reset; otherwise the value goes out as fixed point with that many decimals,
        // e.g. 12.5 with 1 decimal.
        if (digits < 0)
            Velk21::setIntegerValue(p, quint32(value));
        else
            Velk21::setFixedValue(p, value, digits);
    }
    // The worked example and the framing rows treat a request as 18 bytes whose last byte, index
    // 17, is the checksum.
    quint8 bytes[Velk21::RequestSize];
    Velk21::encodeRequest(p, bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes), Velk21::RequestSize);
}

// Decodes one 12-byte reply; returns the decoder's result.
int decode(const QByteArray& bytes, VELK21DataPacket& reply)
{
    // The tests compare the result itself: 12 means a whole valid reply was decoded, while other
    // results such as DecodeBadChecksum name the failure.
    return Velk21::decodeReply(reinterpret_cast<const quint8*>(bytes.constData()),
                               int(bytes.size()), reply);
}

// model is declared before responder, so it is already constructed when the responder is built on
// it; writes the responder accepts show up in model.setting(). A fresh Fixture starts with no
// fault, zeroed stats and a dose weight of 10.0.
struct Fixture {
    B358Model model;
    B358Responder responder{model};
    // Sends bytes at time t (µs) and returns the concatenated output bytes.
    QByteArray send(const QByteArray& bytes, qint64 t = 0)
    {
        // receive returns Outputs that each carry bytes and a due time; send keeps only the bytes,
        // so tests that check timing call receive directly.
        QByteArray out;
        for (const auto& o : responder.receive(bytes, t))
            out += o.bytes;
        return out;
    }
};

} // namespace

class TestB358Responder : public QObject
{
    Q_OBJECT
private slots:
    void workedExampleRead();
    void writeThenReadBack_data();
    void writeThenReadBack();
    void statusAndNtxt();
    void framing_data();
    void framing();
    void onlyOwnAddress();
    void extraReplyFlag();
    void wireTime();
    void faults_data();
    void faults();
    void errorFaultLatches();
    void powerLossSilentThenCountersSurvive();
    void controlCommands_data();
    void controlCommands();
};

// A fixed request is checked byte for byte against a fixed reply, so the wire format is pinned
// independently of the codec.
void TestB358Responder::workedExampleRead()
{
    Fixture f;
    // Given as raw bytes instead of through request(), so that the encoder is not the only source
    // of truth.
    const QByteArray req = hex("88 01 00 00 00 65 C0 1F 00 00 00 00 00 00 00 00 00 3A");
    const QByteArray out = f.send(req);
    // Weight 0.0 (one decimal), ready (phase 0), hopper empty (status 0x10).
    QCOMPARE(out.toHex(' '), QByteArray("c4 01 00 00 00 10 00 00 00 01 00 2c"));
    VELK21DataPacket reply;
    QCOMPARE(decode(out, reply), 12);
    // Every bit of ReplyStartMask must be set in the reply's first byte.
    QCOMPARE(reply.zerobyte & Velk21::ReplyStartMask, Velk21::ReplyStartMask);
    // The sender of the reply is the controller at its default address 1.0.0.0.
    QCOMPARE(reply.ao, quint8(1));
    // One request heard and one answered: stats count each of these separately.
    QCOMPARE(f.responder.stats().requests, quint64(1));
    QCOMPARE(f.responder.stats().answered, quint64(1));
}

void TestB358Responder::writeThenReadBack_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("param");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QByteArray>("expectedData"); // data0..data3 of the answer

    // Weights answer with the controller's decimals (1): 12.5 -> 125, 1.
    QTest::newRow("dose weight 12.5/1") << 32 << 0 << 12.5 << 1 << hex("7d 00 00 01");
    // Written with 2 decimals, answered with the controller's 1.
    QTest::newRow("dose weight 2.55/2") << 32 << 0 << 2.55 << 2 << hex("1a 00 00 01");
    // Upload time answers with 2 decimals, its own precision, where weights use the controller's
    // 1; data3 carries that decimal count.
    QTest::newRow("upload time 1.5/2") << 80 << 0 << 1.5 << 2 << hex("96 00 00 02");
    // Integer encoding: no decimals, so data3 is 0.
    QTest::newRow("tempo 12") << 63 << 0 << 12.0 << -1 << hex("0c 00 00 00");
    // 20 is not accepted for tempo, so both replies show the value kept before the write, 8; the
    // "set refused" control row shows the same 8.
    QTest::newRow("tempo 20 refused") << 63 << 0 << 20.0 << -1 << hex("08 00 00 00");
    // Codes above 127 answer with all-zero data, while code and index are still echoed.
    QTest::newRow("code above 127") << 130 << 0 << 7.0 << -1 << hex("00 00 00 00");
}

void TestB358Responder::writeThenReadBack()
{
    QFETCH(int, code);
    QFETCH(int, param);
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(QByteArray, expectedData);

    Fixture f;
    // The same fixture is used for the write and then the read. Both replies must show
    // expectedData, so the write's own answer already reports the stored value, after any
    // rescaling or refusal.
    for (bool write : {true, false}) {
        const QByteArray out = f.send(request(quint8(code), quint8(param), write, value, digits));
        VELK21DataPacket reply;
        QCOMPARE(decode(out, reply), 12);
        QCOMPARE(int(reply.code), code);
        QCOMPARE(int(reply.index), param);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(reply.data), 4).toHex(' '),
                 expectedData.toHex(' '));
    }
}

void TestB358Responder::statusAndNtxt()
{
    Fixture f;
    // Code 36 written with 0 starts filling. The model is then stepped past the tare and
    // pre-measure phases plus 200, so the read sees phase FILLING and a weight above zero.
    f.send(request(36, 0, true, 0, -1)); // fill
    f.model.step(TarePhaseMs + MeasureBeforeMs + 200);
    VELK21DataPacket reply;
    QCOMPARE(decode(f.send(request(0, 0)), reply), 12);
    // While there is no error, ntxt carries the phase number.
    QCOMPARE(int(reply.ntxt), int(PHASE_FILLING));
    QVERIFY(reply.status & STATUS_WORKING);
    QVERIFY(!(reply.status & STATUS_ERROR));
    QVERIFY(Velk21::fixedValue(reply) > 0);

    // With the feed gone, stepping beyond FeedTimeoutFastMs raises ERROR_NO_FEED. From then on
    // ntxt carries the error number instead of the phase, and WORKING is cleared.
    f.model.setFeedAvailable(false);
    f.model.step(FeedTimeoutFastMs + 10);
    QCOMPARE(decode(f.send(request(0, 0)), reply), 12);
    QVERIFY(reply.status & STATUS_ERROR);
    QCOMPARE(int(reply.ntxt), int(ERROR_NO_FEED));
    QVERIFY(!(reply.status & STATUS_WORKING));
}

// Each row gives a byte stream and the number of whole 12-byte replies it must produce.
void TestB358Responder::framing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("replies");

    const QByteArray req = request(0, 0);
    QTest::newRow("plain") << req << 1;
    // Junk bytes ahead of a request are skipped while the responder looks for a start.
    QTest::newRow("noise before") << hex("00 13 7f ff c4 01 02") + req << 1;
    // A doubled first byte: framing must restart at the second copy, or the request would be
    // misaligned by one.
    QTest::newRow("repeated first byte") << req.left(1) + req << 1;
    // The cut request is dropped once the next request begins, so only the whole one is answered.
    QTest::newRow("cut request then a whole one") << req.left(10) + req << 1;
    // The first 6 bytes, the address part, on their own are dropped in the same way.
    QTest::newRow("address packet only, then a whole one") << req.left(6) + req << 1;
    QTest::newRow("two requests") << req + req << 2;
    // Flipping one bit of the checksum byte leaves nothing to answer, not even an error reply.
    QTest::newRow("request with a bad crc") << req.left(17) + char(req.at(17) ^ 1) << 0;
    // Without its address part, the data part alone gets no answer.
    QTest::newRow("data packet alone") << req.mid(6) << 0;
    // A 0xff at byte 12 breaks the first request; the whole request after it is still found and
    // answered.
    QTest::newRow("bit 7 inside the data packet")
        << req.left(12) + char(0xff) + req.mid(13) + req << 1;
    // Byte 6 is removed, the start of the data part, so the first request is discarded.
    QTest::newRow("missing data start") << req.left(6) + req.mid(7) + req << 1;
}

void TestB358Responder::framing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, replies);
    // Whole, and byte by byte: the split does not matter.
    for (bool split : {false, true}) {
        Fixture f;
        QByteArray out;
        if (split) {
            for (char c : bytes)
                out += f.send(QByteArray(1, c));
        } else {
            out = f.send(bytes);
        }
        QCOMPARE(int(out.size()), replies * 12);
        for (int i = 0; i < replies; ++i) {
            VELK21DataPacket reply;
            QCOMPARE(decode(out.mid(i * 12, 12), reply), 12);
        }
    }
}

void TestB358Responder::onlyOwnAddress()
{
    Fixture f;
    QVERIFY(f.send(request(0, 0, false, 0, -1, 2)).isEmpty());
    QCOMPARE(f.responder.stats().otherAddress, quint64(1));
    // A write to another controller changes nothing here.
    QVERIFY(f.send(request(32, 0, true, 3.0, 1, 2)).isEmpty());
    // The dose weight keeps its default 10.0.
    QCOMPARE(f.model.setting(32), 10.0);
    f.responder.setAddress(2, 0, 0, 0);
    QCOMPARE(f.send(request(0, 0, false, 0, -1, 2)).size(), 12);
    VELK21DataPacket reply;
    QCOMPARE(decode(f.send(request(0, 0, false, 0, -1, 2)), reply), 12);
    QCOMPARE(reply.ao, quint8(2));
}

void TestB358Responder::extraReplyFlag()
{
    Fixture f;
    // DestExtraReply makes the responder emit two whole replies back to back, 24 bytes in all.
    const QByteArray out =
        f.send(request(0, 0, false, 0, -1, 1, Velk21::DestDevice | Velk21::DestExtraReply));
    QCOMPARE(out.size(), 24);
    VELK21DataPacket a, b;
    QCOMPARE(decode(out.left(12), a), 12);
    QCOMPARE(decode(out.mid(12), b), 12);
    // DestFullRoute on its own does not double the reply.
    const QByteArray routed =
        f.send(request(0, 0, false, 0, -1, 1, Velk21::DestDevice | Velk21::DestFullRoute));
    QCOMPARE(routed.size(), 12);
}

void TestB358Responder::wireTime()
{
    Fixture f;
    // The wire time constant is pinned here so that the sums below hold.
    QCOMPARE(WireTransactionUs, qint64(2604));
    const QByteArray req = request(0, 0);
    auto outputs = f.responder.receive(req, 1000);
    QCOMPARE(outputs.size(), 1);
    // With wire time off, a reply is due at the moment its request completes.
    QCOMPARE(outputs[0].dueUs, qint64(1000));
    f.responder.setWireTime(true);
    // First byte at 5000 µs, the rest at 5100 µs: due 2604 µs after the first.
    QVERIFY(f.responder.receive(req.left(1), 5000).isEmpty());
    // The due time counts from the request's first byte, not its last: 5000 + 2604 = 7604.
    outputs = f.responder.receive(req.mid(1), 5100);
    QCOMPARE(outputs.size(), 1);
    QCOMPARE(outputs[0].dueUs, qint64(5000 + 2604));
    // A request that took longer than the wire time is answered at once.
    f.responder.receive(req.left(1), 10000);
    outputs = f.responder.receive(req.mid(1), 20000);
    QCOMPARE(outputs[0].dueUs, qint64(20000));
}

// Each row names a fault mode and its argument (-1 for the default). It gives the expected number
// of outputs, the decode result of the reply's last 12 bytes, the number of bytes injected ahead
// of the reply, the delay and the reply sender.
void TestB358Responder::faults_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("argument");
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("decodeResult"); // of the last 12 bytes
    QTest::addColumn<int>("extraBytes");   // before the reply
    QTest::addColumn<qint64>("delayUs");
    QTest::addColumn<int>("ao");

    QTest::newRow("none") << int(FaultMode::None) << -1 << 1 << 12 << 0 << qint64(0) << 1;
    // Silence: nothing is sent, yet faults() still expects the write to take effect.
    QTest::newRow("silence") << int(FaultMode::Silence) << -1 << 0 << 0 << 0 << qint64(0) << 0;
    // The delay argument is in milliseconds and dueUs is in microseconds: 75 becomes 75000.
    QTest::newRow("late default") << int(FaultMode::LateReply) << -1 << 1 << 12 << 0
                                  << qint64(LateReplyDefaultMs * 1000) << 1;
    QTest::newRow("late 75") << int(FaultMode::LateReply) << 75 << 1 << 12 << 0 << qint64(75000)
                             << 1;
    // Noise bytes go into the same output ahead of the reply, which still decodes from the last 12
    // bytes.
    QTest::newRow("noise default")
        << int(FaultMode::Noise) << -1 << 1 << 12 << NoiseDefaultBytes << qint64(0) << 1;
    QTest::newRow("noise 9") << int(FaultMode::Noise) << 9 << 1 << 12 << 9 << qint64(0) << 1;
    // The reply keeps its length but fails with DecodeBadChecksum, so ao is not checked (0).
    QTest::newRow("bad checksum") << int(FaultMode::BadChecksum) << -1 << 1
                                  << int(Velk21::DecodeBadChecksum) << 0 << qint64(0) << 0;
    // The reply decodes but names a different sender: WrongSenderDefault, or the argument when one
    // is given.
    QTest::newRow("wrong sender") << int(FaultMode::WrongSender) << -1 << 1 << 12 << 0 << qint64(0)
                                  << WrongSenderDefault;
    QTest::newRow("sender 5") << int(FaultMode::WrongSender) << 5 << 1 << 12 << 0 << qint64(0) << 5;
    // Power loss: no output and no effect on the model.
    QTest::newRow("power loss") << int(FaultMode::PowerLoss) << -1 << 0 << 0 << 0 << qint64(0) << 0;
}

void TestB358Responder::faults()
{
    QFETCH(int, mode);
    QFETCH(int, argument);
    QFETCH(int, outputs);
    QFETCH(int, decodeResult);
    QFETCH(int, extraBytes);
    QFETCH(qint64, delayUs);
    QFETCH(int, ao);

    Fixture f;
    // Each row writes 7.0, with 1 decimal, to dose weight (code 32) at time 0.
    f.responder.setFault(FaultMode(mode), argument);
    QCOMPARE(int(f.responder.fault().mode), mode);
    const QList<B358Responder::Output> out = f.responder.receive(request(32, 0, true, 7.0, 1), 0);
    QCOMPARE(int(out.size()), outputs);
    // The write reached the controller unless it has no power.
    QCOMPARE(f.model.setting(32), mode == int(FaultMode::PowerLoss) ? 10.0 : 7.0);
    if (outputs == 0)
        return;
    // The request arrives at 0, so dueUs equals the injected delay alone.
    QCOMPARE(out[0].dueUs, delayUs);
    QCOMPARE(int(out[0].bytes.size()), extraBytes + 12);
    VELK21DataPacket reply;
    // right(12) skips any noise placed ahead of the reply.
    QCOMPARE(decode(out[0].bytes.right(12), reply), decodeResult);
    if (decodeResult == 12) {
        QCOMPARE(int(reply.ao), ao);
        // Even under a fault, the reply reports the value just written.
        QCOMPARE(Velk21::fixedValue(reply), 7.0);
    }
    // Back to normal.
    f.responder.setFault(FaultMode::None);
    VELK21DataPacket normal;
    QCOMPARE(decode(f.send(request(32, 0)), normal), 12);
    QCOMPARE(normal.ao, quint8(1));
}

void TestB358Responder::errorFaultLatches()
{
    Fixture f;
    // ErrorNumber forces error 3: STATUS_ERROR is set and ntxt carries 3.
    f.responder.setFault(FaultMode::ErrorNumber, 3);
    VELK21DataPacket reply;
    QCOMPARE(decode(f.send(request(0, 0)), reply), 12);
    QVERIFY(reply.status & STATUS_ERROR);
    QCOMPARE(int(reply.ntxt), 3);
    // Reset while the cause is there: the error stays.
    QCOMPARE(decode(f.send(request(17, 0, true, 0)), reply), 12);
    QCOMPARE(int(reply.ntxt), 3);
    QVERIFY(reply.status & STATUS_ERROR);
    f.responder.setFault(FaultMode::None);
    // Removing the fault alone leaves the error latched; only a later reset clears it and returns
    // to PHASE_READY.
    QCOMPARE(decode(f.send(request(0, 0)), reply), 12);
    QVERIFY(reply.status & STATUS_ERROR);
    QCOMPARE(decode(f.send(request(17, 0, true, 0)), reply), 12);
    QVERIFY(!(reply.status & STATUS_ERROR));
    QCOMPARE(int(reply.ntxt), int(PHASE_READY));
}

void TestB358Responder::powerLossSilentThenCountersSurvive()
{
    Fixture f;
    // Code 45 written with 0 starts a cycle. The 30000 step lets the integer counter read at code
    // 0, index 6 rise above zero.
    f.send(request(45, 0, true, 0)); // start
    f.model.step(30000);
    VELK21DataPacket before;
    QCOMPARE(decode(f.send(request(0, 6)), before), 12);
    QVERIFY(Velk21::integerValue(before) > 0);
    QVERIFY(before.status & STATUS_WORKING);
    f.responder.setFault(FaultMode::PowerLoss);
    // Power loss: the controller is silent.
    QVERIFY(f.send(request(0, 6)).isEmpty());
    // Half a request when the power fails is forgotten.
    f.responder.setFault(FaultMode::None);
    // The 9 bytes of a partial request are received while power is on, then power fails. The whole
    // request afterwards must still get one clean reply.
    f.send(request(0, 6).left(9));
    f.responder.setFault(FaultMode::PowerLoss);
    // Time passes while the power is off.
    f.model.step(5000);
    f.responder.setFault(FaultMode::None);
    VELK21DataPacket after;
    QCOMPARE(decode(f.send(request(0, 6)), after), 12);
    // After power returns, the counter keeps its value, but the cycle is over: WORKING is cleared
    // and the phase is READY.
    QCOMPARE(Velk21::integerValue(after), Velk21::integerValue(before));
    QVERIFY(!(after.status & STATUS_WORKING));
    QCOMPARE(int(after.ntxt), int(PHASE_READY));
}

// Each row gives a control line, the prefix its answer must start with, and the fault mode left
// afterwards.
void TestB358Responder::controlCommands_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("mode");

    QTest::newRow("silence") << "fault silence"
                             << "ok fault silence" << int(FaultMode::Silence);
    // Without an argument, the answer names the default delay, 200.
    QTest::newRow("late") << "fault late"
                          << "ok fault late 200" << int(FaultMode::LateReply);
    QTest::newRow("late 80") << "fault late 80"
                             << "ok fault late 80" << int(FaultMode::LateReply);
    // Extra spaces are accepted, and the answer echoes the command in normal form.
    QTest::newRow("noise") << "  fault   noise 3 "
                           << "ok fault noise 3" << int(FaultMode::Noise);
    QTest::newRow("badcrc") << "fault badcrc"
                            << "ok fault badcrc" << int(FaultMode::BadChecksum);
    QTest::newRow("sender") << "fault sender 4"
                            << "ok fault sender 4" << int(FaultMode::WrongSender);
    QTest::newRow("error") << "fault error 8"
                           << "ok fault error 8" << int(FaultMode::ErrorNumber);
    QTest::newRow("power") << "fault power"
                           << "ok fault power" << int(FaultMode::PowerLoss);
    // Refused lines answer with "error:" and leave the fault at None.
    QTest::newRow("error without number") << "fault error"
                                          << "error:" << int(FaultMode::None);
    QTest::newRow("noise out of range") << "fault noise 65"
                                        << "error:" << int(FaultMode::None);
    QTest::newRow("unknown mode") << "fault smoke"
                                  << "error:" << int(FaultMode::None);
    QTest::newRow("unknown command") << "dance"
                                     << "error:" << int(FaultMode::None);
    QTest::newRow("feed") << "feed off"
                          << "ok feed off" << int(FaultMode::None);
    QTest::newRow("feed bad") << "feed maybe"
                              << "error:" << int(FaultMode::None);
    QTest::newRow("set") << "set 32 0 12.5"
                         << "ok set 32 0 12.5" << int(FaultMode::None);
    // The answer reports the value actually kept, 8, not the 40 that was asked for.
    QTest::newRow("set refused") << "set 63 0 40"
                                 << "ok set 63 0 8" << int(FaultMode::None);
    // Values too large for 64 bits, infinities and nan are all refused.
    QTest::newRow("set beyond 64 bits") << "set 32 0 1e300"
                                        << "error:" << int(FaultMode::None);
    QTest::newRow("set infinite") << "set 32 0 -inf"
                                  << "error:" << int(FaultMode::None);
    QTest::newRow("set nan") << "set 32 0 nan"
                             << "error:" << int(FaultMode::None);
    QTest::newRow("load infinite") << "load inf"
                                   << "error:" << int(FaultMode::None);
    // get prints the stored value with the setting's own decimals: 1.5 with 2 decimals reads
    // "1.50".
    QTest::newRow("get") << "get 80 0"
                         << "ok get 80 0 1.50" << int(FaultMode::None);
    QTest::newRow("get unknown") << "get 2 0"
                                 << "error:" << int(FaultMode::None);
    QTest::newRow("status") << "status"
                            << "status phase=0 error=0 status=0x10" << int(FaultMode::None);
    // A comment line produces an empty answer.
    QTest::newRow("comment") << "# hello"
                             << "" << int(FaultMode::None);
}

void TestB358Responder::controlCommands()
{
    QFETCH(QString, line);
    QFETCH(QString, answer);
    QFETCH(int, mode);
    Fixture f;
    // SimControl works on the fixture's model and responder, so its effects can be checked on them
    // directly.
    SimControl control(f.model, f.responder);
    bool quit = false;
    const QString got = control.execute(line, &quit);
    // Only the prefix is compared, since error answers go on to give their reason.
    if (answer.isEmpty())
        QVERIFY(got.isEmpty());
    else
        QVERIFY2(got.startsWith(answer), qPrintable(got));
    QCOMPARE(int(f.responder.fault().mode), mode);
    QVERIFY(!quit);
    if (line == QLatin1String("feed off"))
        QVERIFY(!f.model.feedAvailable());
    // No row sets quit; "quit" on the same control then must.
    control.execute(QStringLiteral("quit"), &quit);
    QVERIFY(quit);
}

QTEST_GUILESS_MAIN(TestB358Responder)
#include "tst_b358responder.moc"
