#include "widgets/comboboxembedded.h"

ComboBoxEmbedded::ComboBoxEmbedded(QWidget* parent) : QComboBox(parent)
{
    connect(this, &QComboBox::activated, this, &ComboBoxEmbedded::comboBoxActivated);
}

void ComboBoxEmbedded::comboBoxActivated(int index)
{
    const QString s = QStringLiteral("%1").arg(index);
    emit commandEntered(command(), s);
    emit commandEntered(command(), s, addr0, addr1, addr2, addr3);
    emit textEntered(s, accessibleName(), accessibleDescription());
}
