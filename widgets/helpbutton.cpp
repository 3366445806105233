/*
 * Opens its member help window with the stored HTML text on release, and refreshes the text of an
 * open window after a language change.
 */
#include "widgets/helpbutton.h"

#include <QEvent>

HelpButton::HelpButton(QWidget* parent) : QPushButton(parent), help(nullptr)
{
    connect(this, &QPushButton::released, this, &HelpButton::showHelp);
}

void HelpButton::showHelp()
{
    help.showHelpText(text_);
}

void HelpButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && help.isVisible())
        help.showHelpText(text_);
}
