// Device base: poll lists, the poll step with its panel-shown and activity
// rules, the timer switch, the command table's ownership.
#include "devices/device.h"

#include <QtTest>

namespace
{
// A device that records what it is asked to read.
class RecordingDevice : public Device
{
public:
    using Device::Device;
    QList<QPair<int, int>> reads;
    int deviceNumber() const override { return address0(); }
    void connectToBus() override {}
    void createCommands() override {}
    void setDeviceData(const Command*, QString, quint8, quint8) override {}
    void getDeviceData(quint8 code, quint8 param, quint8, quint8) override
    {
        reads.append({code, param});
    }
    void tick() { QMetaObject::invokeMethod(this, "getPermanentDataFromDeviceOrCheckDevice"); }
    void add(quint8 code, quint8 param) { insertCommand(new VELK21Command(code, param, 0)); }
};

using Reads = QList<QPair<int, int>>;
} // namespace

class TestDevice : public QObject
{
    Q_OBJECT
private slots:
    void emptyListAsksCodeZero();
    void pollsRoundRobinOnlyWhileVisible();
    void inactiveSendsNothing();
    void listChoiceFollowsNeedsChecking();
    void addToListSkipsUnknownAndDuplicates();
    void replacingACommandDropsItFromTheLists();
    void timerSwitch();
    void switchBackDuringTheWaitWins();
    void nameSignal();
    void parameterDatabaseIsOpenedInSettings();
};

void TestDevice::emptyListAsksCodeZero()
{
    RecordingDevice d(nullptr, 1, 0, 0, 0, true, false);
    d.setPanelShown(true);
    d.tick();
    d.tick();
    QCOMPARE(d.reads, (Reads{{0, 0}, {0, 0}}));
}

void TestDevice::pollsRoundRobinOnlyWhileVisible()
{
    RecordingDevice d(nullptr, 1, 0, 0, 0, true, false);
    d.add(0, 0);
    d.add(0, 8);
    d.add(71, 0);
    d.addToPermanentList(commandKey(0, 0));
    d.addToPermanentList(commandKey(0, 8));
    d.addToPermanentList(commandKey(71, 0));
    d.setPanelShown(true);
    d.tick();
    d.tick();
    d.setPanelShown(false);
    d.tick(); // hidden: nothing, the index is kept
    d.tick();
    d.setPanelShown(true);
    d.tick();
    d.tick();
    QCOMPARE(d.reads, (Reads{{0, 0}, {0, 8}, {71, 0}, {0, 0}}));
}

void TestDevice::inactiveSendsNothing()
{
    RecordingDevice d(nullptr, 1, 0, 0, 0, false, false);
    d.setPanelShown(true);
    d.tick();
    d.checkDeviceState();
    QVERIFY(d.reads.isEmpty());
    d.setDeviceActive(true);
    d.checkDeviceState();
    QCOMPARE(d.reads.size(), 1);
}

void TestDevice::listChoiceFollowsNeedsChecking()
{
    RecordingDevice d(nullptr, 1, 0, 0, 0, true, true);
    d.add(0, 0);
    d.add(65, 0);
    d.add(71, 0);
    d.addToPermanentList(commandKey(71, 0));
    d.addToCheckList(commandKey(0, 0));
    d.addToCheckList(commandKey(65, 0));
    d.setPanelShown(true);
    d.tick(); // needs checking: check list, index 0
    d.tick(); // index 1
    d.setDeviceNeedToBeChecked(false);
    d.tick(); // permanent list; the shared index 2 is past its end: back to 0
    QCOMPARE(d.reads, (Reads{{0, 0}, {65, 0}, {71, 0}}));
}

void TestDevice::addToListSkipsUnknownAndDuplicates()
{
    RecordingDevice d(nullptr, 1, 0, 0, 0, true, false);
    d.add(0, 0);
    QVERIFY(!d.addToPermanentList(commandKey(5, 5)));
    QVERIFY(d.addToPermanentList(commandKey(0, 0)));
    QVERIFY(!d.addToPermanentList(commandKey(0, 0)));
    QVERIFY(d.addToCheckList(commandKey(0, 0)));
    QCOMPARE(d.permanentList().size(), 1);
    QCOMPARE(d.checkList().size(), 1);
}

void TestDevice::replacingACommandDropsItFromTheLists()
{
    RecordingDevice d(nullptr, 1, 0, 0, 0, true, false);
    d.add(32, 0);
    d.addToPermanentList(commandKey(32, 0));
    Command* second = d.insertCommand(new VELK21Command(32, 0, 2, VELK21Command::RW, "новая"));
    QCOMPARE(d.commands().size(), 1);
    QCOMPARE(d.command(32, 0), second);
    QCOMPARE(d.command(32, 0)->description(), QString("новая"));
    // The list never points at the deleted command.
    QVERIFY(d.permanentList().isEmpty());
    d.clearCommands();
    QVERIFY(d.commands().isEmpty());
}

void TestDevice::timerSwitch()
{
    RecordingDevice d(nullptr, 1, 0, 0, 0, true, true);
    d.setFastPollInterval(10);
    d.setCheckPollInterval(15);
    // Construction starts the fast timer whatever the flag says.
    QVERIFY(d.fastTimer().isActive());
    QVERIFY(!d.checkTimer().isActive());
    d.setDeviceNeedToBeChecked(true);
    QVERIFY(!d.fastTimer().isActive());
    // The check timer starts after the settling wait.
    QVERIFY(d.timerSwitchPending());
    QTRY_VERIFY(d.checkTimer().isActive());
    QCOMPARE(d.checkTimer().interval(), 15);
    // A second call does not restart the check timer.
    const int id = d.checkTimer().timerId();
    d.setDeviceNeedToBeChecked(true);
    QCOMPARE(d.checkTimer().timerId(), id);
    QVERIFY(!d.fastTimer().isActive());
    // The new period applies from the next switch.
    d.setFastPollInterval(12);
    d.setDeviceNeedToBeChecked(false);
    QTRY_VERIFY(d.fastTimer().isActive());
    QCOMPARE(d.fastTimer().interval(), 12);
    QVERIFY(!d.checkTimer().isActive());
}

void TestDevice::switchBackDuringTheWaitWins()
{
    RecordingDevice d(nullptr, 1, 0, 0, 0, true, false);
    d.setFastPollInterval(10);
    d.setCheckPollInterval(15);
    d.setDeviceNeedToBeChecked(true);  // fast timer stops, check timer pending
    d.setDeviceNeedToBeChecked(false); // back before the check timer started
    QTRY_VERIFY(d.fastTimer().isActive());
    QTRY_VERIFY(!d.timerSwitchPending());
    // The first switch's start never comes: only one timer runs.
    QTest::qWait(3 * (10 + 15));
    QVERIFY(!d.checkTimer().isActive());
    QVERIFY(d.fastTimer().isActive());
}

void TestDevice::nameSignal()
{
    RecordingDevice d(nullptr, 1, 0, 0, 0, true, false);
    QSignalSpy spy(&d, &Device::deviceNameChanged);
    d.setDeviceName("дозатор 1");
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QString("дозатор 1"));
    QCOMPARE(d.getDeviceName(), QString("дозатор 1"));
}

void TestDevice::parameterDatabaseIsOpenedInSettings()
{
    // Opened when the application object was made.
    QVERIFY(Device::parameterDatabaseOpen());
    QVERIFY(QFile::exists(Device::settingsFolder() + "devices.db"));
}

QTEST_MAIN(TestDevice)
#include "tst_device.moc"
