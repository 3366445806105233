// The station's poll loop, built by the main window, against the simulated controller on a
// pseudo-terminal: the doser is polled from the start, the first answer
// brings a full update, queued writes go out in order in one pass, the slow
// list is read one entry every second pass, and a lost connection is followed
// by a new full update when the controller answers again, also when the
// controller answers only with replies the station cannot take. The weight
// is on the main screen as soon as the pass has read it.
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>
#include <memory>

#include "app/mainwindow.h"
#include "bus/portkeeper.h"
#include "bus/serialport.h"
#include "common/modalanswerer.h"
#include "common/simprocess.h"
#include "common/steppedline.h"
#include "devices/b358.h"
#include "devices/velk21device.h"
#include "protocol/b358commandtable.h"
#include "station/dosertexts.h"
#include "widgets/commandlineedit.h"
#include "storage/sqlitedatabase.h"
#include "ui_mainwindow.h"

namespace
{
struct Request {
    bool write;
    int code;
    int param;
    quint32 raw;
    int digits;
};

// Records every request the doser hands to its link.
struct RequestLog : QObject {
    QList<Request> list;
    explicit RequestLog(VELK21Device* d)
    {
        connect(d, &VELK21Device::requestSignal, this, [this](VELK21DataPacket p) {
            list.append({bool(p.zerobyte & Velk21::DataWrite), p.code, p.index,
                         quint32(p.data[0]) | quint32(p.data[1]) << 8 | quint32(p.data[2]) << 16,
                         p.data[3]});
        });
    }
    QList<int> keysFrom(int from) const
    {
        QList<int> keys;
        for (int i = from; i < list.size(); ++i)
            keys << commandKey(quint8(list[i].code), quint8(list[i].param));
        return keys;
    }
};

QList<int> fullUpdateKeys()
{
    QList<int> keys;
    for (const auto& row : B358CommandTable::rows())
        if (row.fullUpdate)
            keys << row.key();
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Longest wait for one pass by hand (a full update included); never asserted as a time.
constexpr int passTimeoutMs = 30000;

const QList<int> fastKeys{commandKey(0, 0), commandKey(0, 6)};
const QList<int> slowKeys{
    commandKey(0, 5),  commandKey(0, 8),  commandKey(32, 0), commandKey(44, 0), commandKey(54, 0),
    commandKey(60, 0), commandKey(64, 0), commandKey(65, 0), commandKey(88, 0), commandKey(33, 0),
    commandKey(34, 0), commandKey(61, 0), commandKey(63, 0), commandKey(80, 0)};
} // namespace

class TestKernelSim : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pollsFromStartWithFullUpdate();
    void writesGoOutInOrderOncePerPass();
    void inactiveDeviceDrainsQueueSilently();
    void slowListOneEntryEverySecondPass();
    void lostConnectionThenFullUpdateAgain();
    void garbageOnlyIsLostConnection_data();
    void garbageOnlyIsLostConnection();
    void unpluggedPortComesBack();
    void panelOnScreenIsReadInThePasses();
    void panelWriteGoesThroughTheWriteQueue();
    void weightShownWhenReadNotAtPassEnd();

private:
    // MainWindow started on the simulator, polling stopped: passes are run by
    // hand so that their content can be checked.
    void startStation();

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<SimTest::Sim> m_sim;
    std::unique_ptr<ModalAnswerer> m_answerer;
    std::unique_ptr<MainWindow> m_line;
    // One pass run by hand, to its end.
    void runPass();
    DoserStation* station() { return m_line->station(); }
    std::unique_ptr<RequestLog> m_log;
    B358* m_doser = nullptr;
};

void TestKernelSim::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("LINE_STATION_HOME", m_home->path().toLocal8Bit());
    m_sim = std::make_unique<SimTest::Sim>();
    QVERIFY2(m_sim->startWithControl(m_home->path()),
             "the simulator (LINE_STATION_SIM) did not start");
    qputenv("LINE_STATION_COM1", m_sim->path.toLocal8Bit());
    m_answerer = std::make_unique<ModalAnswerer>();
}

void TestKernelSim::cleanup()
{
    m_log.reset();
    if (m_line)
        m_line->close();
    m_line.reset();
    m_answerer.reset();
    m_sim.reset();
    m_home.reset();
}

void TestKernelSim::runPass()
{
    PollLoop* poll = station()->pollLoop();
    QTRY_VERIFY_WITH_TIMEOUT(poll->isIdle(), passTimeoutMs);
    if (!poll->runPass())
        return; // the panel polls the device itself: the pass stays out
    QTRY_VERIFY_WITH_TIMEOUT(poll->isIdle(), passTimeoutMs);
}

void TestKernelSim::startStation()
{
    m_line = std::make_unique<MainWindow>(steppedLine());
    m_line->show();
    m_line->initAfterShow();
    QVERIFY(m_line->serialPort().isOpen());
    station()->stop();
    QCOMPARE(m_line->doserDevices().size(), 1);
    m_doser = m_line->doserDevices().first();
    m_log = std::make_unique<RequestLog>(m_doser);
}

void TestKernelSim::pollsFromStartWithFullUpdate()
{
    startStation();
    QCOMPARE(m_doser->getDeviceName(), QString("дозатор 1"));
    QCOMPARE(m_doser->noAnswerLimit(), 5);
    QCOMPARE(station()->record(0).doserId, QString("1000"));
    QCOMPARE(station()->record(0).address, 1);
    QVERIFY(m_doser->needsChecking());
    // Polling runs from the setup on; let it poll by itself.
    station()->start();
    QTRY_VERIFY_WITH_TIMEOUT(!m_doser->needsChecking() && m_log->list.size() > 100, 20000);
    station()->stop();
    QTRY_VERIFY_WITH_TIMEOUT(station()->pollLoop()->isIdle(), passTimeoutMs);

    // The first answer was followed by the full update: every full-update
    // command once, in table order, right after the first read.
    const QList<int> all = m_log->keysFrom(0);
    QCOMPARE(all.first(), commandKey(0, 0));
    const QList<int> update = fullUpdateKeys();
    QCOMPARE(all.mid(1, update.size()), update);
    for (const Request& r : m_log->list)
        QVERIFY(!r.write);
    // Then the kernel's reads: only fast and slow entries.
    for (int key : all.mid(1 + update.size()))
        QVERIFY2(fastKeys.contains(key) || slowKeys.contains(key),
                 qPrintable(QString::number(key)));
    // The wait dialog named the doser and is gone again.
    bool labelSeen = false;
    for (QLabel* l : m_line->findChildren<QLabel*>())
        labelSeen |= l->text() == QString("опрос параметров: дозатор 1");
    QVERIFY(labelSeen);
    for (QDialog* d : m_line->findChildren<QDialog*>())
        QVERIFY(!d->isVisible());
    // The answers reached the doser record.
    QCOMPARE(station()->record(0).decimalDigits, m_doser->weightDigits());
    QCOMPARE(station()->record(0).weightUnit, m_doser->weightUnit());
}

void TestKernelSim::writesGoOutInOrderOncePerPass()
{
    startStation();
    runPass(); // first answer and full update
    QVERIFY(!m_doser->needsChecking());
    const int digits = m_doser->weightDigits();
    QVERIFY(digits >= 0);
    QList<CommandQueueEntry>& queue = station()->pollLoop()->writeQueue();
    QVERIFY(PollLoop::enqueue(queue, m_doser, 32, 0, 2.5, digits));
    QVERIFY(PollLoop::enqueue(queue, m_doser, 80, 0, 1.5, 2));
    QVERIFY(PollLoop::enqueue(queue, m_doser, 63, 0, 7, 0));
    QVERIFY(!PollLoop::enqueue(queue, m_doser, 32, 0, 2.5, digits)); // duplicate
    const int from = m_log->list.size();
    runPass();
    QVERIFY(queue.isEmpty());
    const QList<Request> pass = m_log->list.mid(from);
    QVERIFY(pass.size() >= 5);
    QCOMPARE(pass[0].write, true);
    QCOMPARE(pass[0].code, 32);
    QCOMPARE(pass[1].code, 80);
    QCOMPARE(pass[1].raw, 150u);
    QCOMPARE(pass[1].digits, 2);
    QCOMPARE(pass[2].code, 63);
    QCOMPARE(pass[2].raw, 7u);
    for (int i = 3; i < pass.size(); ++i)
        QVERIFY(!pass[i].write);
    QCOMPARE(pass[3].code, 0);
    QCOMPARE(pass[4].param, 6);
    // The controller took the dose weight: the next reads bring it back.
    for (int i = 0; i < 30 && station()->record(0).doseWeight != 2.5; ++i)
        runPass();
    QCOMPARE(station()->record(0).doseWeight, 2.5);
}

void TestKernelSim::inactiveDeviceDrainsQueueSilently()
{
    startStation();
    runPass();
    m_doser->setDeviceActive(false);
    QList<CommandQueueEntry>& queue = station()->pollLoop()->writeQueue();
    PollLoop::enqueue(queue, m_doser, 32, 0, 3, 0);
    PollLoop::enqueue(queue, m_doser, 33, 0, 1, 0);
    PollLoop::enqueue(queue, m_doser, 43, 0, 0, 0);
    const int from = m_log->list.size();
    runPass();
    runPass();
    QVERIFY(queue.isEmpty());
    QCOMPARE(m_log->list.size(), from);
}

void TestKernelSim::slowListOneEntryEverySecondPass()
{
    startStation();
    runPass(); // pass 1: first answer, full update
    QList<QList<int>> passes;
    for (int pass = 2; pass <= 33; ++pass) {
        const int from = m_log->list.size();
        runPass();
        passes << m_log->keysFrom(from);
    }
    // Pass p is passes[p - 2]. Fast entries every pass, first.
    for (const QList<int>& keys : passes)
        QCOMPARE(keys.mid(0, 2), fastKeys);
    QList<int> slow;
    for (int p = 2; p <= 33; ++p) {
        const QList<int> extra = passes[p - 2].mid(2);
        const bool odd = p % 2 == 1;
        if (odd || p == 30) {
            QVERIFY2(extra.isEmpty(), qPrintable(QString("pass %1").arg(p)));
        } else {
            QCOMPARE(extra.size(), 1);
            slow << extra.first();
        }
    }
    // The 14 entries in table order, an idle pass pair (29, 30), then again.
    QCOMPARE(slow.mid(0, 14), slowKeys);
    QCOMPARE(slow.mid(14), (QList<int>{slowKeys[0]}));
}

void TestKernelSim::lostConnectionThenFullUpdateAgain()
{
    startStation();
    runPass();
    QVERIFY(!m_doser->needsChecking());
    QSignalSpy lost(m_doser, &VELK21Device::connectionLost);
    QVERIFY(m_sim->controlCommand("fault silence").startsWith("ok"));
    // Each pass makes two or three unanswered reads; five in a row mean loss.
    for (int i = 0; i < 4 && lost.isEmpty(); ++i)
        runPass();
    QCOMPARE(lost.count(), 1);
    QVERIFY(m_doser->needsChecking());
    QVERIFY(m_sim->controlCommand("fault none").startsWith("ok"));
    const int from = m_log->list.size();
    runPass(); // the first answer starts the full update
    QVERIFY(!m_doser->needsChecking());
    const QList<int> keys = m_log->keysFrom(from);
    const QList<int> update = fullUpdateKeys();
    QCOMPARE(keys.mid(1, update.size()), update);
}

void TestKernelSim::garbageOnlyIsLostConnection_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("silence") << "fault silence";
    QTest::newRow("bad checksum") << "fault badcrc";
    QTest::newRow("another sender") << "fault sender 2";
}

void TestKernelSim::garbageOnlyIsLostConnection()
{
    QFETCH(QString, fault);
    // Generous bounds for a loaded machine; the times are printed, not
    // asserted.
    constexpr int lossWaitMs = 15000;
    constexpr int returnWaitMs = 30000;
    startStation();
    QTextBrowser* alarm = m_line->form()->b358TextBrowser;
    station()->start();
    QTRY_VERIFY_WITH_TIMEOUT(!m_doser->needsChecking(), returnWaitMs);

    QSignalSpy lost(m_doser, &VELK21Device::connectionLost);
    QElapsedTimer clock;
    QVERIFY(m_sim->controlCommand(fault).startsWith("ok fault"));
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(!lost.isEmpty(), lossWaitMs);
    qInfo("%s: connection lost after %lld ms", qPrintable(fault), clock.elapsed());
    QVERIFY(m_doser->needsChecking());
    QTRY_VERIFY_WITH_TIMEOUT(alarm->toPlainText().contains(QStringLiteral("Нет связи")),
                             lossWaitMs);

    QVERIFY(m_sim->controlCommand("fault none").startsWith("ok fault"));
    clock.restart();
    QTRY_VERIFY_WITH_TIMEOUT(!m_doser->needsChecking() &&
                                 alarm->toPlainText().contains(QStringLiteral("Связь установлена")),
                             returnWaitMs);
    qInfo("%s: connection back after %lld ms", qPrintable(fault), clock.elapsed());
    station()->stop();
    QTRY_VERIFY_WITH_TIMEOUT(station()->pollLoop()->isIdle(), passTimeoutMs);
}

void TestKernelSim::unpluggedPortComesBack()
{
    constexpr int lossWaitMs = 15000;
    constexpr int returnWaitMs = 30000;
    // The station reaches the simulator through a link, as through a fixed
    // device name; the simulator's pseudo-terminal goes away and a new one
    // takes the link, as a pulled and replugged adapter would.
    m_sim.reset();
    m_sim = std::make_unique<SimTest::Sim>();
    const QString link = m_home->path() + QStringLiteral("/ttyBus");
    QVERIFY(m_sim->startWithControl(m_home->path(), {QStringLiteral("--link"), link}));
    qputenv("LINE_STATION_COM1", link.toLocal8Bit());
    startStation();
    PortKeeper* keeper = m_line->portKeeper();
    QVERIFY(keeper);
    QSignalSpy portLost(keeper, &PortKeeper::portLost);
    QSignalSpy portBack(keeper, &PortKeeper::portRestored);
    QSignalSpy doserLost(m_doser, &VELK21Device::connectionLost);
    station()->start();
    QTRY_VERIFY_WITH_TIMEOUT(!m_doser->needsChecking(), returnWaitMs);

    QElapsedTimer clock;
    QCOMPARE(m_sim->controlCommand("unplug"), QString("ok unplug"));
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(portLost.count() == 1 && !doserLost.isEmpty(), lossWaitMs);
    qInfo("port closed and doser lost after %lld ms", clock.elapsed());
    QVERIFY(!m_line->serialPort().isOpen());
    QVERIFY(m_doser->needsChecking());
    // Unplugged for a while: attempts to open fail quietly, the loss is
    // announced once.
    QTest::qWait(2 * PortKeeper::reopenFirstDelayMs + 500);
    QCOMPARE(portLost.count(), 1);
    QCOMPARE(portBack.count(), 0);

    QVERIFY(m_sim->controlCommand("replug").startsWith("ok replug"));
    clock.restart();
    QTRY_VERIFY_WITH_TIMEOUT(portBack.count() == 1 && !m_doser->needsChecking(), returnWaitMs);
    qInfo("port open and doser polled again after %lld ms", clock.elapsed());
    QVERIFY(m_line->serialPort().isOpen());
    QCOMPARE(portLost.count(), 1);
    station()->stop();
    QTRY_VERIFY_WITH_TIMEOUT(station()->pollLoop()->isIdle(), passTimeoutMs);

    // One event-log line for each.
    SqliteDatabase* log = m_line->eventLogDb();
    QVERIFY(log);
    for (const QString& text :
         {PortKeeper::portLostText("COM1"), PortKeeper::portRestoredText("COM1")}) {
        QCOMPARE(log->query("SELECT COUNT(*) FROM Log WHERE log_str = ?;", {text}), 0);
        QCOMPARE(log->value(0, 0), QString("1"));
    }
}

void TestKernelSim::panelOnScreenIsReadInThePasses()
{
    startStation();
    runPass();
    QVERIFY(!m_doser->needsChecking());
    auto* tabs = m_line->findChild<QTabWidget*>("lineTabWidget");
    QVERIFY(tabs);
    QList<int> fastKeys;
    for (const CommandQueueEntry& e : station()->pollLoop()->fastPolls())
        fastKeys << commandKey(quint8(e.code), quint8(e.param));
    const int fast = int(fastKeys.size());
    QVERIFY(fast > 0);
    tabs->setCurrentIndex(1); // "doser_tab": the controller panel is on screen
    QCOMPARE(station()->pollLoop()->panelDevice(), m_doser);
    // Every pass goes on (its weights are booked) and, after the fast list,
    // reads the next entry of the device's permanent-data list in turn.
    const QList<int> own{commandKey(0, 0), commandKey(0, 8), commandKey(71, 0)};
    QList<int> panelKeys;
    for (int pass = 0; pass < 6; ++pass) {
        const int from = m_log->list.size();
        runPass();
        const QList<int> keys = m_log->keysFrom(from);
        QVERIFY2(keys.size() > fast, "the pass read the panel's list");
        QCOMPARE(keys.mid(0, fast), fastKeys);
        panelKeys << keys.at(fast);
    }
    for (int i = 0; i < 6; ++i)
        QCOMPARE(panelKeys[i], own[(own.indexOf(panelKeys[0]) + i) % 3]);
    // Back on the main page the passes read the fast list (and every second
    // pass one slow entry) only.
    tabs->setCurrentIndex(0);
    QCOMPARE(station()->pollLoop()->panelDevice(), nullptr);
    const int from = m_log->list.size();
    runPass();
    runPass();
    QCOMPARE(m_log->list.size() - from, 2 * fast + 1);
}

// The panel's entry is queued like the operator's writes: nothing goes out
// before the next pass, which starts with the write and reads the value
// back right behind it.
void TestKernelSim::panelWriteGoesThroughTheWriteQueue()
{
    startStation();
    runPass();
    QVERIFY(!m_doser->needsChecking());
    auto* tabs = m_line->findChild<QTabWidget*>("lineTabWidget");
    QVERIFY(tabs);
    tabs->setCurrentIndex(1);
    auto* dose = m_line->findChild<CommandLineEdit*>("command2000");
    QVERIFY(dose);
    const int from = m_log->list.size();
    dose->acceptKeyboardText("12.5");
    // A write through the device would have gone out within that call.
    QCOMPARE(m_log->list.size(), from);
    runPass();
    QVERIFY(m_log->list.size() >= from + 2);
    const Request write = m_log->list.at(from);
    const Request readBack = m_log->list.at(from + 1);
    QVERIFY(write.write);
    QCOMPARE(write.code, 32);
    QVERIFY(!readBack.write);
    QCOMPARE(readBack.code, 32);
    QCOMPARE(m_sim->controlCommand("get 32 0").section(' ', 4, 4), QString("12.5"));
    QTRY_COMPARE(dose->text(), QString("12.5"));
}

void TestKernelSim::weightShownWhenReadNotAtPassEnd()
{
    startStation();
    runPass();
    QVERIFY(!m_doser->needsChecking());
    auto* field = m_line->findChild<QLineEdit*>("weightInHopper");
    QVERIFY(field);
    const double before = station()->record(0).weight;
    QVERIFY(m_sim->controlCommand("load 123.4").startsWith("ok"));

    // What the weight field shows when the controller answers the request
    // that follows the weight in the pass, and what the record holds then.
    QString shown;
    double held = before;
    bool answered = false;
    const QMetaObject::Connection watch =
        connect(m_doser, &VELK21Device::answerReceived, this, [&](VELK21DataPacket packet) {
            if (answered || packet.packetOrigin == Velk21::OriginNoAnswer || packet.code != 0 ||
                packet.index != 6)
                return;
            answered = true;
            shown = field->text();
            held = station()->record(0).weight;
        });
    runPass();
    disconnect(watch);
    QVERIFY(answered);
    QVERIFY2(held != before, "the controller's weight did not change");
    QCOMPARE(shown, DoserTexts::fixed(held, station()->record(0).decimalDigits));
    // The pass's end shows the same.
    QCOMPARE(field->text(), shown);
}

QTEST_MAIN(TestKernelSim)
#include "tst_kernel_sim.moc"
