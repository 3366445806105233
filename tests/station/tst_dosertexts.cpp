// Texts of the doser screens: name tables, number formats, derived values,
// the operator's entries and the event texts of the parameter commands.
#include "station/dosertexts.h"
#include "storage/weighthistory.h"

#include <QTest>

using namespace DoserTexts;

// Each _data function below builds rows of a computed text and the text expected, and the matching
// slot only compares them, so a failing case is reported under its row name.
class TestDoserTexts : public QObject
{
    Q_OBJECT
private slots:
    // Every index outside a table (unit 3 and -1, algorithm 4, mode 3, control 9) gives "--".
    // groupTitle joins the algorithm name with the mode name in brackets, and each part falls back
    // on its own: algorithm 7 with mode 0 still shows mode 0's name.
    void nameTables_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unit 0") << unitName(0) << "г";
        QTest::newRow("unit 1") << unitName(1) << "кг";
        QTest::newRow("unit 2") << unitName(2) << "т";
        QTest::newRow("unit 3") << unitName(3) << "--";
        QTest::newRow("unit -1") << unitName(-1) << "--";
        QTest::newRow("algorithm 0") << algorithmName(0) << "набор веса";
        QTest::newRow("algorithm 3") << algorithmName(3) << "проходные весы";
        QTest::newRow("algorithm 4") << algorithmName(4) << "--";
        QTest::newRow("mode 2") << modeName(2) << "заданная производительность";
        QTest::newRow("mode 3") << modeName(3) << "--";
        QTest::newRow("control 1") << controlName(1) << "запаздывание на 4 цикла - останов";
        QTest::newRow("control 9") << controlName(9) << "--";
        QTest::newRow("group 3/2")
            << groupTitle(3, 2) << "проходные весы (заданная производительность)";
        QTest::newRow("group 7/0") << groupTitle(7, 0) << "-- (режим измерения)";
        QTest::newRow("group 3/1") << groupTitle(3, 1) << "проходные весы (постоянный период)";
    }
    void nameTables()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    // fixed rounds to the given decimals (12.346 with 2 gives 12.35, 12.6 with 0 gives 13) and
    // never groups thousands. counterText places the point that many digits from the right of the
    // raw integer: 654321 with 3 gives 654.321, and the largest quint32 with 2 gives 42949672.95.
    void numberFormats_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("weight 2 digits") << fixed(12.346, 2) << "12.35";
        QTest::newRow("no digits") << fixed(12.6, 0) << "13";
        QTest::newRow("no grouping") << fixed(1234567.5, 1) << "1234567.5";
        QTest::newRow("negative") << fixed(-1.5, 1) << "-1.5";
        QTest::newRow("counter 3") << counterText(654321, 3) << "654.321";
        QTest::newRow("counter raw") << counterText(654321, 0) << "654321";
        QTest::newRow("counter max") << counterText(4294967295u, 2) << "42949672.95";
        // 2.5 with a period of 30 gives a productivity of 5.0, and a zero period gives 0 instead
        // of a division by zero.
        QTest::newRow("derived productivity") << fixed(derivedProductivity(2.5, 30, 1), 1) << "5.0";
        QTest::newRow("derived productivity, no period")
            << fixed(derivedProductivity(2.5, 0, 1), 1) << "0.0";
        // 2.5 with a productivity of 5 gives a period of 30. A zero productivity gives 0, and 1
        // with 7 gives 8.57, the rounded form of 60/7.
        QTest::newRow("derived period") << fixed(derivedPeriod(2.5, 5), 2) << "30.00";
        QTest::newRow("derived period, no productivity")
            << fixed(derivedPeriod(2.5, 0), 2) << "0.00";
        QTest::newRow("derived period rounds") << fixed(derivedPeriod(1, 7), 2) << "8.57";
    }
    void numberFormats()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    // The plant feed takes the counter as a number; it is the very number the
    // counter's text (stored rows, screens) shows, for every counter value
    // the controller can send and every number of decimals it uses.
    void counterValueIsWhatItsTextShows()
    {
        // Three sets of counters: every value from 0 to 19999, the top 20000 values down from the
        // quint32 maximum, and the powers of 7 with their neighbours, which cover the small, the
        // spread-out and the near-overflow magnitudes.
        QList<quint32> counters;
        for (quint32 c = 0; c < 20000; ++c)
            counters << c;
        for (quint32 c = 4294967295u; c > 4294967295u - 20000; --c)
            counters << c;
        // The bound max/7 stops the loop before c * 7 could wrap past the quint32 maximum. For c =
        // 1, c - 1 adds 0 a second time, which is harmless.
        for (quint32 c = 1; c < 4294967295u / 7; c *= 7)
            counters << c << c + 1 << c - 1;
        // The text is parsed back and compared with != on the double from WeightHistory, so any
        // difference between the two conversions fails. The message prints the number with 17
        // significant digits so that the whole double shows.
        for (int digits = 0; digits <= 3; ++digits)
            for (quint32 c : std::as_const(counters))
                if (counterText(c, digits).toDouble() != WeightHistory::counterValue(c, digits))
                    QFAIL(qPrintable(QStringLiteral("%1 with %2 decimals: %3 / %4")
                                         .arg(c)
                                         .arg(digits)
                                         .arg(counterText(c, digits))
                                         .arg(WeightHistory::counterValue(c, digits), 0, 'g', 17)));
    }

    // Both derivations return values already rounded to two places, so 60/7 comes back as 8.57.
    void derivedValuesAreRounded()
    {
        QCOMPARE(derivedProductivity(1, 7, 2), 8.57);
        QCOMPARE(derivedPeriod(1, 7), 8.57);
    }

    // A comma or a point is accepted as the decimal separator, and surrounding blanks are ignored.
    // Mixed separators, a second comma, trailing units, inf and nan all give no value. An empty
    // entry counts as the number 0.
    void entries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<double>("value");
        QTest::newRow("point") << "12.5" << true << 12.5;
        QTest::newRow("comma") << "12,5" << true << 12.5;
        QTest::newRow("blanks") << " 3 " << true << 3.0;
        QTest::newRow("negative comma") << "-0,25" << true << -0.25;
        QTest::newRow("empty is action") << "" << true << 0.0;
        QTest::newRow("letters") << "abc" << false << 0.0;
        QTest::newRow("two separators") << "1,234.5" << false << 0.0;
        QTest::newRow("two commas") << "1,2,3" << false << 0.0;
        QTest::newRow("trailing text") << "12kg" << false << 0.0;
        QTest::newRow("infinity") << "inf" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
    }
    void entries()
    {
        QFETCH(QString, entry);
        QFETCH(bool, isNumber);
        QFETCH(double, value);
        const std::optional<double> v = entryValue(entry);
        QCOMPARE(v.has_value(), isNumber);
        // The value is only read when the optional holds one, because dereferencing an empty
        // optional is undefined.
        if (isNumber)
            QCOMPARE(*v, value);
    }

    // The value text is echoed exactly as typed ("2,50" stays as it is). The unit index chooses
    // the unit name, and 5 falls back to "--". A mode that is not a number ("x") still yields a
    // sentence with the fallback name.
    void commandTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString d = QStringLiteral("дозатор 1");
        QTest::newRow("dose") << doseWeightText(d, "2.5", 1)
                              << "дозатор 1: установлена масса дозы 2.5 кг";
        QTest::newRow("dose as entered")
            << doseWeightText(d, "2,50", 0) << "дозатор 1: установлена масса дозы 2,50 г";
        QTest::newRow("dose unknown unit")
            << doseWeightText(d, "1", 5) << "дозатор 1: установлена масса дозы 1 --";
        QTest::newRow("fault") << doseFaultText(d, "0.1", 2)
                               << "дозатор 1: установлена точность 0.1 т";
        QTest::newRow("productivity")
            << productivityText(d, "5", 1) << "дозатор 1: установлена производительность 5 кг/мин";
        QTest::newRow("period") << uploadPeriodText(d, "30")
                                << "дозатор 1: установлен период разгрузки 30 сек";
        QTest::newRow("upload time")
            << uploadTimeText(d, "1.5") << "дозатор 1: установлено время разгрузки дозы 1.5 сек";
        QTest::newRow("tempo") << downloadTempText(d, "8")
                               << "дозатор 1: установлен темп набора дозы 8";
        QTest::newRow("mode 2")
            << modeText(d, "2")
            << "дозатор 1: установлен режим работы проходных весов - заданная производительность";
        QTest::newRow("mode junk")
            << modeText(d, "x") << "дозатор 1: установлен режим работы проходных весов - --";
        QTest::newRow("control 0")
            << controlText(d, "0")
            << "дозатор 1: установлен контроль производительности - без ошибки подачи";
        QTest::newRow("algorithm")
            << algorithmText(d) << "дозатор 1: установлен режим работы - проходные весы";
        // browserLine puts the time in brackets after a leading blank, and then the doser name and
        // the event text.
        QTest::newRow("browser") << browserLine("14:02:11", d, "Нет питания в силовых цепях")
                                 << " (14:02:11) дозатор 1: Нет питания в силовых цепях";
        QTest::newRow("polling") << pollingText(d) << "опрос параметров: дозатор 1";
    }
    void commandTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }
};

// A core application without widgets is enough, because only text functions are called.
QTEST_GUILESS_MAIN(TestDoserTexts)
#include "tst_dosertexts.moc"
