#pragma once
// Command binding of a touch input widget: protocol, data type, code, param,
// a fixed value text, and the VELK21Command descriptor handed out with every
// command signal.
//
// Ownership: owns its command. The pointer handed out in signals stays valid
// until the protocol is written again or the widget is destroyed; receivers
// use it during the signal and never delete it. GUI thread only (it lives in
// the widget that derives from it).
#include "protocol/command.h"

#include <QString>

#include <memory>

class CommandBinding
{
public:
    CommandBinding();
    ~CommandBinding();
    CommandBinding(const CommandBinding&) = delete;
    CommandBinding& operator=(const CommandBinding&) = delete;

    Command_Types::ProtocolType protocol() const { return protocolType; }
    // Stores the protocol and replaces the command by a new one with the stored
    // code, param and data type.
    void setProtocol(Command_Types::ProtocolType protocol);
    void setProtocol(int protocol) { setProtocol(Command_Types::ProtocolType(protocol)); }

    int dataType() const { return type; }
    void setDataType(int dataType);

    // The low 8 bits are stored and written into the command.
    uint commandCode() const { return code; }
    void setCommandCode(uint value);
    uint commandCodeParam() const { return param; }
    void setCommandCodeParam(uint value);

    QString commandData() const { return commandText; }
    void setCommandData(const QString& text) { commandText = text; }

    const VELK21Command* command() const { return cmd.get(); }

protected:
    Command_Types::ProtocolType protocolType;
    int type;
    std::unique_ptr<VELK21Command> cmd;
    quint8 code;
    quint8 param;
    QString commandText;
};
