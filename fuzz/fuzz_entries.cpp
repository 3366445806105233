// libFuzzer target: the operator's number and hexadecimal entries, as the
// main screen, the controller panel and the protocol test window read them,
// and the value coding they feed. Any text must give a finite number or no
// value, and a value written to the data bytes and shown again must read back
// to the same bytes.
//
// Input layout: byte 0 picks the digits (bits 0-2) and whether the rest is
// UTF-8 or Latin-1 (bit 3); the rest is the entered text.
#include "protocol/command.h"
#include "station/dosertexts.h"
#include "ui/testtoolconvert.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace
{

[[noreturn]] void broken()
{
    __builtin_trap();
}

bool same(const std::optional<double>& a, const std::optional<double>& b)
{
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

void checkEntry(const QString& text)
{
    const std::optional<double> v = Command::entryToNumber(text);
    if (v && !std::isfinite(*v))
        broken();
    // Blanks around an entry and the choice of decimal separator do not matter.
    if (!same(v, Command::entryToNumber(QLatin1Char(' ') + text + QLatin1Char('\t'))))
        broken();
    QString comma = text;
    comma.replace(QLatin1Char('.'), QLatin1Char(','));
    if (!same(v, Command::entryToNumber(comma)))
        broken();
    const std::optional<double> main = DoserTexts::entryValue(text);
    if (main && !std::isfinite(*main))
        broken();
    if (!std::isfinite(Command::textToNumber(text)))
        broken();
}

void checkCoding(const QString& text)
{
    for (int type = Command_Types::FIXED_POINT_0; type <= Command_Types::UNSIGNED_INT32; ++type) {
        CommandData data{};
        if (!Command::encodeText(type, text, data))
            broken();
        const QString shown = Command::formatValue(type, data);
        CommandData again{};
        if (!Command::encodeText(type, shown, again) || again != data)
            broken();
    }
    CommandData untouched{1, 2, 3, 4};
    if (Command::encodeText(Command_Types::KEY_ONLY, text, untouched) ||
        untouched != CommandData{1, 2, 3, 4})
        broken();
}

void checkTestWindow(const QString& text, int digits)
{
    const quint8 b = TestToolConvert::hexByte(text);
    if (TestToolConvert::hexByte(TestToolConvert::hexText(b)) != b)
        broken();
    const int fixedDigits = digits % 4;
    const TestToolConvert::DataBytes fixed =
        TestToolConvert::dataFromNumber(text, true, fixedDigits);
    if (fixed[3] != fixedDigits ||
        TestToolConvert::dataFromNumber(TestToolConvert::fixedText(fixed), true, fixedDigits) !=
            fixed)
        broken();
    const TestToolConvert::DataBytes integer = TestToolConvert::dataFromNumber(text, false, 0);
    if (TestToolConvert::dataFromNumber(TestToolConvert::uintText(integer), false, 0) != integer)
        broken();
    const QString decimals = TestToolConvert::withDecimals(text, digits - 1);
    bool ok = false;
    (void)decimals.toDouble(&ok);
    if (!ok)
        broken();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const qsizetype n = qsizetype(size - 1);
    const QString text =
        (data[0] & 8) ? QString::fromLatin1(bytes, n) : QString::fromUtf8(bytes, n);
    checkEntry(text);
    checkCoding(text);
    checkTestWindow(text, data[0] & 7);
    return 0;
}
