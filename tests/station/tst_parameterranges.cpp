// The physical ranges of the operator's entries: a table of command, entry,
// capacity, dose and present value against the verdict, and the texts the
// keypad and the refusals show.
#include "station/parameterranges.h"

#include <QTest>

using namespace ParameterRanges;

// Lets QTest::addColumn<Verdict> and QFETCH carry the enum through QVariant; without this
// declaration the verdict column would not compile.
Q_DECLARE_METATYPE(ParameterRanges::Verdict)

namespace
{
// "" in the table: not read.
Context context(const QString& capacity, const QString& dose)
{
    const auto read = [](const QString& text) {
        return text.isEmpty() ? std::nullopt : std::optional<double>(text.toDouble());
    };
    // Every context built here passes the same last two arguments, 1 and the unit "кг", and the
    // expected texts in texts_data end with that unit.
    return contextFrom(read(capacity), read(dose), 1, QStringLiteral("кг"));
}
} // namespace

class TestParameterRanges : public QObject
{
    Q_OBJECT
private slots:
    // Each row holds a command code, the entry as typed, the capacity and dose the context sees,
    // the present value, and the verdict judge must return.
    void verdicts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("capacity");
        QTest::addColumn<QString>("dose");
        QTest::addColumn<QString>("current"); // "" not read
        QTest::addColumn<Verdict>("verdict");

        // One-letter aliases keep each table row on a single line.
        const auto A = Verdict::Accepted;
        const auto R = Verdict::Refused;
        const auto Q = Verdict::Ask;
        // dose weight: above 0, at most the capacity
        QTest::newRow("dose 500 over capacity 50") << 32 << "500" << "50" << "" << "10" << R;
        QTest::newRow("dose 0") << 32 << "0.0" << "50" << "" << "10" << R;
        QTest::newRow("dose negative") << 32 << "-1" << "50" << "" << "10" << R;
        // Dose 50 at capacity 50 lies inside the range, but from a present 10 it is a fivefold
        // change, so judge asks rather than accepts.
        QTest::newRow("dose at capacity, changes >half") << 32 << "50" << "50" << "" << "10" << Q;
        QTest::newRow("dose just over capacity") << 32 << "50.1" << "50" << "" << "40" << R;
        // From 10, a change of +50% gives 15 and -50% gives 5, and both are accepted; only 15.1
        // and 4.9 on the next rows go beyond half and ask.
        QTest::newRow("dose +50% exactly") << 32 << "15" << "50" << "" << "10" << A;
        QTest::newRow("dose -50% exactly") << 32 << "5" << "50" << "" << "10" << A;
        QTest::newRow("dose +51%") << 32 << "15.1" << "50" << "" << "10" << Q;
        // The row expects the comma to read as a decimal point: an entry that does not read as a
        // number would be Accepted, as the "no number" row shows, not Ask.
        QTest::newRow("dose -51%") << 32 << "4,9" << "50" << "" << "10" << Q;
        // A present value of 0, or one not read, gives no base for the half-change question.
        QTest::newRow("dose, present 0 asks nothing") << 32 << "30" << "50" << "" << "0" << A;
        QTest::newRow("dose, present not read") << 32 << "30" << "50" << "" << "" << A;
        // With no capacity, or with capacity 0, only the lower bound still holds: 500 passes, but
        // 0 is still refused.
        QTest::newRow("dose, capacity not read") << 32 << "500" << "" << "" << "" << A;
        QTest::newRow("dose, capacity 0 is not a limit") << 32 << "500" << "0" << "" << "" << A;
        QTest::newRow("dose, capacity not read, 0") << 32 << "0" << "" << "" << "" << R;
        // tolerances: 0 up to the dose
        QTest::newRow("tolerance 0") << 33 << "0" << "50" << "10" << "" << A;
        QTest::newRow("tolerance = dose") << 33 << "10" << "50" << "10" << "" << A;
        QTest::newRow("tolerance over dose") << 33 << "10.5" << "50" << "10" << "" << R;
        QTest::newRow("tolerance negative") << 34 << "-0.1" << "50" << "10" << "" << R;
        // Within the range 0 to dose 10, going from 0.2 to 0.4 doubles the value, which is more
        // than half, so judge asks.
        QTest::newRow("tolerance -, doubles") << 34 << "0.4" << "50" << "10" << "0.2" << Q;
        // With the dose not read, the upper bound falls away and 100 passes.
        QTest::newRow("tolerance, dose not read") << 33 << "100" << "50" << "" << "" << A;
        // productivity and times
        QTest::newRow("productivity 0") << 44 << "0" << "50" << "10" << "" << R;
        QTest::newRow("productivity 120") << 44 << "120" << "50" << "10" << "100" << A;
        QTest::newRow("upload period 0") << 88 << "0" << "50" << "10" << "" << R;
        // Going from 10 to 30 triples the value, so judge asks.
        QTest::newRow("upload period 30 from 10") << 88 << "30" << "50" << "10" << "10" << Q;
        // The limit of 3600 holds even with an empty context, and the keypad text for code 88
        // names it.
        QTest::newRow("upload period over an hour") << 88 << "3600.01" << "" << "" << "" << R;
        QTest::newRow("upload time 0") << 80 << "0" << "" << "" << "" << R;
        // Code 82 accepts 0, unlike the upload rows, which require more than 0.
        QTest::newRow("agitator off 0") << 82 << "0" << "" << "" << "" << A;
        QTest::newRow("agitator negative") << 81 << "-1" << "" << "" << "" << R;
        // whole numbers
        QTest::newRow("tempo 16") << 63 << "16" << "" << "" << "" << A;
        QTest::newRow("tempo 17") << 63 << "17" << "" << "" << "" << R;
        QTest::newRow("tempo 0") << 63 << "0" << "" << "" << "" << R;
        QTest::newRow("tempo 2.5") << 63 << "2.5" << "" << "" << "" << R;
        QTest::newRow("piece speed 256") << 98 << "256" << "" << "" << "" << R;
        // calibration: up to the capacity
        QTest::newRow("scale interval over capacity") << 67 << "60" << "50" << "" << "" << R;
        QTest::newRow("calibration weight 20") << 68 << "20" << "50" << "" << "" << A;
        QTest::newRow("capacity 0") << 66 << "0" << "50" << "" << "" << R;
        // The capacity has its own half-change question: 500 from a present 50.
        QTest::newRow("capacity 500 from 50") << 66 << "500" << "50" << "" << "50" << Q;
        // parts of the dose
        QTest::newRow("flap last part over dose") << 96 << "11" << "50" << "10" << "" << R;
        // no range here: option lists, actions, unknown
        QTest::newRow("method index") << 54 << "3" << "50" << "10" << "0" << A;
        QTest::newRow("mode index") << 60 << "9" << "50" << "10" << "1" << A;
        // Text that does not read as a number is not checked against a range and comes back
        // Accepted.
        QTest::newRow("no number") << 32 << "abc" << "50" << "" << "10" << A;
    }
    // The parameter index is 0 in every call; texts_data shows that index 1 gives no keypad range.
    void verdicts()
    {
        QFETCH(int, code);
        QFETCH(QString, entry);
        QFETCH(QString, capacity);
        QFETCH(QString, dose);
        QFETCH(QString, current);
        QFETCH(Verdict, verdict);
        std::optional<double> present;
        if (!current.isEmpty())
            present = current.toDouble();
        const Judgement j = judge(code, 0, entry, present, context(capacity, dose));
        QCOMPARE(j.verdict, verdict);
        // A refusal or a question always carries a message, and an acceptance never does.
        QCOMPARE(j.message.isEmpty(), verdict == Verdict::Accepted);
    }

    // The texts are computed while the table is built, so each row holds the finished string and
    // texts only compares.
    void texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const Context c = context("50", "10");
        QTest::newRow("keypad, dose")
            << keypadText(32, 0, c) << "допустимо: больше 0.0 и не больше 50.0 кг";
        QTest::newRow("keypad, tolerance") << keypadText(33, 0, c) << "допустимо: от 0.0 до 10.0 кг";
        QTest::newRow("keypad, dose, capacity not read")
            << keypadText(32, 0, context("", "")) << "допустимо: больше 0.0 кг";
        QTest::newRow("keypad, productivity")
            << keypadText(44, 0, c) << "допустимо: больше 0.0 кг/мин";
        QTest::newRow("keypad, period") << keypadText(88, 0, c) << "допустимо: больше 0 и не больше 3600 с";
        QTest::newRow("keypad, tempo") << keypadText(63, 0, c) << "допустимо: от 1 до 16, целое число";
        // An option-list code, or parameter index 1 on the next row, gives an empty keypad text.
        QTest::newRow("keypad, option list") << keypadText(54, 0, c) << "";
        QTest::newRow("keypad, other parameter") << keypadText(32, 1, c) << "";
        // The spaces around the entry " 500 " do not reach the message; the double 10.0 converts
        // to the optional present value.
        QTest::newRow("refusal")
            << judge(32, 0, " 500 ", 10.0, c).message
            << "значение 500 вне допустимого диапазона: больше 0.0 и не больше 50.0 кг";
        // 25 from 10 is more than half: the message shows the present value as 10.0 and the entry
        // in its typed form, 25.
        QTest::newRow("question")
            << judge(32, 0, "25", 10.0, c).message
            << "значение меняется больше чем наполовину: с 10.0 кг на 25 кг. Записать?";
    }
    void texts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }
};

QTEST_GUILESS_MAIN(TestParameterRanges)
#include "tst_parameterranges.moc"
