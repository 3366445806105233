#pragma once
// Look and behaviour shared by the access dialogs: modal, no context menu,
// kept on close, title " ", a title bar without system menu, minimise or
// close button (the touch user leaves only through the dialog's own buttons),
// and a warning box of the same kind with one "OK" button.
// GUI thread only.
class QDialog;
class QMessageBox;
class QComboBox;
class QWidget;

namespace AccessDialogs
{
// Pulls the access dialogs' compiled-in images (":/misc/checked_v.png",
// ":/misc/settings_1.png") out of the static library into the program once.
void initResources();
// Window flags of the access dialogs and their message boxes.
void applyDialogFlags(QWidget* window);
// Applies the settings above to a dialog whose form is already set up and
// fixes its size.
void setupDialog(QDialog* dialog);
// A warning box owned by parent: rich text, warning icon, application font,
// one button "OK".
QMessageBox* makeWarningBox(QWidget* parent);
// Popup rows of a touch-sized combo box.
void makeTouchCombo(QComboBox* combo);
} // namespace AccessDialogs
