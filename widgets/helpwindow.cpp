/*
 * Shows HTML help in a fixed 550-pixel square modal dialog built from the helpForm form. The
 * dialog is hidden on close rather than deleted, so it can be shown again. showHelpText replaces
 * the text and centres the window only when it was hidden, so an open window stays where it is.
 */
#include "widgets/helpwindow.h"

#include "widgets/keyboard.h"
#include "widgets/widgetresources.h"

#include <QApplication>
#include <QScreen>

HelpWindow::HelpWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::CustomizeWindowHint)
{
    initWidgetResources();
    setupUi(this);
    setFixedSize(550, 550);
    setModal(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral(" "));
    connect(closeBtn, &QPushButton::clicked, this, &QWidget::hide);
    // Both signals hide the window; hiding an already hidden window does nothing.
    connect(closeBtn, &QPushButton::released, this, &QWidget::hide);
    helpText->setStyleSheet(Keyboard::touchScrollBarStyleSheet());
}

void HelpWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi(this);
        // retranslateUi can set the form's title, so the blank title is restored after it.
        setWindowTitle(QStringLiteral(" "));
    }
    QDialog::changeEvent(event);
}

void HelpWindow::showHelpText(QString str)
{
    helpText->clear();
    helpText->setHtml(str);
    if (!isVisible()) {
        // Centred on the screen the user is working on.
        QScreen* screen = QGuiApplication::primaryScreen();
        if (QWidget* active = QApplication::activeWindow())
            screen = active->screen();
        if (screen)
            move(screen->availableGeometry().center() - rect().center());
    }
    // Showing a visible window again changes nothing but the text set above.
    setVisible(true);
}
