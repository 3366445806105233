#pragma once
// Help window of a HelpButton: a large read-only HTML text with a touch-sized
// scroll bar and a close button. Modal while shown, but shown without a nested
// event loop; closing only hides it so that the next touch reuses it.
//
// Thread affinity: GUI thread only. Ownership: normally a member object of its
// HelpButton (no parent); owns its form widgets.
#include "ui_helpform.h"

#include <QDialog>

class HelpWindow : public QDialog, public Ui::helpForm
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

public slots:
    // Clears the text view, loads str as HTML and shows the window.
    void showHelpText(QString str);
};
