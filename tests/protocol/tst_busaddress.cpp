// The bus address value: equality over all four levels, hashing, its two
// texts, and its passage through a queued signal.
#include <QHash>
#include <QObject>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

#include "protocol/busaddress.h"

namespace
{
// A minimal sender whose single signal carries a BusAddress by value, used to pass an address
// through a queued connection.
struct Emitter : QObject {
    Q_OBJECT
signals:
    void sent(BusAddress address);
};
} // namespace

class TestBusAddress : public QObject
{
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void levelsAreNotMixedUp();
    void travelsThroughAQueuedSignal();
};

void TestBusAddress::texts_data()
{
    QTest::addColumn<BusAddress>("address");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("doserId");
    QTest::newRow("first doser") << BusAddress(1, 0, 0, 0) << "1.0.0.0"
                                 << "1000";
    QTest::newRow("two-digit levels") << BusAddress(1, 11, 0, 0) << "1.11.0.0"
                                      << "11100";
    QTest::newRow("all levels") << BusAddress(31, 2, 3, 4) << "31.2.3.4"
                                << "31234";
}

void TestBusAddress::texts()
{
    QFETCH(BusAddress, address);
    QFETCH(QString, text);
    QFETCH(QString, doserId);
    QCOMPARE(address.toString(), text);
    QCOMPARE(address.doserId(), doserId);
}

// Addresses whose stored doser_id texts are the same stay different
// addresses (and different hash keys).
void TestBusAddress::levelsAreNotMixedUp()
{
    const BusAddress a(1, 11, 0, 0);
    const BusAddress b(11, 1, 0, 0);
    QCOMPARE(a.doserId(), b.doserId());
    QVERIFY(a != b);
    QVERIFY(!(a == b));
    QVERIFY(a == BusAddress(1, 11, 0, 0));
    // Raising any one of the four levels by one must change the address, so every level takes part
    // in operator==.
    for (int level = 0; level < 4; ++level) {
        int l[4] = {1, 2, 3, 4};
        ++l[level];
        QVERIFY(BusAddress(1, 2, 3, 4) != BusAddress(l[0], l[1], l[2], l[3]));
    }
    QSet<BusAddress> set{a, b, BusAddress(1, 11, 0, 0)};
    QCOMPARE(set.size(), 2);
    QHash<BusAddress, int> index{{a, 0}, {b, 1}};
    QCOMPARE(index.value(BusAddress(11, 1, 0, 0), -1), 1);
    QCOMPARE(index.value(BusAddress(1, 11, 0, 0), -1), 0);
    QCOMPARE(index.value(BusAddress(1, 1, 1, 0), -1), -1);
}

void TestBusAddress::travelsThroughAQueuedSignal()
{
    Emitter e;
    QSignalSpy spy(&e, &Emitter::sent);
    BusAddress got;
    connect(
        &e, &Emitter::sent, this, [&got](BusAddress a) { got = a; }, Qt::QueuedConnection);
    emit e.sent(BusAddress(7, 6, 5, 4));
    // A queued call arrives only when the event loop runs; QTRY_COMPARE spins the loop until the
    // lambda has copied the address or the wait times out, and the spy must see exactly one
    // emission.
    QTRY_COMPARE(got, BusAddress(7, 6, 5, 4));
    QCOMPARE(spy.count(), 1);
}

QTEST_GUILESS_MAIN(TestBusAddress)
#include "tst_busaddress.moc"
