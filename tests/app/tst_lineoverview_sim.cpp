// The screen of a line of three dosers against one simulator playing the
// three controllers, the line on its own thread as at the site: what the
// main page of the doser chosen on the overview writes reaches that
// controller only, and "stop all" stops the working controllers and leaves
// the others alone, with one event-log line for each stop.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sodium.h>

#include "access/accesssession.h"
#include "app/mainwindow.h"
#include "common/modalanswerer.h"
#include "common/simprocess.h"
#include "line/linecore.h"
#include "platform/homepaths.h"
#include "storage/accesspasswords.h"
#include "storage/accessstore.h"
#include "storage/sqlitedatabase.h"
#include "ui/accessbutton.h"
#include "ui/lineoverview.h"
#include "ui_mainwindow.h"
#include "widgets/commandlineedit.h"
#include "widgets/commandpushbutton.h"
#include "widgets/dosertile.h"

namespace
{
// Limits of the waits for the line (never asserted as times).
constexpr int kConnectTimeoutMs = 20000;
constexpr int kCommandTimeoutMs = 10000;
constexpr int kDosers = 3;
} // namespace

class LineOverviewSimTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    SimTest::Sim m_sim;
    std::unique_ptr<MainWindow> m_line;
    std::unique_ptr<SqliteDatabase> m_users;
    std::unique_ptr<AccessStore> m_store;

    QString sim(const QString& command) { return m_sim.controlCommand(command); }
    // The controller's answer to "get code 0" ("ok get 32 0 10.0").
    QString simValue(int doser, int code)
    {
        return sim(QStringLiteral("@%1.0.0.0 get %2 0").arg(doser).arg(code));
    }
    // Status bit 1 of the controller's replies: it works.
    bool simWorking(int doser)
    {
        const QString status = sim(QStringLiteral("@%1.0.0.0 status").arg(doser));
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("status=0x([0-9a-fA-F]+)")).match(status);
        return m.hasMatch() && (m.captured(1).toInt(nullptr, 16) & 0x2) != 0;
    }
    QStringList logTexts()
    {
        SqliteDatabase log(m_home.path() + QStringLiteral("/data/log.sqlite"));
        if (log.query(QStringLiteral("SELECT log_str FROM Log ORDER BY id")) != 0)
            return {QStringLiteral("<no log>")};
        return log.values();
    }
    void tap(QWidget* w)
    {
        QVERIFY(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }

private slots:
    void initTestCase()
    {
        AccessPasswords::setHashCostForTests(crypto_pwhash_OPSLIMIT_MIN,
                                             crypto_pwhash_MEMLIMIT_MIN);
        QVERIFY(m_home.isValid());
        qputenv("LINE_STATION_HOME", m_home.path().toLocal8Bit());
        QVERIFY(QDir().mkpath(HomePaths::settingsDir()));
        QFile ini(HomePaths::settingsDir() + QStringLiteral("/line.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[line]\ndosers=1.0.0.0, 2.0.0.0, 3.0.0.0\n");
        ini.close();
        QStringList addresses;
        for (int k = 1; k <= kDosers; ++k)
            addresses << QStringLiteral("--address") << QStringLiteral("%1.0.0.0").arg(k);
        QVERIFY2(m_sim.startWithControl(m_home.path(), addresses), "b358-sim did not start");
        qputenv("LINE_STATION_COM1", m_sim.path.toLocal8Bit());

        LineConfig config = LineConfig::site();
        QVERIFY(config.readLineIni());
        ModalAnswerer answerer;
        m_line = std::make_unique<MainWindow>(config);
        m_line->show();
        m_line->initAfterShow();
        QVERIFY2(answerer.texts().isEmpty(), qPrintable(answerer.texts().join(u'|')));
        QVERIFY(m_line->lineOverview());
        QCOMPARE(m_line->lineOverview()->tileCount(), kDosers);
        for (int j = 0; j < kDosers; ++j)
            QTRY_VERIFY_WITH_TIMEOUT(m_line->line()->snapshot(j).freshness.isCurrent(),
                                     kConnectTimeoutMs);

        // the technologist, on a user database of the test
        AccessSession* session = m_line->form()->accessLevel->session();
        m_users = std::make_unique<SqliteDatabase>(m_home.path() + QStringLiteral("/u.sqlite"));
        m_store = std::make_unique<AccessStore>(m_users.get());
        QVERIFY(m_store->prepare());
        session->setStore(m_store.get());
        QVERIFY(m_store->setPassword(AccessLevel::ACCESS_TECHNOLOGIST, QStringLiteral("pw")));
        QCOMPARE(session->login(AccessLevel::ACCESS_TECHNOLOGIST, QStringLiteral("pw")).outcome,
                 AccessSession::Outcome::Accepted);
        m_line->userLoggedIn(AccessLevel::ACCESS_TECHNOLOGIST);
    }
    void cleanupTestCase()
    {
        m_line.reset();
        m_store.reset();
        m_users.reset();
    }

    // The dose weight entered on doser 3's page is written to controller 3
    // only.
    void entryReachesTheChosenController()
    {
        const QString before = QStringLiteral("ok get 32 0 10.0");
        for (int k = 1; k <= kDosers; ++k)
            QCOMPARE(simValue(k, 32), before);
        m_line->showLineOverview();
        tap(m_line->lineOverview()->tile(2));
        QCOMPARE(m_line->chosenDoser(), 2);
        ModalAnswerer answerer;
        emit m_line->form()->doseWeightLineEdit->textEntered(QStringLiteral("12.5"), QString(),
                                                             QString());
        QTRY_COMPARE_WITH_TIMEOUT(simValue(3, 32), QStringLiteral("ok get 32 0 12.5"),
                                  kCommandTimeoutMs);
        QCOMPARE(simValue(1, 32), before);
        QCOMPARE(simValue(2, 32), before);
        // and the page shows doser 3's value as read back
        QTRY_COMPARE_WITH_TIMEOUT(m_line->form()->doseWeightLineEdit->text(),
                                  QStringLiteral("12.5"), kCommandTimeoutMs);
        QVERIFY2(answerer.texts().isEmpty(), qPrintable(answerer.texts().join(u'|')));
    }

    // Dosers 1 and 2 started from their pages; "stop all" stops them and
    // logs each; doser 3, never started, gets no stop and no line.
    void stopAllStopsTheWorkingControllers()
    {
        for (int j : {0, 1}) {
            m_line->showLineOverview();
            tap(m_line->lineOverview()->tile(j));
            QCOMPARE(m_line->chosenDoser(), j);
            emit m_line->form()->startWork_1->commandEntered(QString(), QString());
        }
        QTRY_VERIFY_WITH_TIMEOUT(simWorking(1) && simWorking(2), kCommandTimeoutMs);
        QVERIFY(!simWorking(3));
        m_line->showLineOverview();
        QVERIFY(m_line->lineOverview()->stopAllButton()->isEnabled());
        const int logged = int(logTexts().size());
        ModalAnswerer answerer;
        tap(m_line->lineOverview()->stopAllButton());
        QCOMPARE(answerer.texts(), QStringList{"остановить все работающие дозаторы?"});
        QTRY_VERIFY_WITH_TIMEOUT(!simWorking(1) && !simWorking(2), kCommandTimeoutMs);
        // the screen's records follow
        for (int j : {0, 1})
            QTRY_VERIFY_WITH_TIMEOUT(!m_line->line()->snapshot(j).record.isWorking,
                                     kCommandTimeoutMs);
        const QStringList lines = logTexts().mid(logged);
        const auto count = [&lines](const QString& part) {
            return int(std::count_if(lines.begin(), lines.end(),
                                     [&part](const QString& l) { return l.contains(part); }));
        };
        QCOMPARE(count(QStringLiteral("дозатор 1: стоп всех дозаторов: останов отправлен "
                                      "(уровень: технолог)")),
                 1);
        QCOMPARE(count(QStringLiteral("дозатор 2: стоп всех дозаторов: останов отправлен "
                                      "(уровень: технолог)")),
                 1);
        QCOMPARE(count(QStringLiteral("дозатор 3:")), 0);
    }
};

QTEST_MAIN(LineOverviewSimTest)
#include "tst_lineoverview_sim.moc"
