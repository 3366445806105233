// The bus device: requests, reply acceptance, status processing with its
// announce-once rules, connection loss, the full update.
#include "devices/velk21device.h"

#include <QtTest>

#include "bus/serialport.h"
#include "velk21fixture.h"

// Registers CommandData with the meta-type system, so that writeCodesByTableDataType_data can hold
// it in a column and QFETCH can read it back.
Q_DECLARE_METATYPE(CommandData)

using namespace fixture;

namespace
{
// Bus device with a fixed seven-entry command table, one-millisecond switch waits and a counter of
// replyHook calls. Each test builds its own instance on the shared port, so the announce-once
// memory and the no-answer count start fresh every time.
class TestDevice : public VELK21Device
{
public:
    TestDevice(SerialPort* port, int a0 = 1, int a1 = 0, int a2 = 0, int a3 = 0,
               bool routed = false)
        : VELK21Device(port, a0, a1, a2, a3, routed, true, true)
    {
        // Short switch waits keep the tests quick; the rules are the same.
        setFastPollInterval(1);
        setCheckPollInterval(1);
        // Called from this constructor so the override below fills the table; a virtual call made
        // while the base part is still being constructed would not reach TestDevice's version.
        createCommands();
    }
    // Counts replyHook calls. Own replies and no-answer packets raise it: three calls in
    // answerCarriesReadingAndAddress. Foreign replies and unknown codes leave it at 0.
    int hooks = 0;
    // The table's order is the order a full update reads in: (0,0), (0,6), (32,0), (64,0), (65,0).
    // The third argument is the data type the write path codes by: 32 (type 2) goes out as fixed
    // point with a decimal count, 17 (type 4) as a plain integer.
    void createCommands() override
    {
        addCommand(0, 0, 0, VELK21Command::UNCNOWNCOMANDTYPE, "вес");
        addCommand(0, 6, 4, VELK21Command::UNCNOWNCOMANDTYPE, "вес всего");
        // Actions 17 and 30 are kept out of the full update, so an update sends five requests for
        // the seven entries.
        addCommand(17, 0, 4, VELK21Command::UNCNOWNCOMANDTYPE, "сбросить ошибку")
            ->setFullUpdate(false);
        // Code 30 is also what packetFor's "c" token replies with; such a reply is announced as
        // error 0, the lost-link text.
        addCommand(30, 0, 4, VELK21Command::UNCNOWNCOMANDTYPE, "ошибка связи с подуровнем")
            ->setFullUpdate(false);
        addCommand(32, 0, 2, VELK21Command::UNCNOWNCOMANDTYPE, "вес дозы НЕТТО,");
        addCommand(64, 0, 4, VELK21Command::UNCNOWNCOMANDTYPE, "знаков после запятой, вес");
        addCommand(65, 0, 4, VELK21Command::UNCNOWNCOMANDTYPE, "единица измерения веса");
    }
    // Kept apart from the constructor so that noTextsNoAnnouncements can check a device that has
    // no texts at all. Error 0 is the text used both for a lost link and for code 30 replies.
    void fillTexts()
    {
        setErrorText(0, "Нет связи");
        setErrorText(3, "Нет питания в силовых цепях");
        setErrorText(10, "Тайм-аут концевика открытия шиберной задвижки");
        setStateText(0, "готов к работе");
        setStateText(4, "набор дозы");
        setStateText(8, "разгрузка дозы");
    }

protected:
    // In these tests it is raised only for replies the device accepts as its own and whose code is
    // in its table.
    void replyHook(const VELK21DataPacket&, quint32, quint32) override { ++hooks; }
};

// Collects the announcements of a device as "E<n>:<text>" and "S<n>:<text>".
struct Announcements : QObject {
    QStringList list;
    // Records both signals in arrival order, so a test compares the whole interleaving of errors
    // and states. The connections use this object as their context and end when it is destroyed.
    explicit Announcements(VELK21Device* d)
    {
        connect(d, &VELK21Device::errorReported, this, [this](qint32 n, QString t, BusAddress) {
            list << QString("E%1:%2").arg(n).arg(t);
        });
        connect(d, &VELK21Device::stateReported, this, [this](qint32 n, QString t, BusAddress) {
            list << QString("S%1:%2").arg(n).arg(t);
        });
    }
};

// One packet of a sequence, written "e3" (error 3), "s4" (state 4), "c30"
// (sub-level link error), "n" (no answer).
VELK21DataPacket packetFor(const QString& token)
{
    // The number after the letter: "e3" gives 3 and so reply(0, 0, 0x80, 3), the 0x80 status
    // marking an error with text number 3. "s4" gives status 0 with state number 4. For "c" and
    // "n" the number is not used.
    const int n = token.mid(1).toInt();
    switch (token.at(0).toLatin1()) {
    case 'e':
        return reply(0, 0, 0x80, quint8(n));
    case 's':
        return reply(0, 0, 0x00, quint8(n));
    case 'c':
        return reply(30, 0, 0x00, 5);
    default:
        // Any letter other than e, s or c yields a no-answer packet, so "n" is only a convention.
        return noAnswer(0, 0);
    }
}
} // namespace

class TestVelk21Device : public QObject
{
    Q_OBJECT
private slots:
    void announceOnce_data();
    void announceOnce();
    void noTextsNoAnnouncements();
    void noAnswerLimit_data();
    void noAnswerLimit();
    void acceptsOnlyItsOwnReplies();
    void fullRouteNoAnswerMatchedByDestination();
    void statusBitsAnnouncedOnChange();
    void noAnswerLeavesStatusBitsAlone();
    void unknownReplyGivesStatusOnly();
    void answerCarriesReadingAndAddress();
    void valuesAnnouncedForBoundWidgets();
    void readRequest();
    void unknownCommandSendsNothing();
    void writeCodesByTableDataType_data();
    void writeCodesByTableDataType();
    void notANumberSendsNothing();
    void deviceNumber_data();
    void deviceNumber();
    void fullUpdateReadsEachCommandOnce();
    void fullUpdateAbortsOnLostConnection();
    void fullUpdateAbortsOnSilence();
    void fullUpdateOnlyWhenNeeded();
    void deviceDeletedDuringFullUpdate();

private:
    SerialPort m_port; // never opened: the link refuses to send, tests watch requestSignal
};

// Each row pairs a token sequence with the exact announcements expected. An error or state is
// announced once while it repeats. Another error, an error-free reply or a state change re-arms
// it. An unknown number gets the generated text "Ошибка номер n".
void TestVelk21Device::announceOnce_data()
{
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<QStringList>("expected");
    const QString e3 = "E3:Нет питания в силовых цепях";
    const QString e10 = "E10:Тайм-аут концевика открытия шиберной задвижки";
    const QString s4 = "S4:набор дозы";
    const QString s8 = "S8:разгрузка дозы";
    QTest::newRow("same error ten times") << "e3 e3 e3 e3 e3 e3 e3 e3 e3 e3" << QStringList{e3};
    QTest::newRow("again after error-free reply") << "e3 e3 s99 e3" << QStringList{e3, e3};
    QTest::newRow("again after another error") << "e3 e10 e3" << QStringList{e3, e10, e3};
    // Three e50 replies give one generated text, just as repeats of a known error give one
    // announcement.
    QTest::newRow("unknown error once") << "e50 e50 e50" << QStringList{"E50:Ошибка номер 50"};
    QTest::newRow("unknown again after other unknown")
        << "e50 e51 e50"
        << QStringList{"E50:Ошибка номер 50", "E51:Ошибка номер 51", "E50:Ошибка номер 50"};
    QTest::newRow("unknown again after error-free")
        << "e50 s99 e50" << QStringList{"E50:Ошибка номер 50", "E50:Ошибка номер 50"};
    // Unlike an error-free reply or another unknown error, a known error in between does not
    // re-arm the unknown one: the second e50 stays silent.
    QTest::newRow("unknown then known") << "e50 e3 e50" << QStringList{"E50:Ошибка номер 50", e3};
    QTest::newRow("state once") << "s4 s4 s4" << QStringList{s4};
    QTest::newRow("state change and back") << "s4 s8 s4" << QStringList{s4, s8, s4};
    // State 99 has no text, so it is never announced; yet it clears the memory of state 4, and the
    // last s4 is announced again.
    QTest::newRow("state without text never, but re-arms")
        << "s4 s99 s99 s4" << QStringList{s4, s4};
    QTest::newRow("state again after error") << "s4 e3 s4" << QStringList{s4, e3, s4};
    QTest::newRow("state again after unknown error")
        << "s4 e50 e50 s4" << QStringList{s4, "E50:Ошибка номер 50", s4};
    // The link-error code maps to error 0; the ntxt 5 in packetFor's "c" reply is not what gets
    // announced.
    QTest::newRow("sub-level link error counts as error 0")
        << "c30 c30" << QStringList{"E0:Нет связи"};
}

void TestVelk21Device::announceOnce()
{
    QFETCH(QString, sequence);
    QFETCH(QStringList, expected);
    // A fresh device for each row, so no announcement memory carries over from the row before.
    TestDevice d(&m_port);
    d.fillTexts();
    Announcements a(&d);
    for (const QString& token : sequence.split(' '))
        deliver(d, packetFor(token));
    QCOMPARE(a.list, expected);
}

void TestVelk21Device::noTextsNoAnnouncements()
{
    TestDevice d(&m_port);
    Announcements a(&d);
    for (const QString& token : QString("e3 s4 e50 s0").split(' '))
        deliver(d, packetFor(token));
    // Without fillTexts nothing is announced, not even the generated text for the unknown e50.
    QVERIFY(a.list.isEmpty());
}

// With a limit of 5: "five" reaches the limit once. Nine no-answers are 5 and then 4, because the
// count restarts after a loss. Ten reach the limit twice, but error 0 is announced only once under
// the announce-once rule. Any reply, error or not, resets the count, so 3 then 4 never trips it.
void TestVelk21Device::noAnswerLimit_data()
{
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<int>("lost");      // connectionLost
    QTest::addColumn<int>("announced"); // errorReported(0, "Нет связи")
    QTest::addColumn<bool>("needsChecking");
    QTest::newRow("four then a reply") << "n n n n s0" << 0 << 0 << false;
    QTest::newRow("five") << "n n n n n" << 1 << 1 << true;
    QTest::newRow("count restarts") << "n n n n n n n n n" << 1 << 1 << true;
    QTest::newRow("ten") << "n n n n n n n n n n" << 2 << 1 << true;
    QTest::newRow("reply in between") << "n n n s0 n n n n" << 0 << 0 << false;
    QTest::newRow("error reply resets the count") << "n n n e3 n n n n" << 0 << 0 << false;
}

void TestVelk21Device::noAnswerLimit()
{
    QFETCH(QString, sequence);
    QFETCH(int, lost);
    QFETCH(int, announced);
    QFETCH(bool, needsChecking);
    TestDevice d(&m_port);
    d.fillTexts();
    d.setNoAnswerLimit(5);
    // Starts from a checked state, so needsChecking after the run shows whether a loss was
    // registered.
    d.setDeviceNeedToBeChecked(false);
    QSignalSpy lostSpy(&d, &VELK21Device::connectionLost);
    QSignalSpy errors(&d, &VELK21Device::errorReported);
    for (const QString& token : sequence.split(' '))
        deliver(d, packetFor(token));
    QCOMPARE(lostSpy.count(), lost);
    if (lost)
        QCOMPARE(lostSpy.at(0).at(0).toString(), QString("Нет связи"));
    // Only error 0 with its lost-link text counts; the e3 row's own error announcement is filtered
    // out here.
    int zeroErrors = 0;
    for (const auto& args : errors)
        zeroErrors += args.at(0).toInt() == 0 && args.at(1).toString() == "Нет связи";
    QCOMPARE(zeroErrors, announced);
    QCOMPARE(d.needsChecking(), needsChecking);
}

void TestVelk21Device::acceptsOnlyItsOwnReplies()
{
    TestDevice d(&m_port);
    d.fillTexts();
    QList<QSignalSpy*> spies{new QSignalSpy(&d, &VELK21Device::connectionRestored),
                             new QSignalSpy(&d, &VELK21Device::errorReset),
                             new QSignalSpy(&d, &VELK21Device::handModeChanged),
                             new QSignalSpy(&d, &VELK21Device::workingChanged),
                             new QSignalSpy(&d, &VELK21Device::stateReported),
                             new QSignalSpy(&d, &VELK21Device::answerReceived)};
    // A reply and a no-answer with ao 2 belong to another controller: they raise no signal and no
    // hook call. The same reply with ao 1 then fires each of the six watched signals exactly once.
    deliver(d, reply(0, 0, 0x02, 4, 0, 2)); // ao 2: another controller
    deliver(d, noAnswer(0, 0, 2));
    for (QSignalSpy* s : spies)
        QCOMPARE(s->count(), 0);
    QCOMPARE(d.hooks, 0);
    deliver(d, reply(0, 0, 0x02, 4));
    for (QSignalSpy* s : spies)
        QCOMPARE(s->count(), 1);
    qDeleteAll(spies);
}

// A routed device matches no-answer packets by the first three address levels of the destination,
// not by ao alone. 3.1.2 is accepted; 3.1.5, with the same ao 3, is ignored.
void TestVelk21Device::fullRouteNoAnswerMatchedByDestination()
{
    TestDevice d(&m_port, 3, 1, 2, 0, true);
    QSignalSpy answers(&d, &VELK21Device::answerReceived);
    VELK21DataPacket p = reply(30, 0, 0, 0, 0, 3);
    p.zerobyte = 0x24;
    p.packetOrigin = Velk21::OriginNoAnswer;
    p.destination.address[0] = 3;
    p.destination.address[1] = 1;
    p.destination.address[2] = 2;
    deliver(d, p);
    QCOMPARE(answers.count(), 1);
    p.destination.address[2] = 5; // another route: not ours even with the same ao
    deliver(d, p);
    QCOMPARE(answers.count(), 1);
}

// Seven replies trace the status bits. Working is 0x02 and last-task-finished is 0x01; both are
// announced on the first reply and then only on change: 0x00 gives false, 0x02 working true, 0x03
// finished true, the next 0x02 finished false, and the next 0x00 working false. Hand mode is
// emitted on every reply, true until 0x04 arrives.
void TestVelk21Device::statusBitsAnnouncedOnChange()
{
    TestDevice d(&m_port);
    QSignalSpy working(&d, &VELK21Device::workingChanged);
    QSignalSpy task(&d, &VELK21Device::lastTaskFinishedChanged);
    QSignalSpy hand(&d, &VELK21Device::handModeChanged);
    const quint8 statuses[] = {0x00, 0x00, 0x02, 0x03, 0x02, 0x00, 0x04};
    for (quint8 s : statuses)
        deliver(d, reply(0, 0, s));
    QList<bool> w, t, h;
    for (const auto& a : working)
        w << a.at(0).toBool();
    for (const auto& a : task)
        t << a.at(0).toBool();
    for (const auto& a : hand)
        h << a.at(0).toBool();
    QCOMPARE(w, (QList<bool>{false, true, false}));
    QCOMPARE(t, (QList<bool>{false, true, false}));
    QCOMPARE(h, (QList<bool>{true, true, true, true, true, true, false}));
    QCOMPARE(d.isWorking(), false);
}

// A lost reply says nothing about the controller's work: a working doser
// that misses one answer is not announced as stopped and started again.
void TestVelk21Device::noAnswerLeavesStatusBitsAlone()
{
    // Status 0x07 announces working once. The two no-answers change no status bit, so the second
    // 0x07 raises nothing new for working or last-task-finished, and hand mode counts only the two
    // replies.
    TestDevice d(&m_port);
    QSignalSpy working(&d, &VELK21Device::workingChanged);
    QSignalSpy task(&d, &VELK21Device::lastTaskFinishedChanged);
    QSignalSpy hand(&d, &VELK21Device::handModeChanged);
    deliver(d, reply(0, 0, 0x07));
    QCOMPARE(working.count(), 1);
    deliver(d, noAnswer(0, 0));
    deliver(d, noAnswer(0, 0));
    deliver(d, reply(0, 0, 0x07));
    QCOMPARE(working.count(), 1);
    QCOMPARE(working.at(0).at(0).toBool(), true);
    QCOMPARE(task.count(), 1);
    QCOMPARE(hand.count(), 2);
    QVERIFY(d.isWorking());
}

// Code 200 is not in the table: the reply still counts as contact (connectionRestored) and as
// handled, but it gives no reading and no hook call.
void TestVelk21Device::unknownReplyGivesStatusOnly()
{
    TestDevice d(&m_port);
    QSignalSpy ok(&d, &VELK21Device::connectionRestored);
    QSignalSpy answers(&d, &VELK21Device::answerReceived);
    deliver(d, reply(200, 3, 0));
    QCOMPARE(ok.count(), 1);
    QCOMPARE(answers.count(), 0);
    QCOMPARE(d.hooks, 0);
    QVERIFY(d.answerHandled());
}

// Three readings in order. Fixed point -1.5 with one decimal is raw -15. The unsigned 4000000000
// keeps its exact digits as text. The no-answer yields value 0 and keeps its origin in the packet
// argument.
void TestVelk21Device::answerCarriesReadingAndAddress()
{
    TestDevice d(&m_port);
    QSignalSpy ex(&d, &VELK21Device::answerReceived);
    VELK21DataPacket p = reply(32, 0, 0);
    Velk21::setFixedValue(p, -1.5, 1);
    deliver(d, p);
    deliver(d, reply(0, 6, 0, 0, 4000000000u));
    deliver(d, noAnswer(32, 0));
    QCOMPARE(ex.count(), 3);
    // The reading: the number decoded once, and its text as the command writes it.
    const CommandReading fixed = ex.at(0).at(1).value<CommandReading>();
    QCOMPARE(fixed.code, quint8(32));
    QCOMPARE(fixed.raw, qint64(-15));
    QCOMPARE(fixed.decimals, 1);
    QCOMPARE(fixed.value, -1.5);
    QCOMPARE(fixed.text(), QString("-1.5"));
    const CommandReading counter = ex.at(1).at(1).value<CommandReading>();
    QCOMPARE(counter.param, quint8(6));
    QCOMPARE(counter.unsignedValue(), std::optional<quint32>(4000000000u));
    QCOMPARE(counter.value, 4e9);
    QCOMPARE(counter.text(), QString("4000000000"));
    const CommandReading none = ex.at(2).at(1).value<CommandReading>();
    QCOMPARE(none.value, 0.0); // no answer: value 0
    QCOMPARE(none.text(), QString("0"));
    QCOMPARE(ex.at(2).at(0).value<VELK21DataPacket>().packetOrigin, Velk21::OriginNoAnswer);
    QCOMPARE(ex.at(0).at(2).value<BusAddress>(), BusAddress(1, 0, 0, 0));
    QCOMPARE(d.hooks, 3);
}

void TestVelk21Device::valuesAnnouncedForBoundWidgets()
{
    TestDevice d(&m_port);
    QSignalSpy values(&d, &VELK21Device::valueReceived);
    VELK21DataPacket p = reply(32, 0, 0);
    Velk21::setFixedValue(p, 12.25, 2);
    deliver(d, p);
    deliver(d, reply(65, 0, 0, 0, 2));
    QCOMPARE(values.count(), 2);
    // A reading for (32, 0) only; the panel shows it in the widgets of that key.
    const CommandReading dose = values.at(0).at(0).value<CommandReading>();
    QCOMPARE(dose.code, quint8(32));
    QCOMPARE(dose.param, quint8(0));
    QCOMPARE(dose.text(), QString("12.25"));
    QCOMPARE(dose.value, 12.25);
    // Option boxes take the number of a data type 4 command.
    const CommandReading unit = values.at(1).at(0).value<CommandReading>();
    QCOMPARE(unit.code, quint8(65));
    QCOMPARE(unit.unsignedValue(), std::optional<quint32>(2u));
    // The latest reading of each command, for a panel coming on screen.
    const QList<CommandReading> latest = d.latestValues();
    QCOMPARE(latest.size(), 2);
    QCOMPARE(latest.at(0).text(), QString("12.25"));
    QCOMPARE(latest.at(1).raw, qint64(2));
}

void TestVelk21Device::readRequest()
{
    TestDevice d(&m_port);
    QSignalSpy requests(&d, &VELK21Device::requestSignal);
    d.getDeviceData(0, 6, 0, 0);
    d.getDeviceData(64);
    QCOMPARE(requests.count(), 2);
    const auto r = requests.at(0).at(0).value<VELK21DataPacket>();
    QCOMPARE(r.destination.zerobyte, quint8(0x08));
    QCOMPARE(r.destination.address[0], quint8(1));
    // Bit 0x01 of zerobyte is clear on a read; writeCodesByTableDataType checks that it is set on
    // a write.
    QCOMPARE(r.zerobyte & 0x01, 0);
    QCOMPARE(r.ao, quint8(31));
    QCOMPARE(r.code, quint8(0));
    QCOMPARE(r.index, quint8(6));
    QCOMPARE(requests.at(1).at(0).value<VELK21DataPacket>().code, quint8(64));
}

void TestVelk21Device::unknownCommandSendsNothing()
{
    TestDevice d(&m_port);
    QSignalSpy requests(&d, &VELK21Device::requestSignal);
    d.getDeviceData(0, 7, 0, 0);
    const VELK21Command unknown(0, 7);
    d.setDeviceData(&unknown, "5");
    const Command notVelk(0, 0, 0);
    d.setDeviceData(&notVelk, "5");
    d.setDeviceData(nullptr, "5");
    // None of the four calls reaches requestSignal: a key outside the table, a plain Command and a
    // null pointer.
    QCOMPARE(requests.count(), 0);
}

void TestVelk21Device::writeCodesByTableDataType_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<CommandData>("bytes");
    // Type 2 is fixed point. 3.14159 at 2 decimals is raw 314 = 0x013A, low byte first, with the
    // decimal count 2 in data[3]. Likewise 12,5 gives 1250 = 0x04E2 and 0,5 gives 50 = 0x32.
    QTest::newRow("type 2") << 32 << "3.14159" << CommandData{0x3A, 0x01, 0x00, 2};
    // Type 4 writes the integer with no decimal count: "0" gives four zero bytes.
    QTest::newRow("type 4") << 17 << "0" << CommandData{0, 0, 0, 0};
    QTest::newRow("empty text writes 0") << 32 << "" << CommandData{0, 0, 0, 2};
    // An operator's decimal comma is the decimal point: 12.5 with 2 digits.
    QTest::newRow("comma") << 32 << "12,5" << CommandData{0xE2, 0x04, 0x00, 2};
    QTest::newRow("blanks around a comma") << 32 << " 0,5 " << CommandData{0x32, 0x00, 0x00, 2};
}

// An entry that is not a number would go out as 0: it is not sent at all.
void TestVelk21Device::notANumberSendsNothing()
{
    TestDevice d(&m_port);
    QSignalSpy requests(&d, &VELK21Device::requestSignal);
    const VELK21Command key = VELK21Command::keyOnly(32, 0);
    // Each is refused: more than one separator, mixed separators, a trailing unit, nan and inf.
    for (const char* text : {"abc", "1,2,3", "1.2,3", "12кг", "nan", "inf"})
        d.setDeviceData(&key, QString::fromUtf8(text), 0, 0);
    QCOMPARE(requests.count(), 0);
}

void TestVelk21Device::writeCodesByTableDataType()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(CommandData, bytes);
    TestDevice d(&m_port);
    QSignalSpy requests(&d, &VELK21Device::requestSignal);
    // The passed command only supplies the key: its data type 8 is ignored.
    const VELK21Command key = VELK21Command::keyOnly(quint8(code), 0);
    d.setDeviceData(&key, text, 0, 0);
    QCOMPARE(requests.count(), 1);
    const auto r = requests.at(0).at(0).value<VELK21DataPacket>();
    // The write bit of zerobyte is set.
    QCOMPARE(r.zerobyte & 0x01, 1);
    QCOMPARE(r.code, quint8(code));
    QCOMPARE((CommandData{r.data[0], r.data[1], r.data[2], r.data[3]}), bytes);
}

void TestVelk21Device::deviceNumber_data()
{
    QTest::addColumn<QList<int>>("address");
    QTest::addColumn<bool>("routed");
    QTest::addColumn<int>("number");
    QTest::newRow("direct") << QList<int>{1, 0, 0, 0} << false << 1;
    QTest::newRow("routed, level 2 zero") << QList<int>{3, 7, 0, 0} << true << 7;
    QTest::newRow("routed, level 3") << QList<int>{3, 7, 2, 9} << true << 9;
    QTest::newRow("routed, level 3 zero") << QList<int>{3, 7, 2, 0} << true << 2;
}

void TestVelk21Device::deviceNumber()
{
    QFETCH(QList<int>, address);
    QFETCH(bool, routed);
    QFETCH(int, number);
    TestDevice d(&m_port, address[0], address[1], address[2], address[3], routed);
    QCOMPARE(d.deviceNumber(), number);
}

void TestVelk21Device::fullUpdateReadsEachCommandOnce()
{
    TestDevice d(&m_port);
    // Answers every request with an error-free reply, delivered later through the event loop.
    Responder r(&d, [](const VELK21DataPacket& q, VELK21DataPacket& a) {
        a = reply(q.code, q.index, 0);
        return true;
    });
    QVERIFY(d.needsChecking());
    QVERIFY(runFullUpdate(d, false));
    QList<int> keys;
    for (const auto& q : r.requests)
        keys << commandKey(q.code, q.index);
    // Every full-update command once, the actions (17, 30) never.
    QCOMPARE(keys, (QList<int>{commandKey(0, 0), commandKey(0, 6), commandKey(32, 0),
                               commandKey(64, 0), commandKey(65, 0)}));
    // A complete update clears the need for a check.
    QVERIFY(!d.needsChecking());
}

void TestVelk21Device::fullUpdateAbortsOnLostConnection()
{
    TestDevice d(&m_port);
    // With a limit of 2, the first unanswered request does not stop the update. The second trips
    // the loss, so the update reports failure after two requests and the device still needs
    // checking.
    d.setNoAnswerLimit(2);
    Responder r(&d, [](const VELK21DataPacket& q, VELK21DataPacket& a) {
        a = noAnswer(q.code, q.index);
        return true;
    });
    QVERIFY(!runFullUpdate(d, false));
    // Goes on past the first unanswered request, stops at the limit.
    QCOMPARE(r.requests.size(), 2);
    QVERIFY(d.needsChecking());
}

void TestVelk21Device::fullUpdateAbortsOnSilence()
{
    TestDevice d(&m_port);
    int answered = 0;
    // The third request gets no answer, so runFullUpdate returns false and the check stays
    // pending.
    Responder r(&d, [&answered](const VELK21DataPacket& q, VELK21DataPacket& a) {
        if (answered == 2)
            return false; // the controller falls silent
        ++answered;
        a = reply(q.code, q.index, 0);
        return true;
    });
    QVERIFY(!runFullUpdate(d, false));
    QCOMPARE(r.requests.size(), 3);
    QVERIFY(d.needsChecking());
}

void TestVelk21Device::fullUpdateOnlyWhenNeeded()
{
    TestDevice d(&m_port);
    QSignalSpy requests(&d, &VELK21Device::requestSignal);
    d.setDeviceNeedToBeChecked(false);
    QVERIFY(!d.startFullUpdate(false)); // checked already
    d.setDeviceNeedToBeChecked(true);
    d.setDeviceActive(false);
    QVERIFY(!d.startFullUpdate(false)); // inactive
    // Neither refused start sends a request.
    QCOMPARE(requests.count(), 0);
}

// The update lives in the device's state, not on a caller's stack: deleting
// the device mid-update ends it without any further request or signal.
void TestVelk21Device::deviceDeletedDuringFullUpdate()
{
    // Made on the heap so it can be deleted while the update waits on its second, unanswered
    // request.
    auto* d = new TestDevice(&m_port);
    int finished = 0;
    connect(d, &VELK21Device::fullUpdateFinished, this, [&finished] { ++finished; });
    int answered = 0;
    Responder r(d, [&answered](const VELK21DataPacket& q, VELK21DataPacket& a) {
        if (answered == 1)
            return false; // the second request waits for its answer
        ++answered;
        a = reply(q.code, q.index, 0);
        return true;
    });
    QVERIFY(d->startFullUpdate(false));
    // Spins the event loop until the Responder has seen the second request.
    QTRY_COMPARE(r.requests.size(), 2);
    delete d;
    const qsizetype sent = r.requests.size();
    // Waits longer than one reply time-out, so a wait left over from the update would have ended
    // within it; no request and no fullUpdateFinished may follow the delete.
    QTest::qWait(2 * VELK21Device::deviceReplyTimeout);
    QCOMPARE(r.requests.size(), sent);
    QCOMPARE(finished, 0);
}

QTEST_MAIN(TestVelk21Device)
#include "tst_velk21device.moc"
