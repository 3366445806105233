// Text conversions of the protocol test window and its service-program
// commands.
#include "platform/serviceprograms.h"
#include "ui/testtoolconvert.h"

#include <QtTest>

using namespace TestToolConvert;
// Lets DataBytes be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(TestToolConvert::DataBytes)

class TstTestToolConvert : public QObject
{
    Q_OBJECT
private slots:
    // hexByte ignores case and surrounding spaces, gives 0 for empty or non-hex text, and keeps
    // only the low 8 bits, so "1ff" becomes 0xff.
    void hexFields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("ff") << "ff" << 255;
        QTest::newRow("upper case") << "7D" << 0x7d;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("not a number") << "zz" << 0;
        QTest::newRow("low 8 bits only") << "1ff" << 0xff;
        QTest::newRow("spaces") << " 1f " << 0x1f;
    }
    void hexFields()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(int(hexByte(text)), value);
    }

    // Zero becomes "0", not an empty string, while other values lose their leading zero.
    void hexTextHasNoLeadingZeros()
    {
        QCOMPARE(hexText(0), QStringLiteral("0"));
        QCOMPARE(hexText(0x0d), QStringLiteral("d"));
        QCOMPARE(hexText(0x7d), QStringLiteral("7d"));
        QCOMPARE(hexText(0xff), QStringLiteral("ff"));
    }

    // In fixed point the value is scaled by 10 to the power of digits into a signed 24-bit number
    // in bytes 0 to 2, low byte first, with digits in byte 3: 12.5 at one decimal is 125, that is
    // 0x7d, 0, 0, 1, and -1.5 is -15, that is 0xfffff1 stored as f1 ff ff.
    void dataBlock_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fixedPoint");
        QTest::addColumn<int>("digits");
        QTest::addColumn<DataBytes>("bytes");
        QTest::newRow("12.5 with one decimal") << "12.5" << true << 1 << DataBytes{0x7d, 0, 0, 1};
        QTest::newRow("decimal comma") << "12,5" << true << 1 << DataBytes{0x7d, 0, 0, 1};
        QTest::newRow("-1.5 with one decimal")
            << "-1.5" << true << 1 << DataBytes{0xf1, 0xff, 0xff, 1};
        // 0.05 times 10 is 0.5, which rounds away from zero to 1.
        QTest::newRow("0.05 rounds away from zero") << "0.05" << true << 1 << DataBytes{1, 0, 0, 1};
        // An integer fills all four bytes low byte first and ignores digits: 300 is 0x12c, that is
        // 2c 01 00 00, and the 300.9 row keeps byte 3 at 0 despite digits 3.
        QTest::newRow("300 integer") << "300" << false << 0 << DataBytes{0x2c, 1, 0, 0};
        QTest::newRow("integer truncates") << "300.9" << false << 3 << DataBytes{0x2c, 1, 0, 0};
        QTest::newRow("negative integer")
            << "-1" << false << 0 << DataBytes{0xff, 0xff, 0xff, 0xff};
        // 4294967297 is 2 to the 32nd plus 1, so wrapping leaves 1; dataFromNumber itself does not
        // refuse it, and numberRangeError below is what does.
        QTest::newRow("32-bit wrap") << "4294967297" << false << 0 << DataBytes{1, 0, 0, 0};
        QTest::newRow("not a number") << "abc" << false << 0 << DataBytes{0, 0, 0, 0};
    }
    void dataBlock()
    {
        QFETCH(QString, text);
        QFETCH(bool, fixedPoint);
        QFETCH(int, digits);
        QFETCH(DataBytes, bytes);
        QCOMPARE(dataFromNumber(text, fixedPoint, digits), bytes);
    }

    // uintText reads all four bytes as an unsigned little-endian number, for example 0x0100007d is
    // 16777216 + 125 = 16777341; fixedText reads bytes 0 to 2 as signed and divides by 10 to the
    // power of byte 3, so 0x0003e8 with 2 gives 1000 / 100 shown as "10.00".
    void readBack_data()
    {
        QTest::addColumn<DataBytes>("bytes");
        QTest::addColumn<QString>("uint");
        QTest::addColumn<QString>("fixed");
        QTest::newRow("ff alone") << DataBytes{0xff, 0, 0, 0} << "255"
                                  << "255";
        QTest::newRow("12.5") << DataBytes{0x7d, 0, 0, 1} << "16777341"
                              << "12.5";
        // 0x01fffff1 is 33554432 - 15 = 33554417 as a count, while its low three bytes are -15,
        // which is -1.5 at one decimal.
        QTest::newRow("-1.5") << DataBytes{0xf1, 0xff, 0xff, 1} << "33554417"
                              << "-1.5";
        QTest::newRow("two decimals") << DataBytes{0xe8, 0x03, 0, 2} << "33555432"
                                      << "10.00";
    }
    void readBack()
    {
        QFETCH(DataBytes, bytes);
        QFETCH(QString, uint);
        QFETCH(QString, fixed);
        QCOMPARE(uintText(bytes), uint);
        QCOMPARE(fixedText(bytes), fixed);
    }

    // withDecimals pads with zeros or rounds to the requested count, and empty text counts as 0.
    void decimalsRewrite()
    {
        QCOMPARE(withDecimals("12.5", 2), QStringLiteral("12.50"));
        QCOMPARE(withDecimals("12.56", 1), QStringLiteral("12.6"));
        QCOMPARE(withDecimals("", 3), QStringLiteral("0.000"));
    }

    // Commands are fixed: a found program is an absolute path, and a missing
    // one has a list of what was looked for.
    void servicePrograms()
    {
        using P = ServicePrograms::Program;
        // The absolute-path check runs only when find returned a program, so a machine lacking one
        // of these programs still passes.
        for (P p : {P::ScreenKeyboard, P::TaskManager, P::TouchCalibration, P::DiskCheck}) {
            QVERIFY(!ServicePrograms::displayName(p).isEmpty());
            QVERIFY(!ServicePrograms::candidates(p).isEmpty());
            const ServicePrograms::Command c = ServicePrograms::find(p);
            if (!c.program.isEmpty())
                QVERIFY2(QFileInfo(c.program).isAbsolute(), qPrintable(c.program));
        }
#ifndef Q_OS_WIN
        // Only runs where a disk check program was found, so the argument checks are skipped on a
        // machine without one.
        const ServicePrograms::Command fsck = ServicePrograms::find(P::DiskCheck);
        if (!fsck.program.isEmpty()) {
            QVERIFY(fsck.collectOutput);
            QCOMPARE(fsck.arguments.value(0), QStringLiteral("-n")); // never repairs
            QVERIFY(fsck.arguments.value(1).startsWith(QStringLiteral("/dev/")));
        }
#endif
    }

    // The Windows disk check only reads the drive, and both programs come
    // from the system directory, never from the working folder.
    void windowsDiskCheckIsReadOnly_data()
    {
        // The command is cmd.exe under the given system directory with /k, the full chkdsk path
        // and drive d:; forward slashes and a trailing separator are turned into single
        // backslashes, and an empty directory gives no program and no arguments.
        QTest::addColumn<QString>("systemDir");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("system32") << "C:\\Windows\\system32"
                                  << "C:\\Windows\\system32\\cmd.exe"
                                  << QStringList{"/k", "C:\\Windows\\system32\\chkdsk.exe", "d:"};
        QTest::newRow("trailing separator")
            << "D:/WIN/System32/"
            << "D:\\WIN\\System32\\cmd.exe"
            << QStringList{"/k", "D:\\WIN\\System32\\chkdsk.exe", "d:"};
        QTest::newRow("unknown") << ""
                                 << "" << QStringList{};
    }
    void windowsDiskCheckIsReadOnly()
    {
        QFETCH(QString, systemDir);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        const ServicePrograms::Command c = ServicePrograms::windowsDiskCheck(systemDir);
        QCOMPARE(c.program, program);
        QCOMPARE(c.arguments, arguments);
        // chkdsk options start with '/', so allowing only cmd's own /k keeps every chkdsk switch
        // off the command line.
        for (const QString& a : c.arguments)
            QVERIFY2(!a.startsWith(QLatin1Char('/')) || a == QLatin1String("/k"), qPrintable(a));
    }

    // A number the data block cannot carry is refused, never wrapped.
    void numberRange_data()
    {
        // With 3 digits, 8388.607 scales to 8388607, the top of a signed 24-bit number, and
        // -8388.608 (decimal comma) to its bottom, -8388608; 20000 scales to 20000000 and is
        // refused; with 0 digits 8388608 is one past the top. An integer must lie between 0 and
        // 4294967295, and text that is not a number counts as 0 and fits.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fixedPoint");
        QTest::addColumn<int>("digits");
        QTest::addColumn<bool>("fits");
        QTest::newRow("fixed 3, 20000") << "20000" << true << 3 << false;
        QTest::newRow("fixed 3, 8388.607") << "8388.607" << true << 3 << true;
        QTest::newRow("fixed 3, -8388.608") << "-8388,608" << true << 3 << true;
        QTest::newRow("fixed 0, 8388608") << "8388608" << true << 0 << false;
        QTest::newRow("integer, 4294967295") << "4294967295" << false << 0 << true;
        QTest::newRow("integer, 4294967296") << "4294967296" << false << 0 << false;
        QTest::newRow("integer, negative") << "-1" << false << 0 << false;
        QTest::newRow("not a number counts as 0") << "abc" << false << 0 << true;
    }
    void numberRange()
    {
        QFETCH(QString, text);
        QFETCH(bool, fixedPoint);
        QFETCH(int, digits);
        QFETCH(bool, fits);
        // An empty message means the number fits; a refusal must carry the out-of-range wording,
        // and the message is printed when a row fails.
        const QString error = numberRangeError(text, fixedPoint, digits);
        QCOMPARE(error.isEmpty(), fits);
        if (!fits)
            QVERIFY2(error.contains(QStringLiteral("вне допустимого диапазона")),
                     qPrintable(error));
    }
};

// The conversions need no widgets, so no GUI application is created.
QTEST_GUILESS_MAIN(TstTestToolConvert)
#include "tst_testtoolconvert.moc"
