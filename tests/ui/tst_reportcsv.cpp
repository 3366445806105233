// CSV writing and file names of the reports window, without a window.
#include "csvparse.h"
#include "ui/reportcsv.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Tests of the ReportCsv helpers and of ReportRowStore that need no widgets. Each *_data slot
// fills a table of named rows, and QtTest runs the matching slot once per row.
class TstReportCsv : public QObject
{
    Q_OBJECT
private slots:
    // Each row pairs a text with the exact field it must become: wrapped in double quotes, every
    // inner quote doubled and a ";" appended, so a semicolon inside the text stays part of the
    // field. Example: a "b" c gives "a ""b"" c";, and the empty text gives "";.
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
    // QFETCH finds the columns by the names and types given to addColumn in field_data, so both
    // must change together.
    void field()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ReportCsv::field(text), expected);
    }

    // Each cell is simplified before quoting. The trailing line break of the first header is
    // dropped, the inner one of the second becomes a space, and the edge spaces of " 12.5 " go.
    // The point in 12.5 stays, since line turns no decimal point into a comma, and the line ends
    // with CR LF after its last ";".
    void lineSimplifiesAndEndsWithCrLf()
    {
        QCOMPARE(ReportCsv::line({QStringLiteral("Вес, кг\n"), QStringLiteral("Дата\nначала"),
                                  QStringLiteral(" 12.5 ")}),
                 QStringLiteral("\"Вес, кг\";\"Дата начала\";\"12.5\";\r\n"));
    }

    // The names are built from stored days and times, with dots and colons turned into
    // underscores. An empty end date names the open period "по_текущий". numberedName leaves the
    // first export's name alone and puts "_2" before ".csv" for the second.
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
                                     << "вес_за_отчётный_период_с_2026_03_01_(08_00_00)_по_текущий.csv";
        QTest::newRow("second export") << ReportCsv::numberedName("события_с_a_по_b.csv", 2)
                                       << "события_с_a_по_b_2.csv";
        QTest::newRow("first export") << ReportCsv::numberedName("события_с_a_по_b.csv", 1)
                                      << "события_с_a_по_b.csv";
        // A tampered stored day cannot lead the file out of the export folder.
        QTest::newRow("path in a stored day")
            << ReportCsv::logFileName("../../etc", "a/b\\c") << "события_с_______etc_по_a_b_c.csv";
        // The export of one doser of a line carries its name, in safe characters.
        QTest::newRow("one doser's periods")
            << ReportCsv::withDoser("отчётные_периоды_с_a_по_b.csv", "дозатор 2")
            << "отчётные_периоды_с_a_по_b_дозатор_2.csv";
        // numberedName applied to the output of withDoser puts the number after the doser part, so
        // the result is "..._doser_12_2.csv", not "..._2_doser_12.csv".
        QTest::newRow("one doser's, second export")
            << ReportCsv::numberedName(ReportCsv::withDoser("вес_с_a.csv", "doser 12"), 2)
            << "вес_с_a_doser_12_2.csv";
        // A doser name of only spaces adds no suffix at all, not even the separating underscore.
        QTest::newRow("no doser") << ReportCsv::withDoser("вес_с_a.csv", "  ") << "вес_с_a.csv";
        QTest::newRow("path in a doser name")
            << ReportCsv::withDoser("вес.csv", "../..\\x:*?\"<>|\n") << "вес_______x_______.csv";
    }
    // Besides the exact name, every row is checked for having no "/", so no name can reach a
    // folder other than the one it is written into.
    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(name, expected);
        QVERIFY(!name.contains(QLatin1Char('/')));
    }

    // Table holds the header texts, the shared row store, the order of the store's columns to
    // write and, last, the column whose decimal point becomes a comma. With 2, the weight 1.5
    // comes back as 1,5, while the dates in column 0 keep their dots.
    void writeFormat()
    {
        QTemporaryDir dir;
        // The store is made for three cells per row.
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
        // There are three CR LF and three line feeds in all, one per line. So the CR LF inside the
        // second row's cell and the header line breaks were folded into spaces instead of reaching
        // the file.
        QCOMPARE(bytes.count("\r\n"), 3);
        QCOMPARE(bytes.count('\n'), 3);
        // parseCsv reads the bytes back into fields, undoing the quoting, so the checks below
        // compare plain texts.
        const QList<QStringList> records = parseCsv(bytes);
        QCOMPARE(records.size(), 3);
        QCOMPARE(records.at(0), QStringList({"Дата", "Время", "Вес, кг"}));
        QCOMPARE(records.at(1), QStringList({"2026.03.07", "10:00:00", "1,5"}));
        // The doubled quotes read back as single ones, the ";" stays inside the field, and the
        // line break became one space.
        QCOMPARE(records.at(2),
                 QStringList({"2026.03.07", "10:05:00", "отчёт \"смена\"; итог конец"}));
    }

    // Rows streamed as UTF-8 cells give exactly these cp1251 bytes.
    void streamedBytes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("s.csv");
        // The second argument is the decimal-comma column, as in Table. open writes the header
        // line, addRow writes one line per call, and commit finishes the file, which is read only
        // after commit returned true.
        ReportCsv::FileWriter w(path, 2);
        QVERIFY(w.open({"Дата\n", "Время\n", "Вес, кг\n"}));
        const QList<QList<QByteArray>> rows = {
            {"2026.03.07", "09:40:00", "100.25"},
            {"2026.03.07", "", QStringLiteral("  ёЁ  №;\t\"а\" б ").toUtf8()}};
        // Each row goes in as pointers to UTF-8 bytes with their lengths, the form rows take when
        // read straight from a database.
        for (const QList<QByteArray>& row : rows) {
            // Three slots match the count of 3 given to addRow.
            const char* cells[3];
            int sizes[3];
            for (int i = 0; i < 3; ++i) {
                cells[i] = row[i].constData();
                sizes[i] = int(row[i].size());
            }
            QVERIFY(w.addRow(cells, sizes, 3));
        }
        QVERIFY(w.commit());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The third cell loses its edge spaces, its tab becomes a space and its inner quotes are
        // doubled. The empty time cell gives "", and 100.25 in the decimal column becomes 100,25.
        QCOMPARE(f.readAll(),
                 QByteArray("\"\xc4\xe0\xf2\xe0\";\"\xc2\xf0\xe5\xec\xff\";\"\xc2\xe5\xf1, "
                            "\xea\xe3\";\r\n"
                            "\"2026.03.07\";\"09:40:00\";\"100,25\";\r\n"
                            "\"2026.03.07\";\"\";\"\xb8\xa8 \xb9; \"\"\xe0\"\" \xe1\";\r\n"));
    }

    void emptyTableWritesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("e.csv");
        // A store with no rows and -1 as the decimal column: write gives Empty and creates no file
        // at all, not one holding only the header.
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
        // write reports Failed when the path it is given names a folder.
        QCOMPARE(ReportCsv::write(dir.filePath("x.csv"), table), ReportCsv::WriteResult::Failed);
    }

    // Rows streamed as UTF-8 straight from the database give the same bytes
    // as the same rows given as texts (white space, quotes, decimal points,
    // characters outside the code page, control characters).
    void streamedRowsMatchTexts_data()
    {
        // Each cell is written once as text and once as UTF-8 bytes. The rows include characters
        // cp1251 cannot hold, control characters and a non-breaking space, so both paths must
        // treat them alike.
        QTest::addColumn<QString>("cell");
        QTest::newRow("plain") << "2026.03.07";
        QTest::newRow("cyrillic") << "дозатор 1: работа ёЁ №";
        QTest::newRow("inner spaces") << "a  b\tc";
        QTest::newRow("edges") << " край ";
        QTest::newRow("quote") << "\"смена\"";
        QTest::newRow("decimal") << "12.5";
        QTest::newRow("nbsp") << "12\u00a05";
        QTest::newRow("outside cp1251") << "温度 €";
        QTest::newRow("control") << "a\x01b";
        QTest::newRow("empty") << "";
        QTest::newRow("emoji") << "ok \U0001F600";
    }
    void streamedRowsMatchTexts()
    {
        QFETCH(QString, cell);
        QTemporaryDir dir;
        // The cell fills columns 0 and 1, while the writer's decimal column is 1, so each cell
        // passes once through the weight handling and once not. "x" keeps the row at three cells.
        const QStringList row{cell, cell, "x"};
        // writeWith gives empty bytes on any failure: open, commit or reading the file back.
        auto writeWith = [&](const QString& name, bool utf8) {
            ReportCsv::FileWriter w(dir.filePath(name), 1);
            if (!w.open({"a", "b", "c"}))
                return QByteArray();
            if (utf8) {
                QList<QByteArray> bytes;
                for (const QString& t : row)
                    bytes << t.toUtf8();
                // The pointers stay valid while bytes lives, which covers the addRow call.
                const char* cells[3] = {bytes[0].constData(), bytes[1].constData(),
                                        bytes[2].constData()};
                const int sizes[3] = {int(bytes[0].size()), int(bytes[1].size()),
                                      int(bytes[2].size())};
                w.addRow(cells, sizes, 3);
            } else {
                w.addRow(row);
            }
            if (!w.commit())
                return QByteArray();
            QFile f(dir.filePath(name));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray streamed = writeWith("s.csv", true);
        const QByteArray texts = writeWith("t.csv", false);
        // Two failed writes would both give empty bytes and compare equal, so the file written
        // from texts must hold something for the match to mean anything.
        QVERIFY(!texts.isEmpty());
        QCOMPARE(streamed, texts);
    }

    void rowStoreCells()
    {
        // The store is made for two cells per row. A row given fewer cells reads its missing cells
        // as null strings, and a row or column outside the store reads the same instead of
        // failing.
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

// QTEST_GUILESS_MAIN makes only a QCoreApplication, which is enough since no widget is built here.
QTEST_GUILESS_MAIN(TstReportCsv)
#include "tst_reportcsv.moc"
