#include "ui/accessbutton.h"

#include "platform/recordslanguage.h"

#include "storage/accesspasswords.h"
#include "storage/userdatabase.h"
#include "storage/sqlitedatabase.h"
#include "ui/accesslevelsdialog.h"
#include "ui/logindialog.h"
#include "ui/passworddialog.h"

Q_LOGGING_CATEGORY(lcAccess, "line.access")

#include <QDebug>
#include <QEvent>

AccessLevelTypes AccessButton::s_currentLevel = AccessLevel::ACCESS_OPERATOR;
bool AccessButton::s_initialised = false;

namespace
{
const char kInitError[] = "\n UserSimple::InitDB db error = ";
} // namespace

AccessButton::AccessButton(QWidget* parent) : QPushButton(parent)
{
    setText(accessLevelName(currentAccessLevel()));
}

QString AccessButton::accessLevelRecordName(int level)
{
    switch (level) {
    case AccessLevel::ACCESS_ADJUSTER:
        return RecordsLanguage::translate("AccessButton",
                                          "наладчик");
    case AccessLevel::ACCESS_TECHNOLOGIST:
        return RecordsLanguage::translate("AccessButton",
                                          "технолог");
    case AccessLevel::ACCESS_OPERATOR:
        return RecordsLanguage::translate("AccessButton",
                                          "оператор");
    default:
        return RecordsLanguage::translate(
            "AccessButton", "ошибка авторизации");
    }
}

AccessButton::~AccessButton()
{
    if (s_initialised && m_login) {
        delete m_login;
        delete m_manage;
        delete m_edit;
        s_initialised = false;
    }
}

QString AccessButton::accessLevelName(int level)
{
    switch (level) {
    case AccessLevel::ACCESS_ADJUSTER:
        return tr("наладчик");
    case AccessLevel::ACCESS_TECHNOLOGIST:
        return tr("технолог");
    case AccessLevel::ACCESS_OPERATOR:
        return tr("оператор");
    default:
        return tr("ошибка авторизации");
    }
}

AccessLevelTypes AccessButton::currentAccessLevel()
{
    return s_currentLevel;
}

bool AccessButton::initialised()
{
    return s_initialised;
}

void AccessButton::setMasterPasswordEnabled(bool enabled)
{
    LoginDialog::setMasterPasswordEnabled(enabled);
}

void AccessButton::setCurrentAccessLevelForTests(AccessLevelTypes level)
{
    s_currentLevel = level;
}

void AccessButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        setText(accessLevelName(currentAccessLevel()));
    QPushButton::changeEvent(event);
}

bool AccessButton::fail(SqliteDatabase* db)
{
    qCDebug(lcAccess).noquote() << kInitError + db->lastError();
    return false;
}

bool AccessButton::InitDB(SqliteDatabase* db)
{
    if (s_initialised || !db)
        return s_initialised;

    const AccessSettings settings = AccessSettings::load();
    const QString level1 = QString::number(AccessLevel::ACCESS_ADJUSTER);
    const QString level2 = QString::number(AccessLevel::ACCESS_TECHNOLOGIST);
    const QString level3 = QString::number(AccessLevel::ACCESS_OPERATOR);

    if (db->query(QString::fromLatin1(UserDatabase::kCreateSql)) != 0)
        return fail(db);
    if (db->query(QString::fromLatin1(UserDatabase::kAllRowsSql)) != 0)
        return fail(db);
    if (db->rowCount() == 0) {
        // A new table: the adjuster and the technologist get the site's
        // default password, the operator none. One transaction, so that a
        // cut-off start never leaves a table with only some of the levels.
        if (db->query(QString::fromLatin1(UserDatabase::kInsertLevelsSql),
                      {level1, settings.defaultPasswordHash(), level2,
                       settings.defaultPasswordHash(), level3}) != 0)
            return fail(db);
    }
    // The operator never has a password; this also clears one set by hand.
    if (db->query(QString::fromLatin1(UserDatabase::kClearPasswordSql),
                  {level3}) != 0)
        return fail(db);

    // A database of an older station holds clear passwords: keep only their
    // hashes from now on.
    if (db->query(QString::fromLatin1(UserDatabase::kRowPasswordsSql)) != 0)
        return fail(db);
    const QStringList cells = db->values(); // rowid, password per row
    for (int i = 0; i + 1 < cells.size(); i += 2) {
        const QString& stored = cells.at(i + 1);
        if (stored.isEmpty() || AccessPasswords::isHash(stored))
            continue;
        if (stored.startsWith(QLatin1String("$argon2")))
            continue; // an unreadable hash: never taken for a clear password
        bool ok = false;
        const QString hashed = AccessPasswords::hash(stored, &ok);
        if (!ok)
            continue; // compared in clear until the next start
        if (db->query(QString::fromLatin1(UserDatabase::kSetRowPasswordSql),
                      {hashed, cells.at(i)}) != 0)
            return fail(db);
    }

    // A level above the operator without password (saved empty by an older
    // station or set by hand) gets the site's default password back: no
    // level above the operator is ever entered without one.
    if (db->query(QString::fromLatin1(UserDatabase::kCountWithoutPasswordSql),
                  {level1, level2}) != 0)
        return fail(db);
    if (db->value(0, 0).toInt() > 0) {
        qCWarning(lcAccess).noquote()
            << "AccessButton: a level without password got the default password";
        if (db->query(QString::fromLatin1(UserDatabase::kSetMissingPasswordsSql),
                      {settings.defaultPasswordHash(), level1, level2}) != 0)
            return fail(db);
    }

    // Every start begins at the operator level, whatever the table holds.
    SetLoginResult(AccessLevel::ACCESS_OPERATOR);

    LoginDialog::setMasterPasswordHash(settings.masterPasswordHash());
    m_db = db;
    m_login = new LoginDialog(db);
    m_manage = new AccessLevelsDialog(db);
    m_edit = new PasswordDialog(db);
    connect(this, &QPushButton::clicked, this, &AccessButton::ShowLoginDialog);
    connect(m_login, &LoginDialog::loginResult, this, &AccessButton::SetLoginResult);
    connect(m_login, &LoginDialog::manageButtonClicked, m_manage, &QWidget::show);
    connect(m_manage, &AccessLevelsDialog::manageUserDialogClosed, m_login, &QWidget::show);
    connect(m_manage, &AccessLevelsDialog::editUserButtonClicked, m_edit,
            &PasswordDialog::ShowEditUserDialog);
    connect(m_edit, &PasswordDialog::editUserDialogClosed, m_manage, &QWidget::show);
    s_initialised = true;
    return true;
}

void AccessButton::SetLoginResult(AccessLevelTypes level)
{
    s_currentLevel = level;
    setText(accessLevelName(level));
    emit userLoggedIn(level);
}

void AccessButton::ShowLoginDialog()
{
    if (m_login)
        m_login->show();
}
