// The protocol test window on a pseudo-terminal whose other side the test
// plays: start values, the request on the wire, data block entry, reply
// boxes, closing, and the port settings brought back after closing.
#include "access/accesssession.h"
#include "bus/ptypeer.h"
#include "bus/serialport.h"
#include "bus/serialschedule.h"
#include "bus/velk21link.h"
#include "storage/accesspasswords.h"
#include "storage/accessstore.h"
#include "storage/sqlitedatabase.h"
#include "ui/protocoltestwindow.h"
#include "ui_protocoltestwindow.h"
#include "widgets/commandlineedit.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>
#include <sodium.h>

namespace
{

// Builds a reply packet with fixed field values, so each test can check exactly where those values
// show up in the reply boxes; flags are ORed into the fixed zerobyte bits, and the code varies per
// test (0x55 marker, 0x2c, 0x82).
VELK21DataPacket replyPacket(quint8 code, quint8 flags = 0)
{
    VELK21DataPacket p;
    p.zerobyte = 0xC4 | flags;
    p.ao = 1;
    p.ntxt = 0x12;
    p.code = code;
    p.index = 0xab;
    p.status = 0x81;
    // data bytes 7d 00 00 01 are the same bytes dataBlockEntry gets for 12.5 with one decimal:
    // 0x7d = 125 in the low bytes, the decimal count 1 in data[3].
    p.data[0] = 0x7d;
    p.data[3] = 1;
    return p;
}

} // namespace

// Each test builds its own ProtocolTestWindow on a pseudo-terminal made fresh in init(); the test
// reads what the window writes through m_peer and feeds replies straight into the window's slots.
class TstProtocolTestWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<PtyPeer> m_peer;
    std::unique_ptr<SerialPort> m_port;

    // Finds reply box field "<name>_<box+1>"; replyBoxes passes box 1..5, so it looks up
    // code_2..code_6. A missing field makes the caller dereference null.
    QLineEdit* boxField(ProtocolTestWindow& w, const char* name, int box)
    {
        return w.findChild<QLineEdit*>(
            QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(box + 1));
    }

private slots:
    // The port is opened on the pty's slave side with a 50 ms read time-out, and several tests
    // later check that the window leaves that value alone or brings it back.
    void init()
    {
        m_peer = std::make_unique<PtyPeer>();
        QVERIFY(m_peer->isValid());
        m_port = std::make_unique<SerialPort>(m_peer->slavePath());
        QVERIFY(m_port->isOpen());
        QVERIFY(m_port->setReadTimeout(50));
    }
    // The port is released before the peer, so the slave side is closed while the pty still
    // exists.
    void cleanup()
    {
        m_port.reset();
        m_peer.reset();
    }

    // Fixes the defaults a freshly built window shows before show() is called; the 70 in the wait
    // spin box is the window's own default, not the port's 50 ms.
    void startValues()
    {
        ProtocolTestWindow w(m_port.get());
        auto* ui = w.form();
        QCOMPARE(w.windowTitle(), QStringLiteral("velk21testgui"));
        QCOMPARE(w.width(), ProtocolTestWindow::NormalWidth);
        QCOMPARE(w.height(), ProtocolTestWindow::WindowHeight);
        QCOMPARE(ui->comPortRatecomboBox->currentText(), QStringLiteral("115200"));
        QCOMPARE(ui->comPortRatecomboBox->count(), 6);
        QCOMPARE(ui->comPortWaitSpinBox->value(), 70);
        QCOMPARE(ui->intervalSpinBox->value(), 80);
        QCOMPARE(ui->intervalSpinBox->suffix(), QStringLiteral("мс"));
        QVERIFY(ui->time->isChecked());
        QVERIFY(!ui->repeatSendGroupBox->isChecked());
        QVERIFY(!ui->stopPushButton->isEnabled());
        QCOMPARE(ui->comPortNameComboBox->currentText(), QStringLiteral("COM port"));
        QVERIFY(!ui->comPortNameComboBox->isEnabled());
        QVERIFY(ui->floatDigitsEnable->isChecked());
        QCOMPARE(ui->floatDigitsSpinBox->value(), 0);
        QVERIFY(ui->cs->isHidden());
        QVERIFY(ui->addresLineEdit_2->isHidden() && ui->addresLineEdit_4->isHidden());
        QVERIFY(!ui->addresLineEdit_1->isHidden());
        QVERIFY(ui->goodSignalLabel->isHidden() && ui->badSignalLabel->isHidden());
        QVERIFY(!ui->goodSignalLabel->pixmap().isNull()); // the picture is in the resources
        QVERIFY(ui->cs_2->isHidden() && ui->wts_6->isHidden() && !ui->wts_6->isEnabled());
        // The send button is enabled only because the port opened in init();
        // closedPortSwitchesControlsOff checks the opposite case.
        QVERIFY(ui->sendCommandButton->isEnabled()); // the port is open
        // Creating the window leaves the station's port settings alone.
        QCOMPARE(m_port->readTimeout(), 50);
    }

    // Addresses 2 to 4 travel only while their fields are shown.
    void addressLevelsOnTheWire_data()
    {
        // subL and expand are the two ways of showing address fields 2 to 4, levels is the
        // expected destination address, flags the expected destination zerobyte.
        QTest::addColumn<bool>("subL");
        QTest::addColumn<bool>("expand");
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<int>("flags");
        QTest::newRow("hidden: sent as 0") << false << false << QList<int>{1, 0, 0, 0} << 0x08;
        // With SubL on, the destination zerobyte also carries 0x20 (0x28 rather than 0x08);
        // expanded mode shows the fields without setting that bit.
        QTest::newRow("SubL shows them") << true << false << QList<int>{1, 2, 3, 0x1f} << 0x28;
        QTest::newRow("expanded mode shows them")
            << false << true << QList<int>{1, 2, 3, 0x1f} << 0x08;
    }
    // Sends one request and decodes the 18 bytes the peer gets, so address fields, flags, code,
    // index and data are checked as they travel, not as they are shown.
    void addressLevelsOnTheWire()
    {
        QFETCH(bool, subL);
        QFETCH(bool, expand);
        QFETCH(QList<int>, levels);
        QFETCH(int, flags);
        ProtocolTestWindow w(m_port.get());
        auto* ui = w.form();
        ui->addresLineEdit_1->setText("1");
        ui->addresLineEdit_2->setText("2");
        ui->addresLineEdit_3->setText("3");
        ui->addresLineEdit_4->setText("1f");
        ui->subLAddress->setChecked(subL);
        ui->expandCheckBox->setChecked(expand);
        ui->code->setText("2c");
        ui->index->setText("zz"); // not a number: 0
        ui->wts->setChecked(true);
        ui->data0->setText("1ff"); // low 8 bits
        w.sendCommand();
        // After sendCommand the static ready() is expected to be true again at once, since the
        // peer sends no answer.
        QVERIFY(ProtocolTestWindow::ready());
        const QByteArray bytes = m_peer->receive(18, 1000);
        QCOMPARE(bytes.size(), 18);
        VELK21DataPacket p;
        // decodeRequest must take up all 18 bytes; a shorter count would mean the frame is
        // malformed or has a different length.
        QCOMPARE(Velk21::decodeRequest(reinterpret_cast<const quint8*>(bytes.constData()), 18, p),
                 18);
        QCOMPARE(QList<int>({p.destination.address[0], p.destination.address[1],
                             p.destination.address[2], p.destination.address[3]}),
                 levels);
        QCOMPARE(int(p.destination.zerobyte), flags);
        QCOMPARE(int(p.code), 0x2c);
        QCOMPARE(int(p.index), 0);
        // Ticking wts sets the packet's own zerobyte to 0x01.
        QCOMPARE(int(p.zerobyte), 0x01);
        QCOMPARE(int(p.data[0]), 0xff);
    }

    // The width follows md and expandCheckBox: either one makes it ExpandedWidth. Address fields 3
    // and 4 stay visible while either expand or SubL is on, and hide only when both are off.
    void layoutSwitches()
    {
        ProtocolTestWindow w(m_port.get());
        auto* ui = w.form();
        ui->md->setChecked(true);
        QCOMPARE(w.width(), ProtocolTestWindow::ExpandedWidth);
        ui->expandCheckBox->setChecked(true);
        ui->md->setChecked(false); // expand mode keeps it wide
        QCOMPARE(w.width(), ProtocolTestWindow::ExpandedWidth);
        QVERIFY(!ui->addresLineEdit_3->isHidden());
        ui->subLAddress->setChecked(true);
        ui->expandCheckBox->setChecked(false); // SubL keeps the addresses
        QCOMPARE(w.width(), ProtocolTestWindow::NormalWidth);
        QVERIFY(!ui->addresLineEdit_3->isHidden());
        ui->subLAddress->setChecked(false);
        QVERIFY(ui->addresLineEdit_3->isHidden());
    }

    // The number typed in dataSum is split over data0..data3: a little-endian integer in the first
    // three bytes and, with decimals on, the decimal count in data3. For 12.5 with one decimal
    // that is 125 = 0x7d, then 00 00 01.
    void dataBlockEntry()
    {
        ProtocolTestWindow w(m_port.get());
        auto* ui = w.form();
        ui->floatDigitsSpinBox->setValue(1);
        ui->dataSum->clear();
        QTest::keyClicks(ui->dataSum, "12.5"); // textEdited
        // Bytes are shown in hex without leading zeros, so zero shows as "0", not "00".
        QCOMPARE(QStringList(
                     {ui->data0->text(), ui->data1->text(), ui->data2->text(), ui->data3->text()}),
                 QStringList({"7d", "0", "0", "1"}));
        QCOMPARE(ui->data4_12->text(), QStringLiteral("12.5"));
        // More decimals rewrite the number and the bytes.
        ui->floatDigitsSpinBox->setValue(2);
        QCOMPARE(ui->dataSum->text(), QStringLiteral("12.50"));
        QCOMPARE(ui->data0->text(), QStringLiteral("e2")); // 1250 = 0x4e2
        QCOMPARE(ui->data1->text(), QStringLiteral("4"));
        // data3 follows the spin box, so moving to two decimals writes 2 there; the value becomes
        // 1250.
        QCOMPARE(ui->data3->text(), QStringLiteral("2"));

        ui->floatDigitsEnable->setChecked(false);
        QVERIFY(!ui->floatDigitsSpinBox->isEnabled());
        ui->dataSum->clear();
        QTest::keyClicks(ui->dataSum, "300");
        // Without decimals, 300 = 0x12c goes in as a plain integer: 2c 01 00 00, and data3 no
        // longer holds a digit count.
        QCOMPARE(QStringList(
                     {ui->data0->text(), ui->data1->text(), ui->data2->text(), ui->data3->text()}),
                 QStringList({"2c", "1", "0", "0"}));
        QCOMPARE(ui->data4_13->text(), QStringLiteral("300"));

        ui->data0->clear();
        ui->data1->clear();
        ui->data2->clear();
        ui->data3->clear();
        // Editing a byte works the other way: with all bytes cleared, typing ff gives 255 in the
        // integer reading.
        QTest::keyClicks(ui->data0, "ff");
        QCOMPARE(ui->data4_13->text(), QStringLiteral("255"));
    }

    // A number the data block cannot carry changes no data byte and sends
    // nothing; the message box says why.
    void outOfRangeNumberIsNotSent_data()
    {
        // fixedPoint and digits choose how the entry is read; each entry lies just outside what
        // the data block can hold.
        QTest::addColumn<bool>("fixedPoint");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("entry");
        // 20000 with three decimals is 20000000, far above the largest three-byte signed value,
        // 8388607.
        QTest::newRow("3 decimals, 20000") << true << 3 << "20000";
        // 8388608 is 2^23, one past the largest three-byte signed value.
        QTest::newRow("0 decimals, 8388608") << true << 0 << "8388608";
        // As a plain integer the block holds 0 to 2^32-1, so -1 and 4294967296 each fall one step
        // outside.
        QTest::newRow("integer, negative") << false << 0 << "-1";
        QTest::newRow("integer, 2^32") << false << 0 << "4294967296";
    }
    void outOfRangeNumberIsNotSent()
    {
        QFETCH(bool, fixedPoint);
        QFETCH(int, digits);
        QFETCH(QString, entry);
        ProtocolTestWindow w(m_port.get());
        auto* ui = w.form();
        ui->addresLineEdit_1->setText("1");
        ui->floatDigitsEnable->setChecked(fixedPoint);
        ui->floatDigitsSpinBox->setValue(digits);
        // A valid 7 first gives known bytes, so the test can show that the rejected entry leaves
        // them as they were.
        ui->dataSum->acceptKeyboardText(QStringLiteral("7"));
        const QStringList before{ui->data0->text(), ui->data1->text(), ui->data2->text(),
                                 ui->data3->text()};
        ui->dataSum->acceptKeyboardText(entry);
        QCOMPARE(QStringList(
                     {ui->data0->text(), ui->data1->text(), ui->data2->text(), ui->data3->text()}),
                 before);
        QVERIFY(!w.dataEntryValid());
        // Repeat sending is turned on so the test also shows that an invalid entry starts no
        // repeat timer.
        ui->repeatSendGroupBox->setChecked(true);
        ui->sendCommandButton->click();
        QVERIFY(!w.repeatTimerActive());
        // A 300 ms wait with nothing received shows that no frame left the port.
        QCOMPARE(m_peer->receive(18, 300).size(), 0);
        QVERIFY2(ui->errorTextEdit->toPlainText().contains(
                     QStringLiteral("Команда не отправлена: значение %1 вне допустимого диапазона")
                         .arg(entry)),
                 qPrintable(ui->errorTextEdit->toPlainText()));
        // A number that fits is sent again.
        ui->dataSum->acceptKeyboardText(QStringLiteral("1"));
        // One valid entry clears the invalid state; sending works again without reopening the
        // window.
        QVERIFY(w.dataEntryValid());
        ui->repeatSendGroupBox->setChecked(false);
        ui->sendCommandButton->click();
        QCOMPARE(m_peer->receive(18, 1000).size(), 18);
    }

    // The message box shows texts as they are and keeps only the newest
    // lines.
    void messageBoxPlainAndBounded()
    {
        ProtocolTestWindow w(m_port.get());
        QTextEdit* box = w.form()->errorTextEdit;
        box->clear();
        // The text has a tag and a bare "<"; both coming back unchanged shows the box adds plain
        // text and does not read it as HTML.
        emit w.link()->systemMessagePosted(QStringLiteral("<b>reply</b> a<b & c"));
        QCOMPARE(box->toPlainText(), QStringLiteral("<b>reply</b> a<b & c"));
        const int total = ProtocolTestWindow::MessageLinesMax + 10;
        for (int i = 0; i < total; ++i)
            emit w.link()->systemMessagePosted(QStringLiteral("line %1").arg(i));
        QCOMPARE(box->document()->blockCount(), ProtocolTestWindow::MessageLinesMax);
        QCOMPARE(box->document()->lastBlock().text(), QStringLiteral("line %1").arg(total - 1));
        QCOMPARE(box->document()->firstBlock().text(),
                 QStringLiteral("line %1").arg(total - ProtocolTestWindow::MessageLinesMax));
    }

    // The repeat interval never goes below its minimum.
    void repeatIntervalHasMinimum()
    {
        ProtocolTestWindow w(m_port.get());
        auto* ui = w.form();
        // The spin box clamps 0 up to its minimum, and the timer then starts with that interval,
        // so a zero repeat interval can never reach the timer.
        ui->intervalSpinBox->setValue(0);
        QCOMPARE(ui->intervalSpinBox->value(), ProtocolTestWindow::MinRepeatIntervalMs);
        QVERIFY(ProtocolTestWindow::MinRepeatIntervalMs > 0);
        ui->addresLineEdit_1->setText("1");
        ui->repeatSendGroupBox->setChecked(true);
        ui->sendCommandButton->click();
        QVERIFY(w.repeatTimerActive());
        QCOMPARE(w.repeatTimerInterval(), ProtocolTestWindow::MinRepeatIntervalMs);
        ui->stopPushButton->click();
    }

    // Entries confirmed on the on-screen keyboard land in the fields.
    void keyboardEntries()
    {
        // Hex byte fields open the full keyboard and the number field opens the numeric one;
        // accepted text goes through the same path as typing, so bytes and the integer reading
        // update just as in dataBlockEntry.
        ProtocolTestWindow w(m_port.get());
        auto* ui = w.form();
        QCOMPARE(ui->data0->keyboardType(), Keyboard::FullsizeKeyboard);
        QCOMPARE(ui->dataSum->keyboardType(), Keyboard::NumericKeyboard);
        ui->data0->acceptKeyboardText("ff");
        QCOMPARE(ui->data0->text(), QStringLiteral("ff"));
        QCOMPARE(ui->data4_13->text(), QStringLiteral("255"));
        ui->floatDigitsSpinBox->setValue(1);
        ui->dataSum->acceptKeyboardText("12.5");
        QCOMPARE(ui->dataSum->text(), QStringLiteral("12.5"));
        QCOMPARE(QStringList(
                     {ui->data0->text(), ui->data1->text(), ui->data2->text(), ui->data3->text()}),
                 QStringList({"7d", "0", "0", "1"}));
        // Address and code typed on the keyboard must reach the frame as well, so the request is
        // decoded after sending.
        ui->addresLineEdit_1->acceptKeyboardText("1");
        ui->code->acceptKeyboardText("2c");
        w.sendCommand();
        const QByteArray bytes = m_peer->receive(18, 1000);
        VELK21DataPacket p;
        QCOMPARE(Velk21::decodeRequest(reinterpret_cast<const quint8*>(bytes.constData()),
                                       int(bytes.size()), p),
                 18);
        QCOMPARE(int(p.destination.address[0]), 1);
        QCOMPARE(int(p.code), 0x2c);
        QCOMPARE(int(p.data[0]), 0x7d);
    }

    // number and count are passed to replyPacketReceived as they are; origin becomes the packet's
    // packetOrigin, where 2 is the value treated as no answer in these rows.
    void replyBoxes_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("origin");
        // per box: 'p' the packet, '0' cleared, 'x' untouched
        QTest::addColumn<QString>("boxes");
        QTest::addColumn<int>("indicator"); // 1 good, -1 bad, 0 none shown
        // A first reply puts the packet in box 1, clears boxes 2 to 5 and lights the good
        // indicator; later replies touch only their own box and leave the indicator alone.
        QTest::newRow("1 of 1") << 1 << 1 << 0 << "p0000" << 1;
        QTest::newRow("1 of 2 clears 3 to 5") << 1 << 2 << 0 << "px000" << 1;
        QTest::newRow("2 of 2") << 2 << 2 << 0 << "xp000" << 0;
        QTest::newRow("3 of 4") << 3 << 4 << 0 << "xxpx0" << 0;
        QTest::newRow("5 of 5") << 5 << 5 << 0 << "xxxxp" << 0;
        // With number 0 and origin 2 the no-answer packet fills as many boxes as were expected
        // (two) and clears the rest; with a count of 7, above the five boxes, nothing changes.
        QTest::newRow("no answer, 2 expected") << 0 << 2 << 2 << "pp000" << -1;
        QTest::newRow("no answer, count 7") << 0 << 7 << 2 << "xxxxx" << 0;
        QTest::newRow("number above 5") << 6 << 7 << 0 << "xxxxx" << 0;
        // Origin 2 on box 1 lights the bad indicator even though a packet was placed.
        QTest::newRow("box 1 from the link itself") << 1 << 1 << 2 << "p0000" << -1;
    }
    // Every box first gets a 0x55 marker packet, so an untouched box shows 55, a cleared one 0 and
    // a written one 2c.
    void replyBoxes()
    {
        QFETCH(int, number);
        QFETCH(int, count);
        QFETCH(int, origin);
        QFETCH(QString, boxes);
        QFETCH(int, indicator);
        ProtocolTestWindow w(m_port.get());
        // Fill every box with a marker packet first.
        VELK21DataPacket marker = replyPacket(0x55);
        for (int b = 1; b <= 5; ++b)
            w.replyPacketReceived(marker, quint32(b), 5);
        // The indicators are hidden after the markers have been written, so only the packet under
        // test can show one.
        w.form()->goodSignalLabel->hide();
        w.form()->badSignalLabel->hide();

        VELK21DataPacket p = replyPacket(0x2c, 0x20);
        p.packetOrigin = quint8(origin);
        w.replyPacketReceived(p, quint32(number), quint32(count));
        for (int b = 1; b <= 5; ++b) {
            const QString code = boxField(w, "code", b)->text();
            const QChar want = boxes.at(b - 1);
            const QString expected = want == 'p' ? "2c" : (want == '0' ? "0" : "55");
            QCOMPARE(code, expected);
        }
        QCOMPARE(!w.form()->goodSignalLabel->isHidden(), indicator == 1);
        QCOMPARE(!w.form()->badSignalLabel->isHidden(), indicator == -1);
    }

    // Field by field, with only the set flags shown.
    void replyFields()
    {
        ProtocolTestWindow w(m_port.get());
        // 0x20|0x01 sets two flags; only the matching check boxes (cs_2, subLData_2) and wts_2 are
        // shown, and ic_2, sd_2 and lg_2 stay hidden.
        VELK21DataPacket p = replyPacket(0x82, 0x20 | 0x01);
        p.data[0] = 0xf1;
        p.data[1] = 0xff;
        p.data[2] = 0xff;
        w.replyPacketReceived(p, 1, 1);
        auto* ui = w.form();
        QCOMPARE(ui->ao_2->text(), QStringLiteral("1"));
        QCOMPARE(ui->ntxt_2->text(), QStringLiteral("12"));
        QCOMPARE(ui->code_2->text(), QStringLiteral("82"));
        QCOMPARE(ui->index_2->text(), QStringLiteral("ab"));
        QCOMPARE(ui->status_2->text(), QStringLiteral("81"));
        QCOMPARE(QStringList({ui->data0_2->text(), ui->data1_2->text(), ui->data2_2->text(),
                              ui->data3_2->text()}),
                 QStringList({"f1", "ff", "ff", "1"}));
        // f1 ff ff is the three-byte signed value -15; with one decimal from data3 it reads -1.5.
        QCOMPARE(ui->data4_12_2->text(), QStringLiteral("-1.5"));
        // The integer reading takes all four bytes little-endian: 01 ff ff f1 gives 0x01fffff1,
        // with data3 included.
        QCOMPARE(ui->data4_13_2->text(), QString::number(0x01fffff1u));
        QVERIFY(!ui->cs_2->isHidden() && ui->cs_2->isChecked());
        QVERIFY(!ui->subLData_2->isHidden() && ui->subLData_2->isChecked());
        QVERIFY(!ui->wts_2->isHidden());
        QVERIFY(ui->ic_2->isHidden() && ui->sd_2->isHidden() && ui->lg_2->isHidden());
        QVERIFY(!ui->goodSignalLabel->isHidden());
    }

    // Closing stops the repeat timer, hides the window and emits closeWasClicked once per session;
    // close() on a hidden window emits nothing, and a new show() starts a session that Escape ends
    // with a second signal.
    void closeEmitsOnceAndStopsRepeating()
    {
        ProtocolTestWindow w(m_port.get());
        w.show();
        QSignalSpy closed(&w, &ProtocolTestWindow::closeWasClicked);
        w.form()->repeatSendGroupBox->setChecked(true);
        QVERIFY(w.form()->stopPushButton->isEnabled());
        w.form()->sendCommandButton->click();
        QVERIFY(w.repeatTimerActive());
        w.form()->closePushButton->click();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!w.repeatTimerActive());
        QVERIFY(!w.isVisible());
        w.close(); // already closed: nothing more
        QCOMPARE(closed.count(), 1);
        // Escape (or the title bar) ends a session the same way, once.
        w.show();
        QTest::keyClick(&w, Qt::Key_Escape);
        QCOMPARE(closed.count(), 2);
    }

    // A write request sent leaves one audit line with the session's level;
    // a read leaves none, and a repeated write only its first.
    void writeRequestsAudited_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<bool>("repeat");
        QTest::newRow("read") << false << false;
        QTest::newRow("write") << true << false;
        QTest::newRow("write, repeated") << true << true;
    }
    // The session is logged in as adjuster, so the audit line names that level; with repeat on, at
    // least three no-answer packets are awaited before the line count is checked.
    void writeRequestsAudited()
    {
        QFETCH(bool, write);
        QFETCH(bool, repeat);
        // The password database lives in a temporary directory that is removed when the test ends.
        QTemporaryDir dir;
        SqliteDatabase users(dir.filePath(QStringLiteral("user.sqlite")));
        AccessStore store(&users);
        QVERIFY(store.prepare());
        // The lowest libsodium hashing cost is used only for this setPassword and the default is
        // restored right after, so the cost set for tests does not carry over to other hashing.
        AccessPasswords::setHashCostForTests(crypto_pwhash_OPSLIMIT_MIN,
                                             crypto_pwhash_MEMLIMIT_MIN);
        QVERIFY(store.setPassword(AccessLevel::ACCESS_ADJUSTER, QStringLiteral("pw")));
        AccessPasswords::restoreDefaultCost();
        AccessSession session;
        session.setStore(&store);
        QCOMPARE(session.login(AccessLevel::ACCESS_ADJUSTER, QStringLiteral("pw")).outcome,
                 AccessSession::Outcome::Accepted);

        ProtocolTestWindow w(m_port.get());
        w.setAccessSession(&session);
        w.show();
        // auditLine is watched from before the first send, so even an audit line emitted at once
        // is counted.
        QSignalSpy audit(&w, &ProtocolTestWindow::auditLine);
        QSignalSpy replies(w.link(), &VELK21Link::replyPacketReceived);
        auto* ui = w.form();
        ui->addresLineEdit_1->setText("1");
        ui->code->setText("20");
        ui->index->setText("0");
        ui->data0->setText("f4");
        ui->data1->setText("1");
        ui->wts->setChecked(write);
        if (repeat) {
            ui->intervalSpinBox->setValue(20);
            ui->repeatSendGroupBox->setChecked(true);
        }
        ui->sendCommandButton->click();
        // Nobody answers: every request ends in its no-answer packet.
        QTRY_VERIFY_WITH_TIMEOUT(replies.count() >= (repeat ? 3 : 1), 5000);
        if (repeat) {
            ui->stopPushButton->click();
            QVERIFY(!w.repeatTimerActive());
        }
        // data0 f4 and data1 1 appear in the audit line as f4 01 00 00; the "?" is the text the
        // window puts in that place for this request.
        QCOMPARE(audit.size(), write ? 1 : 0);
        if (write)
            QCOMPARE(audit.at(0).at(0).toString(),
                     QStringLiteral("тестовое окно, адрес 1.0.0.0: команда 0x20/0: ? -> "
                                    "f4 01 00 00 (уровень: наладчик)"));
    }

    // The 20 ms interval is shorter than the 50 ms read time-out, so repeat ticks come while a
    // request is still waiting and log the busy warning rather than sending.
    void repeatSendingAndBusyTicks()
    {
        ProtocolTestWindow w(m_port.get());
        w.show();
        QSignalSpy replies(w.link(), &VELK21Link::replyPacketReceived);
        w.form()->addresLineEdit_1->setText("1");
        w.form()->intervalSpinBox->setValue(20);
        w.form()->repeatSendGroupBox->setChecked(true);
        w.form()->sendCommandButton->click();
        // Nobody answers: each request ends in a no-answer packet after the
        // port's read time-out; ticks in between find the link busy.
        QTRY_VERIFY_WITH_TIMEOUT(replies.count() >= 2, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(w.form()->errorTextEdit->toPlainText().contains(
                                     "Предупреждение: невозможно отослать команду, ресурс занят."),
                                 3000);
        w.form()->stopPushButton->click();
        QVERIFY(!w.repeatTimerActive());
        // The second argument of the first reply is the box number; 0 marks the no-answer packet
        // the link makes when the peer stays silent.
        QCOMPARE(replies.first().at(1).toUInt(), 0u); // the no-answer packet
        QTRY_VERIFY(!w.form()->badSignalLabel->isHidden());
    }

    // The main window's part: save before showing, restore after closing.
    void portSettingsRestoredAfterClosing()
    {
        // portSettings() taken before show() is the copy the main window would keep;
        // restorePortSettings() at the end must bring the port and the link's reply wait back to
        // it.
        ProtocolTestWindow w(m_port.get());
        const ProtocolTestWindow::PortSettings saved = w.portSettings();
        QCOMPARE(saved.readTimeoutMs, 50);
        QCOMPARE(saved.rate, 115200);
        // Each change is announced before it reaches the port (with the
        // settings the port will have) and after (with what it has).
        QList<QString> seen;
        const auto text = [](const ProtocolTestWindow::PortSettings& s) {
            return QStringLiteral("%1/%2").arg(s.rate).arg(s.readTimeoutMs);
        };
        // The changing signal carries the settings about to be set while portSettings() still
        // gives the port's old ones; the changed signal then carries the new ones. The expected
        // list below depends on this order.
        connect(&w, &ProtocolTestWindow::portSettingsChanging, this, [&](auto next) {
            seen << QStringLiteral("changing to %1, port %2").arg(text(next), text(w.portSettings()));
        });
        connect(&w, &ProtocolTestWindow::portSettingsChanged, this,
                [&](auto now) { seen << QStringLiteral("changed %1").arg(text(now)); });
        // Showing copies the port's 115200 and 50 ms into the controls without emitting a change,
        // which is why seen stays empty.
        w.show(); // the controls take the port's settings; the port stays
        QCOMPARE(m_port->readTimeout(), 50);
        QCOMPARE(m_port->rate(), 115200);
        QCOMPARE(w.form()->comPortWaitSpinBox->value(), 50);
        QCOMPARE(w.form()->comPortRatecomboBox->currentText(), QStringLiteral("115200"));
        QCOMPARE(seen, QList<QString>{});
        w.form()->comPortRatecomboBox->setCurrentText("9600");
        w.form()->comPortWaitSpinBox->setValue(200);
        QCOMPARE(m_port->rate(), 9600);
        QCOMPARE(m_port->readTimeout(), 200);
        QCOMPARE(seen, (QList<QString>{QStringLiteral("changing to 9600/50, port 115200/50"),
                                       QStringLiteral("changed 9600/50"),
                                       QStringLiteral("changing to 9600/200, port 9600/50"),
                                       QStringLiteral("changed 9600/200")}));
        // The link's reply wait follows the read time-out: 400 with 200 ms here, 100 after going
        // back to 50 ms.
        QCOMPARE(int(w.link()->replyWaitTimeout()), 400);
        QVERIFY(w.form()->errorTextEdit->toPlainText().contains("Установлена скорость 9600 бит/с"));
        w.form()->closePushButton->click();
        QVERIFY(w.restorePortSettings(saved));
        QCOMPARE(m_port->rate(), 115200);
        QCOMPARE(m_port->readTimeout(), 50);
        QCOMPARE(int(w.link()->replyWaitTimeout()), 100);
    }

    void closedPortSwitchesControlsOff()
    {
        // A default-built SerialPort is not open, so the window disables sending and the data
        // group. Opening with an empty port name only logs the warning.
        SerialPort closedPort;
        ProtocolTestWindow w(&closedPort);
        w.show();
        QVERIFY(!w.form()->sendCommandButton->isEnabled());
        QVERIFY(!w.form()->dataGroupBox->isEnabled());
        w.openCOMPort(QString());
        QVERIFY(w.form()->errorTextEdit->toPlainText().contains(
            "Предупреждение: COM порты в системе отсутствуют"));
    }

    // Either message passes, since whether the calibration program is installed depends on the
    // system the test runs on; the test only demands that the attempt is logged.
    void missingServiceProgramIsLogged()
    {
        ProtocolTestWindow w(m_port.get());
        w.form()->screenCalibr->click();
        const QString log = w.form()->errorTextEdit->toPlainText();
        QVERIFY2(log.contains("Ошибка: программа") || log.contains("Запущена программа"),
                 qPrintable(log));
    }
};

// QTEST_MAIN builds the application object the widgets need, and the moc include supplies the
// meta-object code for the Q_OBJECT class declared in this file.
QTEST_MAIN(TstProtocolTestWindow)
#include "tst_protocoltestwindow.moc"
