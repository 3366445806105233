// The access session on a real user database: the permissions of every
// level, the throttling of failed logins step by step (also across a
// restart and a clock set back), the master password, the idle return to the
// operator, who may set a password, the site's idle setting, an upgraded
// user table, and that no password of the program opens a fresh station.
#include "access/accesssession.h"
#include "access/accesssitesettings.h"
#include "platform/homepaths.h"
#include "storage/accesspasswords.h"
#include "storage/accessstore.h"
#include "storage/sqlitedatabase.h"

#include <sodium.h>

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace
{
using Outcome = AccessSession::Outcome;
// Short names for the three levels the tests log in to; QTest columns hold them as int and convert
// them back.
constexpr AccessLevelTypes kAdjuster = AccessLevel::ACCESS_ADJUSTER;
constexpr AccessLevelTypes kTechnologist = AccessLevel::ACCESS_TECHNOLOGIST;
constexpr AccessLevelTypes kOperator = AccessLevel::ACCESS_OPERATOR;

// A session on its own user database with clocks the test moves.
struct Station {
    // The clock lambdas read the test's counters through pointers on every call, so moving m_wall
    // or m_mono moves the session's time without sleeping. The wall clock drives the throttle
    // state kept in the database, the monotonic one the idle return.
    explicit Station(const QString& file, qint64* wall, qint64* mono)
        : db(std::make_unique<SqliteDatabase>(file)), store(db.get())
    {
        QVERIFY(store.prepare());
        session.setStore(&store);
        session.setClocks([wall] { return *wall; }, [mono] { return *mono; });
        // The spy is made after the store and clocks are set, so it records only what the session
        // logs from here on.
        log = std::make_unique<QSignalSpy>(&session, &AccessSession::logLine);
    }
    // Each recorded logLine carries its text as the first argument; the lines come back in the
    // order they were emitted.
    QStringList lines() const
    {
        QStringList out;
        for (const QList<QVariant>& args : *log)
            out << args.at(0).toString();
        return out;
    }
    // Declared before store, so the database exists when store is built from db.get() and is
    // destroyed only after the store.
    std::unique_ptr<SqliteDatabase> db;
    AccessStore store;
    AccessSession session;
    std::unique_ptr<QSignalSpy> log;
};
} // namespace

// Every test opens its own database file in one temporary folder and shares the two clocks, which
// the tests only ever move forward.
class TestAccessSession : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Shared by newFile, siteIdleSetting and the fresh homes, so every file and folder name is new
    // and each test starts on empty storage.
    int m_n = 0;
    // Starts as a large wall time in milliseconds; each test measures from whatever the previous
    // tests left, never from a fixed value.
    qint64 m_wall = 1'800'000'000'000;
    qint64 m_mono = 1000;

    QString newFile() { return m_dir.filePath(QStringLiteral("user%1.sqlite").arg(++m_n)); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Hashes at the lowest cost: the rules are tested, not the cost.
        AccessPasswords::setHashCostForTests(crypto_pwhash_OPSLIMIT_MIN,
                                             crypto_pwhash_MEMLIMIT_MIN);
    }

    // One row per level: whether it may set parameters while stopped and while working, open the
    // panel, change the method and manage passwords.
    void permissions_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("setStopped");
        QTest::addColumn<bool>("setWorking");
        QTest::addColumn<bool>("openPanel");
        QTest::addColumn<bool>("changeMethod");
        QTest::addColumn<bool>("managePasswords");
        QTest::newRow("operator") << int(kOperator) << true << false << false << false << false;
        QTest::newRow("technologist")
            << int(kTechnologist) << true << true << true << true << false;
        QTest::newRow("adjuster") << int(kAdjuster) << true << true << true << true << true;
        // ACCESS_DENY is allowed nothing at all, not even what the operator may do.
        QTest::newRow("no level") << int(AccessLevel::ACCESS_DENY) << false << false << false
                                  << false << false;
    }
    void permissions()
    {
        QFETCH(int, level);
        QFETCH(bool, setStopped);
        QFETCH(bool, setWorking);
        QFETCH(bool, openPanel);
        QFETCH(bool, changeMethod);
        QFETCH(bool, managePasswords);
        const auto l = AccessLevelTypes(level);
        // The second argument tells whether the line is working: false matches the setStopped
        // column, true the setWorking one.
        QCOMPARE(AccessSession::canSetParameters(l, false), setStopped);
        QCOMPARE(AccessSession::canSetParameters(l, true), setWorking);
        QCOMPARE(AccessSession::canOpenPanel(l), openPanel);
        QCOMPARE(AccessSession::canChangeMethod(l), changeMethod);
        QCOMPARE(AccessSession::canManagePasswords(l), managePasswords);
    }

    // The current level's permissions follow the login.
    void permissionsFollowTheLogin()
    {
        Station s(newFile(), &m_wall, &m_mono);
        QVERIFY(s.store.setPassword(kTechnologist, QStringLiteral("tech")));
        // A new session stands at the operator level, so the method and the parameters of a
        // working line are closed before any login.
        QVERIFY(!s.session.canChangeMethod());
        QVERIFY(!s.session.canSetParameters(true));
        QCOMPARE(s.session.login(kTechnologist, QStringLiteral("tech")).outcome, Outcome::Accepted);
        QVERIFY(s.session.canChangeMethod());
        QVERIFY(s.session.canSetParameters(true));
        // The technologist's login opens the method and parameters but still not passwords or the
        // language.
        QVERIFY(!s.session.canManagePasswords());
        QVERIFY(!s.session.canChangeLanguage());
        // Logging out drops to the operator, who may not open the panel.
        s.session.logout();
        QVERIFY(!s.session.canOpenPanel());
    }

    // failures -> delay -> lockout -> expiry, with a restart in the lockout.
    void throttlingSteps()
    {
        const QString file = newFile();
        const QString right = QStringLiteral("Right-1");
        auto s = std::make_unique<Station>(file, &m_wall, &m_mono);
        QVERIFY(s->store.setPassword(kTechnologist, right));
        struct Step {
            qint64 advanceMs;
            bool restart;
            const char* password;
            Outcome outcome;
            qint64 waitMs;
        };
        // Read from the session so the table follows the constants. Waits are never counted: step
        // 4's Waiting leaves step 5 as the 4th failure. Trace: after 3 failures the wait is first;
        // first-1 later 1 ms remains; 1 ms more the 4th failure doubles it to 2*first; first
        // later, first remains; another first ends it and the 5th failure locks for lock. After a
        // restart, lock-1 later 1 ms remains; 1 ms more the lockout has expired and a wrong
        // password starts a new count with no wait.
        const qint64 lock = AccessSession::kLockoutMs;
        const qint64 first = AccessSession::kFirstDelayMs;
        const Step steps[] = {
            {0, false, "wrong", Outcome::Refused, 0},
            {1000, false, "wrong", Outcome::Refused, 0},
            {1000, false, "wrong", Outcome::Refused, first},    // 3rd: a wait begins
            {first - 1, false, "Right-1", Outcome::Waiting, 1}, // not even the right one
            {1, false, "wrong", Outcome::Refused, 2 * first},   // 4th: the wait grows
            {first, false, "wrong", Outcome::Waiting, first},
            {first, false, "wrong", Outcome::LockedOut, lock}, // 5th: locked
            {0, true, "Right-1", Outcome::LockedOut, lock},    // kept across a restart
            {lock - 1, false, "Right-1", Outcome::LockedOut, 1},
            {1, false, "wrong", Outcome::Refused, 0}, // expired: a new count
            {0, false, "Right-1", Outcome::Accepted, 0},
            {0, true, "wrong", Outcome::Refused, 0}, // the login cleared it
        };
        // Step number, counted from 1, for the failure messages.
        int n = 0;
        for (const Step& step : steps) {
            ++n;
            // Only the wall clock moves; the throttle runs on wall time, which also holds across
            // the restarts.
            m_wall += step.advanceMs;
            if (step.restart) {
                // The old Station and its database go first, then a new one opens the same file
                // and must find the stored throttle state there.
                s.reset();
                s = std::make_unique<Station>(file, &m_wall, &m_mono);
            }
            const AccessSession::LoginResult r =
                s->session.login(kTechnologist, QString::fromLatin1(step.password));
            QVERIFY2(r.outcome == step.outcome,
                     qPrintable(QStringLiteral("step %1: outcome %2").arg(n).arg(int(r.outcome))));
            QVERIFY2(r.waitMs == step.waitMs,
                     qPrintable(QStringLiteral("step %1: wait %2").arg(n).arg(r.waitMs)));
            // What the dialog shows while it waits.
            const AccessSession::LoginResult shown = s->session.throttleState(kTechnologist);
            // While a wait runs the shown state has the same remaining time; a Refused try that
            // started the wait is shown as Waiting and a lockout stays LockedOut. With no wait the
            // state reads Accepted, meaning nothing holds the level back.
            if (r.waitMs > 0) {
                QCOMPARE(shown.outcome,
                         r.outcome == Outcome::Refused ? Outcome::Waiting : r.outcome);
                QCOMPARE(shown.waitMs, r.waitMs);
            } else {
                QCOMPARE(shown.outcome, Outcome::Accepted);
            }
        }
        // A restart begins at the operator, and the last step failed.
        QCOMPARE(s->session.level(), kOperator);
    }

    // Every failed login and the lockout are logged, never the password; a
    // refused try during a wait is neither counted nor logged.
    void failuresAndLockoutLogged()
    {
        Station s(newFile(), &m_wall, &m_mono);
        QVERIFY(s.store.setPassword(kAdjuster, QStringLiteral("adj")));
        // Each guess differs and carries "Guess", so the final check shows that no guessed text
        // reaches the log.
        const QString secret = QStringLiteral("Guess-%1");
        for (int i = 1; i <= AccessSession::kFailuresBeforeLockout; ++i) {
            // Moving on by a whole lockout before each try ends any running wait, so every guess
            // counts as a failure.
            m_wall += AccessSession::kLockoutMs; // past any wait
            s.session.login(kAdjuster, secret.arg(i));
            // After the 3rd failure the right password only gets Waiting; the expected log below
            // has no line for it, and the following guesses still reach the lockout.
            if (i == 3)
                QCOMPARE(s.session.login(kAdjuster, QStringLiteral("adj")).outcome,
                         Outcome::Waiting);
        }
        QStringList expected;
        for (int i = 0; i < AccessSession::kFailuresBeforeLockout; ++i)
            expected << AccessSession::failedLoginText(kAdjuster);
        expected << AccessSession::lockoutText(kAdjuster, AccessSession::kLockoutMs);
        QCOMPARE(s.lines(), expected);
        // The lockout text gives its length in minutes, so kLockoutMs is read there as five
        // minutes.
        QVERIFY(expected.last().contains(QStringLiteral("5 мин")));
        for (const QString& line : s.lines())
            QVERIFY2(!line.contains(QStringLiteral("Guess")), qPrintable(line));
    }

    // A lockout of one level leaves the others open.
    void levelsLockedSeparately()
    {
        Station s(newFile(), &m_wall, &m_mono);
        QVERIFY(s.store.setPassword(kAdjuster, QStringLiteral("adj")));
        QVERIFY(s.store.setPassword(kTechnologist, QStringLiteral("tech")));
        // Locks the adjuster with wrong tries, each after a whole lockout length so none is lost
        // to a wait.
        for (int i = 0; i < AccessSession::kFailuresBeforeLockout; ++i) {
            m_wall += AccessSession::kLockoutMs;
            s.session.login(kAdjuster, QStringLiteral("x"));
        }
        // The right adjuster password is locked out while the technologist's is accepted, so the
        // throttle state is kept per level.
        QCOMPARE(s.session.login(kAdjuster, QStringLiteral("adj")).outcome, Outcome::LockedOut);
        QCOMPARE(s.session.login(kTechnologist, QStringLiteral("tech")).outcome, Outcome::Accepted);
    }

    // A wall clock set back (or a state written by a clock that ran ahead)
    // never makes a lockout longer than its own length.
    void clockSetBackKeepsTheWaitBounded()
    {
        Station s(newFile(), &m_wall, &m_mono);
        QVERIFY(s.store.setPassword(kAdjuster, QStringLiteral("adj")));
        // Writes a lockout-count state whose time lies a day after the current wall clock, as a
        // clock running ahead would leave it.
        QVERIFY(s.store.setThrottle(
            kAdjuster, {AccessSession::kFailuresBeforeLockout, m_wall + 24LL * 3600 * 1000}));
        const AccessSession::LoginResult r = s.session.login(kAdjuster, QStringLiteral("adj"));
        QCOMPARE(r.outcome, Outcome::LockedOut);
        // The wait is capped at exactly kLockoutMs instead of running out a day later.
        QCOMPARE(r.waitMs, AccessSession::kLockoutMs);
    }

    void masterPassword_data()
    {
        QTest::addColumn<bool>("masterSet");
        QTest::addColumn<bool>("ownSet");
        QTest::addColumn<int>("outcome");
        QTest::newRow("master set") << true << true << int(Outcome::Accepted);
        // The master password opens even a level that has no password of its own.
        QTest::newRow("master set, level without password")
            << true << false << int(Outcome::Accepted);
        // Without a master password the same entry is simply a wrong password for the level.
        QTest::newRow("no master") << false << true << int(Outcome::Refused);
        QTest::newRow("no master, level without password")
            << false << false << int(Outcome::NotSet);
    }
    void masterPassword()
    {
        QFETCH(bool, masterSet);
        QFETCH(bool, ownSet);
        QFETCH(int, outcome);
        Station s(newFile(), &m_wall, &m_mono);
        if (ownSet)
            QVERIFY(s.store.setPassword(kAdjuster, QStringLiteral("adj")));
        // The master hash is given to the session only; the store holds no master password.
        if (masterSet)
            s.session.setMasterPasswordHash(AccessPasswords::hash(QStringLiteral("Mst-9")));
        const AccessSession::LoginResult r = s.session.login(kAdjuster, QStringLiteral("Mst-9"));
        QCOMPARE(int(r.outcome), outcome);
        // In every accepted row here the login came through the master password, since "Mst-9" is
        // never the level's own.
        QCOMPARE(r.byMaster, outcome == int(Outcome::Accepted));
        if (r.outcome == Outcome::Accepted) {
            // A master login logs exactly one line and sets the level like any login.
            QCOMPARE(s.lines(), QStringList{AccessSession::masterLoginText(kAdjuster)});
            QCOMPARE(s.session.level(), kAdjuster);
        }
        // The level's own password is no master login.
        if (ownSet && masterSet) {
            // Clears the spy so the next check sees only what the own-password login logs, which
            // is nothing.
            s.log->clear();
            QVERIFY(!s.session.login(kAdjuster, QStringLiteral("adj")).byMaster);
            QVERIFY(s.lines().isEmpty());
        }
    }

    // A wrong entry for a level without password, tried against the master
    // password, counts like any failure: the master password cannot be
    // guessed without throttling.
    void masterGuessesAreThrottled()
    {
        // The technologist has no own password, so each entry is checked against the master hash
        // only.
        Station s(newFile(), &m_wall, &m_mono);
        s.session.setMasterPasswordHash(AccessPasswords::hash(QStringLiteral("Mst-9")));
        for (int i = 0; i < AccessSession::kFailuresBeforeLockout; ++i) {
            m_wall += AccessSession::kLockoutMs;
            s.session.login(kTechnologist, QStringLiteral("guess"));
        }
        // Once locked, even the right master password is refused, so guessing it runs into the
        // same throttle.
        QCOMPARE(s.session.login(kTechnologist, QStringLiteral("Mst-9")).outcome,
                 Outcome::LockedOut);
    }

    void idleReturnToOperator()
    {
        Station s(newFile(), &m_wall, &m_mono);
        QVERIFY(s.store.setPassword(kTechnologist, QStringLiteral("tech")));
        // The default in minutes converted to milliseconds; the text checked below shows it as ten
        // minutes, i.e. 600000 ms.
        const qint64 idle = qint64(AccessSession::kDefaultIdleLogoutMinutes) * 60 * 1000;
        QCOMPARE(s.session.idleLogoutMs(), idle);
        // Records each level change; the login and the idle return are expected, two in all.
        QSignalSpy levels(&s.session, &AccessSession::levelChanged);
        QCOMPARE(s.session.login(kTechnologist, QStringLiteral("tech")).outcome, Outcome::Accepted);
        // One millisecond short of the idle time leaves the level in place.
        m_mono += idle - 1;
        s.session.checkIdle();
        QCOMPARE(s.session.level(), kTechnologist);
        s.session.touch(); // a touch starts the time again
        m_mono += idle - 1;
        s.session.checkIdle();
        QCOMPARE(s.session.level(), kTechnologist);
        // Exactly the idle time since the last touch, idle-1 plus 1, is enough to return to the
        // operator.
        m_mono += 1;
        s.session.checkIdle();
        QCOMPARE(s.session.level(), kOperator);
        QCOMPARE(levels.size(), 2);
        QCOMPARE(levels.last().at(0).value<AccessLevelTypes>(), kOperator);
        // The idle return logs one line, naming the idle time.
        QCOMPARE(s.lines(), QStringList{AccessSession::idleLogoutText(idle)});
        QVERIFY(s.lines().constFirst().contains(QStringLiteral("10 мин")));
        // The operator has nothing to return from.
        m_mono += 10 * idle;
        s.session.checkIdle();
        QCOMPARE(s.lines().size(), 1);
    }

    void idleReturnSwitchedOff()
    {
        Station s(newFile(), &m_wall, &m_mono);
        QVERIFY(s.store.setPassword(kAdjuster, QStringLiteral("adj")));
        // Zero switches the idle return off; a whole day of idle then keeps the adjuster.
        s.session.setIdleLogoutMs(0);
        QCOMPARE(s.session.login(kAdjuster, QStringLiteral("adj")).outcome, Outcome::Accepted);
        m_mono += 1000LL * 24 * 3600;
        s.session.checkIdle();
        QCOMPARE(s.session.level(), kAdjuster);
    }

    void siteIdleSetting_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("problem");
        // With no file or no key the default of 10 minutes holds and no problem is reported.
        QTest::newRow("no file") << QByteArray() << 10 << false;
        QTest::newRow("no key") << QByteArray("[ui]\nlanguage=en\n") << 10 << false;
        QTest::newRow("5") << QByteArray("[access]\nidle_logout_minutes=5\n") << 5 << false;
        // Zero is a valid value and gives the "never" setting.
        QTest::newRow("never") << QByteArray("[access]\nidle_logout_minutes=0\n") << 0 << false;
        // Text, a negative number and a value above the accepted range each fall back to 10
        // minutes and report a problem naming the key.
        QTest::newRow("text") << QByteArray("[access]\nidle_logout_minutes=abc\n") << 10 << true;
        QTest::newRow("negative") << QByteArray("[access]\nidle_logout_minutes=-1\n") << 10 << true;
        QTest::newRow("too long") << QByteArray("[access]\nidle_logout_minutes=100000\n") << 10
                                  << true;
    }
    void siteIdleSetting()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, minutes);
        QFETCH(bool, problem);
        const QString path = m_dir.filePath(QStringLiteral("station%1.ini").arg(++m_n));
        // An empty row writes no file at all, which is the "no file" case.
        if (!ini.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ini);
        }
        const AccessSiteSettings::Setting s = AccessSiteSettings::read(path);
        QCOMPARE(s.idleLogoutMinutes, minutes);
        QCOMPARE(!s.problem.isEmpty(), problem);
        if (problem)
            QVERIFY(s.problem.contains(QStringLiteral("idle_logout_minutes")));
    }

    // Anyone may set a password that is not set yet (the first start on
    // site); only the adjuster changes one that is. Both are logged without
    // the password.
    void whoSetsPasswords()
    {
        Station s(newFile(), &m_wall, &m_mono);
        // No adjuster password is set yet, so the operator-level session may set it.
        QVERIFY(s.session.canSetPassword(kAdjuster));
        // An empty password is refused and leaves it unset.
        QVERIFY(!s.session.setPassword(kAdjuster, QString()));
        QVERIFY(s.session.setPassword(kAdjuster, QStringLiteral("First-1")));
        // Once set, changing it is closed to anyone who is not logged in as adjuster.
        QVERIFY(!s.session.canSetPassword(kAdjuster));
        QVERIFY(!s.session.setPassword(kAdjuster, QStringLiteral("Other-2")));
        // The operator level never takes a password here, set or not.
        QVERIFY(!s.session.canSetPassword(kOperator));
        QCOMPARE(s.session.login(kAdjuster, QStringLiteral("First-1")).outcome, Outcome::Accepted);
        // Logged in as adjuster, the session changes its own password and sets the technologist's.
        QVERIFY(s.session.setPassword(kAdjuster, QStringLiteral("Second-3")));
        QVERIFY(s.session.setPassword(kTechnologist, QStringLiteral("Tech-4")));
        // passwordSetText's flag tells a first setting (true) from a change (false): adjuster
        // first, adjuster changed, technologist first.
        QCOMPARE(s.lines(), (QStringList{AccessSession::passwordSetText(kAdjuster, true),
                                         AccessSession::passwordSetText(kAdjuster, false),
                                         AccessSession::passwordSetText(kTechnologist, true)}));
        for (const QString& line : s.lines())
            QVERIFY(!line.contains(QStringLiteral("-")));
        s.session.logout();
        // After the change the first password is refused and only the new one opens the level.
        QCOMPARE(s.session.login(kAdjuster, QStringLiteral("First-1")).outcome, Outcome::Refused);
        QCOMPARE(s.session.login(kAdjuster, QStringLiteral("Second-3")).outcome, Outcome::Accepted);
    }

    // An older station's user table: its clear and hashed passwords keep
    // working, the clear one is hashed, the operator's is cleared.
    void upgradedTableKeepsPasswords()
    {
        const QString file = newFile();
        // Hashed ahead so the stored value can be compared as it was written.
        const QString hashed = AccessPasswords::hash(QStringLiteral("Adj-Site"));
        {
            // The scope closes this connection before the Station opens the same file and upgrades
            // the table.
            SqliteDatabase db(file);
            // query returns 0 on success; the table holds the levels as text ids, one row already
            // hashed and two in clear text.
            QCOMPARE(db.query(QStringLiteral(
                                  "CREATE TABLE usersimple (access_level_id TEXT, password TEXT);"
                                  "INSERT INTO usersimple VALUES ('1', ?), ('2', 'tech-clear'), "
                                  "('3', 'op');"),
                              {hashed}),
                     0);
        }
        Station s(file, &m_wall, &m_mono);
        // The old ids come back as adjuster, technologist and operator, in that order.
        QCOMPARE(s.store.levels(), (QList<AccessLevelTypes>{kAdjuster, kTechnologist, kOperator}));
        // An existing hash is kept as it is, not hashed again.
        QCOMPARE(*s.store.storedPassword(kAdjuster), hashed);
        // The clear technologist password is replaced by a hash of it, and still opens the level
        // below.
        QVERIFY(AccessPasswords::isHash(*s.store.storedPassword(kTechnologist)));
        // The operator's old password is emptied, the operator level having no password.
        QCOMPARE(*s.store.storedPassword(kOperator), QString());
        QCOMPARE(s.session.login(kAdjuster, QStringLiteral("Adj-Site")).outcome, Outcome::Accepted);
        QCOMPARE(s.session.login(kTechnologist, QStringLiteral("tech-clear")).outcome,
                 Outcome::Accepted);
    }

    // On a fresh home no password opens a level above the operator: neither
    // the ones older versions had built in, nor the empty one, nor anything
    // an access.ini written by an older version holds.
    void noBuiltInPasswordOnFreshHome_data()
    {
        QTest::addColumn<bool>("olderAccessIni");
        QTest::newRow("no access.ini") << false;
        QTest::newRow("access.ini of an older version") << true;
    }
    void noBuiltInPasswordOnFreshHome()
    {
        QFETCH(bool, olderAccessIni);
        // A new home folder for every row, so no file of an earlier row is found.
        const QString home = m_dir.filePath(QStringLiteral("home%1").arg(++m_n));
        // The home paths and AccessSettings::filePath follow this variable.
        qputenv("LINE_STATION_HOME", QFile::encodeName(home));
        // The settings folder must exist for the older access.ini to be written into it.
        QVERIFY(QDir().mkpath(home + QStringLiteral("/settings")));
        if (olderAccessIni) {
            // What an older version wrote by itself at its first start.
            QFile f(AccessSettings::filePath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[passwords]\n"
                    "default_hash=\"$argon2id$v=19$m=65536,t=2,p=1$qXV8BptYDkohS3uvMlELyw$m/"
                    "NarL8p5xKI66o456UGRh/5urU8H31ZaJuLptfksiQ\"\n"
                    "master_hash=\"$argon2id$v=19$m=65536,t=2,p=1$TnaooLj/"
                    "wqtHlsJtRPWayQ$GpkyjECKezOFGRedzlV8d2Zzr1nVbNbI/tKsOWK/9Q4\"\n");
        }
        // Loading yields no default and no master hash, and the checks below show the keys are
        // gone from the file as well.
        const AccessSettings settings = AccessSettings::load();
        QCOMPARE(settings.defaultPasswordHash(), QString());
        QCOMPARE(settings.masterPasswordHash(), QString());
        const QSettings ini(AccessSettings::filePath(), QSettings::IniFormat);
        QVERIFY(!ini.contains(QStringLiteral("passwords/default_hash")));
        QVERIFY(!ini.contains(QStringLiteral("passwords/master_hash")));

        // The data folder is made so the Station can create its user database there.
        QVERIFY(HomePaths::ensureDir(HomePaths::dataDir()));
        Station s(HomePaths::dataDir() + QStringLiteral("user.sqlite"), &m_wall, &m_mono);
        // An empty master hash, as loaded, so no master login can happen.
        s.session.setMasterPasswordHash(settings.masterPasswordHash());
        const QStringList candidates = {QStringLiteral("70482"), QStringLiteral("4093"), QString(),
                                        QStringLiteral("0"), QStringLiteral("admin")};
        for (AccessLevelTypes level : {kAdjuster, kTechnologist}) {
            QVERIFY(!s.session.hasPassword(level));
            for (const QString& p : candidates) {
                // A whole lockout between tries, so throttling never hides the NotSet outcome.
                m_wall += AccessSession::kLockoutMs;
                const AccessSession::LoginResult r = s.session.login(level, p);
                QVERIFY2(r.outcome != Outcome::Accepted, qPrintable(p));
                // Every candidate, including the empty one, gets NotSet for both levels, since
                // neither has a password and there is no master.
                QCOMPARE(r.outcome, Outcome::NotSet);
            }
        }
        QCOMPARE(s.session.level(), kOperator);
        // Restores the environment so nothing after this test uses the temporary home.
        qunsetenv("LINE_STATION_HOME");
    }
};

QTEST_GUILESS_MAIN(TestAccessSession)
#include "tst_accesssession.moc"
