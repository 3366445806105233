// The order of the requests on a bus of several dosers. Each row is a line
// of dosers, a script of what the poll loop asks and tells, and the requests
// it gets, in order. The clock is the test's: every request sent takes
// busMs of bus time, and when nothing is due the clock jumps to the time
// the schedule names.
//
// Script words:
//   nK      ask next() K times
//   t=T     the clock reads T
//   wD:C.P  queue a write of code C, param P to doser D (tokens 1, 2, ...)
//   lostD ansD doneD   doser D lost its connection / answered / ended its
//                      full update
//   workD idleD        doser D works / is idle
//   updD               doser D starts its full update (first answer)
//   panelD             doser D's controller panel is on screen (-1: none)
//   stepped pass       passes only when asked / ask for one
// Requests: W write (#token), F fast, S slow, P probe, U full update, X the
// panel doser's next read, then doser:code.param; "-@T" nothing due before
// T, "-" nothing due at all.
#include <QRegularExpression>
#include <QTest>

#include "station/busschedule.h"

namespace
{
using Kind = BusSchedule::Kind;

// Every doser of a row polls the same lists: weight and counter, three
// slow entries, a full update of three reads.
BusSchedule::DoserReads doserReads()
{
    BusSchedule::DoserReads reads;
    reads.fast = {{0, 0}, {0, 6}};
    reads.slow = {{0, 5}, {0, 8}, {32, 0}};
    reads.fullUpdate = {{40, 0}, {41, 0}, {42, 0}};
    reads.probe = {0, 0};
    return reads;
}

QString shown(const BusSchedule::Request& r)
{
    if (r.isNone())
        return r.wakeAtMs < 0 ? QStringLiteral("-") : QStringLiteral("-@%1").arg(r.wakeAtMs);
    QString letter;
    switch (r.kind) {
    case Kind::Write:
        letter = QStringLiteral("W");
        break;
    case Kind::Fast:
        letter = QStringLiteral("F");
        break;
    case Kind::Slow:
        letter = QStringLiteral("S");
        break;
    case Kind::Probe:
        letter = QStringLiteral("P");
        break;
    case Kind::FullUpdate:
        letter = QStringLiteral("U");
        break;
    case Kind::Panel:
        letter = QStringLiteral("X");
        break;
    case Kind::None:
        break;
    }
    QString text = QStringLiteral("%1%2:%3.%4").arg(letter).arg(r.doser).arg(r.code).arg(r.param);
    if (r.kind == Kind::Write)
        text += QStringLiteral("#%1").arg(r.token);
    return text;
}

// Runs script on schedule; the requests as shown above, or the word it
// could not take.
QString run(BusSchedule& schedule, const QString& script, int busMs)
{
    QStringList out;
    qint64 now = 0;
    quint64 token = 0;
    const auto number = [](const QString& word, int from) {
        bool ok = false;
        const int n = word.mid(from).toInt(&ok);
        return ok ? n : -1;
    };
    for (const QString& word : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word.startsWith(QLatin1String("t="))) {
            now = number(word, 2);
        } else if (word.startsWith(QLatin1Char('n'))) {
            for (int k = number(word, 1); k > 0; --k) {
                const BusSchedule::Request r = schedule.next(now);
                out << shown(r);
                if (!r.isNone())
                    now += busMs;
                else if (r.wakeAtMs >= 0)
                    now = r.wakeAtMs;
            }
        } else if (word == QLatin1String("stepped")) {
            schedule.setAutoPasses(false);
        } else if (word == QLatin1String("pass")) {
            schedule.startPassNow();
        } else if (word.startsWith(QLatin1String("panel"))) {
            schedule.setPanelDoser(number(word, 5));
        } else if (word.startsWith(QLatin1String("upd"))) {
            if (!schedule.beginFullUpdate(number(word, 3), doserReads().fullUpdate))
                return QStringLiteral("refused ") + word;
        } else if (word.startsWith(QLatin1String("work"))) {
            schedule.setWorking(number(word, 4), true);
        } else if (word.startsWith(QLatin1Char('w'))) {
            const QStringList parts = word.mid(1).split(QRegularExpression(QStringLiteral("[:.]")));
            if (parts.size() != 3)
                return QStringLiteral("bad word ") + word;
            ++token;
            schedule.queueWrite(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt(),
                                token);
        } else if (word.startsWith(QLatin1String("lost"))) {
            schedule.lost(number(word, 4), now);
        } else if (word.startsWith(QLatin1String("ans"))) {
            schedule.answered(number(word, 3));
        } else if (word.startsWith(QLatin1String("done"))) {
            schedule.fullUpdateDone(number(word, 4));
        } else if (word.startsWith(QLatin1String("idle"))) {
            schedule.setWorking(number(word, 4), false);
        } else {
            return QStringLiteral("bad word ") + word;
        }
    }
    return out.join(QLatin1Char(' '));
}
} // namespace

class TestBusSchedule : public QObject
{
    Q_OBJECT
private slots:
    void order_data()
    {
        QTest::addColumn<int>("dosers");
        QTest::addColumn<int>("busMs");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("requests");

        // The single-doser poll loop: writes, the fast list, every second
        // pass one slow entry, one slow-free pass pair after the last entry.
        QTest::newRow("one doser, as the single-doser poll loop")
            << 1 << 5 << "n3 n4 n3 w0:20.0 w0:21.0 n6 n3 n4 n3 n3 n3 n4"
            << "F0:0.0 F0:0.6 -@50 "
               "F0:0.0 F0:0.6 S0:0.5 -@100 "
               "F0:0.0 F0:0.6 -@150 "
               "W0:20.0#1 W0:21.0#2 F0:0.0 F0:0.6 S0:0.8 -@200 "
               "F0:0.0 F0:0.6 -@250 "
               "F0:0.0 F0:0.6 S0:32.0 -@300 "
               "F0:0.0 F0:0.6 -@350 "
               "F0:0.0 F0:0.6 -@400 "
               "F0:0.0 F0:0.6 -@450 "
               "F0:0.0 F0:0.6 S0:0.5 -@500";

        QTest::newRow("working dosers first, slow entries doser by doser")
            << 3 << 0 << "work1 n7 work2 idle1 work0 n10"
            << "F1:0.0 F1:0.6 F0:0.0 F0:0.6 F2:0.0 F2:0.6 -@50 "
               "F0:0.0 F0:0.6 F2:0.0 F2:0.6 F1:0.0 F1:0.6 S0:0.5 S1:0.5 S2:0.5 -@100";

        QTest::newRow("lost doser probed once a second, updated while no pass is due")
            << 2 << 0 << "lost1 n3 t=990 n7 n4 t=1999 n9 ans1 n6 done1 n7"
            << "F0:0.0 F0:0.6 -@50 "
               // late: the pass owed runs at once after it
               "F0:0.0 F0:0.6 S0:0.5 F0:0.0 F0:0.6 -@991 "
               "F0:0.0 F0:0.6 S0:0.8 -@1000 P1:0.0 "
               "F0:0.0 F0:0.6 F0:0.0 F0:0.6 S0:32.0 -@2000 P1:0.0 "
               "F0:0.0 F0:0.6 U1:40.0 U1:41.0 U1:42.0 -@2050 F0:0.0 F0:0.6 "
               "-@2100 F0:0.0 F0:0.6 F1:0.0 F1:0.6 -@2150 F0:0.0";

        // Passes longer than the period: the full update takes one read
        // per pass, after the others' fast reads.
        QTest::newRow("full update between the others' fast reads on a busy bus")
            << 3 << 20 << "lost2 ans2 n17 done2 n9"
            << "F0:0.0 F0:0.6 F1:0.0 F1:0.6 U2:40.0 "
               "F0:0.0 F0:0.6 F1:0.0 F1:0.6 U2:41.0 S0:0.5 S1:0.5 "
               "F0:0.0 F0:0.6 F1:0.0 F1:0.6 U2:42.0 "
               "F0:0.0 F0:0.6 F1:0.0 F1:0.6 F2:0.0 F2:0.6 S0:0.8 S1:0.8 S2:0.5";

        QTest::newRow("writes first, also within a pass and to a lost doser")
            << 2 << 0 << "n1 w1:20.0 lost1 w1:21.0 n4"
            << "F0:0.0 W1:20.0#1 W1:21.0#2 F0:0.6 -@50";

        QTest::newRow("lost within a pass, and again during its update")
            << 2 << 0 << "n2 lost1 n2 t=1000 n6 ans1 n3 lost1 n2 t=2000 n3"
            << "F0:0.0 F0:0.6 -@50 F0:0.0 F0:0.6 S0:0.5 P1:0.0 F0:0.0 F0:0.6 F0:0.0 F0:0.6 "
               "S0:0.8 U1:40.0 -@1001 F0:0.0 F0:0.6 P1:0.0 F0:0.0";

        QTest::newRow("all dosers lost: only the probes, then the update alone")
            << 2 << 0 << "lost0 lost1 n1 n3 ans0 n4 n1"
            << "-@1000 P0:0.0 P1:0.0 -@2000 P1:0.0 U0:40.0 U0:41.0 U0:42.0 -@3000";

        // Alone on the bus a lost doser holds up no other: it stays in the
        // passes and is seen at the next pass when it answers.
        QTest::newRow("one doser lost: polled in every pass, no probes")
            << 1 << 0 << "n2 lost0 n6 t=1000 n3 ans0 n5 done0 n3"
            << "F0:0.0 F0:0.6 -@50 F0:0.0 F0:0.6 S0:0.5 -@100 F0:0.0 "
               "F0:0.6 F0:0.0 F0:0.6 "
               // the update's reads, then nothing until the caller ends it
               "U0:40.0 U0:41.0 U0:42.0 - - "
               "-@1001 F0:0.0 F0:0.6";

        QTest::newRow("first answer: the full update back to back, fast reads wait")
            << 1 << 0 << "n1 upd0 n5 done0 n3"
            << "F0:0.0 U0:40.0 U0:41.0 U0:42.0 - - -@50 F0:0.0 F0:0.6";

        QTest::newRow("panel doser read in every pass after the fast reads")
            << 2 << 0 << "panel1 n6 n7 panel-1 n3"
            << "F0:0.0 F0:0.6 F1:0.0 F1:0.6 X1:0.0 -@50 "
               "F0:0.0 F0:0.6 F1:0.0 F1:0.6 X1:0.0 S0:0.5 S1:0.5 "
               "-@100 F0:0.0 F0:0.6";

        QTest::newRow("stepped: a pass only when asked, probes and updates still go")
            << 2 << 0 << "stepped n1 pass n3 lost1 t=1000 n2 ans1 n4 pass n4"
            << "- F0:0.0 F0:0.6 F1:0.0 P1:0.0 -@2000 U1:40.0 U1:41.0 U1:42.0 - "
               "F0:0.0 F0:0.6 S0:0.5 -";

        QTest::newRow("no doser") << 0 << 0 << "n1 w0:20.0 n1"
                                  << "- -";
    }

    void order()
    {
        QFETCH(int, dosers);
        QFETCH(int, busMs);
        QFETCH(QString, script);
        QFETCH(QString, requests);
        BusSchedule schedule;
        for (int i = 0; i < dosers; ++i)
            QCOMPARE(schedule.addDoser(doserReads()), i);
        QCOMPARE(run(schedule, script, busMs), requests);
    }

    // What the poll loop learns from the schedule besides the requests.
    void connectionStates()
    {
        BusSchedule schedule;
        schedule.addDoser(doserReads());
        schedule.addDoser(doserReads());
        QCOMPARE(schedule.link(1), BusSchedule::Link::Online);
        QVERIFY(!schedule.answered(1)); // an answer of a doser online changes nothing
        QCOMPARE(schedule.fullUpdateReadsLeft(1), 0);

        schedule.lost(1, 0);
        QCOMPARE(schedule.link(1), BusSchedule::Link::Lost);
        schedule.lost(1, 700); // lost again: the probe keeps its time
        QVERIFY(schedule.answered(1));
        QCOMPARE(schedule.link(1), BusSchedule::Link::Updating);
        QCOMPARE(schedule.fullUpdateReadsLeft(1), 3);
        QVERIFY(!schedule.answered(1)); // the update has started already

        // The first pass gives doser 1 one update read after doser 0's.
        QCOMPARE(shown(schedule.next(0)), QStringLiteral("F0:0.0"));
        QCOMPARE(shown(schedule.next(0)), QStringLiteral("F0:0.6"));
        QCOMPARE(shown(schedule.next(0)), QStringLiteral("U1:40.0"));
        QCOMPARE(schedule.fullUpdateReadsLeft(1), 2);

        schedule.fullUpdateDone(0); // not updating: nothing
        QCOMPARE(schedule.link(0), BusSchedule::Link::Online);
        schedule.fullUpdateDone(1);
        QCOMPARE(schedule.link(1), BusSchedule::Link::Online);
        QCOMPARE(schedule.fullUpdateReadsLeft(1), 0);

        // Unknown dosers are refused or left alone.
        QVERIFY(!schedule.queueWrite(2, 20, 0));
        QVERIFY(!schedule.queueWrite(-1, 20, 0));
        QVERIFY(!schedule.answered(5));
        schedule.lost(5, 0);
        schedule.setWorking(5, true);
        QVERIFY(!schedule.isWorking(5));
        QCOMPARE(schedule.pendingWrites(), 0);

        schedule.setWorking(1, true);
        QVERIFY(schedule.isWorking(1));
        QVERIFY(schedule.queueWrite(1, 20, 0, 7));
        QCOMPARE(schedule.pendingWrites(), 1);
        schedule.clear();
        QCOMPARE(schedule.doserCount(), 0);
        QCOMPARE(schedule.pendingWrites(), 0);
        QVERIFY(schedule.next(0).isNone());
        QCOMPARE(schedule.next(0).wakeAtMs, qint64(-1));
    }

    // Passes longer than the period follow one another without a pause.
    void passesBackToBack()
    {
        BusSchedule schedule(1);
        schedule.addDoser(doserReads());
        QCOMPARE(run(schedule, QStringLiteral("n9"), 1),
                 QStringLiteral("F0:0.0 F0:0.6 F0:0.0 F0:0.6 S0:0.5 F0:0.0 F0:0.6 F0:0.0 F0:0.6"));
    }

    // A doser with no reads in a pass leaves the bus free until the next
    // pass falls due, also with the shortest period.
    void doserWithoutReads()
    {
        BusSchedule schedule(0);
        schedule.addDoser(BusSchedule::DoserReads{});
        const BusSchedule::Request first = schedule.next(0);
        QVERIFY(first.isNone());
        QCOMPARE(first.wakeAtMs, qint64(1));
        // Late by more than a period: the pass owed falls due at once, then
        // the grid goes on from there.
        const BusSchedule::Request later = schedule.next(10);
        QVERIFY(later.isNone());
        QCOMPARE(later.wakeAtMs, qint64(10));
        const BusSchedule::Request owed = schedule.next(10);
        QVERIFY(owed.isNone());
        QCOMPARE(owed.wakeAtMs, qint64(11));
    }
};

QTEST_GUILESS_MAIN(TestBusSchedule)
#include "tst_busschedule.moc"
