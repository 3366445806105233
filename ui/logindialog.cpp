/*
 * Lets the user pick an access level from the session's store and log in, leaving the password
 * check to AccessSession and showing its verdict. Each show, caught by the dialog's event filter
 * on itself, refills the level list through UpdateData and starts a one-second timer. That timer
 * redraws the status line with wait or lockout countdowns, and hiding the dialog stops it.
 * Changing the selection shows or hides the password row and clears what was typed. UserEnter
 * either sends a level without a password to setup, or calls login() and turns each outcome into
 * hiding the dialog or showing a warning.
 */
#include "ui/logindialog.h"

#include "access/accesssession.h"
#include "storage/accessstore.h"
#include "ui/accessbutton.h"
#include "ui/accessdialogs.h"

#include "ui_logindialog.h"

#include <QEvent>
#include <QMessageBox>

LoginDialog::LoginDialog(AccessSession* session, QWidget* parent)
    : QDialog(parent), ui(new Ui::LoginUserSimpleUI), m_session(session)
{
    AccessDialogs::initResources();
    ui->setupUi(this);
    AccessDialogs::setupDialog(this);
    AccessDialogs::makeTouchCombo(ui->usersList);
    // The dialog keeps its size whichever level is chosen: the password row
    // and the status line keep their room while hidden, so "✓" stays put.
    for (QWidget* w : {static_cast<QWidget*>(ui->password), static_cast<QWidget*>(ui->passwordLabel),
                       static_cast<QWidget*>(ui->statusLabel)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    // Two lines of room are reserved, so a status text that wraps onto a second line does not grow
    // the dialog.
    ui->statusLabel->setMinimumHeight(2 * ui->statusLabel->fontMetrics().lineSpacing());
    m_messageBox = AccessDialogs::makeWarningBox(this);
    installEventFilter(this);
    // Without a session, loggedLevel() reports the operator's level.
    m_level = m_session ? m_session->level() : AccessLevel::ACCESS_OPERATOR;

    connect(ui->manageButton, &QPushButton::clicked, this, [this] {
        hide();
        emit manageButtonClicked();
    });
    connect(ui->closeButton, &QPushButton::clicked, this, &QWidget::hide);
    connect(ui->enterButton, &QPushButton::clicked, this, &LoginDialog::UserEnter);
    // The touch field reports a confirmed keyboard entry without showing it;
    // a password field keeps what was typed.
    connect(ui->password, &QLineEdit::textEdited, ui->password, &QLineEdit::setText);
    m_statusTimer.setInterval(kStatusRefreshMs);
    connect(&m_statusTimer, &QTimer::timeout, this, &LoginDialog::showStatus);
    attachList();
}

LoginDialog::~LoginDialog()
{
    delete ui;
}

void LoginDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // retranslateUi also resets the window title, so it is set back to a single space.
        setWindowTitle(QStringLiteral(" "));
        // The list holds translated level names, so a dialog that is on screen refills it.
        if (isVisible())
            UpdateData();
    }
    QDialog::changeEvent(event);
}

void LoginDialog::hideEvent(QHideEvent* event)
{
    m_statusTimer.stop();
    QDialog::hideEvent(event);
}

void LoginDialog::attachList()
{
    m_listConnection = connect(ui->usersList, &QComboBox::currentIndexChanged, this,
                               &LoginDialog::CurrentIndexChanged);
}

bool LoginDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The filter on the dialog itself catches every show, whether through show() or exec().
    if (watched == this && event->type() == QEvent::Show) {
        UpdateData();
        m_statusTimer.start();
    }
    return QDialog::eventFilter(watched, event);
}

AccessLevelTypes LoginDialog::selectedLevel() const
{
    bool ok = false;
    // Each item's data is the level number as text. With no selection the data is empty, ok stays
    // false, and the result is ACCESS_DENY, which UserEnter ignores.
    const int level = ui->usersList->currentData().toString().toInt(&ok);
    return ok ? AccessLevelTypes(level) : AccessLevel::ACCESS_DENY;
}

void LoginDialog::UpdateData()
{
    // The list is refilled without reacting to its own changes.
    disconnect(m_listConnection);
    // This guard's destructor reconnects the list on every way out of the method, including the
    // early return when there is no store.
    struct Reattach {
        LoginDialog* self;
        ~Reattach() { self->attachList(); }
    } reattach{this};

    const AccessLevelTypes current = m_session ? m_session->level() : AccessLevel::ACCESS_OPERATOR;
    ui->manageButton->setEnabled(m_session && m_session->canManagePasswords());
    ui->usersList->clear();
    ui->password->clear();
    if (!m_session || !m_session->store())
        return;
    int currentIndex = -1;
    for (AccessLevelTypes level : m_session->store()->levels()) {
        ui->usersList->addItem(AccessSession::levelName(level), QString::number(int(level)));
        // The first entry that matches the current level is selected. If none matches, the index
        // stays -1 and nothing is selected.
        if (level == current && currentIndex < 0)
            currentIndex = ui->usersList->count() - 1;
    }
    ui->usersList->setCurrentIndex(currentIndex);
    // This is called directly because the list's signal is disconnected here; it sets the password
    // row and status for the new selection.
    CurrentIndexChanged(ui->usersList->currentIndex());
}

void LoginDialog::CurrentIndexChanged(int)
{
    const bool withPassword = selectedLevel() != AccessLevel::ACCESS_OPERATOR;
    // A password typed for another level is never sent with this one.
    ui->password->clear();
    ui->password->setVisible(withPassword);
    ui->passwordLabel->setVisible(withPassword);
    showStatus();
}

void LoginDialog::showStatus()
{
    QString text;
    const AccessLevelTypes level = selectedLevel();
    // Only levels ordered below the operator's get a status text. For any other level the line is
    // emptied and hidden.
    if (m_session && level < AccessLevel::ACCESS_OPERATOR) {
        const AccessSession::LoginResult t = m_session->throttleState(level);
        if (t.outcome == AccessSession::Outcome::LockedOut)
            text = tr("вход заблокирован, осталось %1").arg(AccessSession::waitText(t.waitMs));
        else if (t.outcome == AccessSession::Outcome::Waiting)
            text = tr("следующая попытка через %1").arg(AccessSession::waitText(t.waitMs));
        else if (!m_session->hasPassword(level))
            text = tr("пароль не задан: нажмите ✓, чтобы задать его");
    }
    // The text is set only when it changes, so the one-second refresh leaves an unchanged label
    // alone.
    if (ui->statusLabel->text() != text)
        ui->statusLabel->setText(text);
    ui->statusLabel->setVisible(!text.isEmpty());
}

void LoginDialog::warn(const QString& text)
{
    ui->password->clear();
    showStatus();
    m_messageBox->setText(text);
    // exec() keeps the warning on screen until the operator closes it.
    m_messageBox->exec();
}

void LoginDialog::UserEnter()
{
    if (!m_session)
        return;
    const AccessLevelTypes level = selectedLevel();
    if (level == AccessLevel::ACCESS_DENY)
        return;
    const QString entered = ui->password->text();
    // The first start on site: a level without password gets one first
    // (unless a master password is typed for it).
    if (level != AccessLevel::ACCESS_OPERATOR && !m_session->hasPassword(level) &&
        (entered.isEmpty() || !m_session->masterPasswordSet()) &&
        m_session->throttleState(level).outcome == AccessSession::Outcome::Accepted) {
        ui->password->clear();
        hide();
        emit passwordSetupRequested(level);
        return;
    }
    const AccessSession::LoginResult r = m_session->login(level, entered);
    switch (r.outcome) {
    case AccessSession::Outcome::Accepted:
        // m_level changes only on an accepted login, so after any failure loggedLevel() keeps the
        // previous level.
        m_level = level;
        ui->password->clear();
        hide();
        return;
    case AccessSession::Outcome::Refused:
        // A refusal that already starts a wait adds the countdown below the error text, joined by
        // an HTML line break.
        warn(r.waitMs > 0
                 ? tr("ошибка ввода пароля") + QStringLiteral("<br>") +
                       tr("следующая попытка через %1").arg(AccessSession::waitText(r.waitMs))
                 : tr("ошибка ввода пароля"));
        return;
    case AccessSession::Outcome::Waiting:
        warn(tr("следующая попытка через %1").arg(AccessSession::waitText(r.waitMs)));
        return;
    case AccessSession::Outcome::LockedOut:
        warn(tr("вход для уровня %1 заблокирован после %2 неудачных попыток, осталось %3")
                 .arg(AccessSession::levelName(level))
                 .arg(AccessSession::kFailuresBeforeLockout)
                 .arg(AccessSession::waitText(r.waitMs)));
        return;
    // The session reports no password for the level, so this takes the same path as the
    // first-start check above: clear, hide and ask for setup.
    case AccessSession::Outcome::NotSet:
        ui->password->clear();
        hide();
        emit passwordSetupRequested(level);
        return;
    case AccessSession::Outcome::Unavailable:
        // Fails closed: no password can be checked.
        warn(tr("ошибка проверки пароля: вход невозможен"));
        return;
    }
}
