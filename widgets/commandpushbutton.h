#pragma once
// Touch push button bound to one controller command with a fixed value text
// (CommandData). On release it optionally asks for confirmation
// ("продолжить" / "отмена"); a confirmed release reports, in this order:
//   commandEntered(code, param, CommandData)         (not with NONE_PROTOCOL)
//   commandEntered(code, param, CommandData, a0, a1, a2, a3) (not with NONE_PROTOCOL)
//   clicked(a0, a1, a2, a3)
//   commandEntered(accessibleName(), accessibleDescription())
// A cancelled (or closed) confirmation reports nothing.
//
// Promotable in forms: header "widgets/commandpushbutton.h", constructor
// CommandPushButton(QWidget* parent). Properties settable from a .ui file:
// Protocol, Datatype (Command_Types::DataType or a number), CommandCode,
// CommandCodeParam, CommandData, Address0 ... Address3, confirmEnable,
// confirmMessage.
//
// Thread affinity: GUI thread only. Ownership: owned by its form; owns its
// command and its confirmation box (a member without parent).
#include "widgets/commandbinding.h"

#include <QMessageBox>
#include <QPushButton>

class CommandPushButton : public QPushButton, public CommandBinding
{
    Q_OBJECT
    Q_PROPERTY(Command_Types::ProtocolType Protocol READ protocol WRITE setProtocol
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(Command_Types::DataType Datatype READ datatype WRITE setDatatype
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(uint CommandCode READ commandCode WRITE setCommandCode
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(uint CommandCodeParam READ commandCodeParam WRITE setCommandCodeParam
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QString CommandData READ commandData WRITE setCommandData
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(
        uint Address0 READ address0 WRITE setAddress0 DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(
        uint Address1 READ address1 WRITE setAddress1 DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(
        uint Address2 READ address2 WRITE setAddress2 DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(
        uint Address3 READ address3 WRITE setAddress3 DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(bool confirmEnable READ confirmEnable WRITE setConfirmEnable
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QString confirmMessage READ confirmMessage WRITE setConfirmMessage
                   DESIGNABLE true SCRIPTABLE true STORED true)
public:
    explicit CommandPushButton(QWidget* parent = nullptr);

    Command_Types::DataType datatype() const { return Command_Types::DataType(dataType()); }
    void setDatatype(int type) { setDataType(type); }

    uint address0() const { return addr0; }
    uint address1() const { return addr1; }
    uint address2() const { return addr2; }
    uint address3() const { return addr3; }
    void setAddress0(uint a) { addr0 = a; }
    void setAddress1(uint a) { addr1 = a; }
    void setAddress2(uint a) { addr2 = a; }
    void setAddress3(uint a) { addr3 = a; }

    bool confirmEnable() const { return confirm; }
    void setConfirmEnable(bool on) { confirm = on; }
    QString confirmMessage() const { return message; }
    void setConfirmMessage(const QString& text) { message = text; }

    // The confirmation box and its two buttons (for tests that answer it).
    QMessageBox* confirmationBox() { return &box; }
    QAbstractButton* continueButton() const { return continueBtn; }
    QAbstractButton* cancelButton() const { return cancelBtn; }

signals:
    void commandEntered(int code, int param, QString data);
    void commandEntered(int code, int param, QString data, uint address0, uint address1,
                        uint address2, uint address3);
    void clicked(uint address0, uint address1, uint address2, uint address3);
    void commandEntered(QString accessable_name, QString accessable_description);

public slots:
    void clickedSlot();

private:
    QMessageBox box;
    QPushButton* continueBtn = nullptr;
    QPushButton* cancelBtn = nullptr;
    bool confirm = false;
    QString message;
    uint addr0 = 0;
    uint addr1 = 0;
    uint addr2 = 0;
    uint addr3 = 0;
};
