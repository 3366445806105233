// A field with a backdrop repaints alone, and the window it is in looks
// exactly like the same window without the backdrop: the two are compared
// pixel for pixel on the screen's copy of each window (the backing store, not
// a fresh rendering), before and after whatever may change beneath the field.
#include "app/fieldbackdrop.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStyleFactory>
#include <QtTest>

#include <memory>

namespace
{

// A group box with a title and a field in it, as on the main screen.
struct Form {
    QWidget window;
    QGroupBox* group = nullptr;
    QLabel* beneath = nullptr; // overlaps the field from beneath (optional)
    QLineEdit* field = nullptr;
    QLabel* caption = nullptr;

    explicit Form(bool withLabelBeneath)
    {
        window.resize(360, 240);
        group = new QGroupBox(QStringLiteral("дозатор 1"), &window);
        group->setGeometry(10, 10, 340, 220);
        if (withLabelBeneath) {
            beneath = new QLabel(QStringLiteral("под полем"), group);
            beneath->setGeometry(50, 70, 200, 40);
        }
        field = new QLineEdit(QStringLiteral("0"), group);
        // as on the main screen: no focus frame, no blinking cursor
        field->setFocusPolicy(Qt::NoFocus);
        field->setGeometry(60, 60, 160, 44);
        QFont big = field->font();
        big.setPointSize(18);
        field->setFont(big);
        caption = new QLabel(QStringLiteral("Масса в ГПУ"), group);
        caption->setGeometry(60, 30, 160, 24);
    }
};

QImage onScreen(QWidget& window)
{
    return QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
}

void settle()
{
    QTest::qWait(30);
}

} // namespace

class TestFieldBackdrop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }

    void looksAsWithout_data();
    void looksAsWithout();
};

void TestFieldBackdrop::looksAsWithout_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("cached"); // the field paints from its copy afterwards

    QTest::newRow("texts only") << "" << true;
    QTest::newRow("group disabled") << "disable" << true;
    QTest::newRow("group filled in another colour") << "palette" << true;
    QTest::newRow("group title") << "title" << true;
    QTest::newRow("field moved") << "move" << true;
    QTest::newRow("field resized") << "resize" << true;
    // partly outside its group box the field is never painted whole: no copy
    QTest::newRow("window and group shrunk across the field") << "window" << false;
    QTest::newRow("label beneath changes") << "beneath" << false;
}

void TestFieldBackdrop::looksAsWithout()
{
    QFETCH(QString, change);
    QFETCH(bool, cached);
    const bool withBeneath = change == QLatin1String("beneath");
    Form plain(withBeneath);
    Form cachedForm(withBeneath);
    FieldBackdrop* backdrop = FieldBackdrop::install(cachedForm.field);
    QCOMPARE(FieldBackdrop::install(cachedForm.field), backdrop);
    for (Form* f : {&plain, &cachedForm}) {
        f->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f->window));
    }
    settle();
    const auto setText = [&](const QString& text) {
        plain.field->setText(text);
        cachedForm.field->setText(text);
        settle();
    };
    setText(QStringLiteral("12.5"));
    QCOMPARE(backdrop->isCaching(), change != QLatin1String("beneath"));
    setText(QStringLiteral("13.75"));
    QCOMPARE(onScreen(cachedForm.window), onScreen(plain.window));

    for (Form* f : {&plain, &cachedForm}) {
        if (change == QLatin1String("disable")) {
            f->group->setEnabled(false);
        } else if (change == QLatin1String("palette")) {
            QPalette p = f->group->palette();
            p.setColor(QPalette::Window, QColor(250, 230, 120));
            f->group->setPalette(p);
            f->group->setAutoFillBackground(true);
        } else if (change == QLatin1String("title")) {
            f->group->setTitle(QString());
        } else if (change == QLatin1String("move")) {
            f->field->move(2, 4); // over the frame and the title
        } else if (change == QLatin1String("resize")) {
            f->field->resize(f->field->width() + 30, f->field->height() + 6);
        } else if (change == QLatin1String("window")) {
            // the frame now crosses the field
            f->window.resize(300, 200);
            f->group->resize(200, 90);
        } else if (change == QLatin1String("beneath")) {
            f->beneath->setText(QStringLiteral("другой текст под полем"));
        }
    }
    settle();
    QCOMPARE(onScreen(cachedForm.window), onScreen(plain.window));
    for (const QString& text : {QStringLiteral("14"), QStringLiteral("0.001"), QStringLiteral("7")})
        setText(text);
    QCOMPARE(backdrop->isCaching(), cached);
    QCOMPARE(onScreen(cachedForm.window), onScreen(plain.window));
}

QTEST_MAIN(TestFieldBackdrop)
#include "tst_fieldbackdrop.moc"
