// Device base: poll lists, the poll step with its activity rule, the
// settling wait, the command table's ownership.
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
    void add(quint8 code, quint8 param) { insertCommand(new VELK21Command(code, param, 0)); }
};

using Reads = QList<QPair<int, int>>;
} // namespace

class TestDevice : public QObject
{
    Q_OBJECT
private slots:
    void emptyListAsksCodeZero();
    void pollsRoundRobin();
    void inactiveSendsNothing();
    void listChoiceFollowsNeedsChecking();
    void addToListSkipsUnknownAndDuplicates();
    void replacingACommandDropsItFromTheLists();
    void settlingWaitFollowsTheConnection();
    void noTimerRuns();
    void nameSignal();
    void parameterDatabaseIsOpenedInSettings();
};

void TestDevice::emptyListAsksCodeZero()
{
    RecordingDevice d(nullptr, 1, 0, 0, 0, true, false);
    QVERIFY(d.pollNext());
    QVERIFY(d.pollNext());
    QCOMPARE(d.reads, (Reads{{0, 0}, {0, 0}}));
}

void TestDevice::pollsRoundRobin()
{
    RecordingDevice d(nullptr, 1, 0, 0, 0, true, false);
    d.add(0, 0);
    d.add(0, 8);
    d.add(71, 0);
    d.addToPermanentList(commandKey(0, 0));
    d.addToPermanentList(commandKey(0, 8));
    d.addToPermanentList(commandKey(71, 0));
    for (int i = 0; i < 4; ++i)
        QVERIFY(d.pollNext());
    QCOMPARE(d.reads, (Reads{{0, 0}, {0, 8}, {71, 0}, {0, 0}}));
}

void TestDevice::inactiveSendsNothing()
{
    RecordingDevice d(nullptr, 1, 0, 0, 0, false, false);
    QVERIFY(!d.pollNext());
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
    d.pollNext(); // needs checking: check list, index 0
    d.pollNext(); // index 1
    d.setDeviceNeedToBeChecked(false);
    d.pollNext(); // permanent list; the shared index 2 is past its end: back to 0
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

void TestDevice::settlingWaitFollowsTheConnection()
{
    RecordingDevice d(nullptr, 1, 0, 0, 0, true, true);
    d.setFastPollInterval(10);
    d.setCheckPollInterval(15);
    // A new device waits one fast period (nothing was lost yet).
    QCOMPARE(d.settlingWaitMs(), 10);
    // After a loss: the check period and two fast periods.
    d.setDeviceNeedToBeChecked(true);
    QCOMPARE(d.settlingWaitMs(), 15 + 2 * 10);
    d.setDeviceNeedToBeChecked(false);
    QCOMPARE(d.settlingWaitMs(), 10);
}

// The poll loop owns the bus traffic: a device left alone sends nothing.
void TestDevice::noTimerRuns()
{
    RecordingDevice d(nullptr, 1, 0, 0, 0, true, false);
    d.add(0, 0);
    d.addToPermanentList(commandKey(0, 0));
    d.setDeviceNeedToBeChecked(true);
    d.setDeviceNeedToBeChecked(false);
    QTest::qWait(3 * Device::defaultCheckPollInterval);
    QVERIFY(d.reads.isEmpty());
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
