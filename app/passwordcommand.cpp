/*
 * Carries out the two password commands that run without a screen. setPassword checks the level
 * name, reads one line from the given stream and stores it. The master password goes to the access
 * settings, and the adjuster's or technologist's goes to the user database. It then writes a line
 * about the change to the event log. status opens the user database and prints which passwords are
 * set. While the station's watcher record exists, a SiteFilesAround object logs hand edits found
 * before a command writes a site file and checks again right after, so the command's own write is
 * not logged as a hand edit.
 */
#include "app/passwordcommand.h"

#include "access/accesssession.h"
#include "platform/homepaths.h"
#include "platform/recordslanguage.h"
#include "platform/uilanguage.h"
#include "storage/accesspasswords.h"
#include "storage/accessstore.h"
#include "storage/eventlog.h"
#include "storage/sitefilewatcher.h"
#include "storage/sqlitedatabase.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <memory>
#include <optional>
#include <string>

namespace
{

// Only "adjuster" and "technologist" map to a level; "master" and every other name give nothing,
// so setPassword tests for "master" separately.
std::optional<AccessLevelTypes> levelOf(const QString& name)
{
    if (name == QLatin1String("adjuster"))
        return AccessLevel::ACCESS_ADJUSTER;
    if (name == QLatin1String("technologist"))
        return AccessLevel::ACCESS_TECHNOLOGIST;
    return std::nullopt;
}

void fail(const QString& text)
{
    // The text is prefixed, ended with a line break, converted to the local 8-bit encoding and
    // written straight to standard error.
    const QByteArray bytes = (QStringLiteral("line-station: ") + text + u'\n').toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// The first line of in, without its line break; nothing when too long or
// unreadable.
std::optional<QString> readLine(std::FILE* in)
{
    std::string line;
    int c = 0;
    while ((c = std::fgetc(in)) != EOF && c != '\n') {
        line.push_back(char(c));
        // The check runs after each byte is added, so a line of exactly kMaxPasswordBytes (1024)
        // bytes is accepted and the 1025th byte rejects it; the buffer is zeroed first so the
        // partial password does not stay in memory.
        if (line.size() > size_t(PasswordCommand::kMaxPasswordBytes)) {
            std::fill(line.begin(), line.end(), '\0');
            return std::nullopt;
        }
    }
    // A trailing carriage return is dropped, so "secret\r\n" gives "secret"; end of input also
    // ends the line, so an empty stream gives an empty password rather than nothing.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    QString text = QString::fromUtf8(line.data(), qsizetype(line.size()));
    // The raw bytes are zeroed once the QString holds the text.
    std::fill(line.begin(), line.end(), '\0');
    return text;
}

std::unique_ptr<SqliteDatabase> openUsers(QString* error)
{
    const QString dir = HomePaths::dataDir();
    if (!HomePaths::ensureDir(dir)) {
        *error = QStringLiteral("cannot make ") + dir;
        return nullptr;
    }
    auto db = std::make_unique<SqliteDatabase>(dir + QStringLiteral("user.sqlite"));
    // A database that opens only read-only counts as a failure, because setPassword writes
    // passwords through it and status prepares the store through it.
    if (!db->isOpen() || db->isReadOnly()) {
        *error = QStringLiteral("cannot open ") + db->path() + QStringLiteral(" for writing");
        return nullptr;
    }
    return db;
}

void logChange(const QString& text)
{
    bool ok = false;
    // A failed open or a non-empty error text from appendRecord is only reported on standard
    // error; the caller's exit status is not changed.
    std::unique_ptr<SqliteDatabase> log(EventLog::openDatabase(HomePaths::dataDir(), &ok));
    if (!ok || !EventLog::appendRecord(log.get(), text).isEmpty())
        fail(QStringLiteral("the change could not be written to the event log"));
}

// The site files around a command that may write one (access.ini): hand
// edits made before it are logged, its own writes are not, and the record
// of the running station's watcher is brought up to date. Nothing while the
// station has never run here (no record): its first start takes the files
// as they are.
class SiteFilesAround
{
public:
    SiteFilesAround() : m_watcher(HomePaths::settingsDir(), HomePaths::dataDir())
    {
        // The record file exists only once the station has run here; without it the object stays
        // inactive and done() logs nothing.
        m_active = QFileInfo::exists(m_watcher.recordPath());
        if (!m_active)
            return;
        // The records language is taken from the language setting before any change line is
        // written.
        RecordsLanguage::apply(RecordsLanguage::readSetting(UiLanguage::settingsFile()).language);
        logLines();
    }
    ~SiteFilesAround() { done(); }
    // Right after the command's write: the record takes it before the
    // running station's watcher looks (that one waits for the file system
    // to settle first).
    void done()
    {
        // Clearing m_active makes an explicit done() followed by the destructor check only once.
        if (m_active)
            logLines();
        m_active = false;
    }
    SiteFilesAround(const SiteFilesAround&) = delete;
    SiteFilesAround& operator=(const SiteFilesAround&) = delete;

private:
    void logLines()
    {
        for (const QString& line : m_watcher.check())
            logChange(line);
    }
    SiteFileWatcher m_watcher;
    bool m_active = false;
};

} // namespace

namespace PasswordCommand
{

int setPassword(const QString& level, std::FILE* in, int argc, char** argv)
{
    const std::optional<AccessLevelTypes> userLevel = levelOf(level);
    const bool master = level == QLatin1String("master");
    if (!userLevel && !master) {
        fail(QStringLiteral("--set-password takes adjuster, technologist or master, not '%1'")
                 .arg(level));
        return 2;
    }
    // The core application is created only after the level name is valid, so an unknown level
    // returns 2 without one.
    QCoreApplication app(argc, argv);
    const std::optional<QString> password = readLine(in);
    if (!password) {
        fail(QStringLiteral("the password is longer than %1 bytes").arg(kMaxPasswordBytes));
        return 1;
    }
    if (!AccessPasswords::available()) {
        fail(QStringLiteral("the password library cannot be initialised"));
        return 1;
    }
    if (master) {
        // Built before the write so earlier hand edits are logged first; on failure the destructor
        // still runs the check.
        SiteFilesAround siteFiles;
        QString error;
        if (!AccessSettings::setMasterPassword(*password, &error)) {
            fail(error);
            return 1;
        }
        siteFiles.done();
        // An empty line switches the master password off, and the log line says which of the two
        // happened.
        logChange(password->isEmpty()
                      ? QCoreApplication::translate("AccessSession", "мастер-пароль отключён")
                      : QCoreApplication::translate("AccessSession", "задан мастер-пароль"));
        return 0;
    }
    // Empty input is refused only here, after the master branch has returned.
    if (password->isEmpty()) {
        fail(QStringLiteral("the password of the %1 must not be empty").arg(level));
        return 1;
    }
    QString error;
    std::unique_ptr<SqliteDatabase> db = openUsers(&error);
    if (!db) {
        fail(error);
        return 1;
    }
    AccessStore store(db.get());
    // first is true only when the store prepared and the level had no password yet; it selects the
    // wording of the log line, and a failed prepare still lets setPassword try.
    const bool first = store.prepare() && !store.hasPassword(*userLevel);
    if (!store.setPassword(*userLevel, *password)) {
        fail(QStringLiteral("the password could not be stored: ") + store.lastError());
        return 1;
    }
    logChange(AccessSession::passwordSetText(*userLevel, first));
    return 0;
}

int status(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString error;
    std::unique_ptr<SqliteDatabase> db = openUsers(&error);
    if (!db) {
        fail(error);
        return 1;
    }
    AccessStore store(db.get());
    if (!store.prepare()) {
        fail(QStringLiteral("user database: ") + store.lastError());
        return 1;
    }
    bool masterSet = false;
    {
        // the load hashes a password set in clear: a write of the station
        SiteFilesAround siteFiles;
        // The block's end destroys siteFiles right after the load, so its check sees the load's
        // own write.
        masterSet = !AccessSettings::load().masterPasswordHash().isEmpty();
    }
    const QByteArray text =
        QStringLiteral("adjuster %1\ntechnologist %2\nmaster %3\n")
            .arg(store.hasPassword(AccessLevel::ACCESS_ADJUSTER) ? "set" : "not set",
                 store.hasPassword(AccessLevel::ACCESS_TECHNOLOGIST) ? "set" : "not set",
                 masterSet ? "set" : "off")
            .toLocal8Bit();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    // A failed flush of standard output turns a printed report into exit status 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace PasswordCommand
