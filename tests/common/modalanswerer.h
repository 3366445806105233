#pragma once
// Answers modal message boxes in tests: polls for the active modal widget,
// records each QMessageBox text it sees and presses the button with the
// wanted role (or the first button). Lives on the GUI thread.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

class ModalAnswerer : public QObject
{
public:
    explicit ModalAnswerer(QMessageBox::ButtonRole role = QMessageBox::YesRole,
                           QObject* parent = nullptr)
        : QObject(parent), m_role(role)
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
        m_timer.start(10);
    }
    void setRole(QMessageBox::ButtonRole role) { m_role = role; }
    const QStringList& texts() const { return m_texts; }

private:
    void poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        m_texts << box->text();
        QAbstractButton* chosen = nullptr;
        const auto buttons = box->buttons();
        for (QAbstractButton* b : buttons) {
            if (box->buttonRole(b) == m_role) {
                chosen = b;
                break;
            }
        }
        if (!chosen && !buttons.isEmpty())
            chosen = buttons.first();
        if (chosen)
            chosen->click();
        else
            box->done(0);
    }

    QTimer m_timer;
    QMessageBox::ButtonRole m_role;
    QStringList m_texts;
};
