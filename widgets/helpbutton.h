#pragma once
// Help button: when released it opens its own help window (HelpWindow) with the
// HTML text given by the form (property helpText). Promotable in forms:
// header "widgets/helpbutton.h", constructor HelpButton(QWidget* parent).
//
// Thread affinity: GUI thread only. Ownership: owned by its form; owns its help
// window as a member object (the window has no parent).
#include "widgets/helpwindow.h"

#include <QPushButton>
#include <QString>

class HelpButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QString helpText READ helpText WRITE setHelpText
                   DESIGNABLE true SCRIPTABLE true STORED true)
public:
    explicit HelpButton(QWidget* parent = nullptr);

    QString helpText() const { return text_; }
    void setHelpText(const QString& text) { text_ = text; }
    // The window this button opens (for its owner and tests).
    HelpWindow* helpWindow() { return &help; }

protected:
    // The owner's form sets the translated help text first; an open help
    // window then shows it.
    void changeEvent(QEvent* event) override;

private slots:
    void showHelp();

private:
    HelpWindow help;
    QString text_;
};
