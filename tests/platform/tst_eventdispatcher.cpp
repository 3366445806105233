// The dispatcher the station's GUI thread gets: Qt's Unix one unless the
// site chose through QT_NO_GLIB; and repaints to an X display without
// shared memory unless the site chose through QT_XCB_NO_MITSHM. Each case
// runs in a child process of this test (the choice is made once, before the
// application object).
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <cstdio>
#include <cstring>

#include "platform/eventdispatcher.h"

namespace
{
constexpr int kChildTimeoutMs = 30000;
const char* const kChildArg = "--report-dispatcher";

int reportDispatcher(int argc, char** argv)
{
    EventDispatcher::chooseBeforeApplication();
    QCoreApplication app(argc, argv);
    const QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
    std::printf("%s\n", d ? d->metaObject()->className() : "none");
    std::printf("QT_XCB_NO_MITSHM=%s\n", qgetenv("QT_XCB_NO_MITSHM").constData());
    return 0;
}
} // namespace

class TestEventDispatcher : public QObject
{
    Q_OBJECT
private slots:
    void chosenDispatcher_data();
    void chosenDispatcher();
    void sharedMemoryForX_data();
    void sharedMemoryForX();

private:
    // The child's two lines: the dispatcher's class, then QT_XCB_NO_MITSHM=...
    static QStringList childReport(const QProcessEnvironment& env);
};

void TestEventDispatcher::chosenDispatcher_data()
{
    QTest::addColumn<bool>("preset");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("glib");
#ifdef Q_OS_WIN
    QSKIP("Windows has one dispatcher");
#endif
    QTest::newRow("not set: Unix dispatcher") << false << QString() << false;
    QTest::newRow("set to 1 by the site") << true << "1" << false;
    // An empty value asks Qt for GLib; the site's choice stands.
    QTest::newRow("set empty by the site") << true << "" << true;
}

void TestEventDispatcher::chosenDispatcher()
{
    QFETCH(bool, preset);
    QFETCH(QString, value);
    QFETCH(bool, glib);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_NO_GLIB"));
    if (preset)
        env.insert(QStringLiteral("QT_NO_GLIB"), value);
    const QStringList report = childReport(env);
    QCOMPARE(report.size(), 2);
    const QString name = report.first();
    QVERIFY2(!name.isEmpty() && name != QLatin1String("none"), qPrintable(name));
    // Qt's GLib dispatchers carry "Glib" in their class names, the Unix
    // ones do not.
    QCOMPARE(name.contains(QLatin1String("Glib")), glib);
}

QStringList TestEventDispatcher::childReport(const QProcessEnvironment& env)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildArg)});
    if (!child.waitForFinished(kChildTimeoutMs) || child.exitCode() != 0)
        return {};
    return QString::fromLatin1(child.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestEventDispatcher::sharedMemoryForX_data()
{
    QTest::addColumn<bool>("preset");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("seen");
#ifdef Q_OS_WIN
    QSKIP("no X display on Windows");
#endif
    QTest::newRow("not set: none") << false << QString() << "1";
    // Qt reads any value as "no shared memory"; the site's stays as it is.
    QTest::newRow("set by the site") << true << "yes" << "yes";
    QTest::newRow("set empty by the site") << true << "" << "";
}

void TestEventDispatcher::sharedMemoryForX()
{
    QFETCH(bool, preset);
    QFETCH(QString, value);
    QFETCH(QString, seen);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_XCB_NO_MITSHM"));
    if (preset)
        env.insert(QStringLiteral("QT_XCB_NO_MITSHM"), value);
    const QStringList report = childReport(env);
    QCOMPARE(report.size(), 2);
    QCOMPARE(report.at(1), QStringLiteral("QT_XCB_NO_MITSHM=") + seen);
}

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], kChildArg) == 0)
        return reportDispatcher(argc, argv);
    QCoreApplication app(argc, argv);
    TestEventDispatcher test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_eventdispatcher.moc"
