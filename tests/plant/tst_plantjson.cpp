// The feed's JSON writer against Qt's: the same bytes for every kind of
// value a message carries (texts with quotes, control characters, Cyrillic,
// pairs and lone halves of UTF-16 pairs; numbers around the integer limit,
// tiny, huge, not finite), keys in Qt's order, a key given twice.
#include "plant/plantjson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <limits>

// Each test fills a PlantJsonObject and a QJsonObject with the same members and compares the
// bytes, so Qt's writer is the reference for every case.
class TestPlantJson : public QObject
{
    Q_OBJECT

    static QByteArray qtJson(const QJsonObject& o)
    {
        // Compact mode drops all spaces and newlines, so the reference is one line such as
        // {"text":"a"} that can be matched byte for byte.
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    }

private slots:
    void stringsAsQtWritesThem_data()
    {
        QTest::addColumn<QString>("text");
        QString controls;
        // Collects all 32 code units below 0x20, NUL included, into one string, so a single row
        // checks how each control character is escaped.
        for (char16_t c = 0; c < 0x20; ++c)
            controls += QChar(c);
        QTest::newRow("empty") << QString();
        QTest::newRow("plain") << QString("2026.12.13");
        QTest::newRow("quotes and backslash") << QString("a\"b\\c/d'; DROP TABLE Log; --");
        QTest::newRow("control characters") << controls + QChar(0x7f);
        QTest::newRow("cyrillic") << QString("дозатор 1 ёЁ");
        QTest::newRow("two and three bytes") << QString("\u00e9\u07ff\u0800\u20ac\uffff\ufffe");
        // Four UTF-8 bytes give one code point above U+FFFF, which QString holds as a high and a
        // low surrogate.
        QTest::newRow("pair") << QString::fromUtf8("a\xF0\x9F\x98\x80z");
        QTest::newRow("lone high") << QString("a") + QChar(0xd800) + QString("z");
        QTest::newRow("lone low") << QString("a") + QChar(0xdfff);
        QTest::newRow("high at end") << QString("a") + QChar(0xdbff);
        // The first high is lone because another high follows it; the second high pairs with the
        // low after it, so one string mixes a lone half with a valid pair.
        QTest::newRow("two highs") << QString() + QChar(0xd83d) + QChar(0xd83d) + QChar(0xde00);
        // fromUtf8 turns the invalid bytes into U+FFFD replacement characters, so this row checks
        // that character rather than raw bytes.
        QTest::newRow("replacement") << QString::fromUtf8("\xff\xfe bad bytes");
    }
    void stringsAsQtWritesThem()
    {
        QFETCH(QString, text);
        PlantJsonObject o;
        o.addString("text", text);
        QCOMPARE(o.toJson(), qtJson({{"text", text}}));
        // mid(5) cuts the five bytes {"t": and chopped(1) cuts the closing brace, which leaves
        // Qt's encoding of the value alone; for "a" the result is "a" with its quotes.
        QCOMPARE(PlantJsonObject::string(text), qtJson({{"t", text}}).mid(5).chopped(1));
    }

    void numbersAsQtWritesThem_data()
    {
        QTest::addColumn<double>("value");
        const double inf = std::numeric_limits<double>::infinity();
        // The rows sit on both sides of this value, and "above limit" adds 2 because limit + 1
        // cannot be held in a double and would round back to limit.
        const double limit = 9007199254740992.0; // 2^53
        const struct {
            const char* name;
            double value;
        } rows[] = {{"zero", 0.0},
                    {"minus zero", -0.0},
                    {"weight", 0.25},
                    {"one and a half", 1.5},
                    {"hundred", 100},
                    {"counter", 4294967295.0},
                    {"negative", -12.5},
                    {"third", 1.0 / 3},
                    {"tenth", 0.1},
                    {"small", 0.0001},
                    {"tiny", 1e-5},
                    {"smallest", std::numeric_limits<double>::denorm_min()},
                    {"million", 1e6},
                    {"1e15", 1e15},
                    {"-1e15", -1e15},
                    {"1.23e12", 123e10},
                    {"below limit", limit - 1},
                    {"limit", limit},
                    {"minus limit", -limit},
                    {"above limit", limit + 2},
                    {"1e16", 1e16},
                    {"1e18", 1e18},
                    {"1e19", 1e19},
                    {"-1e19", -1e19},
                    {"largest", std::numeric_limits<double>::max()},
                    {"fraction above limit", 1.5e17},
                    {"infinity", inf},
                    {"minus infinity", -inf},
                    {"nan", std::numeric_limits<double>::quiet_NaN()}};
        for (const auto& r : rows)
            QTest::newRow(r.name) << r.value;
    }
    void numbersAsQtWritesThem()
    {
        QFETCH(double, value);
        PlantJsonObject o;
        o.addNumber("v", value);
        QCOMPARE(o.toJson(), qtJson({{"v", value}}));
        // This uses the same slicing as the string test: {"v": is five bytes, so number() is
        // checked on its own against Qt's bare value.
        QCOMPARE(PlantJsonObject::number(value), qtJson({{"v", value}}).mid(5).chopped(1));
    }

    // Members in any order come out in Qt's order; null; a fragment made
    // once; a key given again keeps its last value.
    void objectsAsQtWritesThem()
    {
        PlantJsonObject o;
        o.addNumber("seq", 12);
        o.addNumber("period", 3);
        o.addString("date", "2026.12.13");
        // addJson takes a fragment that is already encoded, so a quoted string from string() must
        // come out the same as Qt's string member.
        o.addJson("ts", PlantJsonObject::string("2026-12-13T10:00:00.000+03:00"));
        o.addNull("weight_kg");
        o.addString("doser_name", "дозатор \"1\"");
        o.addString("doser_id", "10/00");
        o.addString("kind", "open");
        // The expected object holds "close" only once, so a repeated key must keep its last value
        // and must not be written twice.
        o.addString("kind", "close");
        o.addJson("ts_begin", PlantJsonObject::null());
        const QJsonObject q{{"seq", 12},
                            {"period", 3},
                            {"date", "2026.12.13"},
                            {"ts", "2026-12-13T10:00:00.000+03:00"},
                            {"weight_kg", QJsonValue::Null},
                            {"doser_name", "дозатор \"1\""},
                            {"doser_id", "10/00"},
                            {"kind", "close"},
                            {"ts_begin", QJsonValue::Null}};
        QCOMPARE(o.toJson(), qtJson(q));
        // An object with no members must match Qt's output, {}.
        QCOMPARE(PlantJsonObject().toJson(), qtJson({}));
    }

    // More members than the object keeps without the heap.
    void manyMembers()
    {
        // The numbers are zero-padded, so sorting the key texts gives the same order as sorting
        // the numbers.
        static const char* const keys[] = {"k00", "k01", "k02", "k03", "k04", "k05", "k06",
                                           "k07", "k08", "k09", "k10", "k11", "k12", "k13",
                                           "k14", "k15", "k16", "k17", "k18", "k19", "k20",
                                           "k21", "k22", "k23", "k24", "k25", "k26", "k27",
                                           "k28", "k29", "k30", "k31", "k32", "k33", "k34"};
        PlantJsonObject o;
        QJsonObject q;
        // Keys are added from k34 down to k00, the reverse of the order Qt writes, so toJson has
        // to reorder them; the values i * 0.5 mix whole and half numbers.
        for (int i = int(std::size(keys)) - 1; i >= 0; --i) {
            o.addNumber(keys[i], i * 0.5);
            q.insert(keys[i], i * 0.5);
        }
        QCOMPARE(o.toJson(), qtJson(q));
    }
};

// This runs the test class under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestPlantJson)
#include "tst_plantjson.moc"
