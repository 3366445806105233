#pragma once
// AccessSession: who may do what at the station right now.
//
// Holds the current access level, the login to a level (its password or,
// when the site set one, the master password), the throttling of failed
// logins, the return to the operator level after a time without a touch and
// the named permissions the screens ask. Widget-free: the dialogs only show
// what it says and pass on what was typed.
//
// Throttling, per level, kept in the user database (AccessStore) so that a
// restart does not reset it: the first kFailuresBeforeDelay failures in a
// row cost nothing; from then on every further failure makes the next try
// wait, kFirstDelayMs and doubling; the kFailuresBeforeLockout-th failure
// locks the level for kLockoutMs. A try during a wait is refused without
// looking at the password (and without counting). When the lockout has run
// out the count starts again; an accepted login clears it. The wall clock
// (ms since the epoch) decides, because the state outlives the process; a
// clock set back never makes a wait longer than its own length.
//
// Every failed login, every lockout, every master-password login, every
// return to the operator for want of a touch and every password set or
// changed is announced with logLine() (for the event log); no text holds a
// password.
//
// Permissions by level (a lower level number grants more):
//   operator      sets parameters of a stopped doser
//   technologist  + sets parameters while the doser works, opens the
//                   controller panel, changes the dosing method
//   adjuster      + changes passwords, the language, the clock, opens the
//                   bus test window
//
// Thread affinity: GUI thread. Ownership: owns its idle-check timer; the
// store is not owned and must outlive its use (setStore(nullptr) before it
// goes).
#include "storage/accesslevel.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class AccessStore;

class AccessSession : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFailuresBeforeDelay = 3;
    static constexpr int kFailuresBeforeLockout = 5;
    static constexpr qint64 kFirstDelayMs = 5 * 1000;
    static constexpr qint64 kLockoutMs = 5 * 60 * 1000;
    // Default time without a touch before the return to the operator level.
    static constexpr int kDefaultIdleLogoutMinutes = 10;
    // How often the idle time is looked at.
    static constexpr int kIdleCheckIntervalMs = 5 * 1000;

    enum class Outcome {
        Accepted,
        Refused,     // wrong password (counted)
        Waiting,     // a try too soon after failures: waitMs left
        LockedOut,   // the level is locked: waitMs left
        NotSet,      // the level has no password yet
        Unavailable, // no password can be checked (library or database)
    };
    Q_ENUM(Outcome)
    struct LoginResult {
        Outcome outcome = Outcome::Refused;
        qint64 waitMs = 0;
        bool byMaster = false;
    };

    explicit AccessSession(QObject* parent = nullptr);

    // The user store the logins read and the throttling is kept in.
    void setStore(AccessStore* store);
    AccessStore* store() const { return m_store; }
    // Hash of the site's master password; empty: no master password.
    void setMasterPasswordHash(const QString& hash) { m_masterHash = hash; }
    bool masterPasswordSet() const { return !m_masterHash.isEmpty(); }
    // Clocks: the wall clock in ms since the epoch (throttling) and a
    // monotonic ms clock (idle time). Null restores the system's.
    void setClocks(std::function<qint64()> wallMs, std::function<qint64()> monotonicMs);
    // Time without a touch before the return to the operator; 0: never.
    void setIdleLogoutMs(qint64 ms);
    qint64 idleLogoutMs() const { return m_idleLogoutMs; }

    AccessLevelTypes level() const { return m_level; }
    static QString levelName(int level);
    // The same in the records' language (RecordsLanguage), for the event log.
    static QString levelRecordName(int level);

    // ---- login
    LoginResult login(AccessLevelTypes level, const QString& password);
    // Back to the operator level (announced like a login).
    void logout();
    // What a login to the level would meet now: Waiting or LockedOut with
    // the time left, else Accepted (the password would be looked at).
    LoginResult throttleState(AccessLevelTypes level) const;

    // ---- passwords
    bool hasPassword(AccessLevelTypes level) const;
    // A level's password may be set by whoever may manage passwords, and by
    // anyone while the level has none yet (the first start on site).
    bool canSetPassword(AccessLevelTypes level) const;
    // Stores the new password (not for the operator, never empty) when
    // canSetPassword; announces it. False otherwise or on a store failure.
    bool setPassword(AccessLevelTypes level, const QString& password);

    // ---- idle logout
    // Any touch or key at the station.
    void touch();
    // Returns to the operator when the idle time has run out (the timer
    // calls it; tests with their clock too).
    void checkIdle();

    // ---- permissions of the current level
    bool canSetParameters(bool doserWorking) const;
    bool canOpenPanel() const;
    bool canChangeMethod() const;
    // The line overview's "stop all": technologist and above.
    bool canStopAllDosers() const;
    bool canManagePasswords() const;
    bool canChangeLanguage() const;
    bool canSetClock() const;
    bool canOpenTestWindow() const;
    // The same for any level (the permission tables).
    static bool canSetParameters(AccessLevelTypes level, bool doserWorking);
    static bool canOpenPanel(AccessLevelTypes level);
    static bool canChangeMethod(AccessLevelTypes level);
    static bool canStopAllDosers(AccessLevelTypes level);
    static bool canManagePasswords(AccessLevelTypes level);

    // ---- event-log texts
    static QString failedLoginText(int level);
    static QString lockoutText(int level, qint64 ms);
    static QString masterLoginText(int level);
    static QString idleLogoutText(qint64 ms);
    static QString passwordSetText(int level, bool first);
    static QString retiredPasswordText(int level);
    // "m:ss" of a wait.
    static QString waitText(qint64 ms);

signals:
    // A new current level (a login, a logout, the idle return).
    void levelChanged(AccessLevelTypes level);
    // One event-log line.
    void logLine(const QString& text);

private:
    void setLevel(AccessLevelTypes level);
    static qint64 delayAfter(int failures);

    AccessStore* m_store = nullptr;
    QString m_masterHash;
    AccessLevelTypes m_level = AccessLevel::ACCESS_OPERATOR;
    std::function<qint64()> m_wallMs;
    std::function<qint64()> m_monotonicMs;
    qint64 m_idleLogoutMs = qint64(kDefaultIdleLogoutMinutes) * 60 * 1000;
    qint64 m_lastTouchMs = 0;
    QTimer m_idleTimer;
};
