/*
 * A combo box bound to one command: the delegate raises list rows to TouchRowHeight, and
 * activation sends the index text together with the stored code, param and addresses.
 */
#include "widgets/commandcombobox.h"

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
        size.setHeight(qMax(size.height(), CommandComboBox::TouchRowHeight));
        return size;
    }
};

} // namespace

CommandComboBox::CommandComboBox(QWidget* parent) : QComboBox(parent)
{
    setItemDelegate(new TouchItemDelegate(this));
    connect(this, &QComboBox::activated, this, &CommandComboBox::comboBoxActivated);
}

void CommandComboBox::comboBoxActivated(int index)
{
    const QString s = QStringLiteral("%1").arg(index);
    // Index 3 goes out as "3"; code and param are widened to int from their 8-bit fields.
    emit commandEntered(int(code), int(param), s);
    emit commandEntered(int(code), int(param), s, addr0, addr1, addr2, addr3);
    emit textEntered(s, accessibleName(), accessibleDescription());
}
