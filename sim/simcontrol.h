#pragma once
// Text commands that steer a running simulated controller: fault injection,
// outside conditions (product supply, a jammed gate, a load placed by hand)
// and inspection. One command per line; every command answers one line.
// Used by the simulator's standard input and control FIFO, and by tests.
// Not thread-safe; lives on the simulator's loop thread. Owns nothing.
#include "sim/b358model.h"
#include "sim/b358responder.h"

#include <QString>

namespace B358Sim
{

class SimControl
{
public:
    SimControl(B358Model& model, B358Responder& responder);

    // Runs one command line. Returns the answer line (without newline):
    // "ok ..." on success, "error: ..." otherwise. An empty line or a comment
    // ("#...") gives an empty answer. Sets *quit for "quit".
    QString execute(const QString& line, bool* quit = nullptr);

    // One line per command, for --help and "help".
    static QString commandHelp();

    // The state as one line: "phase=... error=... status=0x.. weight=..." etc.
    QString statusLine() const;

private:
    QString setFault(const QStringList& words);
    B358Model& m_model;
    B358Responder& m_responder;
};

} // namespace B358Sim
