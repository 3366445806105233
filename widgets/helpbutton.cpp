#include "widgets/helpbutton.h"

HelpButton::HelpButton(QWidget* parent) : QPushButton(parent), help(nullptr)
{
    connect(this, &QPushButton::released, this, &HelpButton::showHelp);
}

void HelpButton::showHelp()
{
    help.showHelpText(text_);
}
