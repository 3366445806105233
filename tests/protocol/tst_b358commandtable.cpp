// The controller's command table: order, keys, codings and the weight-digit rule.
#include "protocol/b358commandtable.h"

#include <QSet>
#include <QTest>

using namespace B358CommandTable;

class TestB358CommandTable : public QObject
{
    Q_OBJECT
private slots:
    void tableOrderAndUniqueKeys();
    void rowContent_data();
    void rowContent();
    void sameDescriptionDifferentKeys();
    void weightDigitRule_data();
    void weightDigitRule();
    void lookups();
    void pollLists();
};

void TestB358CommandTable::tableOrderAndUniqueKeys()
{
    QCOMPARE(rows().size(), std::size_t(70));
    QSet<int> keys;
    int previousKey = -1;
    for (const Row& row : rows()) {
        QVERIFY2(!keys.contains(row.key()), qPrintable(QString::number(row.key())));
        keys.insert(row.key());
        // The table is listed in ascending (code, param) order.
        QVERIFY(row.key() > previousKey);
        previousKey = row.key();
        QVERIFY(row.dataType == UNSIGNED_INTEGER || isFixedPoint(row.dataType));
        QVERIFY(!row.descriptionText().isEmpty());
        // Action commands are never read by a full update.
        if (row.action)
            QVERIFY(!row.fullUpdate);
    }
    QCOMPARE(rows().front().key(), 0);
    QCOMPARE(rows().back().key(), 99 * 256);
}

void TestB358CommandTable::rowContent_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("param");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("dataType");
    QTest::addColumn<bool>("fullUpdate");
    QTest::addColumn<bool>("action");

    QTest::newRow("weight") << 0 << 0 << 0 << QString("вес") << 0 << true << false;
    QTest::newRow("total weight") << 0 << 6 << 5 << QString("вес всего") << 4 << true << false;
    QTest::newRow("version") << 1 << 1 << 7 << QString("версия ПО") << 2 << true << false;
    QTest::newRow("reset error") << 17 << 0 << 8 << QString("сбросить ошибку") << 4 << false
                                 << true;
    QTest::newRow("sub-level") << 30 << 0 << 9 << QString("ошибка связи с подуровнем") << 4 << false
                               << false;
    QTest::newRow("start") << 45 << 0 << 19 << QString("сарт проходных весов, ДНД") << 4 << false
                           << true;
    QTest::newRow("test mode") << 48 << 0 << 21 << QString("тестовый режим") << 4 << false << false;
    QTest::newRow("totals digits")
        << 64 << 1 << 38 << QString("знаков после запятой, \"ИТОГ\"") << 4 << true << false;
    QTest::newRow("conveyor speed")
        << 92 << 0 << 62 << QString("скорость движения ленты конвейера, %") << 1 << true << false;
    QTest::newRow("empty bunker") << 99 << 0 << 69 << QString("разгрузить всё") << 4 << false
                                  << true;
}

void TestB358CommandTable::rowContent()
{
    QFETCH(int, code);
    QFETCH(int, param);
    QFETCH(int, index);
    QFETCH(QString, description);
    QFETCH(int, dataType);
    QFETCH(bool, fullUpdate);
    QFETCH(bool, action);

    QCOMPARE(indexOf(quint8(code), quint8(param)), index);
    const Row* row = find(quint8(code), quint8(param));
    QVERIFY(row);
    QCOMPARE(row->descriptionText(), description);
    QCOMPARE(int(row->dataType), dataType);
    QCOMPARE(row->fullUpdate, fullUpdate);
    QCOMPARE(row->action, action);
    QCOMPARE(row->key(), code * 256 + param);
}

void TestB358CommandTable::sameDescriptionDifferentKeys()
{
    const Row* fill = find(36, 0);
    const Row* fillWeight = find(37, 0);
    QVERIFY(fill && fillWeight);
    QCOMPARE(fill->descriptionText(), fillWeight->descriptionText());
    QVERIFY(fill->key() != fillWeight->key());
    QCOMPARE(fill->dataType, UNSIGNED_INTEGER);
    QCOMPARE(fillWeight->dataType, FIXED_POINT_0);
}

void TestB358CommandTable::weightDigitRule_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("param");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("expected");

    QTest::newRow("dose weight, 2") << 32 << 0 << 2 << 2;
    QTest::newRow("dose weight, 0") << 32 << 0 << 0 << 0;
    QTest::newRow("dose weight, 3") << 32 << 0 << 3 << 3;
    QTest::newRow("dose weight, 4 gives 0") << 32 << 0 << 4 << 0;
    QTest::newRow("dose weight, -1 gives 0") << 32 << 0 << -1 << 0;
    QTest::newRow("upload time keeps 2") << 80 << 0 << 0 << 2;
    QTest::newRow("autotare keeps 2") << 89 << 0 << 3 << 2;
    QTest::newRow("conveyor speed keeps 1") << 92 << 0 << 3 << 1;
    QTest::newRow("reject delay keeps 2") << 93 << 0 << 1 << 2;
    QTest::newRow("integer keeps 4") << 63 << 0 << 2 << 4;
    QTest::newRow("version follows") << 1 << 1 << 1 << 1;
    QTest::newRow("reject low follows") << 90 << 0 << 3 << 3;
    QTest::newRow("flap follows") << 96 << 0 << 1 << 1;
}

void TestB358CommandTable::weightDigitRule()
{
    QFETCH(int, code);
    QFETCH(int, param);
    QFETCH(int, digits);
    QFETCH(int, expected);
    const Row* row = find(quint8(code), quint8(param));
    QVERIFY(row);
    QCOMPARE(int(dataTypeForWeightDigits(*row, digits)), expected);
}

void TestB358CommandTable::lookups()
{
    QCOMPARE(find(0, 4), nullptr);
    QCOMPARE(find(100, 0), nullptr);
    QCOMPARE(indexOf(2, 0), -1);
    QCOMPARE(findByKey(257), find(1, 1));
    QCOMPARE(findByKey(-1), nullptr);
    QCOMPARE(findByKey(70000), nullptr);
    QCOMPARE(commandKey(44, 0), 0x2C00);
}

void TestB358CommandTable::pollLists()
{
    const auto& permanent = permanentPollList();
    QCOMPARE(permanent[0].code, 0);
    QCOMPARE(permanent[0].param, 0);
    QCOMPARE(permanent[1].code, 0);
    QCOMPARE(permanent[1].param, 8);
    QCOMPARE(permanent[2].code, 71);
    QCOMPARE(permanent[2].param, 0);
    const auto& check = checkPollList();
    QCOMPARE(check[0].code, 0);
    QCOMPARE(check[0].param, 0);
    QCOMPARE(check[1].code, 65);
    QCOMPARE(check[1].param, 0);
    for (const PollEntry& entry : permanent)
        QVERIFY(find(entry.code, entry.param));
    for (const PollEntry& entry : check)
        QVERIFY(find(entry.code, entry.param));
}

QTEST_GUILESS_MAIN(TestB358CommandTable)
#include "tst_b358commandtable.moc"
