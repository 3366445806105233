/*
 * Lets a push button switch a tab widget to page tabNumber on release. The tab widget is either
 * handed over directly or found by object name, first as the button's window or inside it, then
 * among all application widgets. setTabWidgetObjectName searches at once, and TabShow searches
 * again while nothing is cached.
 */
#include "widgets/commandtabbutton.h"

#include <QApplication>

CommandTabButton::CommandTabButton(QWidget* parent) : QPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QPushButton::released, this, &CommandTabButton::TabShow);
}

void CommandTabButton::setTabWidgetObjectName(const QString& name)
{
    objectNameText = name;
    tabs = findTabWidget();
}

void CommandTabButton::setTabWidget(QTabWidget* tabWidget)
{
    tabs = tabWidget;
    if (tabWidget)
        objectNameText = tabWidget->objectName();
}

// The search does not run the event loop while it walks the widgets, so no
// widget can be deleted under it.
QTabWidget* CommandTabButton::findTabWidget() const
{
    if (objectNameText.isEmpty())
        return nullptr;
    // window() returns the button itself when it has no top-level parent, and that case goes
    // straight to the application-wide search.
    if (QWidget* own = window(); own && own != this) {
        if (own->objectName() == objectNameText)
            if (auto* t = qobject_cast<QTabWidget*>(own))
                return t;
        if (auto* t = own->findChild<QTabWidget*>(objectNameText))
            return t;
    }
    const QWidgetList all = QApplication::allWidgets();
    for (QWidget* w : all) {
        auto* t = qobject_cast<QTabWidget*>(w);
        if (t && t->objectName() == objectNameText)
            return t;
    }
    return nullptr;
}

void CommandTabButton::TabShow()
{
    if (!tabs)
        tabs = findTabWidget();
    if (tabs)
        tabs->setCurrentIndex(int(number));
}
