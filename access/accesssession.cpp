/*
 * Keeps the station's current access level and decides logins, password setting, the idle return
 * to the operator level and the permissions of each level. login() first asks throttleState(),
 * which reads the level's failure count and not-before time from the AccessStore. It then compares
 * the typed text with the stored password and, failing that, with the master hash, and writes the
 * new count back. setLevel() is the one place where the level changes: it resets the touch time,
 * starts or stops the idle timer and emits levelChanged. Event-log texts leave through logLine.
 */
#include "access/accesssession.h"

#include "platform/recordslanguage.h"

#include "storage/accesspasswords.h"
#include "storage/accessstore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLoggingCategory>

// Category for the session's warnings, such as a throttle state or a password that the store could
// not write.
Q_LOGGING_CATEGORY(lcSession, "line.access.session")

namespace
{
qint64 systemWallMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}
qint64 systemMonotonicMs()
{
    // The timer starts on the first call, so the values count from then; only differences between
    // them are used, for the idle time.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}
bool isLevel(AccessLevelTypes level)
{
    // Accepts the three levels from adjuster to operator; this relies on adjuster having the
    // lowest number and operator the highest, as the permission checks below also do.
    return level >= AccessLevel::ACCESS_ADJUSTER && level <= AccessLevel::ACCESS_OPERATOR;
}
} // namespace

AccessSession::AccessSession(QObject* parent)
    : QObject(parent), m_wallMs(systemWallMs), m_monotonicMs(systemMonotonicMs)
{
    // Starts the idle count at construction; the timer itself stays off until a level above the
    // operator is set.
    m_lastTouchMs = m_monotonicMs();
    m_idleTimer.setInterval(kIdleCheckIntervalMs);
    connect(&m_idleTimer, &QTimer::timeout, this, &AccessSession::checkIdle);
}

void AccessSession::setStore(AccessStore* store)
{
    m_store = store;
}

void AccessSession::setClocks(std::function<qint64()> wallMs, std::function<qint64()> monotonicMs)
{
    // Calling an empty std::function throws, so an empty argument falls back to the system clock.
    m_wallMs = wallMs ? std::move(wallMs) : std::function<qint64()>(systemWallMs);
    m_monotonicMs =
        monotonicMs ? std::move(monotonicMs) : std::function<qint64()>(systemMonotonicMs);
    // Re-reads the touch time from the new monotonic clock; otherwise checkIdle would subtract
    // values taken from two different clocks.
    m_lastTouchMs = m_monotonicMs();
}

void AccessSession::setIdleLogoutMs(qint64 ms)
{
    // A negative value becomes 0, which switches the idle return off; a positive value starts the
    // timer only while a level above the operator is active, because setLevel starts it at the
    // next login.
    m_idleLogoutMs = std::max<qint64>(0, ms);
    if (m_idleLogoutMs == 0)
        m_idleTimer.stop();
    else if (m_level != AccessLevel::ACCESS_OPERATOR)
        m_idleTimer.start();
}

QString AccessSession::levelRecordName(int level)
{
    // The access button's texts in the records' language (the event log).
    switch (level) {
    case AccessLevel::ACCESS_ADJUSTER:
        return RecordsLanguage::translate("AccessButton", "наладчик");
    case AccessLevel::ACCESS_TECHNOLOGIST:
        return RecordsLanguage::translate("AccessButton", "технолог");
    case AccessLevel::ACCESS_OPERATOR:
        return RecordsLanguage::translate("AccessButton", "оператор");
    default:
        // Any value outside the three levels gets the login-error text instead of a level name.
        return RecordsLanguage::translate("AccessButton", "ошибка авторизации");
    }
}

QString AccessSession::levelName(int level)
{
    // The texts of the access button, where they have always been translated.
    switch (level) {
    case AccessLevel::ACCESS_ADJUSTER:
        return QCoreApplication::translate("AccessButton", "наладчик");
    case AccessLevel::ACCESS_TECHNOLOGIST:
        return QCoreApplication::translate("AccessButton", "технолог");
    case AccessLevel::ACCESS_OPERATOR:
        return QCoreApplication::translate("AccessButton", "оператор");
    default:
        return QCoreApplication::translate("AccessButton", "ошибка авторизации");
    }
}

qint64 AccessSession::delayAfter(int failures)
{
    if (failures < kFailuresBeforeDelay)
        return 0;
    if (failures >= kFailuresBeforeLockout)
        return kLockoutMs;
    // Example: 0 to 2 failures cost nothing, 3 give 5000 ms, 4 give 5000 << 1 = 10000 ms, and 5 or
    // more give the 300000 ms lockout.
    return kFirstDelayMs << (failures - kFailuresBeforeDelay);
}

AccessSession::LoginResult AccessSession::throttleState(AccessLevelTypes level) const
{
    // Default answer, no wait: the operator level and a session without a store are never
    // throttled.
    LoginResult r{Outcome::Accepted, 0, false};
    if (!m_store || level == AccessLevel::ACCESS_OPERATOR)
        return r;
    const AccessStore::Throttle t = m_store->throttle(level);
    const qint64 now = m_wallMs();
    if (t.notBeforeMs <= now)
        return r;
    // A clock set back never makes the wait longer than its own length.
    r.waitMs = std::min(t.notBeforeMs - now, delayAfter(t.failures));
    // This happens when the count is below the delay threshold, so delayAfter gives 0, even though
    // a not-before time still lies ahead.
    if (r.waitMs <= 0)
        return {Outcome::Accepted, 0, false};
    // Only the count decides between a lockout and an ordinary wait.
    r.outcome = t.failures >= kFailuresBeforeLockout ? Outcome::LockedOut : Outcome::Waiting;
    return r;
}

AccessSession::LoginResult AccessSession::login(AccessLevelTypes level, const QString& password)
{
    // Anything outside the adjuster-to-operator range is refused before the store is read, and
    // nothing is counted.
    if (!isLevel(level))
        return {Outcome::Refused, 0, false};
    if (level == AccessLevel::ACCESS_OPERATOR) {
        setLevel(level);
        return {Outcome::Accepted, 0, false};
    }
    // Without a store or the password library nothing can be checked, so the try is neither
    // counted nor treated as wrong.
    if (!m_store || !AccessPasswords::available())
        return {Outcome::Unavailable, 0, false};
    // A try during a wait returns throttleState's answer; the password is not looked at and the
    // count stays as it was.
    const LoginResult waiting = throttleState(level);
    if (waiting.outcome != Outcome::Accepted)
        return waiting;
    // An empty optional means the store could not be read; an empty string means the level has no
    // password of its own.
    const std::optional<QString> stored = m_store->storedPassword(level);
    if (!stored)
        return {Outcome::Unavailable, 0, false};
    const bool masterSet = AccessPasswords::isHash(m_masterHash);
    // With no own password and no master password there is nothing to compare, so nothing is
    // counted.
    if (stored->isEmpty() && !masterSet)
        return {Outcome::NotSet, 0, false};

    AccessStore::Throttle t = m_store->throttle(level);
    // Getting here with 5 or more failures means throttleState found the lockout over, so the next
    // failure makes the count 1, not 6.
    if (t.failures >= kFailuresBeforeLockout)
        t = {}; // the lockout has run out: a new count
    // The levels above the operator are never entered without a password.
    const bool own =
        !password.isEmpty() && !stored->isEmpty() && AccessPasswords::matches(*stored, password);
    // The master password is tried only when the own one did not match, so byMaster is true only
    // for a master entry.
    const bool master = !own && !password.isEmpty() && masterSet &&
                        AccessPasswords::matches(m_masterHash, password);
    if (own || master) {
        // The store is written only when there is a count or a wait to clear.
        if (t != AccessStore::Throttle{})
            m_store->setThrottle(level, {});
        if (master)
            emit logLine(masterLoginText(level));
        setLevel(level);
        return {Outcome::Accepted, 0, master};
    }
    // A wrong entry counts also for a level without password of its own
    // (tried against the master password).
    ++t.failures;
    const qint64 delay = delayAfter(t.failures);
    // Example: the third failure gives a 5000 ms delay, so the next try is allowed from now + 5000
    // ms; the first two failures leave notBeforeMs at 0.
    t.notBeforeMs = delay > 0 ? m_wallMs() + delay : 0;
    // A failed write is only warned about; the entry is still refused, but its count may be lost.
    if (!m_store->setThrottle(level, t))
        qCWarning(lcSession).noquote()
            << "the failed login cannot be counted:" << m_store->lastError();
    emit logLine(failedLoginText(level));
    if (t.failures >= kFailuresBeforeLockout) {
        emit logLine(lockoutText(level, delay));
        return {Outcome::LockedOut, delay, false};
    }
    return {Outcome::Refused, delay, false};
}

void AccessSession::logout()
{
    setLevel(AccessLevel::ACCESS_OPERATOR);
}

void AccessSession::setLevel(AccessLevelTypes level)
{
    m_level = level;
    m_lastTouchMs = m_monotonicMs();
    if (level != AccessLevel::ACCESS_OPERATOR && m_idleLogoutMs > 0)
        m_idleTimer.start();
    else
        m_idleTimer.stop();
    // Emitted even when the level stays the same, for example at a logout while already at the
    // operator level.
    emit levelChanged(level);
}

bool AccessSession::hasPassword(AccessLevelTypes level) const
{
    return m_store && m_store->hasPassword(level);
}

bool AccessSession::canSetPassword(AccessLevelTypes level) const
{
    if (!m_store || !isLevel(level) || level == AccessLevel::ACCESS_OPERATOR)
        return false;
    // An adjuster may set any level's password; anyone may set a password for a level that has
    // none yet.
    return canManagePasswords() || !m_store->hasPassword(level);
}

bool AccessSession::setPassword(AccessLevelTypes level, const QString& password)
{
    // An empty password is never stored, because an empty stored value means no password.
    if (password.isEmpty() || !canSetPassword(level))
        return false;
    // Read before the write, to tell a first password from a change in the log line.
    const bool first = !m_store->hasPassword(level);
    if (!m_store->setPassword(level, password)) {
        qCWarning(lcSession).noquote() << "the password cannot be stored:" << m_store->lastError();
        return false;
    }
    emit logLine(passwordSetText(level, first));
    return true;
}

void AccessSession::touch()
{
    m_lastTouchMs = m_monotonicMs();
}

void AccessSession::checkIdle()
{
    // Guards against a timer tick that arrives after a logout or after the limit was set to 0.
    if (m_level == AccessLevel::ACCESS_OPERATOR || m_idleLogoutMs <= 0)
        return;
    // Example: with a 600000 ms limit, a last touch at 1000 and now at 601000, the difference is
    // not below the limit and the level returns to the operator; with the 5 s check interval this
    // can come up to 5 s late.
    if (m_monotonicMs() - m_lastTouchMs < m_idleLogoutMs)
        return;
    emit logLine(idleLogoutText(m_idleLogoutMs));
    setLevel(AccessLevel::ACCESS_OPERATOR);
}

// ---- permissions

bool AccessSession::canSetParameters(AccessLevelTypes level, bool doserWorking)
{
    // Adjuster and technologist always; the operator only while the doser is stopped.
    return level <= AccessLevel::ACCESS_TECHNOLOGIST ||
           (level == AccessLevel::ACCESS_OPERATOR && !doserWorking);
}
bool AccessSession::canOpenPanel(AccessLevelTypes level)
{
    return level <= AccessLevel::ACCESS_TECHNOLOGIST;
}
bool AccessSession::canChangeMethod(AccessLevelTypes level)
{
    return level <= AccessLevel::ACCESS_TECHNOLOGIST;
}
bool AccessSession::canManagePasswords(AccessLevelTypes level)
{
    return level <= AccessLevel::ACCESS_ADJUSTER;
}

bool AccessSession::canSetParameters(bool doserWorking) const
{
    return canSetParameters(m_level, doserWorking);
}
bool AccessSession::canOpenPanel() const
{
    return canOpenPanel(m_level);
}
bool AccessSession::canChangeMethod() const
{
    return canChangeMethod(m_level);
}
bool AccessSession::canStopAllDosers(AccessLevelTypes level)
{
    return level <= AccessLevel::ACCESS_TECHNOLOGIST;
}
bool AccessSession::canStopAllDosers() const
{
    return canStopAllDosers(m_level);
}
bool AccessSession::canManagePasswords() const
{
    return canManagePasswords(m_level);
}
bool AccessSession::canChangeLanguage() const
{
    // Language, clock and test window have no static variant and are for the adjuster only.
    return m_level <= AccessLevel::ACCESS_ADJUSTER;
}
bool AccessSession::canSetClock() const
{
    return m_level <= AccessLevel::ACCESS_ADJUSTER;
}
bool AccessSession::canOpenTestWindow() const
{
    return m_level <= AccessLevel::ACCESS_ADJUSTER;
}

// ---- texts

QString AccessSession::waitText(qint64 ms)
{
    // Rounds up to whole seconds so a wait under a second never shows as 0:00: 61001 ms gives 62
    // s, shown as 1:02.
    const qint64 s = (ms + 999) / 1000;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString AccessSession::failedLoginText(int level)
{
    return RecordsLanguage::translate("AccessSession", "неудачная попытка входа: %1")
        .arg(levelRecordName(level));
}

QString AccessSession::lockoutText(int level, qint64 ms)
{
    // The minutes come from integer division, so 300000 ms shows as 5.
    return RecordsLanguage::translate("AccessSession",
                                       "%1: вход заблокирован на %2 мин после %3 неудачных попыток")
        .arg(levelRecordName(level))
        .arg(ms / 60000)
        .arg(kFailuresBeforeLockout);
}

QString AccessSession::masterLoginText(int level)
{
    return RecordsLanguage::translate("AccessSession", "вход по мастер-паролю: %1")
        .arg(levelRecordName(level));
}

QString AccessSession::idleLogoutText(qint64 ms)
{
    // Whole minutes by integer division: a 90000 ms limit shows as 1.
    return RecordsLanguage::translate("AccessSession", "нет действий %1 мин: возврат к уровню %2")
        .arg(ms / 60000)
        .arg(levelRecordName(AccessLevel::ACCESS_OPERATOR));
}

QString AccessSession::passwordSetText(int level, bool first)
{
    return first ? RecordsLanguage::translate("AccessSession", "задан пароль уровня %1")
                       .arg(levelRecordName(level))
                 : RecordsLanguage::translate("AccessSession", "изменён пароль уровня %1")
                       .arg(levelRecordName(level));
}

QString AccessSession::retiredPasswordText(int level)
{
    return RecordsLanguage::translate("AccessSession",
                                       "%1: пароль старой версии не менялся, смените его")
        .arg(levelRecordName(level));
}
