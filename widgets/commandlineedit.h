#pragma once
// Touch line edit bound to one controller command. Touching it opens the shared
// numeric or full-size on-screen keyboard with its Description as caption and
// its text; a confirmed entry is reported, in this order, as
//   commandEntered(code, param, data)                  (not with NONE_PROTOCOL)
//   commandEntered(code, param, data, a0, a1, a2, a3)  (not with NONE_PROTOCOL)
//   textEdited(text)
//   textEntered(text, accessibleName(), accessibleDescription())
// where data is the text with every whitespace character removed. The field
// keeps its text: its owner sets the new value when the device reports it.
//
// Promotable in forms: header "widgets/commandlineedit.h", constructor
// CommandLineEdit(QWidget* parent). Properties settable from a .ui file:
// KeyboardType (Keyboard::NumericKeyboard / Keyboard::FullsizeKeyboard /
// Keyboard::None, or 0/1/2), ReadOnlyMode, Protocol
// (Command_Types::VELK_2_PROTOCOL ..., or 0/1/2), Description, CommandCode,
// CommandCodeParam, Address0 ... Address3. Write enum values fully qualified.
// Connecting the overloaded signal:
//   connect(edit, qOverload<int, int, QString>(&CommandLineEdit::commandEntered), ...)
// The receiver looks the command up by code and param in its own table.
//
// Thread affinity: GUI thread only. Ownership: owned by its form; owns its
// command; the keyboards are shared and not owned.
#include "widgets/commandbinding.h"
#include "widgets/keyboardeditinterface.h"
#include "widgets/keyboard.h"

#include <QLineEdit>
#include <QPalette>

#include <functional>

class CommandLineEdit : public QLineEdit,
                        public KeyboardEditInterface,
                        public CommandBinding
{
    Q_OBJECT
    Q_PROPERTY(Keyboard::Type KeyboardType READ keyboardType WRITE setKeyboardType
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(bool ReadOnlyMode READ readOnlyMode WRITE setReadOnlyMode
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(Command_Types::ProtocolType Protocol READ protocol WRITE setProtocol
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QString Description READ description WRITE setDescription
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(uint CommandCode READ commandCode WRITE setCommandCode
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(uint CommandCodeParam READ commandCodeParam WRITE setCommandCodeParam
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(
        uint Address0 READ address0 WRITE setAddress0 DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(
        uint Address1 READ address1 WRITE setAddress1 DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(
        uint Address2 READ address2 WRITE setAddress2 DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(
        uint Address3 READ address3 WRITE setAddress3 DESIGNABLE true SCRIPTABLE true STORED true)
public:
    explicit CommandLineEdit(QWidget* parent = nullptr);

    Keyboard::Type keyboardType() const { return kbType; }
    void setKeyboardType(Keyboard::Type type);
    void setKeyboardType(int type) { setKeyboardType(Keyboard::Type(type)); }
    // The keyboard this field opens; null for Keyboard::None.
    Keyboard* keyboard() const { return kb; }

    bool readOnlyMode() const { return readOnly; }
    // On: the field looks like a label (Base painted in the Window colour) and
    // does not open the keyboard. Off: the construction-time palette returns.
    void setReadOnlyMode(bool on);

    QString description() const { return descriptionText; }
    void setDescription(const QString& text) { descriptionText = text; }
    // Gives the keypad's range line (the values the field may take) each
    // time the keyboard opens; none or an empty text: no range line.
    void setRangeSource(std::function<QString()> source) { rangeSource = std::move(source); }
    QString rangeText() const { return rangeSource ? rangeSource() : QString(); }

    uint address0() const { return addr0; }
    uint address1() const { return addr1; }
    uint address2() const { return addr2; }
    uint address3() const { return addr3; }
    void setAddress0(uint a) { addr0 = a; }
    void setAddress1(uint a) { addr1 = a; }
    void setAddress2(uint a) { addr2 = a; }
    void setAddress3(uint a) { addr3 = a; }

    using CommandBinding::setProtocol;

signals:
    void commandEntered(int code, int param, QString data);
    void commandEntered(int code, int param, QString data, uint address0, uint address1,
                        uint address2, uint address3);
    void textEntered(QString text, QString accessible_name, QString accessible_description);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

public:
    void acceptKeyboardText(const QString& text) override;

private:
    uint addr0 = 0;
    uint addr1 = 0;
    uint addr2 = 0;
    uint addr3 = 0;
    Keyboard::Type kbType = Keyboard::NumericKeyboard;
    Keyboard* kb = nullptr;
    QString descriptionText;
    std::function<QString()> rangeSource;
    bool readOnly = false;
    QPalette normalPalette;
    QPalette readOnlyPalette;
};
