#pragma once
// AccessButton: the access button of the main window.
//
// The station keeps one password per access level instead of named users.
// The button shows the display name of the current level; pressing it opens
// the login dialog. The level itself, the logins, their throttling and the
// return to the operator after a time without a touch belong to the button's
// AccessSession, which every screen asks (session()); the user table's SQL is
// the AccessStore's. useUserDatabase() prepares the store on the user database
// ("user.sqlite"), reads the site's access settings (master password,
// "access.ini"; idle time, "station.ini"), starts at the operator level and
// creates the three dialogs: LoginDialog (choose a level and type its
// password), AccessLevelsDialog (levels whose password may be changed) and
// PasswordDialog (new password; also the first start's setting of a level
// that has none). A new level is announced with userLoggedIn(level); every
// line the session has for the event log with logLine(text).
//
// While initialised, the button watches every touch, click and key of the
// application (an event filter on the application object) and tells the
// session, which returns to the operator after the site's idle time.
//
// Thread affinity: GUI thread only.
// Ownership: owns its session and store; the user database is shared (the
// main window owns it). After a successful useUserDatabase it owns the three dialogs
// (top-level windows without parent) and deletes them with itself.
#include "storage/accesslevel.h"

#include <QLoggingCategory>
#include <QPushButton>

#include <memory>

// Diagnostics of the access button and its dialogs.
Q_DECLARE_LOGGING_CATEGORY(lcAccess)

class AccessSession;
class AccessStore;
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

    // Prepares the user table, the session and the dialogs. Does nothing when
    // already initialised or db is null. Returns initialised().
    bool useUserDatabase(SqliteDatabase* db);
    bool initialised() const { return m_login != nullptr; }

    AccessSession* session() const { return m_session; }
    // The database handed to a successful useUserDatabase of this button, else null.
    SqliteDatabase* database() const { return m_db; }
    LoginDialog* loginDialog() const { return m_login; }
    AccessLevelsDialog* manageDialog() const { return m_manage; }
    PasswordDialog* editDialog() const { return m_edit; }

    static QString accessLevelName(int level);

signals:
    void userLoggedIn(AccessLevelTypes level);
    // One line for the event log (failed logins, lockouts, master-password
    // logins, idle returns, password changes).
    void logLine(const QString& text);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void ShowLoginDialog();

private:
    void showLevel(AccessLevelTypes level);

    AccessSession* m_session;
    std::unique_ptr<AccessStore> m_store;
    SqliteDatabase* m_db = nullptr;
    LoginDialog* m_login = nullptr;
    AccessLevelsDialog* m_manage = nullptr;
    PasswordDialog* m_edit = nullptr;
};
