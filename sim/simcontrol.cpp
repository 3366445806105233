/*
 * Parses one text command line and applies it to a single B358Model and its B358Responder,
 * answering with one "ok ..." or "error: ..." string. execute splits the line into words and
 * dispatches on the first one. Fault commands go through setFault, which checks the optional or
 * required number and hands the mode and argument to the responder. Value commands ("set", "get")
 * are checked against the model's known code and parameter pairs before any write or read, and
 * their values are printed through valueText. The class holds nothing but the two references, so a
 * fresh instance per command behaves like a long-lived one.
 */
#include "sim/simcontrol.h"

#include <QStringList>

#include <cmath>

namespace B358Sim
{

namespace
{

// A "set" value must fit a 64-bit integer when truncated: 2^63.
constexpr double MaxSetValue = 9223372036854775808.0;

// Accepts only a number QString::toInt can read that lies in [minimum, maximum]. *value is written
// only on success, so a caller's default survives a rejected number. For example, "70000" against
// 0..60000 returns false and leaves *value as it was.
bool toInt(const QString& text, int* value, int minimum, int maximum)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < minimum || v > maximum)
        return false;
    *value = v;
    return true;
}

// Only the exact lowercase words "on", "1", "off" and "0" count; "ON" or "yes" return false and
// leave *value unchanged.
bool onOff(const QString& text, bool* value)
{
    if (text == QLatin1String("on") || text == QLatin1String("1")) {
        *value = true;
        return true;
    }
    if (text == QLatin1String("off") || text == QLatin1String("0")) {
        *value = false;
        return true;
    }
    return false;
}

// Integer values print their raw field as it is; all others print the floating number with the
// value's own count of decimals, so 12.5 with digits 2 gives "12.50".
QString valueText(const B358Model::Value& value)
{
    if (value.integer)
        return QString::number(value.raw);
    return QString::number(value.number, 'f', value.digits);
}

} // namespace

SimControl::SimControl(B358Model& model, B358Responder& responder)
    : m_model(model), m_responder(responder)
{
}

// Entries are indented two spaces with their explanations aligned, and the text ends in a newline,
// which the "help" answer of execute trims off.
QString SimControl::commandHelp()
{
    return QStringLiteral(
        "  fault none            answer normally (also: power comes back after 'fault power')\n"
        "  fault silence         act on requests but never answer\n"
        "  fault late [MS]       answer MS ms late (default 200)\n"
        "  fault noise [N]       send N noise bytes before every reply (default 5, max 64)\n"
        "  fault badcrc          answer with a wrong checksum byte\n"
        "  fault sender [AO]     answer with sender address AO (default 2)\n"
        "  fault error N         a cause keeps error N active (3: no power in the power\n"
        "                        circuits); after 'fault none' it stays until reset (17)\n"
        "  fault power           power loss: no answers, no work; 'fault none' powers up\n"
        "                        with settings and counters kept\n"
        "  counter reset [V]     the total weight counter (0, 6) jumps to V (default 0),\n"
        "                        as after a controller exchange\n"
        "  feed on|off           product supply; off stalls filling (error 8 after the\n"
        "                        feed time-out of command 59)\n"
        "  jam on|off            upload gate stuck (error 7 with weight-controlled upload)\n"
        "  load W                weight W placed on the hopper by hand (span calibration)\n"
        "  set CODE PARAM VALUE  write a value as the station would\n"
        "  get CODE PARAM        print the value the controller would answer\n"
        "  status                print phase, error, status bits, weight, counters, fault,\n"
        "                        requests, answers and weight reads\n"
        "  help                  print this list\n"
        "  quit                  end the simulator\n");
}

QString SimControl::statusLine() const
{
    const Fault fault = m_responder.fault();
    // The fault is read back from the responder rather than kept here, so the status shows what
    // the responder actually holds; an argument of 0 is left out of the text.
    QString faultText = faultModeName(fault.mode);
    if (fault.mode != FaultMode::None && fault.argument != 0)
        faultText += QLatin1Char(' ') + QString::number(fault.argument);
    // Code 0, parameter 0 is read as the weight, and counters 2, 3, 5 and 6 fill the shift and
    // total fields. The status byte prints as two hex digits, so 5 gives "05".
    const B358Model::Value weight = m_model.read(0, 0);
    return QStringLiteral("status phase=%1 error=%2 status=0x%3 weight=%4 shift_doses=%5 "
                          "shift_weight=%6 total_doses=%7 total_weight=%8 fault=%9 "
                          "feed=%10 requests=%11 answered=%12 weight_reads=%13")
        .arg(m_model.phase())
        .arg(m_model.error())
        .arg(m_model.status(), 2, 16, QLatin1Char('0'))
        .arg(valueText(weight))
        .arg(m_model.counter(2))
        .arg(m_model.counter(3))
        .arg(m_model.counter(5))
        .arg(m_model.counter(6))
        .arg(faultText)
        .arg(m_model.feedAvailable() ? QStringLiteral("on") : QStringLiteral("off"))
        .arg(m_responder.stats().requests)
        .arg(m_responder.stats().answered)
        .arg(m_responder.stats().weightReads);
}

QString SimControl::setFault(const QStringList& words)
{
    if (words.size() < 2)
        return QStringLiteral("error: fault needs a mode");
    const QString& name = words[1];
    // -1 stands for "no number given" in every mode. optionalArgument leaves it so when the third
    // word is absent and checks the range only when one is present; any words after the third are
    // not looked at.
    int argument = -1;
    auto optionalArgument = [&](int minimum, int maximum) {
        if (words.size() < 3)
            return true;
        return toInt(words[2], &argument, minimum, maximum);
    };
    FaultMode mode;
    if (name == QLatin1String("none")) {
        mode = FaultMode::None;
    } else if (name == QLatin1String("silence")) {
        mode = FaultMode::Silence;
    } else if (name == QLatin1String("late")) {
        mode = FaultMode::LateReply;
        if (!optionalArgument(0, 60000))
            return QStringLiteral("error: late takes a delay of 0..60000 ms");
    } else if (name == QLatin1String("noise")) {
        mode = FaultMode::Noise;
        // The noise count is bounded by MaxNoiseBytes, which the error text gives as 64.
        if (!optionalArgument(1, MaxNoiseBytes))
            return QStringLiteral("error: noise takes a count of 1..64");
    } else if (name == QLatin1String("badcrc")) {
        mode = FaultMode::BadChecksum;
    } else if (name == QLatin1String("sender")) {
        mode = FaultMode::WrongSender;
        if (!optionalArgument(0, 127))
            return QStringLiteral("error: sender takes an address of 0..127");
    } else if (name == QLatin1String("error")) {
        mode = FaultMode::ErrorNumber;
        // Unlike the other modes, error requires its number: without a third word the command
        // fails instead of passing -1.
        if (words.size() < 3 || !toInt(words[2], &argument, 1, 127))
            return QStringLiteral("error: error takes an error number of 1..127");
    } else if (name == QLatin1String("power")) {
        mode = FaultMode::PowerLoss;
    } else {
        return QStringLiteral("error: unknown fault mode '%1'").arg(name);
    }
    // The reply is built from the fault the responder reports after setFault, not from the parsed
    // words, so it echoes the mode and argument as stored; an argument of 0 is not printed.
    m_responder.setFault(mode, argument);
    const Fault fault = m_responder.fault();
    QString answer = QStringLiteral("ok fault ") + faultModeName(fault.mode);
    if (fault.argument != 0)
        answer += QLatin1Char(' ') + QString::number(fault.argument);
    return answer;
}

QString SimControl::execute(const QString& line, bool* quit)
{
    const QString trimmed = line.trimmed();
    // Blank lines and lines starting with '#' give an empty answer rather than an error.
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
        return QString();
    // Only spaces separate words, and runs of them collapse. words[0] always exists because the
    // trimmed line is not empty here.
    const QStringList words = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString& command = words[0];

    if (command == QLatin1String("fault"))
        return setFault(words);
    if (command == QLatin1String("feed") || command == QLatin1String("jam")) {
        bool on = false;
        // Exactly one argument is required, so "feed on extra" is rejected.
        if (words.size() != 2 || !onOff(words[1], &on))
            return QStringLiteral("error: %1 takes on or off").arg(command);
        if (command == QLatin1String("feed"))
            m_model.setFeedAvailable(on);
        else
            m_model.setUploadJammed(on);
        return QStringLiteral("ok %1 %2").arg(command, on ? "on" : "off");
    }
    if (command == QLatin1String("counter")) {
        // Here ok first means the word count is 2 or 3, and then whether VALUE parses as an
        // unsigned 32-bit decimal; "4294967296" and "-1" fail. Testing !ok before words[1] keeps a
        // bare "counter" from indexing a missing word.
        bool ok = words.size() == 2 || words.size() == 3;
        quint32 value = 0;
        if (ok && words.size() == 3)
            value = words[2].toUInt(&ok, 10);
        if (!ok || words[1] != QLatin1String("reset"))
            return QStringLiteral("error: usage: counter reset [VALUE]");
        m_model.resetTotalWeight(value);
        return QStringLiteral("ok counter reset %1").arg(value);
    }
    if (command == QLatin1String("load")) {
        bool ok = false;
        const double load = words.size() == 2 ? words[1].toDouble(&ok) : 0.0;
        if (!ok || !std::isfinite(load) || load < 0)
            return QStringLiteral("error: load takes a weight >= 0");
        m_model.setExternalLoad(load);
        return QStringLiteral("ok load %1").arg(load);
    }
    if (command == QLatin1String("set") || command == QLatin1String("get")) {
        // set takes CODE PARAM VALUE (4 words) and get takes CODE PARAM (3). Both range-check code
        // and parameter to 0..255 before narrowing them to quint8.
        const int needed = command == QLatin1String("set") ? 4 : 3;
        int code = 0;
        int param = 0;
        if (words.size() != needed || !toInt(words[1], &code, 0, 255) ||
            !toInt(words[2], &param, 0, 255))
            return QStringLiteral("error: usage: %1 CODE PARAM%2")
                .arg(command, needed == 4 ? " VALUE" : "");
        // Unknown pairs are refused before the value is parsed, so a bad VALUE on an unknown
        // command reports the command.
        if (!m_model.knows(quint8(code), quint8(param)))
            return QStringLiteral("error: no command %1, %2").arg(code).arg(param);
        B358Model::Value value;
        if (needed == 4) {
            bool ok = false;
            const double number = words[3].toDouble(&ok);
            if (!ok)
                return QStringLiteral("error: '%1' is not a number").arg(words[3]);
            // Beyond 64 bits (or inf, nan) the truncation below is undefined.
            if (!std::isfinite(number) || std::fabs(number) >= MaxSetValue)
                return QStringLiteral("error: '%1' is out of range").arg(words[3]);
            // Truncation goes toward zero, the low 32 bits become the raw value, and the
            // untruncated double is passed alongside. For example, 2.9 gives raw 2, -1 gives raw
            // 4294967295 and 4294967296 gives raw 0. The model's returned value, not the input, is
            // what the reply prints.
            const qint64 truncated = qint64(number);
            value = m_model.write(quint8(code), quint8(param), quint32(quint64(truncated)), number);
        } else {
            value = m_model.read(quint8(code), quint8(param));
        }
        return QStringLiteral("ok %1 %2 %3 %4")
            .arg(command)
            .arg(code)
            .arg(param)
            .arg(valueText(value));
    }
    if (command == QLatin1String("status"))
        return statusLine();
    if (command == QLatin1String("help"))
        return QStringLiteral("ok commands:\n") + commandHelp().trimmed();
    if (command == QLatin1String("quit")) {
        // quit may be null, as with the default argument; the answer is the same either way.
        if (quit)
            *quit = true;
        return QStringLiteral("ok quit");
    }
    return QStringLiteral("error: unknown command '%1' (try help)").arg(command);
}

} // namespace B358Sim
