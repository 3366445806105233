// line.ini: the dosers of the line on site. Each row is a file's text and
// what the station takes from it: the addresses in doser order, or the
// reason why nothing is polled.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "line/lineconfig.h"
#include "line/lineini.h"

namespace
{
// Joins each address's own text with single spaces, so a whole list compares as one string. An
// empty list gives an empty string, which equals the null QString the bad rows expect in their
// dosers column.
QString addressesText(const QList<BusAddress>& addresses)
{
    QStringList parts;
    for (const BusAddress& a : addresses)
        parts << a.toString();
    return parts.join(QLatin1Char(' '));
}
} // namespace

// Each test writes its line.ini into a new numbered folder under one temporary directory, so no
// row ever reads a file left by another row.
class TestLineIni : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Counter behind settingsWith: each call takes the next number as its folder name ("1", "2",
    // …). It is never reset, so every folder in one run is unique.
    int m_n = 0;

    // A fresh settings folder holding line.ini with text.
    QString settingsWith(const QByteArray& text)
    {
        // The folder only needs to be new, so any failure below returns an empty path and the
        // caller's QVERIFY on a non-empty folder stops the row.
        const QString folder = m_dir.filePath(QString::number(++m_n));
        if (!QDir().mkpath(folder))
            return {};
        QFile file(LineIni::filePath(folder));
        // Comparing the bytes written with the size catches a short write. An empty text writes
        // zero bytes, and 0 equals 0, so the "empty file" row still gets a file of length zero.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return {};
        return folder;
    }

private slots:
    // Each row gives the raw bytes of the file. The dosers column is what addressesText makes of
    // the result, and the reason column is compared word for word.
    void file_data()
    {
        QTest::addColumn<QByteArray>("text");
        // the addresses in doser order, empty when the file is bad
        QTest::addColumn<QString>("dosers");
        // the reason, empty when the file is good
        QTest::addColumn<QString>("reason");

        // good files
        QTest::newRow("four dosers")
            << QByteArray("[line]\ndosers=1.0.0.0, 2.0.0.0, 3.0.0.0, 4.0.0.0\n")
            << "1.0.0.0 2.0.0.0 3.0.0.0 4.0.0.0" << QString();
        // Bounds and shapes that must parse: one address, the order as written, a quoted list,
        // blanks, tabs, CRLF and a byte-order mark, comment lines, levels at 0 and 31, and eight
        // addresses as the largest list.
        QTest::newRow("one doser")
            << QByteArray("[line]\ndosers=7.1.0.31\n") << "7.1.0.31" << QString();
        QTest::newRow("order kept") << QByteArray("[line]\ndosers=3.0.0.0,1.0.0.0,2.0.0.0\n")
                                    << "3.0.0.0 1.0.0.0 2.0.0.0" << QString();
        QTest::newRow("quoted list") << QByteArray("[line]\ndosers=\"1.0.0.0, 2.0.0.0\"\n")
                                     << "1.0.0.0 2.0.0.0" << QString();
        QTest::newRow("blanks, tabs, CRLF, BOM")
            << QByteArray("\xef\xbb\xbf[line]\r\n  dosers  = 1.0.0.0 ,\t2.0.0.0\r\n")
            << "1.0.0.0 2.0.0.0" << QString();
        QTest::newRow("comments") << QByteArray("; the line\n[line]\n; two dosers\n"
                                                "dosers=1.0.0.0, 2.0.0.0\n")
                                  << "1.0.0.0 2.0.0.0" << QString();
        QTest::newRow("levels 0 and 31") << QByteArray("[line]\ndosers=0.0.0.0,31.31.31.31\n")
                                         << "0.0.0.0 31.31.31.31" << QString();
        QTest::newRow("eight dosers")
            << QByteArray("[line]\ndosers=1.0.0.0,2.0.0.0,3.0.0.0,4.0.0.0,"
                          "5.0.0.0,6.0.0.0,7.0.0.0,8.0.0.0\n")
            << "1.0.0.0 2.0.0.0 3.0.0.0 4.0.0.0 5.0.0.0 6.0.0.0 7.0.0.0 8.0.0.0" << QString();
        // not configured: the default line
        QTest::newRow("empty file") << QByteArray() << "1.0.0.0" << QString();
        // A file that exists but sets no dosers key, whether empty, all comments or a bare
        // section, gives the same one-doser default as having no file at all.
        QTest::newRow("only comments")
            << QByteArray("; [line]\n; dosers=1.0.0.0, 2.0.0.0\n") << "1.0.0.0" << QString();
        QTest::newRow("section without key") << QByteArray("[line]\n") << "1.0.0.0" << QString();

        // bad files
        QTest::newRow("empty value")
            << QByteArray("[line]\ndosers=\n") << QString() << "список адресов dosers пуст";
        QTest::newRow("blank value")
            << QByteArray("[line]\ndosers=   \n") << QString() << "список адресов dosers пуст";
        // Three distinct addresses, of which the second and third both become 11100 as a record
        // number, so distinct text alone is not enough for a list to pass.
        QTest::newRow("two addresses, one doser id in the records")
            << QByteArray("[line]\ndosers=2.0.0.0, 1.11.0.0, 11.1.0.0\n") << QString()
            << "адреса 1.11.0.0 и 11.1.0.0 (дозаторы 2 и 3) дают в записях один номер дозатора "
               "11100";
        QTest::newRow("trailing comma") << QByteArray("[line]\ndosers=1.0.0.0,\n") << QString()
                                        << "пустой адрес на месте 2 в списке dosers";
        QTest::newRow("double comma") << QByteArray("[line]\ndosers=1.0.0.0,,2.0.0.0\n")
                                      << QString() << "пустой адрес на месте 2 в списке dosers";
        QTest::newRow("only a comma") << QByteArray("[line]\ndosers=,\n") << QString()
                                      << "пустой адрес на месте 1 в списке dosers";
        QTest::newRow("three levels") << QByteArray("[line]\ndosers=1.0.0.0, 2.0.0\n") << QString()
                                      << "адрес «2.0.0» (дозатор 2) не вида a.b.c.d";
        QTest::newRow("five levels") << QByteArray("[line]\ndosers=1.0.0.0.0\n") << QString()
                                     << "адрес «1.0.0.0.0» (дозатор 1) не вида a.b.c.d";
        QTest::newRow("letters") << QByteArray("[line]\ndosers=1.0.0.a\n") << QString()
                                 << "адрес «1.0.0.a» (дозатор 1) не вида a.b.c.d";
        QTest::newRow("sign") << QByteArray("[line]\ndosers=1.0.-1.0\n") << QString()
                              << "адрес «1.0.-1.0» (дозатор 1) не вида a.b.c.d";
        QTest::newRow("blank inside") << QByteArray("[line]\ndosers=1. 0.0.0\n") << QString()
                                      << "адрес «1. 0.0.0» (дозатор 1) не вида a.b.c.d";
        QTest::newRow("empty level") << QByteArray("[line]\ndosers=1..0.0\n") << QString()
                                     << "адрес «1..0.0» (дозатор 1) не вида a.b.c.d";
        // Inside quotes the semicolon is not a comment, so the whole quoted text reaches the
        // parser as a single address and fails the a.b.c.d shape.
        QTest::newRow("semicolons")
            << QByteArray("[line]\ndosers=\"1.0.0.0; 2.0.0.0\"\n") << QString()
            << "адрес «1.0.0.0; 2.0.0.0» (дозатор 1) не вида a.b.c.d";
        QTest::newRow("level 32")
            << QByteArray("[line]\ndosers=1.0.0.0, 2.32.0.0\n") << QString()
            << "в адресе «2.32.0.0» (дозатор 2) уровень «32» вне диапазона 0..31";
        // A level too large for an int is still reported as out of range, with its own digits
        // quoted, and not as a bad shape.
        QTest::newRow("huge level")
            << QByteArray("[line]\ndosers=99999999999.0.0.0\n") << QString()
            << "в адресе «99999999999.0.0.0» (дозатор 1) уровень «99999999999» вне диапазона "
               "0..31";
        QTest::newRow("duplicate") << QByteArray("[line]\ndosers=1.0.0.0, 2.0.0.0, 1.0.0.0\n")
                                   << QString() << "адрес 1.0.0.0 задан дважды (дозаторы 1 и 3)";
        // "02" and "2" are the same level once parsed, so duplicates are found by value and named
        // in the plain form 2.0.0.0.
        QTest::newRow("duplicate, leading zero")
            << QByteArray("[line]\ndosers=2.0.0.0, 02.0.0.0\n") << QString()
            << "адрес 2.0.0.0 задан дважды (дозаторы 1 и 2)";
        QTest::newRow("nine dosers")
            << QByteArray("[line]\ndosers=1.0.0.0,2.0.0.0,3.0.0.0,4.0.0.0,"
                          "5.0.0.0,6.0.0.0,7.0.0.0,8.0.0.0,9.0.0.0\n")
            << QString() << "задано адресов: 9, на линии не больше 8 дозаторов";
        // The reason shows the control byte as the escape \x01 and not the raw byte.
        QTest::newRow("control character shown escaped")
            << QByteArray("[line]\ndosers=\"1.0.0.0\x01\"\n") << QString()
            << "адрес «1.0.0.0\\x01» (дозатор 1) не вида a.b.c.d";
        // A value of 100 characters is quoted as its first 32 followed by an ellipsis.
        QTest::newRow("long value cut")
            << QByteArray("[line]\ndosers=") + QByteArray(100, 'x') + "\n"
            << QString()
            << "адрес «" + QString(32, QLatin1Char('x')) + "…» (дозатор 1) не вида a.b.c.d";
        QTest::newRow("not a text") << QByteArray("[line]\ndosers=@Variant(\\0\\0\\0\\x7f)\n")
                                    << QString() << "значение dosers не список адресов";
        // The key and the section name are matched exactly: a misspelt key, a capitalised section
        // and a key outside any section are each reported as an unknown key in section/key form.
        QTest::newRow("misspelt key")
            << QByteArray("[line]\ndoser=1.0.0.0, 2.0.0.0\n") << QString()
            << "неизвестный ключ «line/doser» (нужен dosers в разделе [line])";
        QTest::newRow("section in capitals")
            << QByteArray("[Line]\ndosers=1.0.0.0, 2.0.0.0\n") << QString()
            << "неизвестный ключ «Line/dosers» (нужен dosers в разделе [line])";
        QTest::newRow("no section") << QByteArray("dosers=1.0.0.0, 2.0.0.0\n") << QString()
                                    << "неизвестный ключ «dosers» (нужен dosers в разделе [line])";
        QTest::newRow("broken section header")
            << QByteArray("[line\ndosers=1.0.0.0\n") << QString() << "файл не в формате INI";
    }

    // Reads each row through LineIni::read and through LineConfig::readLineIni, and checks that
    // both take the same dosers and give the same error.
    void file()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, dosers);
        QFETCH(QString, reason);
        const QString folder = settingsWith(text);
        QVERIFY(!folder.isEmpty());

        const LineIni::Result result = LineIni::read(folder);
        QCOMPARE(result.reason, reason);
        QCOMPARE(addressesText(result.dosers), dosers);
        // ok() holds exactly when there is no reason. A good file must also leave the logged error
        // empty, and a bad one must wrap the reason in the full message.
        QCOMPARE(result.ok(), reason.isEmpty());
        if (reason.isEmpty())
            QVERIFY(result.error.isEmpty());
        else
            QCOMPARE(result.error,
                     QStringLiteral("Ошибка в line.ini: %1; дозаторы не опрашиваются").arg(reason));

        // The line takes the same: its dosers, or none and the line to log.
        LineConfig config;
        config.settingsDir = folder;
        // Starts with a non-empty value so that the comparison below proves readLineIni overwrites
        // the error, clearing it on a good file.
        QString error = QStringLiteral("left over");
        QCOMPARE(config.readLineIni(&error), reason.isEmpty());
        QCOMPARE(error, result.error);
        // After a bad file, config.dosers must end up empty, matching the empty dosers column.
        QList<BusAddress> taken;
        for (const LineConfig::Doser& d : std::as_const(config.dosers))
            taken << d.address;
        QCOMPARE(addressesText(taken), dosers);
    }

    void noFileIsTheDefaultLine()
    {
        const QString folder = m_dir.filePath(QStringLiteral("none"));
        QVERIFY(QDir().mkpath(folder));
        const LineIni::Result result = LineIni::read(folder);
        QVERIFY(result.ok());
        QVERIFY(result.error.isEmpty());
        QCOMPARE(addressesText(result.dosers), QStringLiteral("1.0.0.0"));

        LineConfig config;
        config.settingsDir = folder;
        // Cleared first so that the single doser checked below must have been set by readLineIni
        // and not kept from the constructor.
        config.dosers.clear();
        QVERIFY(config.readLineIni());
        QCOMPARE(config.dosers.size(), 1);
        QCOMPARE(config.dosers.first().address, BusAddress(1, 0, 0, 0));
        // The same as a line built without the file.
        QCOMPARE(LineConfig{}.dosers.first().address, config.dosers.first().address);
    }

    // filePath adds exactly one separator whether or not the folder ends in a slash, and read
    // finds the file either way.
    void folderWithoutSlashOrWithOne()
    {
        const QString folder = settingsWith("[line]\ndosers=5.0.0.0\n");
        QVERIFY(!folder.isEmpty());
        QCOMPARE(LineIni::filePath(folder), folder + QStringLiteral("/line.ini"));
        QCOMPARE(LineIni::filePath(folder + QLatin1Char('/')),
                 folder + QStringLiteral("/line.ini"));
        QCOMPARE(addressesText(LineIni::read(folder + QLatin1Char('/')).dosers),
                 QStringLiteral("5.0.0.0"));
    }

    // Leaving only the owner's write permission makes the file unreadable. A process that can
    // still open it, for example one with rights over every file, cannot test this, so the case is
    // skipped.
    void unreadableFile()
    {
        const QString folder = settingsWith("[line]\ndosers=1.0.0.0\n");
        QVERIFY(!folder.isEmpty());
        QFile file(LineIni::filePath(folder));
        QVERIFY(file.setPermissions(QFileDevice::WriteOwner));
        if (file.open(QIODevice::ReadOnly))
            QSKIP("the file stays readable (running with rights over every file)");
        const LineIni::Result result = LineIni::read(folder);
        QCOMPARE(result.reason, QStringLiteral("файл не читается"));
        QVERIFY(result.dosers.isEmpty());
    }

    // A directory where line.ini should be gives the same reason as an unreadable file, and no
    // dosers.
    void folderInPlaceOfTheFile()
    {
        const QString folder = m_dir.filePath(QStringLiteral("folder"));
        QVERIFY(QDir().mkpath(LineIni::filePath(folder)));
        const LineIni::Result result = LineIni::read(folder);
        QCOMPARE(result.reason, QStringLiteral("файл не читается"));
        QVERIFY(result.dosers.isEmpty());
    }

    // The package's example changes nothing as installed; with its lines
    // uncommented it is the four-doser line it shows.
    void packagedExample()
    {
        // LINE_INI_EXAMPLE is a path fixed at build time. The test reads the example file itself,
        // not a copy.
        QFile example(QStringLiteral(LINE_INI_EXAMPLE));
        QVERIFY2(example.open(QIODevice::ReadOnly), qPrintable(example.errorString()));
        const QByteArray text = example.readAll();

        const QString asInstalled = settingsWith(text);
        QVERIFY(!asInstalled.isEmpty());
        // As installed, every setting in the example is commented out, so it gives the default
        // line with no reason.
        const LineIni::Result installed = LineIni::read(asInstalled);
        QCOMPARE(installed.reason, QString());
        QCOMPARE(addressesText(installed.dosers), QStringLiteral("1.0.0.0"));

        QByteArray uncommented;
        int taken = 0;
        // Only lines beginning ";[" or ";dosers=" lose their first character, and every other
        // comment stays. Splitting on '\n' makes an empty last piece when the text ends in a
        // newline, which adds a blank line that INI reading ignores.
        for (const QByteArray& line : text.split('\n')) {
            if (line.startsWith(";[") || line.startsWith(";dosers=")) {
                uncommented += line.mid(1) + '\n';
                ++taken;
            } else {
                uncommented += line + '\n';
            }
        }
        // Exactly two lines must be uncommented, the section header and the key, so any change to
        // how the example marks them fails here.
        QCOMPARE(taken, 2);
        const QString used = settingsWith(uncommented);
        QVERIFY(!used.isEmpty());
        const LineIni::Result result = LineIni::read(used);
        QCOMPARE(result.reason, QString());
        QCOMPARE(addressesText(result.dosers), QStringLiteral("1.0.0.0 2.0.0.0 3.0.0.0 4.0.0.0"));
    }

    // The value as QSettings hands it over, without a file.
    void value_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("dosers");
        QTest::addColumn<QString>("reason");
        QTest::newRow("text") << QVariant(QStringLiteral("1.0.0.0, 2.0.0.0")) << "1.0.0.0 2.0.0.0"
                              << QString();
        QTest::newRow("list") << QVariant(QStringList{QStringLiteral("1.0.0.0"),
                                                      QStringLiteral(" 4.3.2.1 ")})
                              << "1.0.0.0 4.3.2.1" << QString();
        QTest::newRow("empty list")
            << QVariant(QStringList{}) << QString() << "список адресов dosers пуст";
        // A number and an invalid QVariant are both rejected as not a list of addresses, whereas
        // an empty list is reported as an empty list.
        QTest::newRow("number") << QVariant(12) << QString() << "значение dosers не список адресов";
        QTest::newRow("invalid") << QVariant() << QString() << "значение dosers не список адресов";
    }

    void value()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, dosers);
        QFETCH(QString, reason);
        // Only the reason and the dosers are checked here; the error message wrapping is covered
        // by the file rows.
        const LineIni::Result result = LineIni::parseDosers(value);
        QCOMPARE(result.reason, reason);
        QCOMPARE(addressesText(result.dosers), dosers);
    }
};

QTEST_GUILESS_MAIN(TestLineIni)
#include "tst_lineini.moc"
