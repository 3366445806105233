/*
 * A combo box whose list rows are at least TouchRowHeight tall; activating an item reports the
 * chosen index as decimal text through three signals.
 */
#include "widgets/comboboxembedded.h"

#include <QStyledItemDelegate>

namespace
{

// Rows of the drop-down list tall enough for a finger.
class TouchItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(qMax(size.height(), ComboBoxEmbedded::TouchRowHeight));
        return size;
    }
};

} // namespace

ComboBoxEmbedded::ComboBoxEmbedded(QWidget* parent) : QComboBox(parent)
{
    setItemDelegate(new TouchItemDelegate(this));
    connect(this, &QComboBox::activated, this, &ComboBoxEmbedded::comboBoxActivated);
}

void ComboBoxEmbedded::comboBoxActivated(int index)
{
    // Index 2 is sent as "2". Both commandEntered overloads carry command() and this text, and no
    // protocol check is made here, unlike CommandLineEdit.
    const QString s = QStringLiteral("%1").arg(index);
    emit commandEntered(command(), s);
    emit commandEntered(command(), s, addr0, addr1, addr2, addr3);
    emit textEntered(s, accessibleName(), accessibleDescription());
}
