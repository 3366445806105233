#pragma once
// SiteFileWatcher: logs the changes of the site files that were made outside
// the station - an installer editing plant.ini or station.ini by hand,
// devices.db replaced - between two runs or while the station runs. The
// station's own writes (DurableFile, noted through SiteFileWrites) are not
// reported.
//
// The watcher keeps a fingerprint of each file (exists, size, HMAC-SHA256 of
// the content) and, for INI files, the keys with their values in a record
// file in the data folder ("site-files.json", readable by the station's
// user only, replaced durably). A secret is never kept nor logged: every
// value of access.ini and every key whose name says password, hash, secret
// or token is kept as an HMAC only, under a random key that lives in the
// record, and logged as "(изменено)" / "(задано)" / "(удалено)".
//
// At start() the files are compared with the record (changes made while the
// station was off); while running a file system watcher on the settings
// folder and its files asks for a check kSettleMs after a change, and a
// check runs every kPeriodicCheckMs whatever the watcher reports (a missed
// notification, a folder made later). Each check gives one event-log line
// per file that changed outside the station, in the records' language:
//   "файл настроек plant.ini изменён вне станции: mqtt/host: a -> b; mqtt/password: (изменено)"
//   "файл настроек devices.db изменён вне станции (размер: 8192 -> 12288 байт)"
//   "файл настроек plant.ini создан вне станции: mqtt/host: (нет) -> a"
//   "файл настроек plant.ini удалён вне станции"
// A file the station rewrote right after a hand edit gives the hand edit's
// line (the content the station found against the record), not the
// station's change.
//
// Other processes of the station that write a site file (the password
// command) run a watcher of their own around the write: its record is taken
// over by the running station's watcher at its next check.
//
// Thread affinity: the thread that made it (the GUI thread in the station);
// construct it before the station's first write of a site file so that
// write is known for the station's own. Ownership: owns its timers and file
// system watcher; the record file is its own.
#include <QByteArray>
#include <QFileSystemWatcher>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class SiteFileWatcher : public QObject
{
    Q_OBJECT
public:
    // A check runs this often while the station runs.
    static constexpr int kPeriodicCheckMs = 60 * 1000;
    // A check runs this long after the file system first reported a change
    // (an editor's save is several steps; one line is logged for it).
    static constexpr int kSettleMs = 500;
    // A value longer than this is logged cut, with "…".
    static constexpr int kMaxShownValueChars = 80;
    // The record's name in the data folder.
    static constexpr const char* kRecordFileName = "site-files.json";

    enum class Kind {
        Ini,       // key=value lines; values logged unless the key names a secret
        SecretIni, // key=value lines; only key names are logged
        Opaque,    // any content; its size is logged
    };
    struct File {
        QString name; // in the settings folder
        Kind kind = Kind::Opaque;
    };
    // station.ini, plant.ini, access.ini, devices.db, plant-client-id.
    static QList<File> siteFiles();

    // settingsDir and dataDir with or without a trailing slash. Notes the
    // station's writes of the files from now on.
    SiteFileWatcher(const QString& settingsDir, const QString& dataDir,
                    const QList<File>& files = siteFiles(), QObject* parent = nullptr);
    ~SiteFileWatcher() override;

    // Reads the record, runs the first check (its lines are emitted) and
    // starts watching. Call after connecting logLine.
    void start();
    // Compares every file with the record now (read first at the first
    // check), emits and returns the lines.
    QStringList check();

    QString recordPath() const { return m_recordPath; }

    // Key name and value parsing of the INI files, as the watcher sees them:
    // "section/key" (a key before any section, or in [General], without the
    // section) -> the value as written, trimmed. Comments (';', '#') and
    // lines without '=' are skipped; a repeated key keeps its last value.
    static QMap<QString, QString> iniKeys(const QByteArray& content);
    // True when the key's name says it holds a secret.
    static bool isSecretKeyName(const QString& key);

signals:
    void logLine(const QString& text);

private:
    struct Entry {
        bool secret = false;
        QString value; // the value, or the hex HMAC of a secret
    };
    struct State {
        bool known = false; // false: not in the record yet
        bool exists = false;
        qint64 size = 0;
        QByteArray mac; // hex
        QMap<QString, Entry> keys;
        bool operator==(const State& o) const;
    };

    QString pathOf(const File& f) const;
    State stateOf(const File& f, bool exists, const QByteArray& content) const;
    QByteArray mac(const QByteArray& data) const;
    QString changeLine(const File& f, const State& from, const State& to) const;
    QStringList keyChanges(const State& from, const State& to) const;
    // Reads the record; the line to log when it was missing or unreadable.
    QString loadRecord();
    // Takes the key and the states of a good record; false leaves them.
    bool parseRecord(const QByteArray& bytes);
    // Another process of the station (the password command) that changed a
    // site file has brought the record up to date: its state is taken.
    void followOtherWriter();
    void saveRecord();
    void watchPaths();

    QString m_settingsDir;
    QString m_recordPath;
    QList<File> m_files;
    QByteArray m_key;
    QByteArray m_recordBytes;      // the record as last read or written here
    QMap<QString, State> m_states; // by file name
    bool m_recordDirty = false;
    bool m_recordLoaded = false;
    bool m_started = false;
    QFileSystemWatcher m_fs;
    QTimer m_settle;
    QTimer m_periodic;
};
