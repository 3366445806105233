#include "ui/logindialog.h"

#include "storage/accesspasswords.h"
#include "storage/sqlitedatabase.h"
#include "storage/userdatabase.h"
#include "ui/accessbutton.h"
#include "ui/accessdialogs.h"

#include "ui_logindialog.h"

#include <QDebug>
#include <QEvent>
#include <QMessageBox>

bool LoginDialog::s_masterEnabled = false;
QString LoginDialog::s_masterHash;

LoginDialog::LoginDialog(SqliteDatabase* db, QWidget* parent)
    : QDialog(parent), ui(new Ui::LoginUserSimpleUI), m_db(db)
{
    AccessDialogs::initResources();
    ui->setupUi(this);
    AccessDialogs::setupDialog(this);
    AccessDialogs::makeTouchCombo(ui->usersList);
    m_messageBox = AccessDialogs::makeWarningBox(this);
    installEventFilter(this);
    m_level = AccessButton::currentAccessLevel();
    m_levelName = AccessButton::accessLevelName(m_level);

    connect(ui->manageButton, &QPushButton::clicked, this, [this] {
        hide();
        emit manageButtonClicked();
    });
    connect(ui->closeButton, &QPushButton::clicked, this, &QWidget::hide);
    connect(ui->enterButton, &QPushButton::clicked, this, &LoginDialog::UserEnter);
    // The touch field reports a confirmed keyboard entry without showing it;
    // a password field keeps what was typed.
    connect(ui->password, &QLineEdit::textEdited, ui->password, &QLineEdit::setText);
    attachList();
}

LoginDialog::~LoginDialog()
{
    delete ui;
}

void LoginDialog::setMasterPasswordEnabled(bool enabled)
{
    s_masterEnabled = enabled;
}

bool LoginDialog::masterPasswordEnabled()
{
    return s_masterEnabled;
}

void LoginDialog::setMasterPasswordHash(const QString& hash)
{
    s_masterHash = hash;
}

void LoginDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        setWindowTitle(QStringLiteral(" "));
        m_levelName = AccessButton::accessLevelName(m_level);
        if (isVisible())
            UpdateData();
    }
    QDialog::changeEvent(event);
}

void LoginDialog::attachList()
{
    m_listConnection = connect(ui->usersList, &QComboBox::currentIndexChanged, this,
                               &LoginDialog::CurrentIndexChanged);
}

bool LoginDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::Show)
        UpdateData();
    return QDialog::eventFilter(watched, event);
}

void LoginDialog::UpdateData()
{
    // The list is refilled without reacting to its own changes.
    disconnect(m_listConnection);
    struct Reattach {
        LoginDialog* self;
        ~Reattach() { self->attachList(); }
    } reattach{this};

    const AccessLevelTypes current = AccessButton::currentAccessLevel();
    ui->manageButton->setEnabled(current < AccessLevel::ACCESS_TECHNOLOGIST);
    ui->usersList->clear();
    ui->password->clear();

    if (!m_db)
        return;
    if (m_db->query(QString::fromLatin1(UserDatabase::kLevelsSql)) != 0) {
        qCDebug(lcAccess).noquote()
            << "\n LoginUserSimple::UpdateData db error = " + m_db->lastError();
        return;
    }
    int currentIndex = -1;
    for (int r = 0; r < m_db->rowCount(); ++r) {
        const QString id = m_db->value(r, 0);
        ui->usersList->addItem(AccessButton::accessLevelName(id.toInt()), id);
        if (id.toInt() == current && currentIndex < 0)
            currentIndex = r;
    }
    ui->usersList->setCurrentIndex(currentIndex);
    const bool withPassword = current != AccessLevel::ACCESS_OPERATOR;
    ui->password->setVisible(withPassword);
    ui->passwordLabel->setVisible(withPassword);
    CurrentIndexChanged(ui->usersList->currentIndex());
}

void LoginDialog::CurrentIndexChanged(int index)
{
    const int level = ui->usersList->itemData(index).toString().toInt();
    const bool withPassword = level != AccessLevel::ACCESS_OPERATOR;
    // A password typed for another level is never sent with this one.
    ui->password->clear();
    ui->password->setVisible(withPassword);
    ui->passwordLabel->setVisible(withPassword);
}

void LoginDialog::UserEnter()
{
    if (!m_db)
        return;
    const QString id = ui->usersList->currentData().toString();
    if (m_db->query(QString::fromLatin1(UserDatabase::kPasswordOfLevelSql),
                    {id}) != 0) {
        qCDebug(lcAccess).noquote()
            << "\n LoginUserSimple::UserEnter db error = " + m_db->lastError();
        return;
    }
    if (m_db->rowCount() == 0)
        return;
    const QString stored = m_db->value(0, 0);
    const QString entered = ui->password->text();
    const bool isOperator = id.toInt() == AccessLevel::ACCESS_OPERATOR;
    if (!isOperator && !AccessPasswords::available()) {
        // Fails closed: no password can be checked.
        ui->password->clear();
        m_messageBox->setText(tr("ошибка проверки пароля: вход невозможен"));
        m_messageBox->exec();
        return;
    }
    // The levels above the operator are never entered without a password.
    const bool accepted = (isOperator || !entered.isEmpty()) &&
                          (AccessPasswords::matches(stored, entered) ||
                           (s_masterEnabled && AccessPasswords::isHash(s_masterHash) &&
                            AccessPasswords::matches(s_masterHash, entered)));
    if (accepted) {
        m_level = AccessLevelTypes(id.toInt());
        m_levelName = AccessButton::accessLevelName(m_level);
        ui->password->clear();
        emit loginResult(m_level);
        hide();
        return;
    }
    ui->password->clear();
    m_messageBox->setText(tr("ошибка ввода пароля"));
    m_messageBox->exec();
}
