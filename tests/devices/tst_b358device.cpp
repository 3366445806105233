// The B358 controller as a device: its command table and poll lists, the
// error and work-phase texts, the re-typing of the weight commands on the
// reported decimals (command 64) and the weight-unit bookkeeping (65).
#include "devices/b358.h"

#include <QtTest>

#include "bus/serialport.h"
#include "protocol/b358commandtable.h"
#include "velk21fixture.h"

using namespace fixture;

namespace
{
struct Write {
    quint32 raw; // data0..data2 as 24 bits
    int digits;  // data3
    bool operator==(const Write&) const = default;
};
} // namespace
Q_DECLARE_METATYPE(Write)
Q_DECLARE_METATYPE(QList<Write>)
namespace QTest
{
template <> char* toString(const Write& w)
{
    return qstrdup(QByteArray::number(w.raw) + " digits " + QByteArray::number(w.digits));
}
} // namespace QTest

class TestB358Device : public QObject
{
    Q_OBJECT
private slots:
    void commandTableFollowsTheControllerMap();
    void pollLists();
    void texts();
    void refilledTextsKeepAnnouncedError();
    void retyping_data();
    void retyping();
    void digitsIgnoreNoAnswerAndTotals();
    void unitLabels();

private:
    SerialPort m_port;
};

void TestB358Device::commandTableFollowsTheControllerMap()
{
    B358 d(&m_port, 1, 0, 0, 0, false, true, true);
    QCOMPARE(d.commands().size(), 70);
    QCOMPARE(d.getDeviceName(), QString("Дозатор"));
    for (const B358CommandTable::Row& row : B358CommandTable::rows()) {
        const auto* c = dynamic_cast<const VELK21Command*>(d.command(row.code, row.param));
        QVERIFY2(c, qPrintable(QString("%1,%2").arg(row.code).arg(row.param)));
        QCOMPARE(c->description(), QString::fromUtf8(row.description));
        QCOMPARE(c->dataType(), int(row.dataType));
        QCOMPARE(c->fullUpdate(), row.fullUpdate);
        QCOMPARE(c->commandType(), VELK21Command::UNCNOWNCOMANDTYPE);
    }
    // Two commands share a description but not a key.
    QCOMPARE(d.command(36, 0)->description(), d.command(37, 0)->description());
    QVERIFY(d.command(36, 0) != d.command(37, 0));
}

void TestB358Device::pollLists()
{
    B358 d(&m_port, 1, 0, 0, 0, false, true, true);
    QList<int> permanent, check;
    for (const Command* c : d.permanentList())
        permanent << c->key();
    for (const Command* c : d.checkList())
        check << c->key();
    QCOMPARE(permanent, (QList<int>{commandKey(0, 0), commandKey(0, 8), commandKey(71, 0)}));
    QCOMPARE(check, (QList<int>{commandKey(0, 0), commandKey(65, 0)}));
}

void TestB358Device::texts()
{
    B358 d(&m_port, 1, 0, 0, 0, false, true, true);
    QCOMPARE(d.errorTexts().size(), 22);
    QCOMPARE(d.stateTexts().size(), 22);
    QCOMPARE(d.errorTexts().value(0), QString("Нет связи"));
    QCOMPARE(d.errorTexts().value(10), QString("Тайм-аут концевика открытия шиберной задвижки"));
    QCOMPARE(d.errorTexts().value(21), QString("Ошибка работы с АЦП"));
    QCOMPARE(d.stateTexts().value(5), QString("--"));
    QCOMPARE(d.stateTexts().value(15), QString("подгрузка продукта"));
    QCOMPARE(d.stateTexts().value(21), QString("разгрузка бункера"));
    // The controller's error 3 is announced with its text.
    QSignalSpy errors(&d, &VELK21Device::errorReported);
    deliver(d, reply(0, 0, 0x80, 3));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(1).toString(), QString("Нет питания в силовых цепях"));
}

// New texts (after a language change) do not announce an error again that
// was announced already; the work phase is shown again with its new text.
void TestB358Device::refilledTextsKeepAnnouncedError()
{
    B358 d(&m_port, 1, 0, 0, 0, false, true, true);
    QSignalSpy errors(&d, &VELK21Device::errorReported);
    QSignalSpy states(&d, &VELK21Device::stateReported);
    deliver(d, reply(0, 0, 0x80, 3));
    QCOMPARE(errors.count(), 1);
    deliver(d, reply(0, 0, 0x80, 3));
    QCOMPARE(errors.count(), 1);
    d.fillErrorAndStateTexts();
    deliver(d, reply(0, 0, 0x80, 3));
    QCOMPARE(errors.count(), 1);
    // A phase after the error: announced once, and once more after new texts.
    deliver(d, reply(0, 0, 0, 15));
    QCOMPARE(states.count(), 1);
    deliver(d, reply(0, 0, 0, 15));
    QCOMPARE(states.count(), 1);
    d.fillErrorAndStateTexts();
    deliver(d, reply(0, 0, 0, 15));
    QCOMPARE(states.count(), 2);
    QCOMPARE(states.at(1).at(1).toString(), QString("подгрузка продукта"));
}

void TestB358Device::retyping_data()
{
    // Digits the controller reports one after the other, and the writes of
    // 2.5 to the dose weight (32,0) and 1.5 to the upload time (80,0) after
    // each report.
    QTest::addColumn<QList<int>>("reports");
    QTest::addColumn<QList<Write>>("doseWrites");
    QTest::addColumn<QList<Write>>("timeWrites");
    QTest::newRow("2 then 0") << QList<int>{2, 0} << QList<Write>{{250, 2}, {3, 0}}
                              << QList<Write>{{150, 2}, {150, 2}};
    QTest::newRow("3") << QList<int>{3} << QList<Write>{{2500, 3}} << QList<Write>{{150, 2}};
    QTest::newRow("4 gives 0") << QList<int>{4} << QList<Write>{{3, 0}} << QList<Write>{{150, 2}};
    QTest::newRow("1 then 1") << QList<int>{1, 1} << QList<Write>{{25, 1}, {25, 1}}
                              << QList<Write>{{150, 2}, {150, 2}};
}

void TestB358Device::retyping()
{
    QFETCH(QList<int>, reports);
    QFETCH(QList<Write>, doseWrites);
    QFETCH(QList<Write>, timeWrites);
    B358 d(&m_port, 1, 0, 0, 0, false, true, true);
    QSignalSpy requests(&d, &VELK21Device::requestSignal);
    auto lastWrite = [&requests]() {
        const auto p = requests.last().at(0).value<VELK21DataPacket>();
        return Write{quint32(p.data[0]) | quint32(p.data[1]) << 8 | quint32(p.data[2]) << 16,
                     p.data[3]};
    };
    QList<Write> dose, time;
    for (int digits : reports) {
        deliver(d, reply(64, 0, 0, 0, quint32(digits)));
        QCOMPARE(d.weightDigits(), digits);
        const VELK21Command doseKey = VELK21Command::keyOnly(32, 0);
        d.setDeviceData(&doseKey, "2.5");
        dose << lastWrite();
        const VELK21Command timeKey = VELK21Command::keyOnly(80, 0);
        d.setDeviceData(&timeKey, "1.5");
        time << lastWrite();
    }
    QCOMPARE(dose, doseWrites);
    QCOMPARE(time, timeWrites);
    // Integer commands and the conveyor speed keep their types.
    QCOMPARE(d.command(0, 6)->dataType(), 4);
    QCOMPARE(d.command(92, 0)->dataType(), 1);
    QCOMPARE(d.command(95, 0)->dataType(), 4);
    QCOMPARE(d.command(89, 0)->dataType(), 2);
}

void TestB358Device::digitsIgnoreNoAnswerAndTotals()
{
    B358 d(&m_port, 1, 0, 0, 0, false, true, true);
    deliver(d, noAnswer(64, 0));
    QCOMPARE(d.weightDigits(), -1);
    QCOMPARE(d.command(32, 0)->dataType(), 0);
    deliver(d, reply(64, 1, 0, 0, 3));
    QCOMPARE(d.totalsDigits(), 3);
    QCOMPARE(d.weightDigits(), -1);
    QCOMPARE(d.command(32, 0)->dataType(), 0);
    deliver(d, reply(65, 1, 0, 0, 2));
    QCOMPARE(d.totalsUnit(), 2);
    QCOMPARE(d.weightUnit(), -1);
}

void TestB358Device::unitLabels()
{
    // The panel's unit labels follow weightUnitChanged; the device announces
    // a weight unit only when it differs from the last one reported.
    B358 d(&m_port, 1, 0, 0, 0, false, true, true);
    QSignalSpy units(&d, &B358::weightUnitChanged);
    deliver(d, reply(65, 0, 0, 0, 1));
    QCOMPARE(units.count(), 1);
    QCOMPARE(units.at(0).at(0).toInt(), 1);
    QCOMPARE(B358::weightUnitText(1), QString("кг"));
    deliver(d, reply(65, 0, 0, 0, 1)); // the same unit again changes nothing
    QCOMPARE(units.count(), 1);
    deliver(d, reply(65, 0, 0, 0, 2));
    QCOMPARE(units.count(), 2);
    QCOMPARE(B358::weightUnitText(units.at(1).at(0).toInt()), QString("т"));
    deliver(d, reply(65, 0, 0, 0, 7)); // unknown unit: stored, no text for labels
    QCOMPARE(d.weightUnit(), 7);
    QCOMPARE(units.count(), 3);
    QVERIFY(B358::weightUnitText(7).isEmpty());
    deliver(d, noAnswer(65, 0));
    QCOMPARE(d.weightUnit(), 7);
    QCOMPARE(units.count(), 3);
}

QTEST_MAIN(TestB358Device)
#include "tst_b358device.moc"
