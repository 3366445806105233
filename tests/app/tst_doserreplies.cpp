// The main window's side of the doser: reply values into the doser record,
// the doser lookup by address, and the wait for linkIdle.
#include <QTemporaryDir>
#include <QtTest>

#include "app/line.h"
#include "common/modalanswerer.h"
#include "devices/b358.h"
#include "devices/velk21fixture.h"
#include "ui/controllerpanel.h"

using namespace fixture;

// Each test builds its own Line and calls setupDosers, which starts the kernel loop timer. Every
// test but setupRegistersPollLists stops that timer at once, so only the test's own calls send
// requests and feed replies.
class TestDoserReplies : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void replyValues_data();
    void replyValues();
    void noAnswerAndStrangersChangeNothingButEndTheWait();
    void waitEndsOnAnswerOrTimeout();
    void setupRegistersPollLists();
    // Last: leaves the application in its quitting state.
    void waitsEndWhenTheApplicationQuits();

private:
    // Holds the station's home for the whole run. QTemporaryDir removes it when the test object is
    // destroyed.
    QTemporaryDir m_home;
};

void TestDoserReplies::initTestCase()
{
    QVERIFY(m_home.isValid());
    // This must be set in initTestCase, before any test constructs a Line, so every Line reads and
    // writes under the temporary home.
    qputenv("LINE_STATION_HOME", m_home.path().toLocal8Bit());
}

// Code and param pick the reply, text is the value it carries, and field names the DoserInfo
// member to read back. Code 0 param 0 keeps -1.5 for weight, but code 0 param 8 and code 32 clamp
// it to 0. Code 32 sets doseWeight whatever its param is. Code 64 with param 1 leaves
// decimalDigits at 0, and the text "x" yields 0.
void TestDoserReplies::replyValues_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("param");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("expected");
    QTest::newRow("weight not clamped") << 0 << 0 << "-1.5"
                                        << "weight" << -1.5;
    QTest::newRow("total doses") << 0 << 5 << "4000000000"
                                 << "totalDoses" << 4e9;
    QTest::newRow("total weight") << 0 << 6 << "123456"
                                  << "totalWeightCounter" << 123456.0;
    QTest::newRow("measured productivity clamped") << 0 << 8 << "-3"
                                                   << "measuredProductivity" << 0.0;
    QTest::newRow("dose weight clamped") << 32 << 0 << "-1.5"
                                         << "doseWeight" << 0.0;
    QTest::newRow("dose weight any param") << 32 << 3 << "2.5"
                                           << "doseWeight" << 2.5;
    QTest::newRow("tolerance") << 33 << 0 << "0.2"
                               << "doseFault" << 0.2;
    QTest::newRow("productivity") << 44 << 0 << "12"
                                  << "productivity" << 12.0;
    QTest::newRow("algorithm") << 54 << 0 << "3"
                               << "algorithm" << 3.0;
    QTest::newRow("through mode") << 60 << 0 << "1"
                                  << "throughWeightMode" << 1.0;
    QTest::newRow("productivity control") << 61 << 0 << "2"
                                          << "productivityControl" << 2.0;
    QTest::newRow("filling tempo") << 63 << 0 << "16"
                                   << "downloadTemp" << 16.0;
    QTest::newRow("digits") << 64 << 0 << "2"
                            << "decimalDigits" << 2.0;
    QTest::newRow("totals digits change nothing") << 64 << 1 << "3"
                                                  << "decimalDigits" << 0.0;
    QTest::newRow("unit") << 65 << 0 << "1"
                          << "weightUnit" << 1.0;
    QTest::newRow("upload time") << 80 << 0 << "1.25"
                                 << "uploadTime" << 1.25;
    QTest::newRow("upload period") << 88 << 0 << "30"
                                   << "uploadPeriod" << 30.0;
    QTest::newRow("bad text gives 0") << 44 << 0 << "x"
                                      << "productivity" << 0.0;
}

// Returns the named DoserInfo member as a double. An unknown name gives -999, so a misspelled row
// fails its compare instead of matching an expected 0.
static double field(const DoserInfo& info, const QString& name)
{
    if (name == "weight")
        return info.weight;
    if (name == "totalDoses")
        return info.totalDoses;
    if (name == "totalWeightCounter")
        return info.totalWeightCounter;
    if (name == "measuredProductivity")
        return info.measuredProductivity;
    if (name == "doseWeight")
        return info.doseWeight;
    if (name == "doseFault")
        return info.doseFault;
    if (name == "productivity")
        return info.productivity;
    if (name == "algorithm")
        return info.algorithm;
    if (name == "throughWeightMode")
        return info.throughWeightMode;
    if (name == "productivityControl")
        return info.productivityControl;
    if (name == "downloadTemp")
        return info.downloadTemp;
    if (name == "decimalDigits")
        return info.decimalDigits;
    if (name == "weightUnit")
        return info.weightUnit;
    if (name == "uploadTime")
        return info.uploadTime;
    if (name == "uploadPeriod")
        return info.uploadPeriod;
    return -999;
}

void TestDoserReplies::replyValues()
{
    QFETCH(int, code);
    QFETCH(int, param);
    QFETCH(QString, text);
    QFETCH(QString, field);
    QFETCH(double, expected);
    Line w; // port closed: the doser sends nothing
    w.setupDosers();
    w.kernelLoopTimer()->stop();
    // The address arguments 1, 0, 0, 0 are the ones findDoser maps to index 0, so the reply lands
    // in doserRecord(0).
    w.hasB358AnswerEx(reply(quint8(code), quint8(param)), text, 1, 0, 0, 0);
    QCOMPARE(::field(w.doserRecord(0), field), expected);
    // Applying a reply also leaves the link idle, even though no request was waiting.
    QVERIFY(w.isLinkIdle());
}

void TestDoserReplies::noAnswerAndStrangersChangeNothingButEndTheWait()
{
    Line w;
    w.setupDosers();
    w.kernelLoopTimer()->stop();
    // Address 1 is the only registered doser. Addresses 2 and 10 both give -1, so a reply from
    // them matches no record.
    QCOMPARE(w.findDoser(1, 0, 0, 0), 0);
    QCOMPARE(w.findDoser(2, 0, 0, 0), -1);
    QCOMPARE(w.findDoser(10, 0, 0, 0), -1);
    VELK21Device* doser = w.dosers().first();
    // A reply for another address, and the no-answer packet: no field moves,
    // but each ends the kernel's wait.
    QTimer::singleShot(0, &w, [&] { w.hasB358AnswerEx(reply(0, 0), "7", 2, 0, 0, 0); });
    w.readCommand(doser, 0, 0);
    QCOMPARE(w.doserRecord(0).weight, 0.0);
    // A count still at 0 means the stranger's reply ended the wait before it could time out.
    QCOMPARE(w.linkWaitTimeouts(), 0);
    QTimer::singleShot(0, &w, [&] { w.hasB358AnswerEx(noAnswer(0, 0), "0", 1, 0, 0, 0); });
    w.readCommand(doser, 0, 0);
    QCOMPARE(w.doserRecord(0).weight, 0.0);
    QCOMPARE(w.linkWaitTimeouts(), 0);
}

void TestDoserReplies::waitEndsOnAnswerOrTimeout()
{
    Line w;
    w.setupDosers();
    w.kernelLoopTimer()->stop();
    VELK21Device* doser = w.dosers().first();
    // Nothing answers (the port is closed): the wait runs out, linkIdle is
    // set anyway.
    w.readCommand(doser, 0, 0);
    // With the port closed, one unanswered read adds exactly one timeout to the count.
    QCOMPARE(w.linkWaitTimeouts(), 1);
    QVERIFY(w.isLinkIdle());
    // An answer ends it.
    QTimer::singleShot(0, &w, [&] { w.hasB358AnswerEx(reply(0, 0), "3.5", 1, 0, 0, 0); });
    w.readCommand(doser, 0, 0);
    // The count stays at 1 because the answer ended the wait, and its value 3.5 went into weight.
    QCOMPARE(w.linkWaitTimeouts(), 1);
    QCOMPARE(w.doserRecord(0).weight, 3.5);
    // An inactive device: no request, no wait.
    doser->setDeviceActive(false);
    w.readCommand(doser, 0, 0);
    w.writeCommand(doser, 32, 0, 1.0, 0);
    // After deactivation, neither the read nor the write adds a timeout, so neither one started a
    // wait.
    QCOMPARE(w.linkWaitTimeouts(), 1);
}

void TestDoserReplies::setupRegistersPollLists()
{
    Line w;
    w.setupDosers();
    QVERIFY(w.kernelLoopTimer()->isActive());
    // setupDosers leaves the kernel loop running at Line::kernelPeriodMs, and stopping it here
    // keeps the later checks steady.
    QCOMPARE(w.kernelLoopTimer()->interval(), Line::kernelPeriodMs);
    w.kernelLoopTimer()->stop();
    B358* doser = w.doserPanels().first();
    ControllerPanel* panel = w.controllerPanels().first();
    QCOMPARE(panel->device(), doser);
    QCOMPARE(panel->parentWidget()->objectName(), QString("doser_tab"));
    QCOMPARE(panel->pos(), QPoint(10, 10));
    QCOMPARE(doser->fastPollInterval(), 90);
    QCOMPARE(doser->checkPollInterval(), 90);
    QVERIFY(doser->needsChecking());
    QVERIFY(doser->isActive());
    // Setup registers 2 fast polls and 13 slow ones. The slow list starts with code 0 param 5,
    // which is total doses, and ends with code 80, which is upload time.
    QCOMPARE(w.fastPolls().size(), 2);
    QCOMPARE(w.slowPolls().size(), 13);
    QCOMPARE(w.slowPolls().first().code, 0);
    QCOMPARE(w.slowPolls().first().param, 5);
    QCOMPARE(w.slowPolls().last().code, 80);
}

void TestDoserReplies::waitsEndWhenTheApplicationQuits()
{
    Line w;
    w.setupDosers();
    w.kernelLoopTimer()->stop();
    VELK21Device* doser = w.dosers().first();
    // Nothing answers (the port is closed); the application quits during the
    // wait. From then on every event loop returns at once: the waits must
    // end instead of spinning.
    QTimer::singleShot(10, qApp, [] { QCoreApplication::exit(0); });
    w.readCommand(doser, 0, 0);
    QVERIFY(w.isLinkIdle());
    // This read starts after the quit, when every event loop returns at once. It must still finish
    // and leave the link idle.
    w.readCommand(doser, 0, 6);
    QVERIFY(w.isLinkIdle());
    // The full update runs on replies and its time-out, without an event
    // loop of its own: it ends as well.
    QSignalSpy finished(doser, &VELK21Device::fullUpdateFinished);
    QVERIFY(doser->startFullUpdate(true));
    // The time-out allows one deviceReplyTimeout for each command in the full update plus two
    // more, since every request goes unanswered on the closed port.
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1,
                             int(doser->commands().size() + 2) * VELK21Device::deviceReplyTimeout);
    // The first signal argument is false because the update got no replies, and the doser still
    // needs checking afterwards.
    QVERIFY(!finished.at(0).at(0).toBool());
    QVERIFY(doser->needsChecking());
}

QTEST_MAIN(TestDoserReplies)
#include "tst_doserreplies.moc"
