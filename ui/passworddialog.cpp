#include "ui/passworddialog.h"

#include "storage/accesspasswords.h"
#include "storage/sqlitedatabase.h"
#include "storage/userdatabase.h"
#include "ui/accessbutton.h"
#include "ui/accessdialogs.h"

#include "ui_passworddialog.h"

#include <QDebug>
#include <QMessageBox>

PasswordDialog::PasswordDialog(SqliteDatabase* db, QWidget* parent)
    : QDialog(parent), ui(new Ui::EditUserSimpleUI), m_db(db)
{
    AccessDialogs::initResources();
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
        setWindowTitle(QStringLiteral(" "));
        for (int i = 0; i < ui->usersList->count(); ++i)
            ui->usersList->setItemText(
                i, AccessButton::accessLevelName(ui->usersList->itemData(i).toInt()));
    }
    QDialog::changeEvent(event);
}

void PasswordDialog::ShowEditUserDialog(AccessLevelTypes level)
{
    if (!m_db) {
        show();
        return;
    }
    m_level = level;
    ui->passwordFirst->clear();
    ui->passwordSecond->clear();
    ui->usersList->clear();
    if (m_db->query(QString::fromLatin1(UserDatabase::kLevelsSql)) != 0) {
        qCDebug(lcAccess).noquote()
            << "\n EditUserSimple::ShowEditUserDialog db error = " + m_db->lastError();
        return;
    }
    for (int r = 0; r < m_db->rowCount(); ++r) {
        const QString id = m_db->value(r, 0);
        if (id.toInt() == level) {
            ui->usersList->addItem(AccessButton::accessLevelName(level), id);
            ui->usersList->setCurrentIndex(ui->usersList->count() - 1);
            break;
        }
    }
    const bool withPassword = level != AccessLevel::ACCESS_OPERATOR;
    ui->passwordFirst->setVisible(withPassword);
    ui->passwordFirstLabel->setVisible(withPassword);
    ui->passwordSecond->setVisible(withPassword);
    ui->passwordSecondLabel->setVisible(withPassword);
    show();
}

void PasswordDialog::SaveUser()
{
    if (!m_db) {
        emit editUserDialogClosed();
        hide();
        return;
    }
    if (ui->passwordFirst->text() != ui->passwordSecond->text()) {
        m_messageBox->setText(tr("пароли не совподают"));
        m_messageBox->exec();
        return;
    }
    if (m_level != AccessLevel::ACCESS_OPERATOR && ui->passwordFirst->text().isEmpty()) {
        m_messageBox->setText(tr("пароль не может быть пустым"));
        m_messageBox->exec();
        return;
    }
    bool ok = false;
    const QString stored = AccessPasswords::hash(ui->passwordFirst->text(), &ok);
    if (!ok) {
        qCDebug(lcAccess).noquote() << "\n EditUserSimple::SaveUser cannot hash the password";
        return;
    }
    if (m_db->query(QString::fromLatin1(UserDatabase::kSetPasswordSql),
                    {stored, QString::number(m_level)}) != 0) {
        qCDebug(lcAccess).noquote()
            << "\n EditUserSimple::SaveUser db error = " + m_db->lastError();
        return;
    }
    ui->passwordFirst->clear();
    ui->passwordSecond->clear();
    emit editUserDialogClosed();
    hide();
}
