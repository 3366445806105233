// SIGTERM and SIGINT become received() in the event loop; the handler is
// good for one signal of each kind (the next one ends the process the
// default way), and the object puts the default handlers back.
#include "platform/terminationsignals.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

namespace
{
bool isDefault(int signalNumber)
{
    struct sigaction current = {};
    return ::sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_DFL;
}
} // namespace

class TstTerminationSignals : public QObject
{
    Q_OBJECT

private slots:
    void signalsArriveInTheEventLoop()
    {
        TerminationSignals signals_;
        QVERIFY(signals_.installed());
        QVERIFY(!isDefault(SIGTERM));
        QVERIFY(!isDefault(SIGINT));
        QSignalSpy spy(&signals_, &TerminationSignals::received);
        // Both come before the loop runs: neither is lost, in their order.
        QCOMPARE(::raise(SIGTERM), 0);
        QCOMPARE(::raise(SIGINT), 0);
        QCOMPARE(spy.count(), 0); // nothing from inside the C handler
        QVERIFY(spy.wait());
        QTRY_COMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toInt(), int(SIGTERM));
        QCOMPARE(spy.at(1).at(0).toInt(), int(SIGINT));
        // Once handled, a second one of the kind would end the process.
        QVERIFY(isDefault(SIGTERM));
        QVERIFY(isDefault(SIGINT));
    }

    void destructionRestoresTheDefaults()
    {
        {
            TerminationSignals signals_;
            QVERIFY(signals_.installed());
            // At most one object at a time: a second one catches nothing.
            TerminationSignals second;
            QVERIFY(!second.installed());
        }
        QVERIFY(isDefault(SIGTERM));
        QVERIFY(isDefault(SIGINT));
        // The pipe is free again for a new object.
        TerminationSignals again;
        QVERIFY(again.installed());
    }

    void names()
    {
        QCOMPARE(TerminationSignals::name(SIGTERM), QStringLiteral("SIGTERM"));
        QCOMPARE(TerminationSignals::name(SIGINT), QStringLiteral("SIGINT"));
        QCOMPARE(TerminationSignals::name(SIGHUP), QString::number(SIGHUP));
    }
};

QTEST_GUILESS_MAIN(TstTerminationSignals)
#include "tst_terminationsignals.moc"
