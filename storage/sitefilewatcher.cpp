/*
 * Turns changes made to the station's settings files outside the station into log lines. For each
 * file it keeps a State: existence, size, an HMAC of the content and, for INI files, each key's
 * value, or for a secret key an HMAC of its name and value. check() compares these with the file
 * now and with the before-contents of writes reported by SiteFileWrites. It then saves the states
 * and the random HMAC key as a JSON record. Folder and file notifications and a periodic timer all
 * lead to check().
 */
#include "storage/sitefilewatcher.h"

#include "platform/durablefile.h"
#include "platform/homepaths.h"
#include "platform/recordslanguage.h"
#include "platform/sitefilewrites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

Q_LOGGING_CATEGORY(lcSiteFiles, "line.sitefiles")

namespace
{
// A record of another version fails parseRecord and is replaced by a fresh one with a new key.
constexpr int kRecordVersion = 1;
// Bytes of the HMAC key; the record's hex key must decode to exactly this many bytes or the record
// is rejected.
constexpr int kKeyBytes = 32;

// pathOf joins folder and name directly, so the folder always ends in a slash: "cfg" becomes
// "cfg/".
QString withSlash(QString dir)
{
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

// Values in change lines: an empty one gets a placeholder so it stays visible, and one longer than
// kMaxShownValueChars is cut to that many characters plus an ellipsis.
QString shown(const QString& value)
{
    if (value.isEmpty())
        return RecordsLanguage::translate("SiteFileWatcher", "(пусто)");
    if (value.size() > SiteFileWatcher::kMaxShownValueChars)
        return value.left(SiteFileWatcher::kMaxShownValueChars) + QStringLiteral("…");
    return value;
}
} // namespace

// Ini files are compared key by key. In a SecretIni every key counts as secret. Opaque files are
// compared only by size and HMAC.
QList<SiteFileWatcher::File> SiteFileWatcher::siteFiles()
{
    return {
        {QStringLiteral("station.ini"), Kind::Ini},
        {QStringLiteral("plant.ini"), Kind::Ini},
        {QStringLiteral("access.ini"), Kind::SecretIni},
        {QStringLiteral("devices.db"), Kind::Opaque},
        {QStringLiteral("plant-client-id"), Kind::Opaque},
    };
}

// A known state never equals an unknown one. Two missing files are equal whatever their size or
// mac. Key maps are not compared.
bool SiteFileWatcher::State::operator==(const State& o) const
{
    if (known != o.known || exists != o.exists)
        return false;
    return !exists || (size == o.size && mac == o.mac);
}

SiteFileWatcher::SiteFileWatcher(const QString& settingsDir, const QString& dataDir,
                                 const QList<File>& files, QObject* parent)
    : QObject(parent), m_settingsDir(withSlash(settingsDir)),
      m_recordPath(withSlash(dataDir) + QLatin1String(kRecordFileName)), m_files(files)
{
    // Each path is registered with SiteFileWrites, whose read() in check() hands back the writes
    // recorded for it.
    for (const File& f : m_files)
        SiteFileWrites::watch(pathOf(f));
    // Single-shot: a burst of notifications leads to one check, kSettleMs after the first of them.
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    m_periodic.setInterval(kPeriodicCheckMs);
    connect(&m_settle, &QTimer::timeout, this, &SiteFileWatcher::check);
    connect(&m_periodic, &QTimer::timeout, this, &SiteFileWatcher::check);
    // Not restarted by later notifications: a folder that never goes quiet
    // (the station's own files beside the settings) still gets its check.
    const auto settle = [this] {
        if (!m_settle.isActive())
            m_settle.start();
    };
    connect(&m_fs, &QFileSystemWatcher::directoryChanged, this, settle);
    connect(&m_fs, &QFileSystemWatcher::fileChanged, this, settle);
}

SiteFileWatcher::~SiteFileWatcher()
{
    for (const File& f : m_files)
        SiteFileWrites::unwatch(pathOf(f));
}

QString SiteFileWatcher::pathOf(const File& f) const
{
    return m_settingsDir + f.name;
}

// Keys before any section or in [General] keep their bare name; others become "section/key". Blank
// lines and ';' or '#' lines are skipped, and a later duplicate overwrites the earlier value.
// "[Net]" then "port = 80" gives Net/port = 80.
QMap<QString, QString> SiteFileWatcher::iniKeys(const QByteArray& content)
{
    QMap<QString, QString> keys;
    QString section;
    const QList<QByteArray> lines = content.split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            if (section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
                section.clear();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty())
            continue;
        keys.insert(section.isEmpty() ? key : section + QLatin1Char('/') + key,
                    line.mid(eq + 1).trimmed());
    }
    return keys;
}

bool SiteFileWatcher::isSecretKeyName(const QString& key)
{
    // Only the part after the last '/' is matched, as a lower-case substring: "Db/AdminPassword"
    // is secret, but a section named Token does not make its keys secret.
    const QString name = key.section(QLatin1Char('/'), -1).toLower();
    for (const char* word : {"password", "passwd", "secret", "hash", "token"}) {
        if (name.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

QByteArray SiteFileWatcher::mac(const QByteArray& data) const
{
    // Hex so the fingerprint fits in a JSON text; it depends on m_key, so fingerprints made under
    // another key never match.
    return QMessageAuthenticationCode::hash(data, m_key, QCryptographicHash::Sha256).toHex();
}

SiteFileWatcher::State SiteFileWatcher::stateOf(const File& f, bool exists,
                                                const QByteArray& content) const
{
    State s;
    s.known = true;
    s.exists = exists;
    if (!exists)
        return s;
    s.size = content.size();
    s.mac = mac(content);
    if (f.kind == Kind::Opaque)
        return s;
    const QMap<QString, QString> keys = iniKeys(content);
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        Entry e;
        e.secret = f.kind == Kind::SecretIni || isSecretKeyName(it.key());
        // the key name is part of the secret's HMAC: two secrets of the
        // same value do not show as equal in the record
        e.value = e.secret
                      ? QString::fromLatin1(mac(it.key().toUtf8() + '\n' + it.value().toUtf8()))
                      : it.value();
        s.keys.insert(it.key(), e);
    }
    return s;
}

QStringList SiteFileWatcher::keyChanges(const State& from, const State& to) const
{
    QStringList items;
    // The keys of both states, sorted and each listed once, so the items come in key order.
    QStringList names = from.keys.keys() + to.keys.keys();
    names.sort();
    names.removeDuplicates();
    for (const QString& name : names) {
        const bool had = from.keys.contains(name);
        const bool has = to.keys.contains(name);
        const Entry before = from.keys.value(name);
        const Entry after = to.keys.value(name);
        // A key whose secret flag alone changed is still reported.
        if (had && has && before.secret == after.secret && before.value == after.value)
            continue;
        // a key that was or is secret is logged without any value
        if ((had && before.secret) || (has && after.secret)) {
            if (had && has)
                items << RecordsLanguage::translate("SiteFileWatcher", "%1: (изменено)").arg(name);
            else if (has)
                items << RecordsLanguage::translate("SiteFileWatcher", "%1: (задано)").arg(name);
            else
                items << RecordsLanguage::translate("SiteFileWatcher", "%1: (удалено)").arg(name);
            continue;
        }
        // A plain key shows both values, for example "Net/port: 80 -> 8080"; a side where the key
        // is absent gets a placeholder.
        items << RecordsLanguage::translate("SiteFileWatcher", "%1: %2 -> %3")
                     .arg(name,
                          had ? shown(before.value)
                              : RecordsLanguage::translate("SiteFileWatcher", "(нет)"),
                          has ? shown(after.value)
                              : RecordsLanguage::translate("SiteFileWatcher", "(нет)"));
    }
    return items;
}

QString SiteFileWatcher::changeLine(const File& f, const State& from, const State& to) const
{
    const QString sep = QStringLiteral("; ");
    // Deletion is tested first, so a vanished file gives one line whatever it held.
    if (!to.exists)
        return RecordsLanguage::translate("SiteFileWatcher", "файл настроек %1 удалён вне станции")
            .arg(f.name);
    if (!from.exists) {
        if (f.kind == Kind::Opaque)
            return RecordsLanguage::translate(
                       "SiteFileWatcher", "файл настроек %1 создан вне станции (размер: %2 байт)")
                .arg(f.name)
                .arg(to.size);
        // Against an empty State, every key of the new file counts as added.
        const QStringList items = keyChanges(State(), to);
        if (items.isEmpty())
            return RecordsLanguage::translate("SiteFileWatcher",
                                              "файл настроек %1 создан вне станции (ключей нет)")
                .arg(f.name);
        return RecordsLanguage::translate("SiteFileWatcher",
                                          "файл настроек %1 создан вне станции: %2")
            .arg(f.name, items.join(sep));
    }
    if (f.kind == Kind::Opaque)
        return RecordsLanguage::translate(
                   "SiteFileWatcher",
                   "файл настроек %1 изменён вне станции (размер: %2 -> %3 байт)")
            .arg(f.name)
            .arg(from.size)
            .arg(to.size);
    const QStringList items = keyChanges(from, to);
    // The content differs but every key and value is the same, as after an edit of comments or
    // spacing.
    if (items.isEmpty())
        return RecordsLanguage::translate(
                   "SiteFileWatcher",
                   "файл настроек %1 изменён вне станции (ключи и значения прежние)")
            .arg(f.name);
    return RecordsLanguage::translate("SiteFileWatcher", "файл настроек %1 изменён вне станции: %2")
        .arg(f.name, items.join(sep));
}

// Returns and emits the change lines of one pass. The first pass loads the record; later passes
// first adopt a record that another process saved.
QStringList SiteFileWatcher::check()
{
    QStringList lines;
    if (!m_recordLoaded) {
        const QString recordLine = loadRecord();
        if (!recordLine.isEmpty())
            lines << recordLine;
        m_recordLoaded = true;
    } else {
        followOtherWriter();
    }
    for (const File& f : m_files) {
        const SiteFileWrites::Reading r = SiteFileWrites::read(pathOf(f));
        State& known = m_states[f.name];
        // Station writes since the last pass: each write's before-content is checked against the
        // known state, and then the known state becomes the after-content, so the station's own
        // change is not logged as an outside edit.
        for (const SiteFileWrites::Write& w : r.writes) {
            // What the station replaced should be what the record holds;
            // anything else was changed by hand before the station wrote.
            const State before = stateOf(f, w.existedBefore, w.before);
            // No line for a file the record did not know; its state is simply taken.
            if (known.known && !(known == before))
                lines << changeLine(f, known, before);
            known = stateOf(f, true, w.after);
            m_recordDirty = true;
        }
        // An unreadable file keeps its known state and is compared again on a later pass.
        if (!r.readable) {
            qCWarning(lcSiteFiles) << "cannot read" << pathOf(f) << ": not checked";
            continue;
        }
        const State now = stateOf(f, r.exists, r.content);
        if (known == now)
            continue;
        // The first sight of a file sets its state without a line.
        if (known.known)
            lines << changeLine(f, known, now);
        known = now;
        m_recordDirty = true;
    }
    // Saved when a state changed or a fresh record was made; a failed save leaves the record dirty
    // for the next pass.
    if (m_recordDirty)
        saveRecord();
    // Only after start(): re-adds files that a replace dropped from the watcher.
    if (m_started)
        watchPaths();
    for (const QString& line : lines) {
        qCInfo(lcSiteFiles).noquote() << line;
        emit logLine(line);
    }
    return lines;
}

void SiteFileWatcher::start()
{
    m_started = true;
    check();
    m_periodic.start();
}

void SiteFileWatcher::watchPaths()
{
    // The folder: files replaced by a rename, made or removed. The files:
    // changes written in place. A replaced file drops out of the watcher's
    // list and is added again here.
    const QString folder = QDir::cleanPath(m_settingsDir);
    // cleanPath drops the trailing slash, so the name matches what directories() lists; a missing
    // folder is not watched.
    if (QFileInfo(folder).isDir() && !m_fs.directories().contains(folder))
        m_fs.addPath(folder);
    const QStringList watched = m_fs.files();
    for (const File& f : m_files) {
        const QString path = QDir::cleanPath(pathOf(f));
        if (!watched.contains(path) && QFileInfo::exists(path))
            m_fs.addPath(path);
    }
}

// Checks the whole record before assigning anything, so a record that fails leaves the key, states
// and saved bytes as they were. Only files in m_files are taken; a listed file without an entry
// stays unknown and is taken without a line on the next pass.
bool SiteFileWatcher::parseRecord(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    const QJsonObject root = doc.object();
    // A missing key reads as an empty text and fails the size check.
    const QByteArray key =
        QByteArray::fromHex(root.value(QLatin1String("key")).toString().toLatin1());
    if (error.error != QJsonParseError::NoError || !doc.isObject() ||
        root.value(QLatin1String("version")).toInt() != kRecordVersion || key.size() != kKeyBytes)
        return false;
    QMap<QString, State> states;
    const QJsonObject files = root.value(QLatin1String("files")).toObject();
    for (const File& f : m_files) {
        if (!files.contains(f.name))
            continue;
        const QJsonObject o = files.value(f.name).toObject();
        State s;
        s.known = true;
        s.exists = o.value(QLatin1String("exists")).toBool();
        s.size = qint64(o.value(QLatin1String("size")).toDouble());
        s.mac = o.value(QLatin1String("mac")).toString().toLatin1();
        const QJsonObject keys = o.value(QLatin1String("keys")).toObject();
        for (auto it = keys.constBegin(); it != keys.constEnd(); ++it) {
            const QJsonObject k = it.value().toObject();
            s.keys.insert(it.key(), Entry{k.value(QLatin1String("secret")).toBool(),
                                          k.value(QLatin1String("value")).toString()});
        }
        states.insert(f.name, s);
    }
    m_key = key;
    m_states = states;
    m_recordBytes = bytes;
    return true;
}

// Takes the record if it reads. Otherwise it starts over with no states and a new random key,
// marks the record for saving and returns a line saying whether an old record existed.
QString SiteFileWatcher::loadRecord()
{
    QFile file(m_recordPath);
    const bool exists = file.exists();
    if (exists && file.open(QIODevice::ReadOnly) && parseRecord(file.readAll()))
        return QString();
    m_states.clear();
    m_recordBytes.clear();
    quint32 words[kKeyBytes / sizeof(quint32)];
    QRandomGenerator::system()->fillRange(words);
    m_key = QByteArray(reinterpret_cast<const char*>(words), kKeyBytes);
    m_recordDirty = true;
    return exists ? RecordsLanguage::translate(
                        "SiteFileWatcher",
                        "контроль файлов настроек: прежние отпечатки не читаются, записаны заново")
                  : RecordsLanguage::translate(
                        "SiteFileWatcher",
                        "контроль файлов настроек: отпечатки файлов записаны впервые");
}

void SiteFileWatcher::followOtherWriter()
{
    // Only over a record this watcher has saved: its own unsaved state is
    // newer than the file.
    if (m_recordDirty)
        return;
    QFile file(m_recordPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // A record saved by another process is adopted only if its bytes differ from those last read
    // or written and it parses; otherwise the current states stay.
    if (bytes != m_recordBytes && parseRecord(bytes))
        qCInfo(lcSiteFiles) << m_recordPath << "was brought up to date by another process";
}

void SiteFileWatcher::saveRecord()
{
    QJsonObject files;
    // States never observed are not written; each file is stored under its name with existence,
    // size, mac and keys.
    for (auto it = m_states.cbegin(); it != m_states.cend(); ++it) {
        const State& s = it.value();
        if (!s.known)
            continue;
        QJsonObject keys;
        for (auto k = s.keys.cbegin(); k != s.keys.cend(); ++k)
            keys.insert(k.key(), QJsonObject{{QStringLiteral("secret"), k.value().secret},
                                             {QStringLiteral("value"), k.value().value}});
        files.insert(it.key(), QJsonObject{{QStringLiteral("exists"), s.exists},
                                           {QStringLiteral("size"), double(s.size)},
                                           {QStringLiteral("mac"), QString::fromLatin1(s.mac)},
                                           {QStringLiteral("keys"), keys}});
    }
    const QJsonObject root{{QStringLiteral("version"), kRecordVersion},
                           {QStringLiteral("key"), QString::fromLatin1(m_key.toHex())},
                           {QStringLiteral("files"), files}};
    HomePaths::ensureDir(QFileInfo(m_recordPath).absolutePath());
    QString reason;
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    // owner only: the HMAC key makes the secrets' fingerprints checkable
    if (DurableFile::replace(m_recordPath, bytes, &reason, true)) {
        m_recordDirty = false;
        m_recordBytes = bytes;
    } else
        qCWarning(lcSiteFiles) << "cannot write" << m_recordPath << ":" << reason;
}
