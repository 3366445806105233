#pragma once
// LoginDialog: the login dialog of the access button.
//
// Lists the levels of the user table; the password field is shown for every
// level but the operator's, who logs in without password. The entry is
// accepted when it matches the level's stored password or, while the master
// password is enabled, the site's master password. A refused entry clears the
// field and shows "ошибка ввода пароля". The manage button (adjuster only)
// hides the dialog and asks for the level list. The dialog reloads its list
// on every show.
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
class LoginUserSimpleUI;
}

class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LoginDialog(SqliteDatabase* db, QWidget* parent = nullptr);
    ~LoginDialog() override;

    void UpdateData();

    // The level of the last accepted login (the current level at creation).
    AccessLevelTypes loggedLevel() const { return m_level; }
    Ui::LoginUserSimpleUI* form() const { return ui; }
    QMessageBox* messageBox() const { return m_messageBox; }

    static void setMasterPasswordEnabled(bool enabled);
    static bool masterPasswordEnabled();
    // Hash of the master password (empty: no master password).
    static void setMasterPasswordHash(const QString& hash);

signals:
    void loginResult(AccessLevelTypes level);
    void manageButtonClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void UserEnter();
    void CurrentIndexChanged(int index);

private:
    void attachList();

    Ui::LoginUserSimpleUI* ui;
    QMessageBox* m_messageBox;
    SqliteDatabase* m_db;
    AccessLevelTypes m_level;
    QString m_levelName;
    QMetaObject::Connection m_listConnection;

    static bool s_masterEnabled;
    static QString s_masterHash;
};
