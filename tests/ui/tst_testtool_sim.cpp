// The protocol test window against the simulated controller: a read request
// made by hand gets its reply, and every field of the reply box shows the
// packet the link received.
#include "bus/serialport.h"
#include "bus/velk21link.h"
#include "ui/protocoltestwindow.h"
#include "ui/testtoolconvert.h"
#include "ui_protocoltestwindow.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

// The simulator is started once for the whole run and the device path it prints is kept in m_pty;
// each test then opens its own SerialPort on that path.
class TstTestToolSim : public QObject
{
    Q_OBJECT

    QProcess m_sim;
    // Device path from the simulator's first output line, trimmed; both tests open their ports on
    // it.
    QString m_pty;

private slots:
    void initTestCase()
    {
        // Without a usable simulator every test is skipped instead of failing, and m_sim is never
        // started.
        const QString sim = qEnvironmentVariable("LINE_STATION_SIM");
        if (sim.isEmpty() || !QFileInfo(sim).isExecutable())
            QSKIP("LINE_STATION_SIM does not name the simulator");
        m_sim.start(sim, {QStringLiteral("--no-stdin")});
        QVERIFY(m_sim.waitForStarted(5000));
        // Polls with event processing for up to 5 s until a whole line is buffered, so readLine
        // below does not return half a path.
        QTRY_VERIFY_WITH_TIMEOUT(m_sim.canReadLine(), 5000);
        m_pty = QString::fromLocal8Bit(m_sim.readLine()).trimmed();
        // On failure the message shows the line the simulator printed instead of a path.
        QVERIFY2(m_pty.startsWith(QStringLiteral("/dev/")), qPrintable(m_pty));
    }
    void cleanupTestCase()
    {
        // A skipped run never started the process, so this branch does nothing then; otherwise it
        // asks politely first and kills only after 3 s without exit.
        if (m_sim.state() != QProcess::NotRunning) {
            m_sim.terminate();
            if (!m_sim.waitForFinished(3000))
                m_sim.kill();
        }
    }

    void handMadeReadRequest_data()
    {
        // Both columns are typed into the window as hex text, and the test reads them back in base
        // 16, so "6" stands for 6 and "1f" would be 31.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("index");
        QTest::newRow("software version (1, 1)") << "1"
                                                 << "1";
        QTest::newRow("net weight (0, 0)") << "0"
                                           << "0";
        QTest::newRow("total weight counter (0, 6)") << "0"
                                                     << "6";
    }
    void handMadeReadRequest()
    {
        QFETCH(QString, code);
        QFETCH(QString, index);
        // The port is declared before the window, so at scope end the window is destroyed before
        // the port it points to.
        SerialPort port(m_pty);
        QVERIFY(port.isOpen());
        ProtocolTestWindow w(&port);
        w.show();
        auto* ui = w.form();
        QVERIFY(ui->sendCommandButton->isEnabled());
        // The spy is made before the click so a fast reply cannot be missed.
        QSignalSpy replies(w.link(), &VELK21Link::replyPacketReceived);
        ui->addresLineEdit_1->setText("1");
        ui->ao->setText("1f");
        ui->code->setText(code);
        ui->index->setText(index);
        ui->sendCommandButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 1, 3000);
        // The spy sees the signal on the port's worker thread; the window gets it queued.
        QTRY_VERIFY_WITH_TIMEOUT(!ui->goodSignalLabel->isHidden(), 3000);
        const auto packet = replies.first().at(0).value<VELK21DataPacket>();
        QCOMPARE(replies.first().at(1).toUInt(), 1u); // a real reply, not the no-answer packet
        QCOMPARE(replies.first().at(2).toUInt(), 1u);
        // The reply echoes the requested code and index; for the row "0", "6" the packet's index
        // must be 6.
        QCOMPARE(int(packet.code), code.toInt(nullptr, 16));
        QCOMPARE(int(packet.index), index.toInt(nullptr, 16));
        QCOMPARE(int(packet.ao), 1); // the controller's own address

        using TestToolConvert::hexText;
        // Each reply box field shows its byte as hexText produces it, lower case with no leading
        // zeros, so 0x0d appears as "d".
        QCOMPARE(ui->ao_2->text(), hexText(packet.ao));
        QCOMPARE(ui->ntxt_2->text(), hexText(packet.ntxt));
        QCOMPARE(ui->code_2->text(), hexText(packet.code));
        QCOMPARE(ui->index_2->text(), hexText(packet.index));
        QCOMPARE(ui->status_2->text(), hexText(packet.status));
        QCOMPARE(ui->data0_2->text(), hexText(packet.data[0]));
        QCOMPARE(ui->data1_2->text(), hexText(packet.data[1]));
        QCOMPARE(ui->data2_2->text(), hexText(packet.data[2]));
        QCOMPARE(ui->data3_2->text(), hexText(packet.data[3]));
        // The four data bytes are taken in packet order, so the two interpreted fields must agree
        // with uintText and fixedText on exactly these bytes.
        const TestToolConvert::DataBytes bytes = {packet.data[0], packet.data[1], packet.data[2],
                                                  packet.data[3]};
        QCOMPARE(ui->data4_13_2->text(), TestToolConvert::uintText(bytes));
        QCOMPARE(ui->data4_12_2->text(), TestToolConvert::fixedText(bytes));
        QVERIFY(!ui->cs_2->isHidden() && ui->cs_2->isChecked()); // the reply flag
        QVERIFY(!ui->goodSignalLabel->isHidden());
        QVERIFY(ui->badSignalLabel->isHidden());
        // Box 2 to 5 were cleared for a one-reply request.
        QCOMPARE(ui->code_3->text(), QStringLiteral("0"));
        ui->closePushButton->click();
    }

    // A request to an address nobody has: the no-answer packet, bad indicator.
    void nobodyAnswers()
    {
        // Only the address is changed, so the other request fields keep whatever the window starts
        // with.
        SerialPort port(m_pty);
        QVERIFY(port.isOpen());
        ProtocolTestWindow w(&port);
        w.show();
        QSignalSpy replies(w.link(), &VELK21Link::replyPacketReceived);
        w.form()->addresLineEdit_1->setText("5");
        w.form()->sendCommandButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 1, 3000);
        // Argument 1 is 0 here where a real reply gave 1, which is how the no-answer packet is
        // told apart.
        QCOMPARE(replies.first().at(1).toUInt(), 0u);
        QTRY_VERIFY_WITH_TIMEOUT(!w.form()->badSignalLabel->isHidden(), 3000);
        QCOMPARE(w.form()->status_2->text(), QStringLiteral("80"));
        // The address box shows the address that was asked for, not one from any controller.
        QCOMPARE(w.form()->ao_2->text(), QStringLiteral("5"));
    }
};

// QTEST_MAIN gives the test a full widget application, which the window needs.
QTEST_MAIN(TstTestToolSim)
#include "tst_testtool_sim.moc"
