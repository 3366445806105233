// CSV writing and file names of the reports window, without a window.
#include "csvparse.h"
#include "ui/reportcsv.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TstReportCsv : public QObject
{
    Q_OBJECT
private slots:
    void field_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "abc"
                               << "\"abc\";";
        QTest::newRow("empty") << ""
                               << "\"\";";
        QTest::newRow("inner quotes doubled") << "a \"b\" c"
                                              << "\"a \"\"b\"\" c\";";
        QTest::newRow("semicolon kept") << "a;b"
                                        << "\"a;b\";";
    }
    void field()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ReportCsv::field(text), expected);
    }

    void lineSimplifiesAndEndsWithCrLf()
    {
        QCOMPARE(ReportCsv::line({QStringLiteral("Вес, кг\n"), QStringLiteral("Дата\nначала"),
                                  QStringLiteral(" 12.5 ")}),
                 QStringLiteral("\"Вес, кг\";\"Дата начала\";\"12.5\";\r\n"));
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("periods") << ReportCsv::batchFileName("2026.03.01", "2026.03.07")
                                 << "отчётные_периоды_с_2026_03_01_по_2026_03_07.csv";
        QTest::newRow("events") << ReportCsv::logFileName("2026.03.07", "2026.03.07")
                                << "события_с_2026_03_07_по_2026_03_07.csv";
        QTest::newRow("closed period")
            << ReportCsv::taskFileName("2026.03.01", "08:00:00", "2026.03.02", "20:15:30")
            << "вес_за_отчётный_период_с_2026_03_01_(08_00_00)_по_2026_03_02_(20_15_30).csv";
        QTest::newRow("open period") << ReportCsv::taskFileName("2026.03.01", "08:00:00", "", "")
                                     << "вес_за_отчётный_период_с_2026_03_01_(08_00_00)_по__().csv";
        // A tampered stored day cannot lead the file out of the export folder.
        QTest::newRow("path in a stored day")
            << ReportCsv::logFileName("../../etc", "a/b\\c") << "события_с_______etc_по_a_b_c.csv";
    }
    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(name, expected);
        QVERIFY(!name.contains(QLatin1Char('/')));
    }

    void writeFormat()
    {
        QTemporaryDir dir;
        auto rows = std::make_shared<ReportRowStore>(3);
        rows->appendRow({"2026.03.07", "10:00:00", "1.5"});
        rows->appendRow({"2026.03.07", "10:05:00", "отчёт \"смена\"; итог\r\nконец"});
        const QString path = dir.filePath("t.csv");
        ReportCsv::Table table{{"Дата\n", "Время\n", "Вес, кг\n"}, rows, {0, 1, 2}, 2};
        QCOMPARE(ReportCsv::write(path, table), ReportCsv::WriteResult::Written);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // cp1251 bytes of the header, CR LF after every line, ";" before it.
        QVERIFY(bytes.startsWith(QByteArray("\"\xc4\xe0\xf2\xe0\";\"\xc2\xf0\xe5\xec\xff\";")));
        QVERIFY(bytes.endsWith(";\r\n"));
        QCOMPARE(bytes.count("\r\n"), 3);
        QCOMPARE(bytes.count('\n'), 3);
        const QList<QStringList> records = parseCsv(bytes);
        QCOMPARE(records.size(), 3);
        QCOMPARE(records.at(0), QStringList({"Дата", "Время", "Вес, кг"}));
        QCOMPARE(records.at(1), QStringList({"2026.03.07", "10:00:00", "1,5"}));
        QCOMPARE(records.at(2),
                 QStringList({"2026.03.07", "10:05:00", "отчёт \"смена\"; итог конец"}));
    }

    void emptyTableWritesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("e.csv");
        ReportCsv::Table table{{"a"}, std::make_shared<ReportRowStore>(1), {0}, -1};
        QCOMPARE(ReportCsv::write(path, table), ReportCsv::WriteResult::Empty);
        QVERIFY(!QFile::exists(path));
    }

    void unwritablePathFails()
    {
        QTemporaryDir dir;
        // A folder where the file should go: cannot be replaced, even by root.
        QVERIFY(QDir(dir.path()).mkdir("x.csv"));
        auto rows = std::make_shared<ReportRowStore>(1);
        rows->appendRow({"a"});
        ReportCsv::Table table{{"h"}, rows, {0}, -1};
        QCOMPARE(ReportCsv::write(dir.filePath("x.csv"), table), ReportCsv::WriteResult::Failed);
    }

    void rowStoreCells()
    {
        ReportRowStore s(2);
        s.appendRow({"один"});
        s.appendRow({"", "two"});
        QCOMPARE(s.rowCount(), 2);
        QCOMPARE(s.cell(0, 0), QStringLiteral("один"));
        QCOMPARE(s.cell(0, 1), QString());
        QCOMPARE(s.cell(1, 1), QStringLiteral("two"));
        QCOMPARE(s.cell(2, 0), QString()); // outside
        QCOMPARE(s.cell(0, 5), QString());
    }
};

QTEST_GUILESS_MAIN(TstReportCsv)
#include "tst_reportcsv.moc"
