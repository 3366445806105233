/*
 * Keeps the command fields and a VELK21Command built from them in step. Each setter stores its
 * value and writes it into the current command, while setProtocol rebuilds the command from the
 * stored fields.
 */
#include "widgets/commandbinding.h"

CommandBinding::CommandBinding()
    : protocolType(Command_Types::VELK_2_PROTOCOL), type(Command_Types::UNSIGNED_INT32), code(0),
      param(0)
{
    // This builds the first command, so cmd is set before any setter dereferences it.
    setProtocol(Command_Types::VELK_2_PROTOCOL);
}

CommandBinding::~CommandBinding() = default;

void CommandBinding::setProtocol(Command_Types::ProtocolType protocol)
{
    protocolType = protocol;
    // Every protocol gets the same kind of command; only NONE_PROTOCOL has an
    // effect, in the widgets' signals.
    cmd = std::make_unique<VELK21Command>(code, param, Command_Types::KEY_ONLY,
                                          VELK21Command::UNCNOWNCOMANDTYPE, QString());
    cmd->setDataType(type);
}

void CommandBinding::setDataType(int dataType)
{
    type = dataType;
    cmd->setDataType(dataType);
}

void CommandBinding::setCommandCode(uint value)
{
    code = quint8(value & 0xFF);
    cmd->setCode(code);
}

void CommandBinding::setCommandCodeParam(uint value)
{
    param = quint8(value & 0xFF);
    cmd->setParam(param);
}
