// Atomic replacement of the small files: the order of the disk calls that
// makes it survive a power cut (write, sync the file, rename, sync the
// folder), a failure at each step leaving the old file whole, the
// permissions, and the INI edit keeping the other keys.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "platform/durablefile.h"

namespace
{
// Passes every call to the system's disk and writes down what was called;
// fails the call named failAt without doing it.
class RecordingDisk : public DurableFile::Disk
{
public:
    QStringList calls;
    QString failAt;

    bool writeNew(const QString& path, const QByteArray& bytes, bool ownerOnly,
                  QString* error) override
    {
        return step(QStringLiteral("write"), path, error) &&
               DurableFile::systemDisk().writeNew(path, bytes, ownerOnly, error);
    }
    bool syncFile(const QString& path, QString* error) override
    {
        return step(QStringLiteral("sync"), path, error) &&
               DurableFile::systemDisk().syncFile(path, error);
    }
    bool rename(const QString& from, const QString& to, QString* error) override
    {
        return step(QStringLiteral("rename"), from + QStringLiteral(" -> ") + to, error) &&
               DurableFile::systemDisk().rename(from, to, error);
    }
    bool syncFolder(const QString& folder, QString* error) override
    {
        return step(QStringLiteral("syncfolder"), folder, error) &&
               DurableFile::systemDisk().syncFolder(folder, error);
    }
    void remove(const QString& path) override
    {
        calls.append(QStringLiteral("remove ") + QFileInfo(path).fileName());
        DurableFile::systemDisk().remove(path);
    }

private:
    bool step(const QString& what, const QString& arg, QString* error)
    {
        calls.append(what + QLatin1Char(' ') + arg);
        if (what == failAt) {
            *error = QStringLiteral("failed on purpose");
            return false;
        }
        return true;
    }
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}
} // namespace

class TstDurableFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    RecordingDisk m_disk;
    int m_n = 0;

    QString newFolder()
    {
        const QString f = m_dir.filePath(QStringLiteral("f%1").arg(++m_n));
        QDir().mkpath(f);
        return QDir(f).absolutePath();
    }

private slots:
    void init()
    {
        m_disk.calls.clear();
        m_disk.failAt.clear();
        DurableFile::setDiskForTests(&m_disk);
    }
    void cleanup() { DurableFile::setDiskForTests(nullptr); }

    void replaceSyncsBeforeAndAfterTheRename()
    {
        const QString folder = newFolder();
        const QString path = folder + QStringLiteral("/station.ini");
        writeFile(path, "old");
        QString error;
        QVERIFY(DurableFile::replace(path, "new content", &error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(readAll(path), QByteArray("new content"));
        // write a temporary file, make it durable, rename it, make the
        // rename durable: in this order and nothing else
        QCOMPARE(m_disk.calls.size(), 4);
        const QString temp = m_disk.calls.at(0).mid(QStringLiteral("write ").size());
        QCOMPARE(QFileInfo(temp).absolutePath(), folder);
        QVERIFY(temp != path);
        QCOMPARE(m_disk.calls.at(1), QStringLiteral("sync ") + temp);
        QCOMPARE(m_disk.calls.at(2), QStringLiteral("rename ") + temp + QStringLiteral(" -> ") + path);
        QCOMPARE(m_disk.calls.at(3), QStringLiteral("syncfolder ") + folder);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("station.ini")});
    }

    void failedStepLeavesTheOldFile_data()
    {
        QTest::addColumn<QString>("failAt");
        QTest::addColumn<bool>("renamed"); // the new name was in place already
        QTest::newRow("write") << QStringLiteral("write") << false;
        QTest::newRow("sync") << QStringLiteral("sync") << false;
        QTest::newRow("rename") << QStringLiteral("rename") << false;
        QTest::newRow("folder sync") << QStringLiteral("syncfolder") << true;
    }
    void failedStepLeavesTheOldFile()
    {
        QFETCH(QString, failAt);
        QFETCH(bool, renamed);
        const QString folder = newFolder();
        const QString path = folder + QStringLiteral("/plant-acked.json");
        writeFile(path, "{\"doses\":1}");
        m_disk.failAt = failAt;
        QString error;
        // a replacement that could not be made durable is not reported done
        QVERIFY(!DurableFile::replace(path, "{\"doses\":2}", &error));
        QCOMPARE(error, QStringLiteral("failed on purpose"));
        QCOMPARE(readAll(path), renamed ? QByteArray("{\"doses\":2}") : QByteArray("{\"doses\":1}"));
        // no temporary file stays behind
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("plant-acked.json")});
    }

    void leftOverTemporaryFileIsRemoved()
    {
        const QString folder = newFolder();
        const QString path = folder + QStringLiteral("/station.ini");
        writeFile(path, "old");
        writeFile(path + QStringLiteral(".new-0123456789ab"), "half"); // an earlier cut's
        writeFile(folder + QStringLiteral("/access.ini.new-0123456789ab"), "other");
        QVERIFY(DurableFile::replace(path, "new"));
        QCOMPARE(readAll(path), QByteArray("new"));
        // only the file's own left-overs go
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 (QStringList{QStringLiteral("access.ini.new-0123456789ab"),
                              QStringLiteral("station.ini")}));
    }

    void permissions_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("ownerOnly");
        QTest::addColumn<int>("expected"); // QFile::Permissions of the owner/group/other
        const int ownerRw = int(QFile::ReadOwner | QFile::WriteOwner);
        QTest::newRow("new, owner only") << false << true << ownerRw;
        QTest::newRow("new, readable") << false << false
                                       << int(ownerRw | QFile::ReadGroup | QFile::ReadOther);
        // a file the site set up keeps what it has
        QTest::newRow("existing 0640 stays") << true << true << int(ownerRw | QFile::ReadGroup);
    }
    void permissions()
    {
        QFETCH(bool, exists);
        QFETCH(bool, ownerOnly);
        QFETCH(int, expected);
        const QString path = newFolder() + QStringLiteral("/access.ini");
        if (exists) {
            writeFile(path, "x");
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ReadUser | QFile::WriteUser |
                                                    QFile::ReadGroup));
        }
        QVERIFY(DurableFile::replace(path, "y", nullptr, ownerOnly));
        const int mask = int(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                             QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                             QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
        QCOMPARE(int(QFile::permissions(path)) & mask, expected & mask);
    }

    void targetThatIsAFolderIsRefused()
    {
        const QString path = newFolder() + QStringLiteral("/station.ini");
        QVERIFY(QDir().mkpath(path));
        QString error;
        QVERIFY(!DurableFile::replace(path, "x", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList());
    }

    void updateIniKeepsOtherKeys()
    {
        const QString path = newFolder() + QStringLiteral("/station.ini");
        writeFile(path, "[plant]\nhost=broker.local\n[ui]\nlanguage=ru\n");
        QVERIFY(DurableFile::updateIni(path, [](QSettings& ini) {
            ini.setValue(QStringLiteral("ui/language"), QStringLiteral("en"));
            ini.setValue(QStringLiteral("passwords/master_hash"),
                         QStringLiteral("$argon2id$v=19$m=8,t=1,p=1$a,b=c"));
        }));
        QCOMPARE(m_disk.calls.size(), 4); // one replacement, nothing written in place
        const QSettings ini(path, QSettings::IniFormat);
        QCOMPARE(ini.value("plant/host").toString(), QStringLiteral("broker.local"));
        QCOMPARE(ini.value("ui/language").toString(), QStringLiteral("en"));
        // a value with commas and equal signs reads back as it was written
        QCOMPARE(ini.value("passwords/master_hash").toStringList().join(QLatin1Char(',')),
                 QStringLiteral("$argon2id$v=19$m=8,t=1,p=1$a,b=c"));
    }

    void updateIniSeesTheLatestFile()
    {
        // same size, written within the same millisecond: a reader that
        // caches the file by size and time still sees the new value
        const QString path = newFolder() + QStringLiteral("/station.ini");
        for (const char* lang : {"ru", "en", "ru", "en"}) {
            QVERIFY(DurableFile::updateIni(path, [lang](QSettings& ini) {
                ini.setValue(QStringLiteral("ui/language"), QLatin1String(lang));
            }));
            QCOMPARE(QSettings(path, QSettings::IniFormat).value("ui/language").toString(),
                     QLatin1String(lang));
        }
    }
};

QTEST_GUILESS_MAIN(TstDurableFile)
#include "tst_durablefile.moc"
