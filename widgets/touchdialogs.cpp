/*
 * Makes dialogs touch-sized through an event filter that is a child of the dialog. On every Show
 * it sets the application font, raises each push button's minimum size and centres the dialog on
 * its screen. On a Resize while visible it centres again. prepare() installs at most one filter,
 * found again by its object name, and the two factories build a message box and call prepare().
 */
#include "widgets/touchdialogs.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QPushButton>
#include <QScreen>

namespace
{

// The object name lets prepare() find a filter already installed among the dialog's direct
// children.
const char* const kFilterName = "touchDialogFilter";

// Sizes, font and place of one dialog, applied each time it is shown.
// Thread affinity: GUI thread. Owned by its dialog.
class TouchDialogFilter : public QObject
{
public:
    explicit TouchDialogFilter(QDialog* dialog) : QObject(dialog), m_dialog(dialog)
    {
        setObjectName(QLatin1String(kFilterName));
        dialog->installEventFilter(this);
        // Applied once at construction as well, so the sizes hold even before the first Show.
        applySizes();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_dialog)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            // The layout is activated only when a font or size changed, so the dialog's size takes
            // in the larger buttons before it is centred.
            if (applySizes() && m_dialog->layout())
                m_dialog->layout()->activate();
            centre();
            break;
        case QEvent::Resize:
            // A resize while hidden is left alone; the next Show centres the dialog anyway.
            if (m_dialog->isVisible())
                centre();
            break;
        default:
            break;
        }
        // Never consumes an event, so the dialog still handles its own Show and Resize.
        return false;
    }

private:
    // True when something changed.
    bool applySizes()
    {
        bool changed = false;
        const QFont font = QApplication::font();
        if (m_dialog->font() != font) {
            m_dialog->setFont(font);
            changed = true;
        }
        const auto buttons = m_dialog->findChildren<QPushButton*>();
        for (QPushButton* b : buttons) {
            // expandedTo keeps a larger existing minimum: 200 × 30 becomes 200 × 48, and 80 × 60
            // becomes 120 × 60.
            const QSize wanted = b->minimumSize().expandedTo(
                QSize(TouchDialogs::kButtonMinWidth, TouchDialogs::kButtonMinHeight));
            if (b->minimumSize() != wanted) {
                b->setMinimumSize(wanted);
                changed = true;
            }
        }
        return changed;
    }

    void centre()
    {
        const QScreen* screen = m_dialog->screen();
        // Without a screen the dialog stays where it is.
        if (!screen)
            return;
        QRect frame = m_dialog->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        // Moves only when the centred place differs from the current one.
        if (frame.topLeft() != m_dialog->frameGeometry().topLeft())
            m_dialog->move(frame.topLeft());
    }

    QDialog* m_dialog;
};

} // namespace

namespace TouchDialogs
{

void prepare(QDialog* dialog)
{
    // A second call on the same dialog returns here, so only one filter is ever installed.
    if (!dialog ||
        dialog->findChild<QObject*>(QLatin1String(kFilterName), Qt::FindDirectChildrenOnly))
        return;
    new TouchDialogFilter(dialog);
}

QMessageBox* makeMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                            const QString& buttonText, QMessageBox::ButtonRole role)
{
    auto* box = new QMessageBox(parent);
    box->setIcon(icon);
    box->setWindowTitle(title);
    box->addButton(buttonText, role);
    prepare(box);
    return box;
}

QMessageBox* makeQuestionBox(QWidget* parent, const QString& title, const QString& yesText,
                             const QString& noText)
{
    auto* box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(title);
    box->addButton(yesText, QMessageBox::YesRole);
    QPushButton* no = box->addButton(noText, QMessageBox::NoRole);
    // Escape or closing the box answers with the no button.
    box->setEscapeButton(no);
    prepare(box);
    return box;
}

} // namespace TouchDialogs
