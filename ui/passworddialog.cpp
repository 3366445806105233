/*
 * Sets a new password for one access level through a shared AccessSession. ShowEditUserDialog
 * records the level, clears both entries, puts that level in the combo box when the session's
 * store lists it, and hides the password rows for the operator level. SaveUser then requires
 * equal, non-empty entries, the session's permission, and a successful store, and shows the
 * warning box on each failure. A successful save and the close button both clear the entries, hide
 * the dialog and emit editUserDialogClosed.
 */
#include "ui/passworddialog.h"

#include "access/accesssession.h"
#include "storage/accessstore.h"
#include "ui/accessbutton.h"
#include "ui/accessdialogs.h"

#include "ui_passworddialog.h"

#include <QDebug>
#include <QMessageBox>

// The session may be null; ShowEditUserDialog and SaveUser test it before each use.
PasswordDialog::PasswordDialog(AccessSession* session, QWidget* parent)
    : QDialog(parent), ui(new Ui::EditUserSimpleUI), m_session(session)
{
    AccessDialogs::initResources();
    // The form must exist before the calls below, which take its widgets.
    ui->setupUi(this);
    AccessDialogs::setupDialog(this);
    AccessDialogs::makeTouchCombo(ui->usersList);
    m_messageBox = AccessDialogs::makeWarningBox(this);
    connect(ui->saveButton, &QPushButton::clicked, this, &PasswordDialog::SaveUser);
    // The touch fields report a confirmed keyboard entry without showing it;
    // a password field keeps what was typed.
    for (QLineEdit* field :
         {static_cast<QLineEdit*>(ui->passwordFirst), static_cast<QLineEdit*>(ui->passwordSecond)})
        connect(field, &QLineEdit::textEdited, field, &QLineEdit::setText);
    // Both entries are cleared so a typed password does not stay in the hidden dialog; hide()
    // keeps the object for the next ShowEditUserDialog.
    connect(ui->closeButton, &QPushButton::clicked, this, [this] {
        ui->passwordFirst->clear();
        ui->passwordSecond->clear();
        hide();
        emit editUserDialogClosed();
    });
}

PasswordDialog::~PasswordDialog()
{
    delete ui;
}

void PasswordDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // retranslateUi also resets the combo box texts, so each item is renamed from the level
        // number kept as its data: an item added with the data "3" reads back as 3 and takes
        // levelName(3).
        setWindowTitle(QStringLiteral(" "));
        for (int i = 0; i < ui->usersList->count(); ++i)
            ui->usersList->setItemText(
                i, AccessSession::levelName(ui->usersList->itemData(i).toInt()));
    }
    QDialog::changeEvent(event);
}

void PasswordDialog::ShowEditUserDialog(AccessLevelTypes level)
{
    m_level = level;
    ui->passwordFirst->clear();
    ui->passwordSecond->clear();
    ui->usersList->clear();
    // Without a session or store the list stays empty and the password rows keep the visibility of
    // the previous call.
    if (!m_session || !m_session->store()) {
        show();
        return;
    }
    // The list gets at most this one entry, and only when the store knows the level.
    if (m_session->store()->levels().contains(level)) {
        ui->usersList->addItem(AccessSession::levelName(level), QString::number(int(level)));
        ui->usersList->setCurrentIndex(0);
    }
    // The operator level has no password: its rows are hidden, and SaveUser only closes for it.
    const bool withPassword = level != AccessLevel::ACCESS_OPERATOR;
    ui->passwordFirst->setVisible(withPassword);
    ui->passwordFirstLabel->setVisible(withPassword);
    ui->passwordSecond->setVisible(withPassword);
    ui->passwordSecondLabel->setVisible(withPassword);
    show();
}

void PasswordDialog::SaveUser()
{
    if (!m_session || m_level == AccessLevel::ACCESS_OPERATOR) {
        emit editUserDialogClosed();
        hide();
        return;
    }
    // The mismatch test comes first: one empty entry against a filled one reports a mismatch, and
    // two empty entries reach the emptiness test.
    if (ui->passwordFirst->text() != ui->passwordSecond->text()) {
        m_messageBox->setText(tr("пароли не совподают"));
        m_messageBox->exec();
        return;
    }
    if (ui->passwordFirst->text().isEmpty()) {
        m_messageBox->setText(tr("пароль не может быть пустым"));
        m_messageBox->exec();
        return;
    }
    // On each failure the dialog stays open with what was typed.
    if (!m_session->canSetPassword(m_level)) {
        m_messageBox->setText(tr("пароль этого уровня может сменить только наладчик"));
        m_messageBox->exec();
        return;
    }
    if (!m_session->setPassword(m_level, ui->passwordFirst->text())) {
        m_messageBox->setText(tr("пароль не сохранён: ошибка базы данных пользователей"));
        m_messageBox->exec();
        return;
    }
    ui->passwordFirst->clear();
    ui->passwordSecond->clear();
    emit editUserDialogClosed();
    hide();
}
