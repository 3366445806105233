#pragma once
// AccessButton: the access button of the main window.
//
// The station keeps one password per access level instead of named users.
// The button shows the display name of the current level; pressing it opens
// the login dialog. InitDB() prepares the user table ("usersimple" in
// "user.sqlite"), starts at the operator level (always: a level above the
// operator found without password gets the site's default password back, it
// is never entered without one) and creates the three dialogs:
// LoginDialog (choose a level and type its password), AccessLevelsDialog
// (levels whose password may be changed) and PasswordDialog (new password).
// The current level is class-wide: every instance and dialog reads the same
// value through currentAccessLevel(). A new level is announced with
// userLoggedIn(AccessLevelTypes).
//
// Passwords are kept as salted hashes (AccessPasswords); an empty password
// stays empty. The default passwords of a new database come from the site's
// settings file (AccessSettings).
//
// Thread affinity: GUI thread only.
// Ownership: the user database is shared (the main window owns it). The button
// that initialised the class owns the three dialogs (top-level windows without
// parent) and deletes them with itself; the class then counts as not
// initialised again.
#include "storage/accesslevel.h"

#include <QLoggingCategory>
#include <QPushButton>

// Diagnostics of the access button and its dialogs.
Q_DECLARE_LOGGING_CATEGORY(lcAccess)

class SqliteDatabase;
class LoginDialog;
class AccessLevelsDialog;
class PasswordDialog;

class AccessButton : public QPushButton
{
    Q_OBJECT
public:
    explicit AccessButton(QWidget* parent = nullptr);
    ~AccessButton() override;

    // Prepares the user table and the dialogs. Does nothing when the class is
    // already initialised or db is null. Returns initialised().
    bool InitDB(SqliteDatabase* db);

    // The database handed to a successful InitDB of this button, else null.
    SqliteDatabase* database() const { return m_db; }
    LoginDialog* loginDialog() const { return m_login; }
    AccessLevelsDialog* manageDialog() const { return m_manage; }
    PasswordDialog* editDialog() const { return m_edit; }

    static QString accessLevelName(int level);
    // The same name in the records' language (RecordsLanguage), for the
    // event log.
    static QString accessLevelRecordName(int level);
    static AccessLevelTypes currentAccessLevel();
    static bool initialised();
    // Accepts the master password at login from now on (or no longer).
    static void setMasterPasswordEnabled(bool enabled);
    // Test hook: sets the class-wide level without a login and without signal.
    static void setCurrentAccessLevelForTests(AccessLevelTypes level);

signals:
    void userLoggedIn(AccessLevelTypes level);

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void ShowLoginDialog();
    void SetLoginResult(AccessLevelTypes level);

private:
    bool fail(SqliteDatabase* db);

    SqliteDatabase* m_db = nullptr;
    LoginDialog* m_login = nullptr;
    AccessLevelsDialog* m_manage = nullptr;
    PasswordDialog* m_edit = nullptr;

    static AccessLevelTypes s_currentLevel;
    static bool s_initialised;
};
