/*
 * A push button that, when released, can first ask for confirmation in a warning box and then
 * emits its command and click signals with its four address values. The box and its two answer
 * buttons are built once in the constructor; their texts are set at each click.
 */
#include "widgets/pushbuttonembedded.h"

PushButtonEmbedded::PushButtonEmbedded(QWidget* parent) : QPushButton(parent)
{
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral(" "));
    continueBtn = box.addButton(QString(), QMessageBox::YesRole);
    cancelBtn = box.addButton(QString(), QMessageBox::NoRole);
    // Finger-sized answers on the touch panel.
    for (QPushButton* b : {continueBtn, cancelBtn})
        b->setMinimumSize(140, 52);
    connect(this, &QPushButton::released, this, &PushButtonEmbedded::clickedSlot);
}

void PushButtonEmbedded::clickedSlot()
{
    if (confirm) {
        // The answer texts are set through tr() at each click, so they follow the translation
        // loaded at that moment.
        continueBtn->setText(tr("продолжить"));
        cancelBtn->setText(tr("отмена"));
        box.setText(message);
        box.exec();
        // Any answer but continue stops here and no signal is emitted, including closing the box
        // without pressing either button.
        if (box.clickedButton() != continueBtn)
            return;
    }
    // A button with no protocol skips both command signals but still emits clicked and the signal
    // carrying its accessible name and description.
    if (protocolType != Command_Types::NONE_PROTOCOL) {
        emit commandEntered(command(), commandText);
        emit commandEntered(command(), commandText, addr0, addr1, addr2, addr3);
    }
    emit clicked(addr0, addr1, addr2, addr3);
    emit commandEntered(accessibleName(), accessibleDescription());
}
