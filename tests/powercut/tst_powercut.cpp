// The disk model of the power-cut harness loses what a disk loses: a commit
// SQLite did not make durable (synchronous OFF, or the rollback journal's
// removal under FULL), and a file replaced without a sync of its folder;
// what was made durable survives every cut.
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/durablefile.h"
#include "powercut/powercut.h"
#include "storage/sqlitedatabase.h"

class TstPowerCut : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_n = 0;

    QString newFolder()
    {
        const QString f = m_dir.filePath(QStringLiteral("f%1").arg(++m_n));
        QDir().mkpath(f);
        return QDir(f).absolutePath();
    }
    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        PowerCut::install({m_dir.path()});
    }

    // One commit, then the power goes at the first operation of the next
    // one (drop: nothing unsynced survives).
    void lastCommit_data()
    {
        QTest::addColumn<QString>("journal");
        QTest::addColumn<QString>("synchronous");
        QTest::addColumn<bool>("kept");
        QTest::newRow("rollback journal, OFF") << "DELETE" << "OFF" << false;
        // the journal's removal is not synced: it comes back and rolls the
        // commit back
        QTest::newRow("rollback journal, FULL") << "DELETE" << "FULL" << false;
        QTest::newRow("rollback journal, EXTRA") << "DELETE" << "EXTRA" << true;
        QTest::newRow("WAL, NORMAL") << "WAL" << "NORMAL" << false;
        QTest::newRow("WAL, FULL") << "WAL" << "FULL" << true;
    }
    void lastCommit()
    {
        QFETCH(QString, journal);
        QFETCH(QString, synchronous);
        QFETCH(bool, kept);
        const QString path = newFolder() + QStringLiteral("/t.sqlite");
        PowerCut::powerOn();
        {
            SqliteDatabase db(path);
            QCOMPARE(db.query(QStringLiteral("PRAGMA journal_mode=%1;").arg(journal)), 0);
            QCOMPARE(db.query(QStringLiteral("CREATE TABLE T (x TEXT);")), 0);
        }
        PowerCut::powerOn(); // all of that is on the disk
        {
            SqliteDatabase db(path);
            QCOMPARE(db.query(QStringLiteral("PRAGMA synchronous=%1;").arg(synchronous)), 0);
            QCOMPARE(db.query(QStringLiteral("BEGIN;INSERT INTO T VALUES ('a');COMMIT;")), 0);
            PowerCut::arm(1, PowerCut::CutMode::Drop, 1);
            QVERIFY(db.query(QStringLiteral("BEGIN;INSERT INTO T VALUES ('b');COMMIT;")) != 0);
            QVERIFY(PowerCut::isOff());
        }
        PowerCut::cut();
        PowerCut::powerOn();
        SqliteDatabase after(path);
        QCOMPARE(after.query(QStringLiteral("PRAGMA integrity_check;")), 0);
        QCOMPARE(after.value(0, 0), QStringLiteral("ok"));
        QCOMPARE(after.query(QStringLiteral("SELECT COUNT(*) FROM T WHERE x = 'a';")), 0);
        QCOMPARE(after.value(0, 0), kept ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(after.query(QStringLiteral("SELECT COUNT(*) FROM T WHERE x = 'b';")), 0);
        QCOMPARE(after.value(0, 0), QStringLiteral("0"));
    }

    // A file replaced, then a cut at once: DurableFile's replacement
    // survives; QSaveFile's (synced, renamed, folder not synced) and a plain
    // rewrite come back as the old file.
    void replacedFile_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<bool>("kept");
        QTest::newRow("DurableFile") << "durable" << true;
        QTest::newRow("QSaveFile") << "savefile" << false;
        QTest::newRow("QFile in place") << "inplace" << false;
    }
    void replacedFile()
    {
        QFETCH(QString, writer);
        QFETCH(bool, kept);
        const QString path = m_dir.filePath(QStringLiteral("r%1.ini").arg(++m_n));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        PowerCut::powerOn();
        if (writer == "durable") {
            QVERIFY(DurableFile::replace(path, "new"));
        } else if (writer == "savefile") {
            QSaveFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("new");
            QVERIFY(f.commit());
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("new");
        }
        QCOMPARE(readAll(path), QByteArray("new"));
        PowerCut::arm(1, PowerCut::CutMode::Drop, 1);
        PowerCut::cut();
        QCOMPARE(readAll(path), kept ? QByteArray("new") : QByteArray("old"));
        // no temporary file of the writer is left in the folder
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("r%1.ini*").arg(m_n)}, QDir::Files),
                 QStringList{QStringLiteral("r%1.ini").arg(m_n)});
    }

    // A cut in the middle of a replacement, at each of its operations and in
    // both modes: the file is the old or the new one, whole.
    void replacementCutAnywhere()
    {
        for (int op = 1; op <= 4; ++op) {
            for (auto mode : {PowerCut::CutMode::Drop, PowerCut::CutMode::Tear}) {
                for (std::uint64_t seed = 1; seed <= 8; ++seed) {
                    const QString path = m_dir.filePath(QStringLiteral("c%1.json").arg(++m_n));
                    const QByteArray old(700, 'o'); // more than one sector
                    const QByteArray fresh(900, 'n');
                    {
                        QFile f(path);
                        QVERIFY(f.open(QIODevice::WriteOnly));
                        f.write(old);
                    }
                    PowerCut::powerOn();
                    PowerCut::arm(op, mode, seed);
                    const bool done = DurableFile::replace(path, fresh);
                    QVERIFY(!done);
                    PowerCut::cut();
                    const QByteArray after = readAll(path);
                    QVERIFY2(after == old || after == fresh,
                             qPrintable(QStringLiteral("op %1 seed %2: %3 bytes")
                                            .arg(op)
                                            .arg(seed)
                                            .arg(after.size())));
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TstPowerCut)
#include "tst_powercut.moc"
