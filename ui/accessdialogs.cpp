/*
 * Shared helpers that give the access dialogs and their warning boxes one set of window flags,
 * modality and touch sizing. Dialog constructors call initResources before building their form and
 * setupDialog after it.
 */
#include "ui/accessdialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QStyledItemDelegate>

#include "widgets/touchdialogs.h"

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void initAccessResources()
{
    Q_INIT_RESOURCE(access);
}

namespace AccessDialogs
{

void initResources()
{
    // A function-local static is initialised only once, so the resources are registered on the
    // first call however many dialogs are built.
    static const bool done = [] {
        initAccessResources();
        return true;
    }();
    Q_UNUSED(done);
}

void applyDialogFlags(QWidget* window)
{
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window->setWindowTitle(QStringLiteral(" "));
}

void setupDialog(QDialog* dialog)
{
    applyDialogFlags(dialog);
    dialog->setModal(true);
    dialog->setContextMenuPolicy(Qt::NoContextMenu);
    // Closing only hides the dialog, so the pointers held to it stay valid and the same instance
    // is shown again.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    TouchDialogs::prepare(dialog);
    // The form's layout keeps the dialog at its size hint, so hiding the
    // password rows shrinks it instead of leaving a gap.
    if (dialog->layout())
        dialog->layout()->setSizeConstraint(QLayout::SetFixedSize);
}

QMessageBox* makeWarningBox(QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    applyDialogFlags(box);
    box->setTextFormat(Qt::RichText);
    box->setIcon(QMessageBox::Warning);
    QPushButton* ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    // The button takes no focus but stays the default button, so Enter still accepts the box.
    ok->setFocusPolicy(Qt::NoFocus);
    TouchDialogs::prepare(box);
    box->setDefaultButton(ok);
    return box;
}

void makeTouchCombo(QComboBox* combo)
{
    // The delegate is parented to the combo box, which deletes it; the item rows then take the
    // stylesheet's minimum height.
    combo->setItemDelegate(new QStyledItemDelegate(combo));
    combo->setStyleSheet(QStringLiteral("QComboBox QAbstractItemView::item { min-height: 48px; }"));
}

} // namespace AccessDialogs
