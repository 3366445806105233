#include "powercut/shift.h"

#include "powercut/powercut.h"

#include "plant/plantseqstore.h"
#include "platform/durablefile.h"
#include "platform/homepaths.h"
#include "platform/uilanguage.h"
#include "storage/accesspasswords.h"
#include "storage/eventlog.h"
#include "storage/sqlitedatabase.h"
#include "storage/weighthistory.h"

#include <sqlite3.h>

#include <QDebug>
#include <QDir>
#include <QPair>
#include <QFile>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <optional>
#include <random>

using namespace WeightHistory;

namespace PowerCutShift
{
namespace
{

// A line of the counts so far after this many cuts.
constexpr std::int64_t kProgressEvery = 500;

// Lowest hashing cost libsodium's Argon2id accepts: the shift changes
// passwords often.
constexpr unsigned long long kTestOpsLimit = 1;
constexpr std::size_t kTestMemLimit = 8192;

// The user database and its table, as the station's access button keeps them.
const char kUserFile[] = "user.sqlite";
const char kCreateUsersSql[] =
    "CREATE TABLE IF NOT EXISTS usersimple (access_level_id TEXT, password TEXT);";
const char kFillUsersSql[] =
    "BEGIN TRANSACTION;INSERT INTO usersimple (access_level_id, password) VALUES ('1', '');"
    "INSERT INTO usersimple (access_level_id, password) VALUES ('2', '');"
    "INSERT INTO usersimple (access_level_id, password) VALUES ('3', '');COMMIT;";
const char kSetPasswordSql[] = "UPDATE usersimple SET password = ? WHERE access_level_id = ?";

const char* const kSettingsFiles[] = {"station.ini", "access.ini", PlantSeqStore::kFileName};
const char* const kDatabases[] = {WeightHistory::kFileName, EventLog::kFileName, kUserFile};

std::uint64_t mix(std::uint64_t x)
{
    // splitmix64: one seed per cut from the run's seed
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

struct Doser {
    QString id;
    QString name;
    int digits = 2;
    int unit = 1;
    double dose = 2.5; // in the doser's unit
    quint32 counter = 0;
    HistoryRecord rec;
    quint32 doseSteps() const { return quint32(std::llround(dose * std::pow(10.0, digits))); }
};

struct ReportedTask {
    int batchId;
    QString doserId;
    QString date;
    QString time;
};
struct ReportedPeriod {
    QString doserId;
    quint32 begin;
    int closedId; // the period it closed, 0 for none
};

class Shift
{
public:
    explicit Shift(const Options& o) : m_o(o), m_rng(o.seed) {}

    Tally run();

private:
    QString dataDir() const { return m_home + QStringLiteral("/data/"); }
    QString settingsDir() const { return m_home + QStringLiteral("/settings/"); }
    QDateTime now() const { return m_base.addSecs(m_seconds); }
    Clock clock() const
    {
        return [this] { return now(); };
    }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_rng) < p; }
    int below(int n) { return int(m_rng() % quint64(n)); }

    bool start();
    void stop();
    bool pass();
    void actions();
    void fail(const QString& what);
    bool checkDatabases(bool* opened);
    bool checkReported();
    bool checkSettings();
    bool checkHistory();
    void rememberSettings();
    QByteArray settingsBytes(const QString& name, bool* exists) const;

    Options m_o;
    std::mt19937_64 m_rng;
    QString m_home;
    std::int64_t m_cut = 0;
    QDateTime m_base;
    qint64 m_seconds = 0;
    QList<Doser> m_dosers;
    std::unique_ptr<SqliteDatabase> m_history;
    std::unique_ptr<SqliteDatabase> m_log;
    std::unique_ptr<SqliteDatabase> m_users;
    bool m_openedOk = false;
    // what the station was told is written, since the last start
    QList<ReportedTask> m_tasks;
    QList<QPair<QString, QString>> m_lines; // date, text
    // where the last history check left off: rows after these ids are new,
    // and no period below firstWatched was open then
    QString m_lastTaskId = QStringLiteral("0");
    QString m_lastLogId = QStringLiteral("0");
    QString m_firstWatched = QStringLiteral("0");
    QList<ReportedPeriod> m_periods;
    // the last password written per level (kept across cuts), and the one
    // being written when the power went (a commit cut at its sync may have
    // reached the disk all the same)
    QMap<QString, QString> m_passwords;
    QPair<QString, QString> m_passwordWriting;
    // per settings file: the bytes the station last wrote successfully
    // (nullopt: no file)
    QMap<QString, std::optional<QByteArray>> m_settings;
    // the same as they stood at the cut
    QMap<QString, std::optional<QByteArray>> m_writing;
    int m_eventCode = 0;
    UiLanguage::Language m_language = UiLanguage::Language::Russian;
    bool m_outage = false;
    QMap<QString, qint64> m_acked;
    Tally m_t;
};

void Shift::fail(const QString& what)
{
    if (m_t.failures.size() < m_o.maxFailuresShown)
        m_t.failures.append(QStringLiteral("cut %1: %2").arg(m_cut).arg(what));
}

QByteArray Shift::settingsBytes(const QString& name, bool* exists) const
{
    QFile f(settingsDir() + name);
    *exists = f.exists();
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Shift::rememberSettings()
{
    for (const char* name : kSettingsFiles) {
        bool exists = false;
        const QByteArray b = settingsBytes(QLatin1String(name), &exists);
        m_settings[QLatin1String(name)] = exists ? std::optional<QByteArray>(b) : std::nullopt;
    }
}

bool Shift::start()
{
    bool ok = false;
    m_history.reset(WeightHistory::openDatabase(dataDir(), &ok));
    bool logOk = false;
    m_log.reset(EventLog::openDatabase(dataDir(), &logOk));
    m_users = std::make_unique<SqliteDatabase>(dataDir() + QLatin1String(kUserFile));
    bool usersOk = m_users->isOpen() && m_users->query(QLatin1String(kCreateUsersSql)) == 0 &&
                   m_users->query(QStringLiteral("SELECT COUNT(*) FROM usersimple")) == 0;
    if (usersOk && m_users->value(0, 0).toInt() == 0)
        usersOk = m_users->query(QLatin1String(kFillUsersSql)) == 0;
    m_openedOk = ok && logOk && usersOk;
    if (!m_openedOk)
        return false;
    if (m_o.journal != Journal::Product) {
        const QString mode = m_o.journal == Journal::Wal ? QStringLiteral("PRAGMA journal_mode=WAL;")
                                                         : QStringLiteral("PRAGMA journal_mode=DELETE;");
        for (SqliteDatabase* db : {m_history.get(), m_log.get(), m_users.get()})
            if (db->query(mode) != 0)
                return m_openedOk = false;
    }
    // the settings the station reads at start (and completes: access.ini)
    AccessSettings::load();
    UiLanguage::readSetting(UiLanguage::settingsFile());
    PlantSeqStore::load(settingsDir() + QLatin1String(PlantSeqStore::kFileName));
    for (Doser& d : m_dosers) {
        d.rec = HistoryRecord();
        d.rec.doserId = d.id;
        d.rec.decimalDigits = d.digits;
        d.rec.weightUnit = d.unit;
        d.rec.doseWeight = d.dose;
        d.rec.valuesKnown = true;
        d.rec.needTaskResum = true;
    }
    m_tasks.clear();
    m_lines.clear();
    m_periods.clear();
    return true;
}

void Shift::stop()
{
    m_history.reset();
    m_log.reset();
    m_users.reset();
}

bool Shift::pass()
{
    ++m_seconds;
    bool complete = true;
    for (Doser& d : m_dosers) {
        if (chance(0.6))
            d.counter += d.doseSteps();
        d.rec.totalWeightCounter = d.counter;
        d.rec.counterReadMs = m_seconds * 1000;
        const StepResult r = historyStep(d.rec, true, d.name, m_history.get(), clock());
        if (!r.warning.isEmpty())
            complete = false;
        if (r.wroteTask) {
            const ClockStamp s = stampOf(now());
            m_tasks.append({d.rec.batchId, d.id, s.date, s.time});
        }
        if (!r.logText.isEmpty()) {
            if (EventLog::appendRecord(m_log.get(), r.logText, clock()).isEmpty())
                m_lines.append({stampOf(now()).date, r.logText});
            else
                complete = false;
        }
        // nothing is booked before a pass finds the period: recount pending
        if (d.rec.needTaskResum)
            complete = false;
    }
    ++m_t.passes;
    return complete && !PowerCut::isOff();
}

void Shift::actions()
{
    if (chance(0.2)) { // an alarm
        const Doser& d = m_dosers.at(below(int(m_dosers.size())));
        const QString text = EventLog::errorText(
            d.name, QStringLiteral("Нет питания в силовых цепях"), ++m_eventCode);
        if (EventLog::appendRecord(m_log.get(), text, clock()).isEmpty())
            m_lines.append({stampOf(now()).date, text});
    }
    if (chance(0.02)) { // a period change
        Doser& d = m_dosers[below(int(m_dosers.size()))];
        const int closing = d.rec.track.periodId;
        if (startNewPeriod(d.rec, d.counter, d.name, m_history.get(), clock()).isEmpty()) {
            m_periods.append({d.id, d.counter, closing});
            const QString text = newPeriodLogText(d.name) + QStringLiteral(" #%1").arg(++m_eventCode);
            if (EventLog::appendRecord(m_log.get(), text, clock()).isEmpty())
                m_lines.append({stampOf(now()).date, text});
        }
    }
    if (chance(0.03)) { // a password change in the user database
        const QString level = QString::number(1 + below(2));
        const QString h = AccessPasswords::hash(QStringLiteral("p%1").arg(m_rng() % 100000));
        m_passwordWriting = {level, h};
        if (m_users->query(QLatin1String(kSetPasswordSql), {h, level}) == 0) {
            m_passwords[level] = h;
            m_passwordWriting = {};
        }
    }
    if (chance(0.02)) { // the site sets a new master password
        const QString clear = QStringLiteral("m%1").arg(m_rng() % 100000);
        if (DurableFile::updateIni(AccessSettings::filePath(), [&clear](QSettings& ini) {
                ini.setValue(QStringLiteral("passwords/master"), clear);
            })) {
            rememberSettings();
            AccessSettings::load(); // the station takes it over as a hash
            if (!PowerCut::isOff())
                rememberSettings();
        }
    }
    if (chance(0.03)) { // a language switch
        const auto next = m_language == UiLanguage::Language::Russian
                              ? UiLanguage::Language::English
                              : UiLanguage::Language::Russian;
        if (UiLanguage::writeSetting(UiLanguage::settingsFile(), next)) {
            m_language = next;
            rememberSettings();
        }
    }
    if (!m_outage && chance(0.03)) {
        m_outage = true; // the broker is gone; nothing is acknowledged
    } else if (m_outage && chance(0.1)) {
        m_outage = false; // back: the backlog is acknowledged in bursts
        for (int k = 0; k < 3 && !PowerCut::isOff(); ++k) {
            m_acked[QLatin1String(PlantSeqStore::kDoses)] += 1 + below(50);
            m_acked[QLatin1String(PlantSeqStore::kEvents)] += below(5);
            m_acked[QLatin1String(PlantSeqStore::kPeriodsOpen)] += below(2);
            m_acked[QLatin1String(PlantSeqStore::kPeriodsClose)] += below(2);
            if (PlantSeqStore::save(settingsDir() + QLatin1String(PlantSeqStore::kFileName),
                                    m_acked))
                rememberSettings();
        }
    }
}

// Every database opens and reads, and its integrity check says "ok".
bool Shift::checkDatabases(bool* allOpened)
{
    bool opened = true;
    bool whole = true;
    for (const char* name : kDatabases) {
        const QByteArray path = (dataDir() + QLatin1String(name)).toUtf8();
        sqlite3* db = nullptr;
        // the real VFS: the check is no part of the station's power period
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, "unix") != SQLITE_OK) {
            fail(QStringLiteral("%1 does not open: %2").arg(name, sqlite3_errmsg(db)));
            sqlite3_close(db);
            opened = false;
            whole = false;
            continue;
        }
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check;", -1, &st, nullptr) != SQLITE_OK ||
            sqlite3_step(st) != SQLITE_ROW) {
            fail(QStringLiteral("%1 cannot be read: %2").arg(name, sqlite3_errmsg(db)));
            opened = false;
            whole = false;
        } else {
            const QString answer = QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            if (answer != QLatin1String("ok")) {
                fail(QStringLiteral("%1 integrity_check: %2").arg(name, answer));
                whole = false;
            }
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    *allOpened = opened;
    return whole;
}

// Every row the station was told is written is there.
bool Shift::checkReported()
{
    bool ok = true;
    SqliteDatabase history(dataDir() + QLatin1String(WeightHistory::kFileName));
    for (const ReportedTask& t : std::as_const(m_tasks)) {
        // (the weights are checked as sums by checkHistory)
        if (history.query(QStringLiteral("SELECT COUNT(*) FROM Task WHERE batch_id = ? AND "
                                         "doser_id = ? AND date = ? AND time = ?"),
                          {QString::number(t.batchId), t.doserId, t.date, t.time}) != 0 ||
            history.value(0, 0).toInt() != 1) {
            fail(QStringLiteral("Task row %1 %2 %3 of period %4 written but missing")
                     .arg(t.doserId, t.date, t.time)
                     .arg(t.batchId));
            ok = false;
        }
    }
    for (const ReportedPeriod& p : std::as_const(m_periods)) {
        if (history.query(QStringLiteral("SELECT COUNT(*) FROM Batch WHERE doser_id = ? AND "
                                         "uploaded_weight_total_begin = ?"),
                          {p.doserId, QString::number(p.begin)}) != 0 ||
            history.value(0, 0).toInt() < 1) {
            fail(QStringLiteral("period of %1 from %2 opened but missing").arg(p.doserId).arg(p.begin));
            ok = false;
        }
        if (p.closedId != 0 &&
            (history.query(QStringLiteral("SELECT uploaded_weight_total_end FROM Batch WHERE id = ?"),
                           {QString::number(p.closedId)}) != 0 ||
             history.value(0, 0).isEmpty())) {
            fail(QStringLiteral("period %1 closed but open again").arg(p.closedId));
            ok = false;
        }
    }
    SqliteDatabase log(dataDir() + QLatin1String(EventLog::kFileName));
    for (const auto& [date, line] : std::as_const(m_lines)) {
        if (log.query(QStringLiteral("SELECT COUNT(*) FROM Log WHERE date = ? AND log_str = ?"),
                      {date, line}) != 0 ||
            log.value(0, 0).toInt() != 1) {
            fail(QStringLiteral("event \"%1\" written but missing").arg(line));
            ok = false;
        }
    }
    SqliteDatabase users(dataDir() + QLatin1String(kUserFile));
    for (auto it = m_passwords.begin(); it != m_passwords.end(); ++it) {
        const bool read =
            users.query(QStringLiteral("SELECT password FROM usersimple WHERE access_level_id = ?"),
                        {it.key()}) == 0;
        const QString stored = users.value(0, 0);
        if (read && m_passwordWriting.first == it.key() && stored == m_passwordWriting.second) {
            it.value() = stored; // the change under way made it: it is the password now
        } else if (!read || stored != it.value()) {
            fail(QStringLiteral("password of level %1 changed but not kept").arg(it.key()));
            ok = false;
        }
    }
    m_passwordWriting = {};
    return ok;
}

// Every settings file is the last one written or the one being written.
bool Shift::checkSettings()
{
    bool ok = true;
    for (const char* c : kSettingsFiles) {
        const QString name = QLatin1String(c);
        bool exists = false;
        const QByteArray now = settingsBytes(name, &exists);
        const std::optional<QByteArray> after = exists ? std::optional<QByteArray>(now) : std::nullopt;
        const std::optional<QByteArray>& last = m_settings.value(name);
        const std::optional<QByteArray>& writing = m_writing.value(name);
        if (after != last && after != writing) {
            fail(QStringLiteral("%1 is neither the old nor the new version (%2 bytes: %3)")
                     .arg(name)
                     .arg(exists ? now.size() : -1)
                     .arg(QString::fromUtf8(now.left(60).toHex())));
            ok = false;
        }
    }
    return ok;
}

// After a complete pass: every period's Task sum is its counter difference.
bool Shift::checkHistory()
{
    bool ok = true;
    SqliteDatabase& db = *m_history;
    // the periods open at the last check and every one since (the others
    // cannot have changed); the Task sums by the batch_id index
    if (db.query(QStringLiteral(
                     "SELECT b.id, b.doser_id, b.uploaded_weight_total_begin, "
                     "b.uploaded_weight_total_end, (SELECT TOTAL(t.uploaded_weight) FROM Task t "
                     "WHERE t.batch_id = CAST(b.id AS TEXT) AND t.doser_id = b.doser_id) "
                     "FROM Batch b WHERE b.id >= ? OR b.uploaded_weight_total_end IS NULL"),
                 {m_firstWatched}) != 0) {
        fail(QStringLiteral("Batch cannot be read: %1").arg(db.lastError()));
        return false;
    }
    QString firstOpen;
    QMap<QString, int> open;
    for (int r = 0; r < db.rowCount(); ++r) {
        const QString doserId = db.value(r, 1);
        const Doser* d = nullptr;
        for (const Doser& x : std::as_const(m_dosers))
            if (x.id == doserId)
                d = &x;
        if (!d) {
            fail(QStringLiteral("period %1 of an unknown doser %2").arg(db.value(r, 0), doserId));
            ok = false;
            continue;
        }
        const bool isOpen = db.value(r, 3).isEmpty();
        if (isOpen) {
            ++open[doserId];
            if (firstOpen.isEmpty() || db.value(r, 0).toLongLong() < firstOpen.toLongLong())
                firstOpen = db.value(r, 0);
        }
        const quint32 begin = db.value(r, 2).toUInt();
        const quint32 end = isOpen ? d->counter : db.value(r, 3).toUInt();
        const double expected = toKilograms(counterDifference(begin, end, d->digits), d->unit);
        const double booked = db.value(r, 4).toDouble();
        const double step = std::pow(10.0, -kilogramDecimals(d->digits, d->unit));
        if (std::abs(expected - booked) > step / 2) {
            fail(QStringLiteral("period %1 of %2 (%3): Task sum %4 kg, counter difference %5 kg")
                     .arg(db.value(r, 0), doserId, isOpen ? "open" : "closed")
                     .arg(booked, 0, 'f', 3)
                     .arg(expected, 0, 'f', 3));
            ok = false;
        }
    }
    for (const Doser& d : std::as_const(m_dosers)) {
        if (open.value(d.id) != 1) {
            fail(QStringLiteral("%1 has %2 open periods").arg(d.id).arg(open.value(d.id)));
            ok = false;
        }
    }
    // rows since the last check that repeat a row (a booking or an event
    // written twice)
    if (db.query(QStringLiteral("SELECT COUNT(*) FROM Task n WHERE n.id > ? AND EXISTS "
                                "(SELECT 1 FROM Task o WHERE o.batch_id = n.batch_id AND "
                                "o.doser_id = n.doser_id AND o.date = n.date AND "
                                "o.time = n.time AND o.id <> n.id)"),
                 {m_lastTaskId}) != 0 ||
        db.value(0, 0) != QLatin1String("0")) {
        fail(QStringLiteral("Task rows booked twice: %1").arg(db.value(0, 0)));
        ok = false;
    }
    if (m_log->query(QStringLiteral("SELECT COUNT(*) FROM Log n WHERE n.id > ? AND EXISTS "
                                    "(SELECT 1 FROM Log o WHERE o.date = n.date AND "
                                    "o.time = n.time AND o.log_str = n.log_str AND o.id <> n.id)"),
                     {m_lastLogId}) != 0 ||
        m_log->value(0, 0) != QLatin1String("0")) {
        fail(QStringLiteral("duplicate event-log lines: %1").arg(m_log->value(0, 0)));
        ok = false;
    }
    if (db.query(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM Task")) == 0)
        m_lastTaskId = db.value(0, 0);
    if (m_log->query(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM Log")) == 0)
        m_lastLogId = m_log->value(0, 0);
    if (!firstOpen.isEmpty())
        m_firstWatched = firstOpen;
    return ok;
}

Tally Shift::run()
{
    std::unique_ptr<QTemporaryDir> temp;
    if (m_o.home.isEmpty()) {
        // tmpfs when there is one: nothing here needs the real disk
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                        : QDir::tempPath();
        temp = std::make_unique<QTemporaryDir>(base + QStringLiteral("/line-powercut-XXXXXX"));
        m_home = temp->path();
    } else {
        m_home = QDir(m_o.home).absolutePath();
    }
    qputenv("LINE_STATION_HOME", m_home.toUtf8());
    // DurableFile's scratch copies of INI files go to the temporary folder:
    // keep them beside the home, off the real disk
    HomePaths::ensureDir(m_home + QStringLiteral("/tmp"));
    qputenv("TMPDIR", (m_home + QStringLiteral("/tmp")).toUtf8());
    HomePaths::ensureDir(dataDir());
    HomePaths::ensureDir(settingsDir());
    AccessPasswords::setHashCostForTests(kTestOpsLimit, kTestMemLimit);
    PowerCut::install({settingsDir()});

    m_base = QDateTime(QDate(2026, 3, 2), QTime(6, 0, 0));
    Doser kg;
    kg.id = QStringLiteral("1000");
    kg.name = QStringLiteral("дозатор 1");
    kg.counter = 123456;
    Doser g;
    g.id = QStringLiteral("2000");
    g.name = QStringLiteral("дозатор 2");
    g.digits = 0;
    g.unit = 0;
    g.dose = 2500;
    g.counter = 7000000;
    m_dosers = {kg, g};

    // A new site: the station starts, opens a period per doser and books.
    PowerCut::powerOn();
    if (!start()) {
        fail(QStringLiteral("the station's storage does not start on a new home"));
        return m_t;
    }
    for (Doser& d : m_dosers)
        startNewPeriod(d.rec, d.counter, d.name, m_history.get(), clock());
    UiLanguage::writeSetting(UiLanguage::settingsFile(), m_language);
    for (int i = 0; i < 3; ++i)
        pass();
    stop();

    // The station runs on; every round ends in a power cut and a new start.
    PowerCut::powerOn();
    if (!start() || !pass() || !pass()) {
        fail(QStringLiteral("the station's storage does not start"));
        return m_t;
    }
    rememberSettings();
    for (m_cut = 1; m_cut <= m_o.cuts; ++m_cut) {
        // the shift, until the power goes at an operation the seed chooses
        const std::uint64_t cutSeed = mix(m_o.seed ^ mix(std::uint64_t(m_cut)));
        const auto mode = (cutSeed & 1) ? PowerCut::CutMode::Tear : PowerCut::CutMode::Drop;
        if (mode == PowerCut::CutMode::Tear)
            ++m_t.tornCuts;
        const std::int64_t before = PowerCut::operations();
        // one cut in four falls on a settings file's replacement (4
        // operations each), the others anywhere
        const bool onlyFiles = ((cutSeed >> 1) & 3) == 0;
        const std::uint64_t range = onlyFiles ? 8 : std::uint64_t(m_o.maxOpsToCut);
        PowerCut::arm(1 + std::int64_t((cutSeed >> 3) % range), mode, cutSeed, onlyFiles);
        m_writing = m_settings;
        while (!PowerCut::isOff()) {
            pass();
            if (!PowerCut::isOff())
                actions();
        }
        // the settings files as they stood when the power went: a file
        // being replaced may be the new one
        for (const char* c : kSettingsFiles) {
            bool exists = false;
            const QByteArray b = settingsBytes(QLatin1String(c), &exists);
            m_writing[QLatin1String(c)] = exists ? std::optional<QByteArray>(b) : std::nullopt;
        }
        m_t.operations += PowerCut::operations() - before;
        ++m_t.cutKinds[PowerCut::cutKind()];
        stop();
        PowerCut::cut();
        ++m_t.cuts;

        // the counters go on while the station is down
        m_seconds += 5 + below(60);
        for (Doser& d : m_dosers)
            d.counter += quint32(below(5)) * d.doseSteps();

        // what the disk holds, read when the power is back
        PowerCut::powerOn();
        bool opened = false;
        const bool whole = checkDatabases(&opened);
        const bool kept = opened && checkReported();
        if (whole && kept)
            ++m_t.integrityOk;
        if (checkSettings())
            ++m_t.settingsWhole;

        // the station starts on it; its first complete pass books what
        // came while it was down (the power holds until it is checked)
        const bool started = start();
        if (!started) {
            // without a station there is no shift to cut: the run ends
            // short of its cuts, which fails it
            fail(QStringLiteral("the station's storage does not start: %1")
                     .arg(m_history ? m_history->lastError() : QString()));
            break;
        }
        if (opened)
            ++m_t.opened;
        bool exact = false;
        if (pass() && pass())
            exact = checkHistory();
        else
            fail(QStringLiteral("no complete pass after the start"));
        if (exact)
            ++m_t.historyExact;
        rememberSettings();
        if (m_cut % kProgressEvery == 0)
            qInfo().noquote() << summary(m_t, m_o.seed) << "(so far)";
    }
    stop();
    return m_t;
}

} // namespace

Tally run(const Options& options)
{
    Shift s(options);
    return s.run();
}

QString summary(const Tally& t, std::uint64_t seed)
{
    return QStringLiteral("powercut: cuts=%1 opened=%2 integrity_ok=%3 history_exact=%4 "
                          "settings_whole=%5 seed=%6")
        .arg(t.cuts)
        .arg(t.opened)
        .arg(t.integrityOk)
        .arg(t.historyExact)
        .arg(t.settingsWhole)
        .arg(seed);
}

} // namespace PowerCutShift
