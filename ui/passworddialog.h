#pragma once
// PasswordDialog: sets a new password for one level.
//
// The two password fields must agree ("пароли не совподают" otherwise) and
// must not be empty; the AccessSession stores the new password (as its salted
// hash) when the current level may set it: the adjuster for any level, anyone
// for a level that has no password yet (the first start on site). Saving or
// closing announces editUserDialogClosed(), which brings back the dialog it
// was opened from. A new password takes effect at the next login.
//
// Thread affinity: GUI thread only.
// Ownership: owns its form and message box; the session is shared, not
// owned. Created without parent by AccessButton::useUserDatabase and deleted with the
// button.
#include "storage/accesslevel.h"

#include <QDialog>

class QMessageBox;
class AccessSession;
namespace Ui
{
class EditUserSimpleUI;
}

class PasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PasswordDialog(AccessSession* session, QWidget* parent = nullptr);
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
    AccessSession* m_session;
    AccessLevelTypes m_level = AccessLevel::ACCESS_OPERATOR;
};
