#pragma once
// Touch combo box bound to one controller command (drop-down rows at least
// TouchRowHeight pixels tall). Choosing an item reports
// its index as decimal text s, in this order (whatever the protocol):
//   commandEntered(code, param, s)
//   commandEntered(code, param, s, a0, a1, a2, a3)
//   textEntered(s, accessibleName(), accessibleDescription())
//
// Promotable in forms: header "widgets/commandcombobox.h", constructor
// CommandComboBox(QWidget* parent). Properties settable from a .ui file:
// Protocol, Description (stored only), CommandCode, CommandCodeParam,
// Address0 ... Address3.
//
// Thread affinity: GUI thread only. Ownership: owned by its form; owns its
// command.
#include "widgets/commandbinding.h"

#include <QComboBox>

class CommandComboBox : public QComboBox, public CommandBinding
{
    Q_OBJECT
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
    // Minimum height of a row of the drop-down list, in pixels.
    static constexpr int TouchRowHeight = 44;

    explicit CommandComboBox(QWidget* parent = nullptr);

    QString description() const { return descriptionText; }
    void setDescription(const QString& text) { descriptionText = text; }

    uint address0() const { return addr0; }
    uint address1() const { return addr1; }
    uint address2() const { return addr2; }
    uint address3() const { return addr3; }
    void setAddress0(uint a) { addr0 = a; }
    void setAddress1(uint a) { addr1 = a; }
    void setAddress2(uint a) { addr2 = a; }
    void setAddress3(uint a) { addr3 = a; }

signals:
    void commandEntered(int code, int param, QString data);
    void commandEntered(int code, int param, QString data, uint address0, uint address1,
                        uint address2, uint address3);
    void textEntered(QString index, QString accessable_name, QString accessable_description);

public slots:
    void comboBoxActivated(int index);

private:
    uint addr0 = 0;
    uint addr1 = 0;
    uint addr2 = 0;
    uint addr3 = 0;
    QString descriptionText;
};
