// The controller's command table: order, keys, codings and the weight-digit rule.
#include "protocol/b358commandtable.h"

#include <QSet>
#include <QTest>

using namespace B358CommandTable;

// Qt Test fixture: each private slot runs as a test function, and each slot ending in _data
// supplies rows that QTest feeds, one at a time, to the slot of the same name without the suffix.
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
    void vocabularyNamesEveryCommand();
    void vocabularyNumbersMatchTexts_data();
    void vocabularyNumbersMatchTexts();
};

void TestB358CommandTable::tableOrderAndUniqueKeys()
{
    // The table holds exactly 70 rows, so adding or removing a command means updating this count
    // and the indices checked in rowContent_data.
    QCOMPARE(rows().size(), std::size_t(70));
    QSet<int> keys;
    int previousKey = -1;
    for (const Row& row : rows()) {
        // A key already in the set means two rows share a (code, param) pair; the failure message
        // prints that key.
        QVERIFY2(!keys.contains(row.key()), qPrintable(QString::number(row.key())));
        keys.insert(row.key());
        // The table is listed in ascending (code, param) order.
        QVERIFY(row.key() > previousKey);
        previousKey = row.key();
        // Every row is either the unsigned integer coding or one of the fixed-point codings; no
        // other data type may appear.
        QVERIFY(row.dataType == UNSIGNED_INTEGER || isFixedPoint(row.dataType));
        QVERIFY(!row.descriptionText().isEmpty());
        // Action commands are never read by a full update.
        if (row.action)
            QVERIFY(!row.fullUpdate);
    }
    // The first row is 0/0 with key 0, and the last is 99/0, whose key is 99 * 256 = 25344 because
    // key = code * 256 + param.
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

    // index is the row's position in rows(): 0/6 at index 5 means five rows come before it.
    // dataType is compared as a plain number, where 4 is the unsigned coding used by the integer
    // row of weightDigitRule.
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
    // The expected text contains escaped double quotes, so the quote characters are part of the
    // match.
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

    // indexOf gives the position in rows() and find gives the row pointer, both from the same code
    // and param; the key must equal code * 256 + param, so 64/1 gives 16385.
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
    // Commands 36/0 and 37/0 have the same description text, so a description alone cannot pick a
    // command. Only the key tells them apart, and their codings differ: unsigned for one, fixed
    // point with no decimals for the other.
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

    // digits is the weight's decimal count and expected is what dataTypeForWeightDigits returns.
    // For a row that follows the weight, 0 to 3 pass through unchanged, while 4 or -1 fall back to
    // 0.
    QTest::newRow("dose weight, 2") << 32 << 0 << 2 << 2;
    QTest::newRow("dose weight, 0") << 32 << 0 << 0 << 0;
    QTest::newRow("dose weight, 3") << 32 << 0 << 3 << 3;
    QTest::newRow("dose weight, 4 gives 0") << 32 << 0 << 4 << 0;
    QTest::newRow("dose weight, -1 gives 0") << 32 << 0 << -1 << 0;
    // These fixed-point rows keep their own type whatever digits is, so following the weight is a
    // per-row property, not a rule for every fixed-point row.
    QTest::newRow("upload time keeps 2") << 80 << 0 << 0 << 2;
    QTest::newRow("autotare keeps 2") << 89 << 0 << 3 << 2;
    QTest::newRow("conveyor speed keeps 1") << 92 << 0 << 3 << 1;
    QTest::newRow("reject delay keeps 2") << 93 << 0 << 1 << 2;
    QTest::newRow("integer keeps 4") << 63 << 0 << 2 << 4;
    // Version 1/1, reject low 90/0 and flap 96/0 follow the weight digits just as dose weight 32/0
    // does.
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
    // The result is cast to int so the expected column can stay a plain number.
    QCOMPARE(int(dataTypeForWeightDigits(*row, digits)), expected);
}

void TestB358CommandTable::lookups()
{
    // 0/4 and 2/0 fall in gaps between listed rows and 100/0 lies past the last code, so find
    // gives null and indexOf gives -1.
    QCOMPARE(find(0, 4), nullptr);
    QCOMPARE(find(100, 0), nullptr);
    QCOMPARE(indexOf(2, 0), -1);
    // findByKey(257) must return the very pointer find(1, 1) returns, since 257 = 1 * 256 + 1; the
    // keys -1 and 70000 match no row.
    QCOMPARE(findByKey(257), find(1, 1));
    QCOMPARE(findByKey(-1), nullptr);
    QCOMPARE(findByKey(70000), nullptr);
    // commandKey puts the code in the high byte: 44 is 0x2C, so 44/0 gives 0x2C00.
    QCOMPARE(commandKey(44, 0), 0x2C00);
}

void TestB358CommandTable::pollLists()
{
    // Only the leading entries are pinned: 0/0, 0/8, 71/0 for the permanent list and 0/0, 65/0 for
    // the check list. Every entry of both lists must still exist in the table.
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

// Every command the vocabulary names is in the table, with the value coding
// the station expects of it, and every command of the table has its name.
void TestB358CommandTable::vocabularyNamesEveryCommand()
{
    QSet<int> named;
    // Each named command must be in the table and named only once, and its ValueKind must agree
    // with the row's action flag and coding.
    for (const NamedCommand& n : namedCommands) {
        const QString where = QStringLiteral("%1/%2").arg(n.code).arg(n.param);
        const Row* row = find(n.code, n.param);
        QVERIFY2(row, qPrintable(where + " is not in the table"));
        QVERIFY2(!named.contains(row->key()), qPrintable(where + " named twice"));
        named.insert(row->key());
        switch (n.kind) {
        case ValueKind::Action:
            QVERIFY2(row->action, qPrintable(where));
            break;
        case ValueKind::Integer:
            QVERIFY2(!row->action && row->dataType == UNSIGNED_INTEGER, qPrintable(where));
            break;
        case ValueKind::WeightDecimals:
            // WeightDecimals rows must be those whose type follows the weight digits; OwnDecimals
            // rows are fixed point but keep their own decimals.
            QVERIFY2(!row->action && followsWeightDigits(*row), qPrintable(where));
            break;
        case ValueKind::OwnDecimals:
            QVERIFY2(!row->action && isFixedPoint(row->dataType) && !followsWeightDigits(*row),
                     qPrintable(where));
            break;
        }
    }
    // The reverse check: each of the 70 rows must be in the vocabulary, so a row added to the
    // table without a name fails here.
    for (const Row& row : rows())
        QVERIFY2(named.contains(row.key()),
                 qPrintable(QStringLiteral("%1/%2 has no name").arg(row.code).arg(row.param)));
    // The device's own poll lists name commands of the table.
    for (const PollEntry& entry : permanentPollList())
        QVERIFY(named.contains(commandKey(entry.code, entry.param)));
    for (const PollEntry& entry : checkPollList())
        QVERIFY(named.contains(commandKey(entry.code, entry.param)));
}

// The names of the phases and errors mean what the controller's texts say.
void TestB358CommandTable::vocabularyNumbersMatchTexts_data()
{
    // isError selects errorTexts() or phaseTexts(); number is the enum value used as the index
    // into that array, and text is the string expected at that index.
    QTest::addColumn<bool>("isError");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");

    QTest::newRow("no link") << true << int(ERROR_NO_LINK) << QString("Нет связи");
    QTest::newRow("no power") << true << int(ERROR_NO_POWER)
                              << QString("Нет питания в силовых цепях");
    QTest::newRow("unstable") << true << int(ERROR_UNSTABLE)
                              << QString("Нестабильны показания датчика веса");
    QTest::newRow("fill tolerance")
        << true << int(ERROR_FILL_TOLERANCE)
        << QString("Ошибка набора (погрешность выше предельно допустимой)");
    QTest::newRow("upload") << true << int(ERROR_UPLOAD)
                            << QString("Ошибка разгрузки (вес отличен от 0 свыше допуска)");
    QTest::newRow("no feed") << true << int(ERROR_NO_FEED)
                             << QString("Нет подачи продукта (в течение тайм-аута)");
    QTest::newRow("hopper not empty")
        << true << int(ERROR_HOPPER_NOT_EMPTY)
        << QString("ГПУ не пустое (при попытке набора вес отличен от 0)");
    QTest::newRow("weight decrease")
        << true << int(ERROR_WEIGHT_DECREASE) << QString("Уменьшение веса при наборе дозы");
    QTest::newRow("low productivity") << true << int(ERROR_LOW_PRODUCTIVITY)
                                      << QString("Низкая производительность (проходные весы)");
    QTest::newRow("adc") << true << int(ERROR_ADC) << QString("Ошибка работы с АЦП");

    QTest::newRow("ready") << false << int(PHASE_READY) << QString("готов к работе");
    QTest::newRow("tare") << false << int(PHASE_TARE)
                          << QString("фиксация тары, вкл/выкл дистанцеров");
    QTest::newRow("measure before")
        << false << int(PHASE_MEASURE_BEFORE) << QString("измерение веса перед дозированием");
    QTest::newRow("measure after")
        << false << int(PHASE_MEASURE_AFTER) << QString("измерение веса после дозирования");
    QTest::newRow("filling") << false << int(PHASE_FILLING) << QString("набор дозы");
    QTest::newRow("uploading") << false << int(PHASE_UPLOADING) << QString("разгрузка дозы");
    QTest::newRow("stopped") << false << int(PHASE_STOPPED) << QString("работа остановлена");
    QTest::newRow("pause") << false << int(PHASE_PAUSE) << QString("пауза, нет разрешения работы");
    QTest::newRow("wait period") << false << int(PHASE_WAIT_PERIOD)
                                 << QString("ожидание времени периода");
    QTest::newRow("refill") << false << int(PHASE_REFILL) << QString("подгрузка продукта");
    QTest::newRow("empty bunker") << false << int(PHASE_EMPTY_BUNKER)
                                  << QString("разгрузка бункера");
}

void TestB358CommandTable::vocabularyNumbersMatchTexts()
{
    QFETCH(bool, isError);
    QFETCH(int, number);
    QFETCH(QString, text);
    // The index is bounded by the array's count before use, so an enum value past the end fails
    // this check instead of reading beyond the array.
    const int count = isError ? ErrorTextCount : PhaseCount;
    QVERIFY(number >= 0 && number < count);
    const char* source =
        isError ? errorTexts()[std::size_t(number)] : phaseTexts()[std::size_t(number)];
    // The arrays hold UTF-8 C strings, decoded with fromUtf8 before comparing against the Cyrillic
    // expectations.
    QCOMPARE(QString::fromUtf8(source), text);
}

// Generates a main() that runs every slot under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestB358CommandTable)
#include "tst_b358commandtable.moc"
