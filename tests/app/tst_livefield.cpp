// The live value fields of the main screen (weight in the hopper, weight of
// the period, total weight, per-minute value) drawn the cheap way look
// exactly as QLineEdit draws them: both are compared pixel for pixel on the
// window's screen copy (the backing store), in the real main window with its
// fonts, palettes and style sheet, in every state the screen shows a field
// in, in both languages. A new value shown by the screen is on the screen
// when the screen's refresh returns, without another pass of the event loop.
#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/livefield.h"
#include "common/idlemainwindow.h"
#include "app/mainwindow.h"
#include "platform/uilanguage.h"
#include "station/doserstation.h"
#include "ui_mainwindow.h"
#include "widgets/stalemark.h"

using UiLanguage::Language;

namespace
{

// Long enough for the posted events of a change (language, state) to arrive.
constexpr int kSettleMs = 30;

QImage onScreen(QWidget* window)
{
    return QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage();
}

// Empty when the two are equal; else how many pixels differ and the first.
QString difference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    QPoint first;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            if (x.pixel(col, row) != y.pixel(col, row) && count++ == 0)
                first = QPoint(col, row);
    if (count == 0)
        return {};
    return QStringLiteral("%1 pixels differ, the first at (%2, %3)")
        .arg(count)
        .arg(first.x())
        .arg(first.y());
}

} // namespace

class LiveFieldTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<MainWindow> m_line;

    Ui::MainWindowForm* form() { return m_line->form(); }
    QList<QLineEdit*> liveFields()
    {
        return {form()->weightInHopper, form()->uploadedWeightInBatch, form()->uploadedWeightTotal,
                form()->measuredProductivity};
    }
    static void settle() { QTest::qWait(kSettleMs); }

    void switchTo(Language language)
    {
        if (UiLanguage::current() == language)
            return;
        QVERIFY(m_line->setLanguage(language));
        settle();
        QCOMPARE(UiLanguage::current(), language);
    }
    // Every live field painted whole once (so that each knows what lies
    // beneath it again after a change there).
    void repaintFields()
    {
        for (QLineEdit* field : liveFields())
            field->repaint();
    }
    // The window as drawn with the live fields drawn the cheap way (live on)
    // or by QLineEdit.
    QImage drawn(bool live)
    {
        for (QLineEdit* field : liveFields()) {
            LiveField::of(field)->setDrawing(live);
            field->repaint();
            LiveField::of(field)->setDrawing(true);
        }
        return onScreen(m_line.get());
    }
    int paintsDrawn()
    {
        int n = 0;
        for (QLineEdit* field : liveFields())
            n += LiveField::of(field)->paintsDrawn();
        return n;
    }

private slots:
    void initTestCase()
    {
        QString why;
        m_line = IdleMainWindow::make(m_home, &why);
        QVERIFY2(m_line, qPrintable(why));
        m_line->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_line.get()));
        settle();
        for (QLineEdit* field : liveFields())
            QVERIFY2(LiveField::of(field), qPrintable(field->objectName()));
    }
    void cleanupTestCase() { m_line.reset(); }
    void cleanup()
    {
        for (QLineEdit* field : liveFields()) {
            StaleMark::apply(field, false);
            field->setEnabled(true);
        }
        settle();
    }

    void looksAsLineEdit_data()
    {
        QTest::addColumn<Language>("language");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cheap"); // drawn by the cheap path

        const QList<QPair<QString, bool>> texts{{QStringLiteral("0"), true},
                                                {QStringLiteral("12.35"), true},
                                                {QStringLiteral("-0.004"), true},
                                                {QStringLiteral("6543.21"), true},
                                                {QStringLiteral("---"), true},
                                                {QString(), true},
                                                // wider than the field: QLineEdit scrolls it
                                                {QStringLiteral("123456789012.345"), false}};
        for (const Language language : {Language::Russian, Language::English})
            for (const bool disabled : {false, true})
                for (const bool stale : {false, true})
                    for (const auto& [text, cheap] : texts)
                        QTest::addRow("%s%s%s '%s'", qPrintable(UiLanguage::code(language)),
                                      disabled ? " disabled" : "", stale ? " stale" : "",
                                      qPrintable(text))
                            << language << disabled << stale << text << cheap;
    }
    void looksAsLineEdit()
    {
        QFETCH(Language, language);
        QFETCH(bool, disabled);
        QFETCH(bool, stale);
        QFETCH(QString, text);
        QFETCH(bool, cheap);

        switchTo(language);
        for (QLineEdit* field : liveFields()) {
            StaleMark::apply(field, stale);
            field->setEnabled(!disabled);
            LiveField::of(field)->setText(text);
            QCOMPARE(field->text(), text);
        }
        settle();
        repaintFields();

        const int before = paintsDrawn();
        const QImage cheapImage = drawn(true);
        QCOMPARE(paintsDrawn() - before, cheap ? int(liveFields().size()) : 0);
        const QImage lineEditImage = drawn(false);
        QCOMPARE(paintsDrawn() - before, cheap ? int(liveFields().size()) : 0);
        const QString diff = difference(cheapImage, lineEditImage);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // The screen's refresh puts a new weight on the screen before it returns.
    void newValueOnScreen_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<QString>("shown");

        QTest::newRow("one digit more") << 9.5 << 10.25 << QStringLiteral("10.25");
        QTest::newRow("same width") << 12.35 << 12.36 << QStringLiteral("12.36");
        QTest::newRow("negative") << 0.0 << -1.5 << QStringLiteral("-1.50");
    }
    void newValueOnScreen()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(QString, shown);

        DoserInfo& record = m_line->station()->record(0);
        record.decimalDigits = 2;
        record.weight = from;
        m_line->showDoserInfo(0);
        settle();
        repaintFields();
        const QImage old = onScreen(m_line.get());

        const int before = paintsDrawn();
        record.weight = to;
        m_line->showDoserInfo(0);
        const QImage now = onScreen(m_line.get()); // no event handled since
        QCOMPARE(form()->weightInHopper->text(), shown);
        QVERIFY2(!difference(old, now).isEmpty(), "the new weight is not on the screen");
        QCOMPARE(paintsDrawn() - before, 1);

        const QString diff = difference(now, drawn(false));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }
};

QTEST_MAIN(LiveFieldTest)
#include "tst_livefield.moc"
