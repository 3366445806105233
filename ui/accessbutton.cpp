/*
 * Wires the access button to its session. The constructor creates the session and keeps the button
 * text on the session's level. useUserDatabase does the one-time setup: it prepares the store,
 * fills empty passwords from the site default, and hands the store, master hash and idle time to
 * the session. It then creates the three dialogs, chains them by signals, and installs an
 * application-wide event filter whose input events restart the session's idle time. Initialisation
 * is keyed on m_login, so the destructor removes that filter only when it was installed.
 */
#include "ui/accessbutton.h"

#include "access/accesssession.h"
#include "access/accesssitesettings.h"
#include "platform/uilanguage.h"
#include "storage/accesspasswords.h"
#include "storage/accessstore.h"
#include "storage/sqlitedatabase.h"
#include "ui/accesslevelsdialog.h"
#include "ui/logindialog.h"
#include "ui/passworddialog.h"

Q_LOGGING_CATEGORY(lcAccess, "line.access")

#include <QCoreApplication>
#include <QEvent>

AccessButton::AccessButton(QWidget* parent)
    : QPushButton(parent), m_session(new AccessSession(this))
{
    setText(accessLevelName(m_session->level()));
    connect(m_session, &AccessSession::levelChanged, this, &AccessButton::showLevel);
    connect(m_session, &AccessSession::logLine, this, &AccessButton::logLine);
}

AccessButton::~AccessButton()
{
    if (m_login)
        QCoreApplication::instance()->removeEventFilter(this);
    delete m_login;
    delete m_manage;
    delete m_edit;
    // The session is a child object and is deleted by the base destructor, after m_store is
    // already gone; clearing its store pointer first keeps it from pointing at a freed store.
    m_session->setStore(nullptr);
}

QString AccessButton::accessLevelName(int level)
{
    return AccessSession::levelName(level);
}

void AccessButton::changeEvent(QEvent* event)
{
    // Level names are translated texts, so the button text is rebuilt in the new language.
    if (event->type() == QEvent::LanguageChange)
        setText(accessLevelName(m_session->level()));
    QPushButton::changeEvent(event);
}

bool AccessButton::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
    case QEvent::KeyPress:
        // Only presses, touches and keys count as activity; the event itself is not consumed here,
        // the base filter's result is returned.
        m_session->touch();
        break;
    default:
        break;
    }
    return QPushButton::eventFilter(watched, event);
}

bool AccessButton::useUserDatabase(SqliteDatabase* db)
{
    // A repeat call or a null db changes nothing and just reports the state, e.g. a second call
    // after success returns true.
    if (initialised() || !db)
        return initialised();

    auto store = std::make_unique<AccessStore>(db);
    if (!store->prepare()) {
        qCWarning(lcAccess).noquote() << "user database:" << store->lastError();
        // Nothing is kept on failure: the store is freed, the button stays uninitialised and a
        // later call may try again.
        return false;
    }
    const AccessSettings settings = AccessSettings::load();
    // A site's own default password (access.ini) fills the levels that have
    // none yet; the program has no password of its own.
    for (AccessLevelTypes level : store->levels()) {
        // The operator level has no password and is never given the default.
        if (level == AccessLevel::ACCESS_OPERATOR)
            continue;
        if (!settings.defaultPasswordHash().isEmpty() && !store->hasPassword(level))
            store->setStoredHashIfNone(level, settings.defaultPasswordHash());
    }
    m_store = std::move(store);
    m_session->setStore(m_store.get());
    m_session->setMasterPasswordHash(settings.masterPasswordHash());
    const AccessSiteSettings::Setting site = AccessSiteSettings::read(UiLanguage::settingsFile());
    // Minutes to milliseconds, widened to 64 bits before multiplying, e.g. 15 minutes gives 900000
    // ms.
    m_session->setIdleLogoutMs(qint64(site.idleLogoutMinutes) * 60 * 1000);

    m_db = db;
    // m_login is set only here, so from this line on initialised() returns true.
    m_login = new LoginDialog(m_session);
    m_manage = new AccessLevelsDialog(m_session);
    m_edit = new PasswordDialog(m_session);
    connect(this, &QPushButton::clicked, this, &AccessButton::ShowLoginDialog);
    connect(m_login, &LoginDialog::manageButtonClicked, m_manage, &QWidget::show);
    connect(m_login, &LoginDialog::passwordSetupRequested, m_edit,
            &PasswordDialog::ShowEditUserDialog);
    connect(m_manage, &AccessLevelsDialog::manageUserDialogClosed, m_login, &QWidget::show);
    connect(m_manage, &AccessLevelsDialog::editUserButtonClicked, m_edit,
            &PasswordDialog::ShowEditUserDialog);
    connect(m_edit, &PasswordDialog::editUserDialogClosed, this, [this] {
        // Back to where the editor was opened from.
        if (m_session->canManagePasswords())
            m_manage->show();
        else
            m_login->show();
    });
    // Installed on the application object, the filter sees events for every widget, so activity
    // anywhere in the program restarts the idle time.
    QCoreApplication::instance()->installEventFilter(this);

    // Every start begins at the operator level, whatever the table holds.
    m_session->logout();
    // Noted after the level's first line: changes of the site's password
    // settings, and at every start a bad idle setting.
    for (const QString& note : settings.notes())
        emit logLine(note);
    if (!site.problem.isEmpty())
        emit logLine(site.problem);
    for (AccessLevelTypes level : m_store->levels()) {
        const std::optional<QString> stored = m_store->storedPassword(level);
        // Levels without a stored password produce no line; each level still holding a retired
        // factory hash produces one warning.
        if (stored && AccessSettings::isRetiredFactoryHash(*stored))
            emit logLine(AccessSession::retiredPasswordText(level));
    }
    return true;
}

void AccessButton::showLevel(AccessLevelTypes level)
{
    // Also runs for the logout at start, so userLoggedIn announces the operator level once
    // initialised.
    setText(accessLevelName(level));
    emit userLoggedIn(level);
}

void AccessButton::ShowLoginDialog()
{
    // Before a successful useUserDatabase there is no login dialog and nothing is shown.
    if (m_login)
        m_login->show();
}
