/*
 * Routes control lines and bus bytes to a set of simulated controllers, each a model paired with a
 * responder addressed from the constructor's list. splitTarget and parseSimAddress turn an
 * optional "@A.B.C.D" prefix into an address. execute then either uses indexOf to pick one
 * controller or runs the command through a fresh SimControl per controller. Bus traffic takes the
 * other path: receive hands the same bytes to every responder and collects their replies, while
 * advanceTo brings every model's clock forward to a common time.
 */
#include "sim/simline.h"

#include "sim/simcontrol.h"

#include <QStringList>

#include <algorithm>

namespace B358Sim
{

bool parseSimAddress(const QString& text, SimAddress* address)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    SimAddress parsed{};
    for (int i = 0; i < 4; ++i) {
        const QString& part = parts[i];
        // Each level is one or two ASCII digits, so "01" and "31" pass while "", "123", "+1" and "
        // 1" fail. The result is built in a local copy first.
        if (part.isEmpty() || part.size() > 2)
            return false;
        int level = 0;
        for (QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            level = level * 10 + (c.unicode() - '0');
        }
        // Two digits allow values up to 99, so the MaxAddressLevel check is still needed: "32"
        // fails.
        if (level > MaxAddressLevel)
            return false;
        parsed[size_t(i)] = quint8(level);
    }
    *address = parsed;
    return true;
}

QString simAddressText(const SimAddress& address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address[0])
        .arg(address[1])
        .arg(address[2])
        .arg(address[3]);
}

TargetedCommand splitTarget(const QString& line)
{
    TargetedCommand out;
    const QString trimmed = line.trimmed();
    // A line without '@' is a valid untargeted command, even when it is empty.
    if (!trimmed.startsWith(QLatin1Char('@'))) {
        out.valid = true;
        out.command = trimmed;
        return out;
    }
    const qsizetype space = trimmed.indexOf(QLatin1Char(' '));
    const QString target = trimmed.mid(1, space < 0 ? -1 : space - 1);
    if (!parseSimAddress(target, &out.address)) {
        out.error =
            QStringLiteral("error: '@%1' is not a controller address (@A.B.C.D, levels 0..31)")
                .arg(target);
        return out;
    }
    out.targeted = true;
    out.command = space < 0 ? QString() : trimmed.mid(space + 1).trimmed();
    // A target followed by nothing or only by a comment is an error, unlike an untargeted empty
    // line.
    if (out.command.isEmpty() || out.command.startsWith(QLatin1Char('#'))) {
        out.error = QStringLiteral("error: @%1 needs a command").arg(simAddressText(out.address));
        return out;
    }
    out.valid = true;
    return out;
}

SimLine::SimLine(const QList<SimAddress>& addresses)
{
    for (const SimAddress& address : addresses) {
        // Each controller sits behind a unique_ptr, so its model and responder keep their
        // addresses when the vector reallocates; the responder is constructed from that model.
        auto controller = std::make_unique<Controller>();
        controller->responder.setAddress(address[0], address[1], address[2], address[3]);
        m_controllers.push_back(std::move(controller));
    }
}

SimAddress SimLine::address(int i) const
{
    const quint8* a = responder(i).address();
    return SimAddress{a[0], a[1], a[2], a[3]};
}

int SimLine::indexOf(const SimAddress& address) const
{
    // A linear scan that returns the first match; with distinct addresses that match is the only
    // one.
    for (int i = 0; i < size(); ++i) {
        if (this->address(i) == address)
            return i;
    }
    return -1;
}

void SimLine::setWireTime(bool on)
{
    for (auto& controller : m_controllers)
        controller->responder.setWireTime(on);
}

void SimLine::advanceTo(qint64 ms)
{
    for (auto& controller : m_controllers) {
        // A model already at or past ms is not stepped, so its time never goes back; a model 5 ms
        // behind is stepped by 5.
        if (ms > controller->model.now())
            controller->model.step(ms - controller->model.now());
    }
}

QList<B358Responder::Output> SimLine::receive(const QByteArray& bytes, qint64 nowUs)
{
    QList<B358Responder::Output> out;
    // Every responder sees every byte, and the outputs are concatenated in controller order
    // without sorting.
    for (auto& controller : m_controllers)
        out += controller->responder.receive(bytes, nowUs);
    return out;
}

bool SimLine::isLineCommand(const QString& command)
{
    return command == QLatin1String("help") || command == QLatin1String("quit") ||
           command == QLatin1String("unplug") || command == QLatin1String("replug");
}

QString SimLine::targetHelp()
{
    return QStringLiteral(
        "  @A.B.C.D COMMAND      send COMMAND to the controller at A.B.C.D only (not for\n"
        "                        help, quit, unplug, replug); without @ a command goes\n"
        "                        to every controller. With several controllers such a\n"
        "                        command answers one line per controller, in --address\n"
        "                        order, each starting with its @A.B.C.D, e.g.\n"
        "                        '@2.0.0.0 status phase=0 ... weight_reads=5'\n");
}

QString SimLine::execute(const QString& line, bool* quit)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
        return QString();
    const TargetedCommand target = splitTarget(trimmed);
    if (!target.valid)
        return target.error;
    // The first space-separated word, with empty runs skipped, decides whether this is a line
    // command.
    const QString word = target.command.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);

    if (target.targeted) {
        const int index = indexOf(target.address);
        if (index < 0)
            return QStringLiteral("error: no simulated controller at %1")
                .arg(simAddressText(target.address));
        // help, quit, unplug and replug are refused when a target is given.
        if (isLineCommand(word))
            return QStringLiteral("error: '%1' concerns the whole line; give it without @")
                .arg(word);
        SimControl control(model(index), responder(index));
        return control.execute(target.command, quit);
    }
    // One controller, or a command for the whole line: answered once.
    if (size() == 1 || isLineCommand(word)) {
        SimControl control(model(0), responder(0));
        QString answer = control.execute(target.command, quit);
        // Only a successful help answer gets the "@" entries appended, without their final
        // newline, so the reply still ends without one.
        if (word == QLatin1String("help") && answer.startsWith(QLatin1String("ok")))
            answer += QLatin1Char('\n') + targetHelp().chopped(1);
        return answer;
    }
    QStringList answers;
    // Controllers answer in constructor order, and each answer, error or not, is prefixed with
    // that controller's address.
    for (int i = 0; i < size(); ++i) {
        SimControl control(model(i), responder(i));
        answers << QLatin1Char('@') + simAddressText(address(i)) + QLatin1Char(' ') +
                       control.execute(target.command, quit);
    }
    return answers.join(QLatin1Char('\n'));
}

} // namespace B358Sim
