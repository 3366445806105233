// Whether the station counts a doser's values as current, without a screen
// and without a bus: the replies are handed to the device as its link would
// hand them (the device's requests stop at a test responder that answers
// them, or stays silent), and the age of the values follows a test clock.
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "bus/serialport.h"
#include "common/freshnesssteps.h"
#include "devices/b358.h"
#include "station/doserstation.h"

namespace
{
constexpr int NoAnswerLimit = 5;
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
    void timesAreShownAsLocalTime_data();
    void timesAreShownAsLocalTime();

private:
    SerialPort m_port{QString()};
    std::unique_ptr<DoserStation> m_station;
    std::unique_ptr<B358> m_doser;
    std::unique_ptr<FreshnessSteps::Driver> m_driver;
};

void TestDoserFreshness::init()
{
    m_station = std::make_unique<DoserStation>();
    // As the window creates it: active, and not confirmed until it answers.
    m_doser = std::make_unique<B358>(&m_port, 1, 0, 0, 0, false, true, true);
    m_doser->setNoAnswerLimit(NoAnswerLimit);
    m_doser->setDeviceName(QStringLiteral("дозатор 1"));
    m_driver = std::make_unique<FreshnessSteps::Driver>(m_station.get(), m_doser.get());
    QCOMPARE(m_station->addDoser(m_doser.get()), 0);
    // The passes are not wanted here: the steps say what is read.
    m_station->stop();
}

void TestDoserFreshness::cleanup()
{
    m_driver.reset();
    m_station->removeDosers();
    m_doser.reset();
    m_station.reset();
}

// The steps are those of FreshnessSteps (common/freshnesssteps.h).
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
    // Nobody asks: the station's own check finds the age, also after readings
    // and after the values were current again.
    row("ages by itself", "answer stale:2001", false, R::NoFreshReading, "FTF");
    row("ages by itself after readings", "answer read age:1500 read stale:2001", false,
        R::NoFreshReading, "FTF");
    row("ages by itself again", "answer stale:2001 read stale:2001", false, R::NoFreshReading,
        "FTFTF");
    row("a no-answer packet is no reading", "answer age:2001 noanswer", false, R::NoFreshReading,
        "FTF");
    // The passes go on while the panel is on screen: its readings count.
    row("readings while the panel is shown count", "answer panel:on age:1500 read age:1500",
        true, R::Current, "FT");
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
        m_driver->step(s);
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
    m_driver->step(QStringLiteral("answer"));
    QCOMPARE(m_station->record(0).weight, double(FreshnessSteps::kReplyValue));
    m_driver->step(QStringLiteral("lose"));
    QVERIFY(!m_station->valuesCurrent(0));
    QCOMPARE(m_station->record(0).weight, 82.0);
    // An index that is no doser is never current.
    QVERIFY(!m_station->valuesCurrent(1));
    QVERIFY(!m_station->valuesCurrent(-1));
}

QTEST_GUILESS_MAIN(TestDoserFreshness)
// The station stamps readings in UTC (no time zone look-up per reply); the
// times it gives out are the local ones the screen shows, in a zone away
// from UTC too.
void TestDoserFreshness::timesAreShownAsLocalTime_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<bool>("stampedInUtc");
    QTest::newRow("UTC+3, stamped in UTC") << QByteArray("Europe/Moscow") << true;
    QTest::newRow("UTC+3, stamped in local time") << QByteArray("Europe/Moscow") << false;
    QTest::newRow("UTC-5, stamped in UTC") << QByteArray("America/New_York") << true;
}

void TestDoserFreshness::timesAreShownAsLocalTime()
{
    QFETCH(QByteArray, zone);
    QFETCH(bool, stampedInUtc);
    const QByteArray oldZone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", zone);
    const auto restore = qScopeGuard([&] {
        if (hadZone)
            qputenv("TZ", oldZone);
        else
            qunsetenv("TZ");
    });
    const QDateTime instant = QDateTime(QDate(2026, 12, 14), QTime(4, 5, 6), Qt::UTC);
    const QDateTime stamp = stampedInUtc ? instant : instant.toLocalTime();
    DoserFreshness f;
    f.connectionLost(stamp);
    f.freshReading(DoserFreshness::staleAfterMs, stamp);
    for (const QDateTime& shown : {f.lastGoodReading(), f.lostSince()}) {
        if (!shown.isValid())
            continue; // a fresh reading alone does not end the loss's date
        QCOMPARE(shown.timeSpec(), Qt::LocalTime);
        QCOMPARE(shown, instant);
        QCOMPARE(shown.toString(QStringLiteral("hh:mm:ss")),
                 instant.toLocalTime().toString(QStringLiteral("hh:mm:ss")));
        QVERIFY(shown.toString(QStringLiteral("hh:mm:ss")) != QStringLiteral("04:05:06"));
    }
    QVERIFY(f.lastGoodReading().isValid());
}

#include "tst_doserfreshness.moc"
