// The controller panel against the simulated controller b358-sim on a
// pseudo-terminal, the way an adjuster uses it: while the panel is on screen
// the poll loop's passes read the doser's own lists, the panel reads the
// whole configuration, shows it, takes an entry, and drives the doser by hand
// (fill, upload, cycle, bunker).
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <memory>

#include "bus/serialport.h"
#include "common/simprocess.h"
#include "devices/b358.h"
#include "station/pollloop.h"
#include "ui/controllerpanel.h"
#include "widgets/commandcombobox.h"
#include "widgets/commandlineedit.h"

namespace
{

// Read time-out of the station's port.
constexpr int portReadTimeoutMs = 50;
// Longest wait for something the simulated doser does (fill, upload...).
constexpr int doserActionTimeoutMs = 30000;

// b358-sim started by the test, commands on its standard input.
class Sim : public SimTest::Sim
{
public:
    bool start()
    {
        return SimTest::Sim::start({QStringLiteral("--stdin")}) &&
               path.startsWith(QLatin1Char('/'));
    }
    QString tty() const { return path; }
    // A field of the simulator's status line.
    QString status(const QString& field)
    {
        const QRegularExpression re(QStringLiteral("\\b%1=(\\S+)").arg(field));
        return re.match(command(QStringLiteral("status"))).captured(1);
    }
    // The value the controller answers for (code, param).
    QString value(int code, int param)
    {
        return command(QStringLiteral("get %1 %2").arg(code).arg(param)).section(' ', 4, 4);
    }
};

} // namespace

class TestControllerPanelSim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void connectsAndShowsTheConfiguration();
    void enteredValueReachesTheController();
    void configurationWriteReadsBackTheParameters();
    void handModeFillsUploadsAndCycles();
    void bunkerRunsWhileHeld();

private:
    template <typename T> T* w(const char* name) const
    {
        T* widget = panel->findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    QString workLabel() const { return w<QLabel>("isworkingLabel")->text(); }
    QString hopperLabel() const { return w<QLabel>("gpuStateLabel")->text(); }

    std::unique_ptr<Sim> sim;
    std::unique_ptr<SerialPort> port;
    std::unique_ptr<B358> doser;
    std::unique_ptr<ControllerPanel> panel;
    std::unique_ptr<PollLoop> poll;
};

void TestControllerPanelSim::initTestCase()
{
    QFont font = QApplication::font();
    font.setPointSize(14);
    QApplication::setFont(font);
    sim = std::make_unique<Sim>();
    QVERIFY2(sim->start(), "b358-sim (LINE_STATION_SIM) did not start");
    port = std::make_unique<SerialPort>(sim->tty());
    QVERIFY(port->isOpen());
    QVERIFY(port->setReadTimeout(portReadTimeoutMs));

    // As the main window makes the doser: address 1.0.0.0, direct
    // addressing, active, needing a check; 90 ms polling, 5 unanswered
    // requests mean a lost connection.
    doser = std::make_unique<B358>(port.get(), 1, 0, 0, 0, false, true, true, nullptr);
    doser->setNoAnswerLimit(5);
    doser->setFastPollInterval(90);
    doser->setCheckPollInterval(90);
    doser->setDeviceNeedToBeChecked(true);
    panel = std::make_unique<ControllerPanel>(doser.get());
    doser->setDeviceName("дозатор 1");
    // As the station polls while the panel's tab is in front: the passes
    // read the panel device's lists, each answer moves the pass on.
    poll = std::make_unique<PollLoop>();
    QCOMPARE(poll->addDevice(doser.get(), {}, {}), 0);
    poll->setPanelDevice(doser.get());
    connect(doser.get(), &VELK21Device::answerReceived, poll.get(),
            [this](const VELK21DataPacket& packet) {
                poll->answerArrived(packet.packetOrigin != Velk21::OriginNoAnswer);
            });
    poll->start();
}

void TestControllerPanelSim::cleanupTestCase()
{
    poll.reset();
    panel.reset();
    doser.reset();
    port.reset();
    sim.reset();
}

void TestControllerPanelSim::connectsAndShowsTheConfiguration()
{
    QSignalSpy connected(doser.get(), &VELK21Device::connectionRestored);
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    QVERIFY(connected.wait(5000));
    // What the station does on "Связь установлена": read everything once,
    // the passes held meanwhile.
    QSignalSpy finished(doser.get(), &VELK21Device::fullUpdateFinished);
    poll->hold();
    QVERIFY(doser->startFullUpdate(false));
    QVERIFY(finished.wait(int(doser->commands().size() + 2) * VELK21Device::deviceReplyTimeout));
    poll->release();
    QVERIFY(finished.at(0).at(0).toBool());
    QVERIFY(!doser->needsChecking());

    QCOMPARE(w<QLabel>("doserNameInDoserSet_11")->text(),
             QString("дозатор 1 - параметры дозирования"));
    // The simulated controller weighs in kilograms with one decimal.
    QCOMPARE(w<QLabel>("weight_label")->text(), QString("кг"));
    QCOMPARE(w<CommandLineEdit>("command2000")->text(), QString("10.0"));
    QCOMPARE(w<CommandLineEdit>("command0101")->text(), QString("3.12"));
    QCOMPARE(w<CommandComboBox>("command3400")->currentIndex(), sim->value(52, 0).toInt());
    QCOMPARE(w<CommandComboBox>("command3500")->currentIndex(), sim->value(53, 0).toInt());
    QCOMPARE(w<CommandComboBox>("command3600")->currentIndex(), sim->value(54, 0).toInt());
    // Its outputs: TRIAC4 upload agitator, TRIAC3 end of filling, vibratory
    // feeder, dosing by weight. Page 2 offers exactly the sub-pages in use.
    QCOMPARE(sim->value(52, 0), QString("1"));
    QVERIFY(!w<QWidget>("uploadAttivatoreGroupBox")->isHidden());
    QVERIFY(!w<QWidget>("b358AttivatoreConfiguration")->isHidden());
    QVERIFY(w<QWidget>("b358RoughDownloadConfiguration")->isHidden());
    QVERIFY(w<QWidget>("b358ThroughWeightConfiguration")->isHidden());
    QVERIFY(w<QWidget>("b358BlindConfiguration")->isHidden());
    QVERIFY(!w<QWidget>("command3F00")->isHidden());
    QCOMPARE(workLabel(), QString("останов"));

    // Pictures of every page as the adjuster sees them, when asked for.
    const QString shots = qEnvironmentVariable("LINE_PANEL_SCREENSHOTS");
    if (!shots.isEmpty()) {
        auto* tabs = w<QTabWidget>("tabWidget");
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            QTest::qWait(300);
            QVERIFY(panel->grab().save(shots + QString("/panel-sim-page%1.png").arg(page)));
        }
        panel->showMain();
    }
}

void TestControllerPanelSim::enteredValueReachesTheController()
{
    auto* dose = w<CommandLineEdit>("command2000");
    dose->acceptKeyboardText("12.5");
    QTRY_COMPARE_WITH_TIMEOUT(sim->value(32, 0), QString("12.5"), 5000);
    // The controller's answer to the write brings the value into the field.
    QTRY_COMPARE_WITH_TIMEOUT(dose->text(), QString("12.5"), 5000);

    auto* order = w<CommandComboBox>("command3800");
    order->comboBoxActivated(0);
    QTRY_COMPARE_WITH_TIMEOUT(sim->value(56, 0), QString("0"), 5000);
    order->comboBoxActivated(1);
    QTRY_COMPARE_WITH_TIMEOUT(sim->value(56, 0), QString("1"), 5000);
}

// The controller may change other parameters along with a configuration
// value (here the order of work, changed behind the panel's back): after the
// panel writes a configuration value it shows what the controller holds.
void TestControllerPanelSim::configurationWriteReadsBackTheParameters()
{
    auto* order = w<CommandComboBox>("command3800");
    QTRY_COMPARE_WITH_TIMEOUT(order->currentIndex(), sim->value(56, 0).toInt(), 5000);
    const int other = 1 - order->currentIndex();
    QVERIFY(sim->command(QStringLiteral("set 56 0 %1").arg(other)).startsWith(QLatin1String("ok")));
    auto* triac5 = w<CommandComboBox>("command3500");
    const QString triac5Value = sim->value(53, 0);
    triac5->comboBoxActivated(triac5->currentIndex()); // the same output use again
    QTRY_COMPARE_WITH_TIMEOUT(order->currentIndex(), other, 5000);
    QCOMPARE(sim->value(53, 0), triac5Value);
    // and back, the way the controller holds it
    QVERIFY(sim->command(QStringLiteral("set 56 0 %1").arg(1 - other)).startsWith(QLatin1String("ok")));
    triac5->comboBoxActivated(triac5->currentIndex());
    QTRY_COMPARE_WITH_TIMEOUT(order->currentIndex(), 1 - other, 5000);
}

void TestControllerPanelSim::handModeFillsUploadsAndCycles()
{
    const QString full = "ГПУ с продуктом, разгрузка обязательна";
    const QString empty = "ГПУ пустое, готов к набору дозы";
    QTRY_COMPARE_WITH_TIMEOUT(hopperLabel(), empty, 5000);

    // Fill one dose of 12.5 kg.
    w<QPushButton>("fillDoseButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(workLabel(), QString("работа"), 5000);
    // While the doser works the hand-mode buttons are covered.
    QVERIFY(!w<QWidget>("handControlFrame")->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(workLabel(), QString("останов"), doserActionTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(hopperLabel(), full, 5000);
    QVERIFY(w<QWidget>("handControlFrame")->isHidden());
    const double filled = sim->status("weight").toDouble();
    QVERIFY2(qAbs(filled - 12.5) <= 0.5, qPrintable(QString::number(filled)));
    QTRY_VERIFY_WITH_TIMEOUT(
        qAbs(w<CommandLineEdit>("command0000")->text().toDouble() - filled) < 0.05, 5000);

    // Upload it.
    w<QPushButton>("b358UploadDose")->click();
    QTRY_COMPARE_WITH_TIMEOUT(hopperLabel(), empty, doserActionTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(workLabel(), QString("останов"), doserActionTimeoutMs);
    QVERIFY(qAbs(sim->status("weight").toDouble()) < 0.5);

    // One whole cycle counts one more dose.
    const int dosesBefore = sim->status("total_doses").toInt();
    w<QPushButton>("b358DoCycle")->click();
    QTRY_COMPARE_WITH_TIMEOUT(workLabel(), QString("работа"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(workLabel(), QString("останов"), doserActionTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(sim->status("total_doses").toInt(), dosesBefore + 1, 5000);

    // Stop: the frame keeps touches off the buttons while the doser works,
    // the slot still writes the command through the device.
    w<QPushButton>("fillDoseButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(workLabel(), QString("работа"), 5000);
    panel->b358StopButton();
    QTRY_COMPARE_WITH_TIMEOUT(workLabel(), QString("останов"), 5000);
    w<QPushButton>("b358UploadDose")->click();
    QTRY_COMPARE_WITH_TIMEOUT(hopperLabel(), empty, doserActionTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(workLabel(), QString("останов"), doserActionTimeoutMs);

    // An error stays in the controller until it is reset.
    QVERIFY(sim->command("fault error 3").startsWith("ok"));
    QVERIFY(sim->command("fault none").startsWith("ok"));
    QCOMPARE(sim->status("error"), QString("3"));
    w<QPushButton>("b358ErrorReset")->click();
    QTRY_COMPARE_WITH_TIMEOUT(sim->status("error"), QString("0"), 5000);
}

void TestControllerPanelSim::bunkerRunsWhileHeld()
{
    auto* bunker = w<QPushButton>("b358UploadBunker");
    QTest::mousePress(bunker, Qt::LeftButton);
    // Held: the controller empties the bunker (phase 21) for as long as the
    // repeated "1" keeps coming.
    QTRY_COMPARE_WITH_TIMEOUT(sim->status("phase"), QString("21"), 5000);
    QTest::qWait(4 * ControllerPanel::bunkerRepeatInterval);
    QCOMPARE(sim->status("phase"), QString("21"));
    QTest::mouseRelease(bunker, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(sim->status("phase") != QString("21"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(workLabel(), QString("останов"), 5000);
}

QTEST_MAIN(TestControllerPanelSim)
#include "tst_controllerpanel_sim.moc"
