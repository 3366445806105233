#pragma once
// LoginDialog: the login dialog of the access button.
//
// Lists the levels of the user table; the password field is shown for every
// level but the operator's, who logs in without password. What was typed
// goes to the AccessSession, which decides; the dialog shows its answer: a
// refused entry clears the field and shows "ошибка ввода пароля", a wait or
// a lockout of the level shows the time left (also in the status line under
// the password, counted down while the dialog is open). A level whose
// password is not set yet (the first start on site) asks for it: the dialog
// hides and announces passwordSetupRequested(level). The manage button
// (adjuster only) hides the dialog and asks for the level list. The dialog
// reloads its list on every show.
//
// Thread affinity: GUI thread only.
// Ownership: owns its form, message box and countdown timer; the session is
// shared, not owned. Created without parent by AccessButton::useUserDatabase and
// deleted with the button.
#include "storage/accesslevel.h"

#include <QDialog>
#include <QTimer>

class AccessSession;
class QMessageBox;
namespace Ui
{
class LoginUserSimpleUI;
}

class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    // Refresh period of the status line's countdown.
    static constexpr int kStatusRefreshMs = 1000;

    explicit LoginDialog(AccessSession* session, QWidget* parent = nullptr);
    ~LoginDialog() override;

    void UpdateData();

    // The level of the last accepted login (the current level at creation).
    AccessLevelTypes loggedLevel() const { return m_level; }
    Ui::LoginUserSimpleUI* form() const { return ui; }
    QMessageBox* messageBox() const { return m_messageBox; }

signals:
    void manageButtonClicked();
    // The chosen level has no password yet: it is to be set first.
    void passwordSetupRequested(AccessLevelTypes level);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void UserEnter();
    void CurrentIndexChanged(int index);

private:
    void attachList();
    AccessLevelTypes selectedLevel() const;
    void showStatus();
    void warn(const QString& text);

    Ui::LoginUserSimpleUI* ui;
    QMessageBox* m_messageBox;
    AccessSession* m_session;
    AccessLevelTypes m_level;
    QMetaObject::Connection m_listConnection;
    QTimer m_statusTimer;
};
