// The shift chart page against a model read from a prepared history: what
// its series hold (doses split by the band, hourly bars), that it redraws
// only for changed data and not more than once per interval, that it does
// nothing while hidden, and that a drag moves the dose chart's window.
#include "station/shiftchartmodel.h"
#include "storage/sqlitedatabase.h"
#include "storage/weighthistory.h"
#include "ui/shiftchartpage.h"

#include <QLineSeries>
#include <QPointingDevice>
#include <QScatterSeries>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace
{
const QString kDoser = QStringLiteral("1000");

QList<double> ys(const QXYSeries* s)
{
    QList<double> out;
    for (const QPointF& p : s->points())
        out << p.y();
    return out;
}
} // namespace

class TestShiftChartPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<SqliteDatabase> m_db;
    QDateTime m_now;
    int m_nextTask = 1;

    void addPeriod(int id, const QDateTime& begin)
    {
        QCOMPARE(m_db->query(
                     QStringLiteral("INSERT INTO Batch (id, doser_id, doser_name, date_begin, "
                                    "time_begin, weight_scale_begin, decimal_digits_begin, "
                                    "uploaded_weight_total_begin) VALUES (?, ?, 'дозатор 1', ?, ?, "
                                    "1, 1, '0');"),
                     {QString::number(id), kDoser, begin.toString(QStringLiteral("yyyy.MM.dd")),
                      begin.toString(QStringLiteral("hh:mm:ss"))}),
                 0);
    }
    void addDose(int period, int minutesAgo, const QString& kg)
    {
        const QDateTime t = m_now.addSecs(-60 * minutesAgo);
        QCOMPARE(m_db->query(QStringLiteral("INSERT INTO Task (id, batch_id, doser_id, doser_name, "
                                            "date, time, uploaded_weight) VALUES (?, ?, ?, "
                                            "'дозатор 1', ?, ?, ?);"),
                             {QString::number(m_nextTask++), QString::number(period), kDoser,
                              t.toString(QStringLiteral("yyyy.MM.dd")),
                              t.toString(QStringLiteral("hh:mm:ss")), kg}),
                 0);
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_db.reset();
        QFile::remove(m_dir.path() + QStringLiteral("/data/data.sqlite"));
        bool ok = false;
        m_db.reset(WeightHistory::openDatabase(m_dir.path() + QStringLiteral("/data/"), &ok));
        QVERIFY(m_db && ok);
        // whole seconds, as the rows store them
        m_now = QDateTime::currentDateTime();
        m_now.setTime(QTime(m_now.time().hour(), m_now.time().minute(), m_now.time().second()));
        m_nextTask = 1;
    }
    void cleanup() { m_db.reset(); }

    void seriesFollowTheModel()
    {
        addPeriod(1, m_now.addSecs(-40 * 60));
        addDose(1, 35, QStringLiteral("10.0"));
        addDose(1, 25, QStringLiteral("10.3"));
        addDose(1, 15, QStringLiteral("9.9"));
        addDose(1, 5, QStringLiteral("9.7"));
        ShiftChartModel model;
        model.setDatabase(m_db.get());
        ShiftChartPage page(&model);
        page.resize(1024, 600);
        model.setPeriod(kDoser, 1);
        model.setBand(10.0, 0.2, 0.2);
        QTest::qWait(ShiftChartPage::kRefreshIntervalMs + 200);
        QCOMPARE(page.redrawCount(), 0); // hidden: nothing drawn

        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.redrawCount(), 1);
        QCOMPARE(ys(page.inBandSeries()), (QList<double>{10.0, 9.9}));
        QCOMPARE(ys(page.outOfBandSeries()), (QList<double>{10.3, 9.7}));
        QCOMPARE(page.inBandSeries()->points().first().x(),
                 double(m_now.addSecs(-35 * 60).toMSecsSinceEpoch()));
        // bars: four corners each, the heights add up to the period's weight
        const QList<QPointF> bars = page.hourBars()->points();
        QCOMPARE(bars.size() % 4, 0);
        QVERIFY(!bars.isEmpty());
        double heights = 0;
        for (int i = 1; i < bars.size(); i += 4)
            heights += bars.at(i).y();
        QCOMPARE(heights, 10.0 + 10.3 + 9.9 + 9.7);
        QVERIFY(page.headerText().contains(QStringLiteral("доз: 4")));

        // several changes in a row make one redraw, not before the interval
        addDose(1, 1, QStringLiteral("10.1"));
        QVERIFY(model.readNewDoses());
        model.setBand(10.0, 0.08, 0.08);
        QCOMPARE(page.redrawCount(), 1);
        QTRY_COMPARE(page.redrawCount(), 2);
        QCOMPARE(ys(page.inBandSeries()), (QList<double>{10.0}));
        QCOMPARE(ys(page.outOfBandSeries()), (QList<double>{10.3, 9.9, 9.7, 10.1}));
        // no change, no redraw
        QTest::qWait(2 * ShiftChartPage::kRefreshIntervalMs + 200);
        QCOMPARE(page.redrawCount(), 2);

        // hidden again: changes wait until it is shown
        page.hide();
        model.setBand(9.0, 0.1, 0.1);
        QTest::qWait(ShiftChartPage::kRefreshIntervalMs + 200);
        QCOMPARE(page.redrawCount(), 2);
        page.show();
        QCOMPARE(page.redrawCount(), 3);
        QCOMPARE(page.inBandSeries()->points().size(), 0);
    }

    // A drag to the right shows older doses; one back to the end follows
    // the newest again.
    void dragMovesTheDoseWindow()
    {
        addPeriod(1, m_now.addSecs(-5 * 3600));
        for (int minutes : {290, 200, 120, 80, 1})
            addDose(1, minutes, QString::number(minutes));
        ShiftChartModel model;
        model.setDatabase(m_db.get());
        model.setPeriod(kDoser, 1);
        ShiftChartPage page(&model);
        page.resize(1024, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(ys(page.inBandSeries()), QList<double>{1}); // the last hour

        QWidget* view = page.findChild<QWidget*>(QStringLiteral("doseChartView"));
        QVERIFY(view);
        QWidget* surface = static_cast<QAbstractScrollArea*>(view)->viewport();
        const int y = surface->height() / 2;
        const qint64 end0 = page.doseWindowEnd();
        QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(100, y));
        for (int x = 150; x <= 600; x += 50)
            QTest::mouseMove(surface, QPoint(x, y));
        QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(600, y));
        // 500 pixels of a plot narrower than the page: more than half an hour
        QVERIFY2(end0 - page.doseWindowEnd() > ShiftChartPage::kDoseSpanMs / 2,
                 qPrintable(QString::number(end0 - page.doseWindowEnd())));
        QCOMPARE(ys(page.inBandSeries()), QList<double>{80});

        // a new dose does not move a window the operator moved
        addDose(1, 0, QStringLiteral("7"));
        QVERIFY(model.readNewDoses());
        QTRY_COMPARE(page.redrawCount(), 2);
        QCOMPARE(ys(page.inBandSeries()), QList<double>{80});

        // as far back as the period goes, and no further
        page.panDoses(100000);
        QCOMPARE(ys(page.inBandSeries()), (QList<double>{290}));
        // back to the end: the newest doses again, and it follows them
        QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(600, y));
        QTest::mouseMove(surface, QPoint(10, y));
        page.panDoses(-100000);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(10, y));
        QCOMPARE(ys(page.inBandSeries()), (QList<double>{1, 7}));
        addDose(1, 0, QStringLiteral("8"));
        QVERIFY(model.readNewDoses());
        QTRY_COMPARE(page.redrawCount(), 3);
        QCOMPARE(ys(page.inBandSeries()), (QList<double>{1, 7, 8}));
    }

    // A finger on a touch screen pans the same way (the touch reaches the
    // chart as the mouse drag Qt makes of it).
    void fingerDragPans()
    {
        addPeriod(1, m_now.addSecs(-5 * 3600));
        for (int minutes : {200, 80, 1})
            addDose(1, minutes, QString::number(minutes));
        ShiftChartModel model;
        model.setDatabase(m_db.get());
        model.setPeriod(kDoser, 1);
        ShiftChartPage page(&model);
        page.resize(1024, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(ys(page.inBandSeries()), QList<double>{1});
        QWidget* view = page.findChild<QWidget*>(QStringLiteral("doseChartView"));
        QVERIFY(view);
        QWidget* surface = static_cast<QAbstractScrollArea*>(view)->viewport();
        const int y = surface->height() / 2;
        // the test owns the device it registers
        const std::unique_ptr<QPointingDevice> screen(QTest::createTouchDevice());
        QTest::touchEvent(surface, screen.get()).press(0, QPoint(100, y));
        for (int x = 150; x <= 600; x += 50)
            QTest::touchEvent(surface, screen.get()).move(0, QPoint(x, y));
        QTest::touchEvent(surface, screen.get()).release(0, QPoint(600, y));
        QCOMPARE(ys(page.inBandSeries()), QList<double>{80});
    }

    // The total has one decimal as every weight of the main screen; the
    // band is the controller's: set 10 with +0.5 and -0.2 leaves 9.6 out.
    void totalAndAsymmetricBand()
    {
        addPeriod(1, m_now.addSecs(-40 * 60));
        ShiftChartModel model;
        model.setDatabase(m_db.get());
        ShiftChartPage page(&model);
        page.resize(1024, 600);
        model.setPeriod(kDoser, 1);
        model.setBand(10.0, 0.5, 0.2);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY2(page.headerText().endsWith(QStringLiteral("всего: 0.0 кг")),
                 qPrintable(page.headerText()));
        addDose(1, 20, QStringLiteral("9.6"));
        addDose(1, 10, QStringLiteral("10.4"));
        QVERIFY(model.readNewDoses());
        QTRY_COMPARE(ys(page.outOfBandSeries()), QList<double>{9.6});
        QCOMPARE(ys(page.inBandSeries()), QList<double>{10.4});
        QVERIFY2(page.headerText().endsWith(QStringLiteral("всего: 20.0 кг")),
                 qPrintable(page.headerText()));
    }

    void noPeriod()
    {
        ShiftChartModel model;
        model.setDatabase(m_db.get());
        ShiftChartPage page(&model);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.headerText(), QStringLiteral("нет открытого отчётного периода"));
        QVERIFY(page.inBandSeries()->points().isEmpty());
        QVERIFY(page.hourBars()->points().isEmpty());
    }
};

QTEST_MAIN(TestShiftChartPage)
#include "tst_shiftchartpage.moc"
