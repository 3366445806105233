/*
 * A button whose release runs an optional modal confirmation and then sends its fixed command and
 * address signals. The message box is built once, and its texts are set again each time it is
 * used.
 */
#include "widgets/commandpushbutton.h"

CommandPushButton::CommandPushButton(QWidget* parent) : QPushButton(parent)
{
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral(" "));
    continueBtn = box.addButton(QString(), QMessageBox::YesRole);
    cancelBtn = box.addButton(QString(), QMessageBox::NoRole);
    // Finger-sized answers on the touch panel.
    for (QPushButton* b : {continueBtn, cancelBtn})
        b->setMinimumSize(140, 52);
    connect(this, &QPushButton::released, this, &CommandPushButton::clickedSlot);
}

void CommandPushButton::clickedSlot()
{
    if (confirm) {
        // The button texts go through tr() on every release, so a language chosen after
        // construction still shows.
        continueBtn->setText(tr("продолжить"));
        cancelBtn->setText(tr("отмена"));
        box.setText(message);
        box.exec();
        if (box.clickedButton() != continueBtn)
            return;
    }
    if (protocolType != Command_Types::NONE_PROTOCOL) {
        emit commandEntered(int(code), int(param), commandText);
        emit commandEntered(int(code), int(param), commandText, addr0, addr1, addr2, addr3);
    }
    emit clicked(addr0, addr1, addr2, addr3);
    emit commandEntered(accessibleName(), accessibleDescription());
}
