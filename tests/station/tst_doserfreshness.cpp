// Whether the station counts a doser's values as current, without a screen
// and without a bus: the replies are handed to the device as its link would
// hand them (the device's requests stop at a test responder that answers
// them, or stays silent), and the age of the values follows a test clock.
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "bus/serialport.h"
#include "devices/b358.h"
#include "station/doserstation.h"

namespace
{
// Limit of a wait for the device's full update (never asserted as a time).
constexpr int UpdateTimeoutMs = 10000;
constexpr int NoAnswerLimit = 5;

VELK21DataPacket weightReply(bool noAnswer = false)
{
    VELK21DataPacket p;
    p.ao = 1; // the doser at 1.0.0.0
    p.zerobyte = Velk21::DataReply;
    p.code = 0;
    p.index = 0;
    if (noAnswer) {
        p.status = 0x80;
        p.packetOrigin = Velk21::OriginNoAnswer;
    } else {
        Velk21::setIntegerValue(p, 82);
    }
    return p;
}
} // namespace

class TestDoserFreshness : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void freshness_data();
    void freshness();
    void valuesStayInTheRecordWhileNotCurrent();

private:
    // One step of a row; see freshness_data().
    void step(const QString& s);
    void reply(const VELK21DataPacket& p) { m_doser->replyPacketReceived(p, 1, 1); }

    SerialPort m_port{QString()};
    std::unique_ptr<DoserStation> m_station;
    std::unique_ptr<B358> m_doser;
    qint64 m_now = 1000;
    bool m_answering = true;
};

void TestDoserFreshness::init()
{
    qRegisterMetaType<VELK21DataPacket>("VELK21DataPacket");
    m_now = 1000;
    m_answering = true;
    m_station = std::make_unique<DoserStation>();
    m_station->setMonotonicClock([this] { return m_now; });
    // As the window creates it: active, and not confirmed until it answers.
    m_doser = std::make_unique<B358>(&m_port, 1, 0, 0, 0, false, true, true);
    m_doser->setNoAnswerLimit(NoAnswerLimit);
    m_doser->setDeviceName(QStringLiteral("дозатор 1"));
    // No link: every request goes to the responder, which answers it with a
    // reply of the same command (or stays silent).
    QObject::disconnect(m_doser.get(), &VELK21Device::requestSignal, nullptr, nullptr);
    connect(m_doser.get(), &VELK21Device::requestSignal, this, [this](VELK21DataPacket request) {
        if (!m_answering)
            return;
        VELK21DataPacket answer = weightReply();
        answer.code = request.code;
        answer.index = request.index;
        QMetaObject::invokeMethod(
            this, [this, answer] { reply(answer); }, Qt::QueuedConnection);
    });
    QCOMPARE(m_station->addDoser(m_doser.get()), 0);
    // The passes are not wanted here: the steps say what is read.
    m_station->stop();
}

void TestDoserFreshness::cleanup()
{
    m_station->removeDosers();
    m_doser.reset();
    m_station.reset();
}

// Steps: "answer" the doser's first answer after silence (the station then
// runs the full update, which the responder serves unless "silent" came
// before; the step waits for its end), "lose" the no-answer packets that make
// the device report the connection lost, "read" one weight reply, "noanswer"
// one no-answer packet, "age:N" N ms on the clock and the station's check,
// "panel:on"/"panel:off" the controller panel taking over the polling and
// handing it back, "silent" the controller no longer answering requests,
// "startupdate" the first answer without waiting for the update's end.
void TestDoserFreshness::step(const QString& s)
{
    if (s == QLatin1String("answer") || s == QLatin1String("startupdate")) {
        QVERIFY(m_doser->needsChecking());
        reply(weightReply());
        QVERIFY(m_doser->fullUpdateRunning());
        if (s == QLatin1String("answer"))
            QTRY_VERIFY_WITH_TIMEOUT(!m_doser->fullUpdateRunning(), UpdateTimeoutMs);
    } else if (s == QLatin1String("lose")) {
        for (int i = 0; i < NoAnswerLimit; ++i)
            reply(weightReply(true));
        QVERIFY(m_doser->needsChecking());
    } else if (s == QLatin1String("read")) {
        reply(weightReply());
    } else if (s == QLatin1String("noanswer")) {
        reply(weightReply(true));
    } else if (s.startsWith(QLatin1String("age:"))) {
        m_now += s.mid(4).toLongLong();
        m_station->checkFreshness();
    } else if (s == QLatin1String("panel:on") || s == QLatin1String("panel:off")) {
        m_station->setPanelPolling(s.endsWith(QLatin1String("on")));
    } else if (s == QLatin1String("silent")) {
        m_answering = false;
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown step ") + s));
    }
}

void TestDoserFreshness::freshness_data()
{
    using R = DoserFreshness::Reason;
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("current");
    QTest::addColumn<int>("reason");
    // The current flags of freshnessChanged in order, repeats left out
    // (F not current, T current).
    QTest::addColumn<QString>("announced");

    const auto row = [](const char* name, const char* steps, bool current, R reason,
                        const char* announced) {
        QTest::newRow(name) << QString::fromLatin1(steps) << current << int(reason)
                            << QString::fromLatin1(announced);
    };
    row("not confirmed since start", "", false, R::NotConfirmed, "");
    row("first answer, full update done", "answer", true, R::Current, "FT");
    row("readings keep the values current", "answer read read read", true, R::Current, "FT");
    row("connection lost", "answer lose", false, R::ConnectionLost, "FTF");
    row("loss reported again stays one loss", "answer lose lose", false, R::ConnectionLost, "FTF");
    row("restored, full update not yet done", "answer lose silent startupdate read read", false,
        R::ConnectionLost, "FTF");
    row("restored, full update incomplete", "answer lose silent answer read", false,
        R::ConnectionLost, "FTF");
    row("restored and full update done", "answer lose answer", true, R::Current, "FTFT");
    row("no reading for the limit exactly", "answer age:2000", true, R::Current, "FT");
    row("no fresh reading beyond the limit", "answer age:2001", false, R::NoFreshReading, "FTF");
    row("readings in time reset the age", "answer age:1500 read age:1500 read age:1500", true,
        R::Current, "FT");
    row("fresh reading again", "answer age:2001 read", true, R::Current, "FTFT");
    row("a no-answer packet is no reading", "answer age:2001 noanswer", false, R::NoFreshReading,
        "FTF");
    row("replies while the panel polls do not count", "answer panel:on age:1500 read age:1500",
        false, R::NoFreshReading, "FTF");
    row("back from the panel, first reading", "answer panel:on age:2001 panel:off read", true,
        R::Current, "FTFT");
    row("aged, then lost: only a full update helps", "answer age:2001 lose silent read", false,
        R::ConnectionLost, "FTF");
    row("aged, lost, restored with a full update", "answer age:2001 lose answer", true, R::Current,
        "FTFT");
}

void TestDoserFreshness::freshness()
{
    QFETCH(QString, steps);
    QFETCH(bool, current);
    QFETCH(int, reason);
    QFETCH(QString, announced);

    QSignalSpy spy(m_station.get(), &DoserStation::freshnessChanged);
    QDateTime readBeforeLoss;
    for (const QString& s : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (s == QLatin1String("lose"))
            readBeforeLoss = m_station->freshness(0).lastGoodReading();
        const bool wasCurrent = m_station->valuesCurrent(0);
        const qsizetype before = spy.count();
        step(s);
        if (QTest::currentTestFailed())
            return;
        // A reading that finds the values current is not announced.
        if (s == QLatin1String("read") && wasCurrent)
            QCOMPARE(spy.count(), before);
    }
    const DoserFreshness& f = m_station->freshness(0);
    QCOMPARE(f.isCurrent(), current);
    QCOMPARE(m_station->valuesCurrent(0), current);
    QCOMPARE(int(f.reason()), reason);
    QString flags;
    for (const QList<QVariant>& args : std::as_const(spy)) {
        QCOMPARE(args.at(0).toInt(), 0);
        const QChar flag = args.at(1).toBool() ? QLatin1Char('T') : QLatin1Char('F');
        if (!flags.endsWith(flag))
            flags += flag;
    }
    QCOMPARE(flags, announced);
    // While not current the last announcement carries the time shown.
    if (!current && !spy.isEmpty())
        QCOMPARE(spy.last().at(2).toDateTime(), f.lastGoodReading());
    // Anything read at all leaves its time; the loss keeps the time of the
    // last reading before it until something is read again.
    QCOMPARE(f.lastGoodReading().isValid(), steps.contains(QLatin1String("answer")));
    QCOMPARE(f.lostSince().isValid(), reason == int(DoserFreshness::Reason::ConnectionLost));
    if (steps.endsWith(QLatin1String("lose")))
        QCOMPARE(f.lastGoodReading(), readBeforeLoss);
}

// Not current is a mark on the values, not their loss: the record keeps what
// was read last, and the first update after the return replaces it.
void TestDoserFreshness::valuesStayInTheRecordWhileNotCurrent()
{
    step(QStringLiteral("answer"));
    QCOMPARE(m_station->record(0).weight, 82.0);
    step(QStringLiteral("lose"));
    QVERIFY(!m_station->valuesCurrent(0));
    QCOMPARE(m_station->record(0).weight, 82.0);
    // An index that is no doser is never current.
    QVERIFY(!m_station->valuesCurrent(1));
    QVERIFY(!m_station->valuesCurrent(-1));
}

QTEST_GUILESS_MAIN(TestDoserFreshness)
#include "tst_doserfreshness.moc"
