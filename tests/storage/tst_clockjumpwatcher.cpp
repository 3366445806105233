// Watcher of clock changes: with both clocks stepped by the test, a jump of
// the wall clock forward or back beyond the threshold gives one line with the
// time it would have shown and the time it shows; a small step or a drift
// spread over many checks gives none.
#include "platform/recordslanguage.h"
#include "storage/clockjumpwatcher.h"

#include <QSignalSpy>
#include <QTest>

class TestClockJumpWatcher : public QObject
{
    Q_OBJECT

    QDateTime m_wall;
    qint64 m_monotonic = 0;

    // Both clocks go on by ms; the wall clock is then set by jumpMs.
    void elapse(qint64 ms, qint64 jumpMs = 0)
    {
        m_monotonic += ms;
        m_wall = m_wall.addMSecs(ms + jumpMs);
    }

private slots:
    void initTestCase() { RecordsLanguage::apply(RecordsLanguage::Language::Russian); }
    void init()
    {
        m_wall = QDateTime(QDate(2026, 12, 14), QTime(10, 0, 0));
        m_monotonic = 5'000'000;
    }

    void jump_data()
    {
        QTest::addColumn<qint64>("jumpMs");
        QTest::addColumn<QString>("line");
        QTest::newRow("forward an hour and a half")
            << qint64(90 * 60 * 1000)
            << "время станции изменено: 2026.12.14 10:00:01 -> 2026.12.14 11:30:01";
        QTest::newRow("back ten minutes")
            << qint64(-10 * 60 * 1000)
            << "время станции изменено: 2026.12.14 10:00:01 -> 2026.12.14 09:50:01";
        QTest::newRow("back over midnight")
            << qint64(-11 * 3600 * 1000)
            << "время станции изменено: 2026.12.14 10:00:01 -> 2026.12.13 23:00:01";
        QTest::newRow("just over the threshold")
            << ClockJumpWatcher::kJumpThresholdMs + 1000
            << "время станции изменено: 2026.12.14 10:00:01 -> 2026.12.14 10:00:04";
        QTest::newRow("at the threshold") << ClockJumpWatcher::kJumpThresholdMs << QString();
        QTest::newRow("below the threshold, forward") << qint64(1500) << QString();
        QTest::newRow("below the threshold, back") << qint64(-1500) << QString();
    }
    void jump()
    {
        QFETCH(qint64, jumpMs);
        QFETCH(QString, line);
        ClockJumpWatcher w([this] { return m_wall; }, [this] { return m_monotonic; });
        QSignalSpy spy(&w, &ClockJumpWatcher::logLine);
        QCOMPARE(w.check(), QString()); // the first reading
        elapse(1000, jumpMs);
        QCOMPARE(w.check(), line);
        QCOMPARE(spy.count(), line.isEmpty() ? 0 : 1);
        if (!line.isEmpty())
            QCOMPARE(spy.at(0).at(0).toString(), line);
        // the new time is the reference from now on
        elapse(1000);
        QCOMPARE(w.check(), QString());
        QCOMPARE(spy.count(), line.isEmpty() ? 0 : 1);
    }

    // A time sync's small steps, each below the threshold, add up to more
    // than it without a line: each check starts from the last reading.
    void smallStepsAddUpWithoutALine()
    {
        ClockJumpWatcher w([this] { return m_wall; }, [this] { return m_monotonic; });
        QSignalSpy spy(&w, &ClockJumpWatcher::logLine);
        w.check();
        for (int i = 0; i < 10; ++i) {
            elapse(1000, 1500);
            w.check();
        }
        QCOMPARE(spy.count(), 0);
        QCOMPARE(m_wall, QDateTime(QDate(2026, 12, 14), QTime(10, 0, 25)));
    }

    // Checks far apart (a busy or sleeping timer) compare the clocks over
    // the whole gap: no line for the time that passed.
    void longGapIsNoJump()
    {
        ClockJumpWatcher w([this] { return m_wall; }, [this] { return m_monotonic; });
        w.check();
        elapse(6 * 3600 * 1000);
        QCOMPARE(w.check(), QString());
    }

    // start() takes a fresh first reading: a change while stopped is not
    // reported as a jump.
    void startTakesAFreshReading()
    {
        ClockJumpWatcher w([this] { return m_wall; }, [this] { return m_monotonic; });
        w.start();
        w.stop();
        elapse(1000, 3600 * 1000);
        w.start();
        w.stop();
        elapse(1000, 3600 * 1000);
        QCOMPARE(
            w.check(),
            QStringLiteral("время станции изменено: 2026.12.14 11:00:02 -> 2026.12.14 12:00:02"));
    }

    void englishRecords()
    {
        ClockJumpWatcher w([this] { return m_wall; }, [this] { return m_monotonic; });
        w.check();
        elapse(1000, -3600 * 1000);
        QVERIFY(RecordsLanguage::apply(RecordsLanguage::Language::English));
        const QString line = w.check();
        RecordsLanguage::apply(RecordsLanguage::Language::Russian);
        QCOMPARE(line, QStringLiteral(
                           "station clock changed: 2026.12.14 10:00:01 -> 2026.12.14 09:00:01"));
    }

    // The system's clocks go on together: no line between two readings.
    void systemClocksAgree()
    {
        ClockJumpWatcher w;
        QCOMPARE(w.check(), QString());
        QTest::qWait(50);
        QCOMPARE(w.check(), QString());
    }
};

QTEST_GUILESS_MAIN(TestClockJumpWatcher)
#include "tst_clockjumpwatcher.moc"
