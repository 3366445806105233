#pragma once
// The simulated controllers of one bus line: each with its own model (weights,
// counters, state, stored parameters) and its own responder (address, faults,
// figures). Every controller hears every byte on the line, as on a real bus,
// and answers only the requests addressed to it.
//
// Control commands are routed here: a leading "@A.B.C.D" sends a command to the
// controller with that address; without it the command goes to every
// controller. With one controller the answers are exactly those of SimControl;
// with several, a command without "@" answers one line per controller, each
// starting with "@A.B.C.D ".
//
// Not thread-safe; lives on the simulator's loop thread (or a test's). Owns
// the models and responders.
#include "sim/b358model.h"
#include "sim/b358responder.h"

#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace B358Sim
{

// The four address levels of one controller.
using SimAddress = std::array<quint8, 4>;

// Controllers one simulated line may carry.
inline constexpr int MaxLineControllers = 8;
// Highest value of one address level.
inline constexpr int MaxAddressLevel = 31;

// "A.B.C.D" with each level a decimal number 0..31 (one or two digits, nothing
// else). False for anything else; *address is then unchanged.
bool parseSimAddress(const QString& text, SimAddress* address);
QString simAddressText(const SimAddress& address);

// A control line split into its optional "@A.B.C.D" target and the command.
struct TargetedCommand {
    bool valid = false;    // false: `error` says what is wrong
    bool targeted = false; // the line starts with "@A.B.C.D"
    SimAddress address{};  // the target when targeted
    QString command;       // the rest of the line, trimmed
    QString error;         // "error: ..." when not valid
};
TargetedCommand splitTarget(const QString& line);

class SimLine
{
public:
    // One controller per address, in this order; addresses are distinct.
    explicit SimLine(const QList<SimAddress>& addresses);

    int size() const { return int(m_controllers.size()); }
    B358Model& model(int i) { return m_controllers[size_t(i)]->model; }
    B358Responder& responder(int i) { return m_controllers[size_t(i)]->responder; }
    const B358Responder& responder(int i) const { return m_controllers[size_t(i)]->responder; }
    SimAddress address(int i) const;
    // The index of the controller at `address`, or -1.
    int indexOf(const SimAddress& address) const;

    void setWireTime(bool on);
    // Advances every model to `ms` since start (no step backwards).
    void advanceTo(qint64 ms);
    // Bytes heard on the line at nowUs; the replies they complete, in the
    // order the controllers produced them (callers sort by due time).
    QList<B358Responder::Output> receive(const QByteArray& bytes, qint64 nowUs);

    // Runs one control line (see the class comment). Returns the answer
    // (empty for an empty line or a comment; several lines joined by '\n'
    // for "help" and for commands to several controllers). Sets *quit for
    // "quit".
    QString execute(const QString& line, bool* quit = nullptr);

    // Commands that concern the whole line, never one controller.
    static bool isLineCommand(const QString& command);
    // The "@" part of the command list, for --help.
    static QString targetHelp();

private:
    struct Controller {
        B358Model model;
        B358Responder responder{model};
    };
    std::vector<std::unique_ptr<Controller>> m_controllers;
};

} // namespace B358Sim
