// The bus test window beside the running line: the main window against the
// simulated controller (b358-sim on a pseudo-terminal, driven through its
// standard input). While the test window is open the line keeps polling, so
// every dose the controller makes meanwhile is booked as its own Task row
// with the dose's weight; the window's own requests, sent between the poll
// requests, each get their own reply shown, and no reply of the line's
// requests reaches the window.
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "app/mainwindow.h"
#include "bus/serialport.h"
#include "bus/velk21link.h"
#include "common/modalanswerer.h"
#include "common/simprocess.h"
#include "devices/velk21device.h"
#include "line/linecore.h"
#include "station/doserstation.h"
#include "storage/sqlitedatabase.h"
#include "ui/protocoltestwindow.h"
#include "ui/testtoolconvert.h"
#include "ui_protocoltestwindow.h"

namespace
{
// Generous limits for a loaded machine; every wait ends as soon as its
// condition holds (never asserted as times).
constexpr int kConnectTimeoutMs = 20000;
constexpr int kDoseTimeoutMs = 30000;
constexpr int kReplyTimeoutMs = 5000;
// Requests sent for one real reply at most.
constexpr int kAttempts = 5;
// Doses made while the window is open.
constexpr int kDoses = 4;
// The simulator's weight counters count tenths of a kilogram (one decimal
// at first power-up).
constexpr double kCounterStepKg = 0.1;
// The shift weight counter, read by hand from the window.
constexpr quint8 kCountersCode = 0;
constexpr quint8 kShiftWeightIndex = 3;
} // namespace

class TestTestWindowLine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    SimTest::Sim m_sim;

    QString sim(const QString& command) { return m_sim.command(command); }
    qint64 simField(const QString& key)
    {
        for (const QString& p : sim(QStringLiteral("status")).split(QLatin1Char(' ')))
            if (p.startsWith(key + QLatin1Char('=')))
                return p.mid(key.size() + 1).toLongLong();
        return -1;
    }
    QStringList rows(const QString& sql, const QStringList& args = {})
    {
        SqliteDatabase db(m_home.path() + QStringLiteral("/data/data.sqlite"));
        return db.query(sql, args) == 0 ? db.values() : QStringList{QStringLiteral("?")};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("LINE_STATION_HOME", m_home.path().toLocal8Bit());
        QVERIFY2(m_sim.start({QStringLiteral("--stdin"), QStringLiteral("--wire-time")}),
                 "the simulator (LINE_STATION_SIM) did not start");
        // quick filling and a short upload: a hand cycle is one dose
        for (const char* c : {"set 63 0 16", "set 80 0 0.2"})
            QVERIFY2(sim(QString::fromLatin1(c)).startsWith(QLatin1String("ok")), c);
        qputenv("LINE_STATION_COM1", m_sim.path.toLocal8Bit());
    }

    void dosesWhileTheWindowIsOpenAreBookedOneByOne()
    {
        ModalAnswerer answerer;
        MainWindow window;
        window.show();
        window.initAfterShow();
        QCOMPARE(answerer.texts(), QStringList{});
        LineCore* line = window.line();
        DoserStation* station = window.station();
        QTRY_VERIFY_WITH_TIMEOUT(line->call([station] {
            return !station->doser(0)->needsChecking() && station->valuesCurrent(0);
        }),
                                 kConnectTimeoutMs);
        const QString refusal = line->call([station] { return station->startNewPeriod(0); });
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
        QTRY_VERIFY_WITH_TIMEOUT(line->snapshot(0).record.batchId > 0, kConnectTimeoutMs);
        const QString batch = QString::number(line->snapshot(0).record.batchId);
        const QString taskCount = QStringLiteral("SELECT COUNT(*) FROM Task WHERE batch_id = ?");
        QCOMPARE(rows(taskCount, {batch}), QStringList{QStringLiteral("0")});

        window.showVelk21TestGui();
        ProtocolTestWindow* gui = window.testGui();
        QVERIFY(gui->isVisible());
        Ui::ProtocolTestWindowClass* form = gui->form();
        // Every reply the window's link hands over, as the window gets it.
        struct Reply {
            quint32 number;
            quint32 expected;
            quint8 code;
            quint8 index;
            quint8 sender;
            int origin;
        };
        QList<Reply> replies;
        QObject receiver;
        connect(gui->link(), &VELK21Link::replyPacketReceived, &receiver,
                [&replies](VELK21DataPacket p, quint32 number, quint32 expected) {
                    replies.append({number, expected, p.code, p.index, p.ao, p.packetOrigin});
                });
        // A read of the shift weight counter, by hand.
        form->addresLineEdit_1->setText(QStringLiteral("1"));
        form->ao->setText(QStringLiteral("1f"));
        form->code->setText(TestToolConvert::hexText(kCountersCode));
        form->index->setText(TestToolConvert::hexText(kShiftWeightIndex));
        int sent = 0;
        const auto sendAndAwaitReply = [&] {
            form->sendCommandButton->click();
            ++sent;
            QTRY_COMPARE_WITH_TIMEOUT(replies.size(), sent, kReplyTimeoutMs);
        };

        QList<double> doses;
        for (int i = 1; i <= kDoses; ++i) {
            const qint64 doneBefore = simField(QStringLiteral("shift_doses"));
            const qint64 weightBefore = simField(QStringLiteral("total_weight"));
            QVERIFY(sim(QStringLiteral("set 40 0 1")).startsWith(QLatin1String("ok")));
            // The window's requests go on while the controller doses, one
            // at a time, each awaiting its reply; the dose ends the loop.
            const qint64 end = SimTest::nowMs() + kDoseTimeoutMs;
            do
                sendAndAwaitReply();
            while (simField(QStringLiteral("shift_doses")) == doneBefore && SimTest::nowMs() < end);
            QCOMPARE(simField(QStringLiteral("shift_doses")), doneBefore + 1);
            QTRY_VERIFY_WITH_TIMEOUT(simField(QStringLiteral("phase")) == 0, kDoseTimeoutMs);
            doses << (simField(QStringLiteral("total_weight")) - weightBefore) * kCounterStepKg;
            // Booked while the window is open, before the next dose starts.
            QTRY_COMPARE_WITH_TIMEOUT(rows(taskCount, {batch}), QStringList{QString::number(i)},
                                      kDoseTimeoutMs);
            QVERIFY(window.isKernelRunning());

            // The window's request shows its own reply: the counter the
            // controller has now (asked again should the controller leave a
            // request unanswered).
            for (int attempt = 0; attempt < kAttempts; ++attempt) {
                sendAndAwaitReply();
                if (replies.last().origin == int(Velk21::OriginWire))
                    break;
            }
            QCOMPARE(replies.last().origin, int(Velk21::OriginWire));
            QTRY_COMPARE(form->code_2->text(), TestToolConvert::hexText(kCountersCode));
            QCOMPARE(form->index_2->text(), TestToolConvert::hexText(kShiftWeightIndex));
            QCOMPARE(form->data4_13_2->text(),
                     QString::number(simField(QStringLiteral("shift_weight"))));
            QVERIFY(!form->goodSignalLabel->isHidden());
        }
        const int pollTimeouts = line->call([station] { return station->pollLoop()->timeouts(); });
        int unanswered = 0;
        for (const Reply& r : std::as_const(replies))
            unanswered += r.origin == int(Velk21::OriginNoAnswer) ? 1 : 0;
        qInfo("%d doses, %d requests sent from the test window meanwhile, %d unanswered; "
              "%d poll requests unanswered",
              kDoses, sent, unanswered, pollTimeouts);
        // One reply per request, each the answer of the controller asked to
        // the command asked: none of the line's replies reached the window.
        // (A request the controller left unanswered ends in the no-answer
        // packet of that request: on this shared machine a rare one does.)
        for (const Reply& r : std::as_const(replies)) {
            const bool wire = r.origin == int(Velk21::OriginWire);
            QVERIFY(wire || r.origin == int(Velk21::OriginNoAnswer));
            QCOMPARE(r.number, wire ? 1u : 0u);
            QCOMPARE(r.expected, 1u);
            QCOMPARE(int(r.sender), 1);
            QCOMPARE(r.code, kCountersCode);
            QCOMPARE(r.index, kShiftWeightIndex);
        }
        auto* status = window.findChild<QLabel*>(QStringLiteral("controllerStatus"));
        QCOMPARE(status->text(), QStringLiteral("контроллер: связь есть"));
        form->closePushButton->click();
        QVERIFY(!gui->isVisible());

        // One row per dose, each the dose's weight.
        const QStringList booked = rows(
            QStringLiteral("SELECT uploaded_weight FROM Task WHERE batch_id = ? ORDER BY id"),
            {batch});
        QCOMPARE(booked.size(), kDoses);
        for (int i = 0; i < kDoses; ++i)
            QVERIFY2(qAbs(booked.at(i).toDouble() - doses.at(i)) < 1e-6,
                     qPrintable(QStringLiteral("row %1: %2 kg, dose %3 kg")
                                    .arg(i + 1)
                                    .arg(booked.at(i))
                                    .arg(doses.at(i))));
        QVERIFY(doses.first() > 0);
        window.close();
    }
};

QTEST_MAIN(TestTestWindowLine)
#include "tst_testwindowline.moc"
