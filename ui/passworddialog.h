#pragma once
// PasswordDialog: sets a new password for one level.
//
// The two password fields must agree ("пароли не совподают" otherwise); the
// new password is stored as its salted hash, an empty one as an empty text.
// Saving or closing announces editUserDialogClosed(), which brings the level
// list back. A new password takes effect at the next login.
//
// Thread affinity: GUI thread only.
// Ownership: owns its form and message box; the database is shared, not
// owned. Created without parent by AccessButton::InitDB and deleted with the
// button.
#include "storage/accesslevel.h"

#include <QDialog>

class QMessageBox;
class SqliteDatabase;
namespace Ui
{
class EditUserSimpleUI;
}

class PasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PasswordDialog(SqliteDatabase* db, QWidget* parent = nullptr);
    ~PasswordDialog() override;

    AccessLevelTypes editedLevel() const { return m_level; }
    Ui::EditUserSimpleUI* form() const { return ui; }
    QMessageBox* messageBox() const { return m_messageBox; }

signals:
    void editUserDialogClosed();

public slots:
    void ShowEditUserDialog(AccessLevelTypes level);

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void SaveUser();

private:
    Ui::EditUserSimpleUI* ui;
    QMessageBox* m_messageBox;
    SqliteDatabase* m_db;
    AccessLevelTypes m_level = AccessLevel::ACCESS_OPERATOR;
};
