#pragma once
// Touch-sized dialogs: every message box, question box and small dialog of
// the station goes through here, so that each has finger-sized buttons, its
// text in the application font and its place over the centre of the screen.
//
// prepare() installs a small event filter on the dialog (a child object of
// the dialog, so it goes with it): each time the dialog is shown it sets the
// application font, gives every push button at least kButtonMinWidth ×
// kButtonMinHeight and moves the dialog's centre onto the centre of its
// screen; it keeps it there when the dialog changes its size while shown
// (a message box sizes itself to its text). Buttons added after prepare()
// are sized too. Texts are never changed.
//
// Thread affinity: GUI thread only. Ownership: the boxes made here belong to
// the parent given; the filter belongs to its dialog.
#include <QMessageBox>
#include <QString>

class QDialog;
class QWidget;

namespace TouchDialogs
{
// Smallest touch target of a dialog button.
inline constexpr int kButtonMinHeight = 48;
inline constexpr int kButtonMinWidth = 120;

// Makes dialog touch-sized as above (safe to call more than once).
void prepare(QDialog* dialog);

// A prepared message box: icon, title, plain or rich text format and one
// button with text and role.
QMessageBox* makeMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                            const QString& buttonText,
                            QMessageBox::ButtonRole role = QMessageBox::AcceptRole);

// A prepared question box: information icon, title, a yes button
// (QMessageBox::YesRole) and a no button (QMessageBox::NoRole); Escape
// answers no.
QMessageBox* makeQuestionBox(QWidget* parent, const QString& title, const QString& yesText,
                             const QString& noText);
} // namespace TouchDialogs
