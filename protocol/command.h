#pragma once
// Command descriptors: one readable or writable quantity of a controller
// (its code and parameter on the bus, how its value is coded in the four
// data bytes of a packet, and a human-readable description).
//
// Command and VELK21Command are plain value objects: copyable, no parent, no
// thread affinity (they hold no Qt object state). A device's command table
// owns its commands (Device); widgets own the command they hand out in their
// signals. Key-only commands are made on the stack for a lookup and dropped.
//
// The value coding here is pure: text in, four data bytes out, and back.
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// Shared enumerations of the device model.
namespace Command_Types
{
Q_NAMESPACE

enum ProtocolType { NONE_PROTOCOL = 0, B358_PROTOCOL = 1, VELK_2_PROTOCOL = 2 };
Q_ENUM_NS(ProtocolType)

// How a command's value is coded in data0..data3. 0..3: fixed point
// written with that many decimal digits; 4: unsigned 32-bit integer;
// 8: no value, the command is only a lookup key. Any other number is an
// unsupported type.
enum DataType {
    FIXED_POINT_0 = 0,
    FIXED_POINT_1 = 1,
    FIXED_POINT_2 = 2,
    FIXED_POINT_3 = 3,
    UNSIGNED_INT32 = 4,
    KEY_ONLY = 8
};
Q_ENUM_NS(DataType)
} // namespace Command_Types

// data0..data3 of a data packet, data0 first.
using CommandData = std::array<quint8, 4>;

// commandKey = code * 256 + param.
constexpr int commandKey(quint8 code, quint8 param)
{
    return int(code) * 256 + int(param);
}

class Command
{
    Q_GADGET
public:
    Command(quint8 code, quint8 param, int dataType, const QString& description = QString());
    Command(const Command&) = default;
    Command& operator=(const Command&) = default;
    virtual ~Command() = default;

    // code * 256 + param; a device's command table is keyed by it.
    virtual int key() const;

    quint8 code() const { return m_code; }
    quint8 param() const { return m_param; }
    int dataType() const { return m_dataType; }
    QString description() const { return m_description; }
    // Read during a device's full update (default true).
    bool fullUpdate() const { return m_fullUpdate; }

    void setCode(quint8 code) { m_code = code; }
    void setParam(quint8 param) { m_param = param; }
    void setDataType(int dataType) { m_dataType = dataType; }
    void setDescription(const QString& description) { m_description = description; }
    void setFullUpdate(bool on) { m_fullUpdate = on; }

    // ---- value coding by data type (pure functions) ----

    // Data types 0..4 carry a value; 8 and anything else do not.
    static bool hasValue(int dataType) { return dataType >= 0 && dataType <= 4; }
    static bool isFixedPoint(int dataType) { return dataType >= 0 && dataType <= 3; }

    // The text as the controller's number: locale-independent conversion
    // ("12,5" is not a number); an unconvertible text gives 0.
    static double textToNumber(const QString& text);
    // An operator's entry as a number: blanks around it are ignored, an empty
    // entry is 0, and a comma is read as the decimal point ("12,5" is 12.5).
    // No value when the entry is still not a finite number.
    static std::optional<double> entryToNumber(const QString& text);

    // The message for a value that the data type cannot carry (out of the
    // 24-bit fixed-point range for its digits, negative or beyond 32 bits for
    // the unsigned integer); empty when it fits or the type has no value.
    // text is the entry as the operator typed it.
    static QString rangeError(int dataType, const QString& text, double value);

    // Fixed point: data0..data2 a 24-bit two's-complement integer, data3 the
    // number of decimal digits.
    static CommandData writeFixedPoint(double value, int digits);
    static double readFixedPoint(const CommandData& data);
    // Unsigned 32-bit integer, data0 least significant.
    static CommandData writeUInt32(quint32 value);
    static quint32 readUInt32(const CommandData& data);

    // Codes a number for data type 0..4: fixed point rounded half away from
    // zero to the type's decimals, the unsigned integer truncated towards
    // zero to its low 32 bits (no range check: see rangeError). Returns false
    // (data untouched) for any other data type.
    static bool encodeNumber(int dataType, double value, CommandData& data);
    // Codes a value text (textToNumber) for data type 0..4, as encodeNumber.
    static bool encodeText(int dataType, const QString& text, CommandData& data);
    // Text of a read value: fixed notation with data3 decimals for 0..3, the
    // unsigned decimal for 4, empty for any other data type.
    static QString formatValue(int dataType, const CommandData& data);

    // The same by this command's own data type.
    bool encode(const QString& text, CommandData& data) const
    {
        return encodeText(m_dataType, text, data);
    }
    QString format(const CommandData& data) const { return formatValue(m_dataType, data); }

private:
    quint8 m_code;
    quint8 m_param;
    int m_dataType;
    QString m_description;
    bool m_fullUpdate = true;
};

class VELK21Command : public Command
{
    Q_GADGET
public:
    // Access class of a command; every command the station creates carries
    // UNCNOWNCOMANDTYPE and nothing depends on it.
    enum CommandType {
        EXECUTE = 0,
        RO = 1,
        WO = 2,
        RW = 3,
        EEPROM_SAVED_RW = 4,
        UNCNOWNCOMANDTYPE = 5
    };
    Q_ENUM(CommandType)

    VELK21Command(quint8 code, quint8 param, int dataType = Command_Types::KEY_ONLY,
                  CommandType commandType = UNCNOWNCOMANDTYPE,
                  const QString& description = QString());

    // A key-only command for a table lookup: data type 8, UNCNOWNCOMANDTYPE.
    static VELK21Command keyOnly(quint8 code, quint8 param) { return VELK21Command(code, param); }

    CommandType commandType() const { return m_commandType; }
    void setCommandType(CommandType type) { m_commandType = type; }

private:
    CommandType m_commandType;
};

Q_DECLARE_METATYPE(Command_Types::ProtocolType)
Q_DECLARE_METATYPE(Command_Types::DataType)
