// No text of the station's windows is clipped, in Russian or in English:
// every label, button, check box, group box title and tab text of the
// reports window, the access dialogs, the protocol test window, the
// controller panel (all pages), the help window and both keyboards is
// measured against the room its widget gives it, at the station's 14-point
// font and style.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOptionGroupBox>
#include <QStyleOptionSpinBox>
#include <QStyleOptionSlider>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "bus/serialport.h"
#include "common/textfit.h"
#include "devices/b358.h"
#include "platform/homepaths.h"
#include "platform/uilanguage.h"
#include "storage/sqlitedatabase.h"
#include "ui/accessbutton.h"
#include "ui/accesslevelsdialog.h"
#include "ui/controllerpanel.h"
#include "ui/logindialog.h"
#include "ui/passworddialog.h"
#include "ui/protocoltestwindow.h"
#include "ui/reports.h"
#include "ui/testtoolconvert.h"
#include "widgets/helpwindow.h"
#include "widgets/keyboard.h"

using UiLanguage::Language;

// All tests share one temporary home, one default-constructed port, three databases and one access
// button, made in initTestCase and used by every window built here.
class TstUiLayout : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Every window that takes a port gets this one.
    SerialPort m_port;
    // The databases are made in initTestCase, after the home variable is set, because their paths
    // come from HomePaths::dataDir(); Reports gets raw pointers to the first two.
    std::unique_ptr<SqliteDatabase> m_history;
    std::unique_ptr<SqliteDatabase> m_events;
    std::unique_ptr<SqliteDatabase> m_users;
    // Gives the login, password and access-level dialogs, which it keeps; clipped only borrows
    // them.
    std::unique_ptr<AccessButton> m_access;

    // Builds the window, shows it (offscreen) and lists its clipped texts.
    QStringList clipped(const QString& window, bool combos)
    {
        // owned holds windows built here and deleted on return; w alone points at shared dialogs
        // and keyboards that outlive the call and are only hidden.
        std::unique_ptr<QWidget> owned;
        QWidget* w = nullptr;
        if (window == "reports") {
            owned = std::make_unique<Reports>(m_history.get(), m_events.get());
        } else if (window == "test window") {
            owned = std::make_unique<ProtocolTestWindow>(&m_port);
        } else if (window == "controller panel") {
            // The device gets no parent yet because the panel that will own it does not exist
            // until the next lines.
            auto* device = new B358(&m_port, 1, 0, 0, 0, false, true, false, nullptr);
            // Cuts every connection of the device's requestSignal, so anything it emits there
            // reaches no receiver while the panel is measured.
            QObject::disconnect(device, &VELK21Device::requestSignal, nullptr, nullptr);
            owned = std::make_unique<ControllerPanel>(device);
            // Parenting the device to the panel deletes it together with the panel when owned goes
            // out of scope.
            device->setParent(owned.get());
        } else if (window == "help window") {
            auto help = std::make_unique<HelpWindow>();
            // A short text gives the help window some content to lay out.
            help->helpText->setHtml(QStringLiteral("<b>x</b>"));
            owned = std::move(help);
        } else if (window == "login dialog") {
            w = m_access->loginDialog();
        } else if (window == "password dialog") {
            // The password dialog is measured in the state this call puts it in, with
            // ACCESS_ADJUSTER passed.
            m_access->editDialog()->ShowEditUserDialog(AccessLevel::ACCESS_ADJUSTER);
            w = m_access->editDialog();
        } else if (window == "access levels dialog") {
            w = m_access->manageDialog();
        } else if (window == "numeric keyboard") {
            w = Keyboard::sharedKeyboard(Keyboard::NumericKeyboard);
        } else if (window == "full keyboard") {
            w = Keyboard::sharedKeyboard(Keyboard::FullsizeKeyboard);
        }
        if (owned)
            w = owned.get();
        // An unknown window name comes back as one failure line, which makes the caller's isEmpty
        // check fail with that name.
        if (!w)
            return {QStringLiteral("no window ") + window};
        w->show();
        // Texts are measured only once the window is exposed and its layouts have their real
        // geometry.
        if (!QTest::qWaitForWindowExposed(w))
            return {QStringLiteral("not shown: ") + window};
        const QStringList result = TextFit::clippedTexts(w, combos);
        // Hiding matters for the shared dialogs and keyboards, which would otherwise stay open
        // into the next row.
        w->hide();
        return result;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Set before any HomePaths call, so the data directory and the three databases below are
        // made after it points at the temporary directory.
        qputenv("LINE_STATION_HOME", m_home.path().toLocal8Bit());
        QVERIFY(HomePaths::ensureDir(HomePaths::dataDir()));
        // Font and style are set before any window is built, so every measured size comes from
        // this 14-point font and one style.
        QFont font = QApplication::font();
        font.setPointSize(14); // the station's application font
        QApplication::setFont(font);
        // Fusion is a style that looks the same on every platform, so the pixel limits below do
        // not vary with the host.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        m_history = std::make_unique<SqliteDatabase>(HomePaths::dataDir() + "data.sqlite");
        m_events = std::make_unique<SqliteDatabase>(HomePaths::dataDir() + "log.sqlite");
        m_users = std::make_unique<SqliteDatabase>(HomePaths::dataDir() + "user.sqlite");
        m_access = std::make_unique<AccessButton>();
        // The access dialogs are taken from m_access later, so it must have its user database
        // first.
        QVERIFY(m_access->useUserDatabase(m_users.get()));
    }

    void cleanupTestCase()
    {
        // Tests switch languages row by row, so the last one left in force is undone; the access
        // button is released before the databases it was given.
        UiLanguage::apply(Language::Russian);
        m_access.reset();
    }

    void textsFit_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("combos"); // the combo box items instead of the other texts
        // Nine windows with four rows each give 36 rows, covering both languages with and without
        // combo items.
        const char* windows[] = {
            "reports",      "test window",     "controller panel",     "help window",
            "login dialog", "password dialog", "access levels dialog", "numeric keyboard",
            "full keyboard"};
        for (const char* w : windows) {
            QTest::addRow("%s, ru", w) << QString::fromLatin1(w) << false << false;
            QTest::addRow("%s, en", w) << QString::fromLatin1(w) << true << false;
            QTest::addRow("%s, ru, combo items", w) << QString::fromLatin1(w) << false << true;
            QTest::addRow("%s, en, combo items", w) << QString::fromLatin1(w) << true << true;
        }
    }
    void textsFit()
    {
        QFETCH(QString, window);
        QFETCH(bool, english);
        QFETCH(bool, combos);
        QVERIFY(UiLanguage::apply(english ? Language::English : Language::Russian));
        // Lets the language-change events reach the widgets before anything is measured.
        QCoreApplication::processEvents();
        const QStringList bad = clipped(window, combos);
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QLatin1Char('\n'))));
    }

    // The station shows its test window at a small font of its own. A
    // language switch keeps that font in the reply boxes (their captions at
    // 7 points), and a byte, a five-digit count and a weight fit their reply fields,
    // with every caption whole.
    void testWindowRepliesAfterLanguageSwitch()
    {
        using namespace TestToolConvert;
        const QString byteText = hexText(0xff);
        const QString uint = uintText({0x9f, 0x86, 0x01, 0x00}); // 99999: a five-digit count
        const QString fixed = QStringLiteral("-1234.5"); // a weight with its one decimal
        QVERIFY(UiLanguage::apply(Language::Russian));
        ProtocolTestWindow w(&m_port);
        QFont small = QApplication::font();
        small.setPointSize(8);
        // The small font is set on the window itself, so the check below shows whether the
        // language switch keeps it.
        w.setFont(small);
        // Expanded mode shows all the reply boxes, which the field count below depends on.
        w.findChild<QCheckBox*>(QStringLiteral("expandCheckBox"))->setChecked(true);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Switching to English, back, and to English again catches a font that survives one switch
        // but is lost on the next.
        for (Language language : {Language::English, Language::Russian, Language::English}) {
            QVERIFY(UiLanguage::apply(language));
            QCoreApplication::processEvents();
            int fields = 0;
            for (QGroupBox* box : w.findChildren<QGroupBox*>()) {
                if (!box->objectName().startsWith(QLatin1String("receivedData")))
                    continue;
                for (QLineEdit* e : box->findChildren<QLineEdit*>()) {
                    if (!e->isVisible())
                        continue;
                    ++fields;
                    QVERIFY2(e->font().pointSize() == 8, qPrintable(e->objectName()));
                    const QString name = e->objectName();
                    // Each field gets the widest sample of its kind: the count field gets the
                    // five-digit count, the weight field the weight, and every byte field "ff".
                    const QString value = name.startsWith(QLatin1String("data4_13")) ? uint
                                          : name.startsWith(QLatin1String("data4_12")) ? fixed
                                                                                        : byteText;
                    const int frame =
                        e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e);
                    // For example, a field 60 px wide with a 2 px frame leaves 60 - 4 - 4 = 52 px
                    // for the text.
                    const int room = e->width() - 2 * frame - 4; // the line edit's side margins
                    const int need = e->fontMetrics().horizontalAdvance(value);
                    QVERIFY2(need <= room, qPrintable(QStringLiteral("%1: \"%2\" needs %3 px, has %4")
                                                          .arg(name, value)
                                                          .arg(need)
                                                          .arg(room)));
                }
                for (QLabel* l : box->findChildren<QLabel*>())
                    QVERIFY2(l->font().pointSize() == 7, qPrintable(l->objectName()));
                const QStringList bad = TextFit::clippedTexts(box, false);
                QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QLatin1Char('\n'))));
            }
            // Five reply boxes of eleven fields each; the floor makes the test fail if the loop
            // found too few fields, instead of passing on nothing.
            QVERIFY(fields >= 5 * 11);
        }
    }

    // Every check box indicator and spin box button of the test window is a
    // finger's size and lies whole inside its widget; in normal and in
    // expanded mode, in Russian and in English, at the station's 8 points,
    // the window fits the 1024 x 600 screen, no widget reaches out of it
    // and no text is clipped. With LINE_SCREENSHOT_DIR set, the window's
    // pictures are saved there.
    void testWindowTargetsFitAFinger_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("expanded");
        QTest::newRow("ru, normal") << false << false;
        QTest::newRow("ru, expanded") << false << true;
        QTest::newRow("en, normal") << true << false;
        QTest::newRow("en, expanded") << true << true;
    }
    void testWindowTargetsFitAFinger()
    {
        QFETCH(bool, english);
        QFETCH(bool, expanded);
        // Every touch target checked below must be at least this many pixels in both directions.
        constexpr int finger = ProtocolTestWindow::TouchTargetPx;
        QVERIFY(UiLanguage::apply(english ? Language::English : Language::Russian));
        ProtocolTestWindow w(&m_port);
        QFont small = QApplication::font();
        small.setPointSize(8);
        w.setFont(small);
        auto* expand = w.findChild<QCheckBox*>(QStringLiteral("expandCheckBox"));
        // Expanded mode sets the window's width, checked against the two width constants below.
        expand->setChecked(expanded);
        // Addresses 2 to 4 and the repeat group's controls shown as well.
        w.findChild<QCheckBox*>(QStringLiteral("subLAddress"))->setChecked(true);
        w.findChild<QGroupBox*>(QStringLiteral("repeatSendGroupBox"))->setChecked(true);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();
        const QString shots = qEnvironmentVariable("LINE_SCREENSHOT_DIR");
        // Pictures are taken only when the variable names a directory, and a failed save fails the
        // test.
        if (!shots.isEmpty())
            QVERIFY(w.grab().save(QStringLiteral("%1/testwindow-%2-%3.png")
                                      .arg(shots, english ? QStringLiteral("en") : QStringLiteral("ru"),
                                           expanded ? QStringLiteral("expanded")
                                                    : QStringLiteral("normal"))));
        QCOMPARE(w.width(), expanded ? ProtocolTestWindow::ExpandedWidth
                                     : ProtocolTestWindow::NormalWidth);
        // The station screen is 1024 by 600, and the window must fit it whole.
        QVERIFY(w.width() <= 1024 && w.height() <= 600);
        const QRect window = w.rect();

        // Walks up the parent chain, so anything nested at any depth in a receivedData box is left
        // out of the finger checks.
        const auto inReplyBox = [](const QWidget* x) {
            for (const QWidget* p = x; p; p = p->parentWidget())
                if (p->objectName().startsWith(QLatin1String("receivedData")))
                    return true;
            return false;
        };
        const auto describe = [](const QWidget* x, const QRect& r) {
            return QStringLiteral("%1: %2x%3 at %4,%5 in %6x%7")
                .arg(x->objectName())
                .arg(r.width())
                .arg(r.height())
                .arg(r.x())
                .arg(r.y())
                .arg(x->width())
                .arg(x->height());
        };
        int checks = 0;
        for (QCheckBox* box : w.findChildren<QCheckBox*>()) {
            if (!box->isVisible() || inReplyBox(box))
                continue;
            ++checks;
            // The style places the indicator from an option filled like the one the check box
            // paints with, including its text, so the rectangle matches what is drawn.
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            const QRect r = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
            QVERIFY2(r.width() >= finger && r.height() >= finger && box->rect().contains(r),
                     qPrintable(describe(box, r)));
        }
        QCOMPARE(checks, 10); // SubL, MD, Time, 5 data flags, decimals, expanded mode
        // The repeat group's title check box is not a QCheckBox, so the loop above misses it and
        // the style is asked for its rectangle here.
        auto* repeat = w.findChild<QGroupBox*>(QStringLiteral("repeatSendGroupBox"));
        QStyleOptionGroupBox groupOption;
        groupOption.initFrom(repeat);
        groupOption.text = repeat->title();
        groupOption.subControls = QStyle::SC_GroupBoxCheckBox | QStyle::SC_GroupBoxLabel |
                                  QStyle::SC_GroupBoxFrame;
        // Asks for the rectangle in the checked state, matching the group as it was set up above.
        groupOption.state |= QStyle::State_On;
        const QRect tick = repeat->style()->subControlRect(QStyle::CC_GroupBox, &groupOption,
                                                           QStyle::SC_GroupBoxCheckBox, repeat);
        QVERIFY2(tick.width() >= finger && tick.height() >= finger && repeat->rect().contains(tick),
                 qPrintable(describe(repeat, tick)));
        int spins = 0;
        for (QAbstractSpinBox* spin : w.findChildren<QAbstractSpinBox*>()) {
            if (!spin->isVisible())
                continue;
            ++spins;
            QStyleOptionSpinBox option;
            option.initFrom(spin);
            option.subControls = QStyle::SC_All;
            option.buttonSymbols = spin->buttonSymbols();
            option.frame = spin->hasFrame();
            // Both steps are marked enabled so the style lays out both buttons, even for a spin
            // box that sits at its minimum or maximum.
            option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
            QStyle* style = spin->style();
            const QRect up =
                style->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, spin);
            const QRect down =
                style->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, spin);
            const QRect field = style->subControlRect(QStyle::CC_SpinBox, &option,
                                                      QStyle::SC_SpinBoxEditField, spin);
            for (const QRect& r : {up, down})
                QVERIFY2(r.width() >= finger && r.height() >= finger && spin->rect().contains(r),
                         qPrintable(describe(spin, r)));
            // Overlapping parts would mean a tap on one button could land on the other button or
            // the value.
            QVERIFY2(!up.intersects(down) && !field.intersects(up) && !field.intersects(down),
                     qPrintable(spin->objectName()));
            // The value has room between the buttons.
            const QString longest =
                qobject_cast<QSpinBox*>(spin)
                    ? QString::number(qobject_cast<QSpinBox*>(spin)->maximum()) +
                          qobject_cast<QSpinBox*>(spin)->suffix()
                    : spin->text();
            QVERIFY2(spin->fontMetrics().horizontalAdvance(longest) <= field.width(),
                     qPrintable(describe(spin, field)));
        }
        QCOMPARE(spins, 3); // decimals, repeat interval, read time-out

        // Nothing reaches out of the window, and every part gets the room
        // its layout needs (a squeezed layout would overlap its widgets).
        for (QWidget* x : w.findChildren<QWidget*>()) {
            if (!x->isVisible())
                continue;
            // Maps the widget's corner into window coordinates, so a widget nested in several
            // groups is compared with the window's own rectangle.
            const QRect r(x->mapTo(&w, QPoint(0, 0)), x->size());
            QVERIFY2(window.contains(r), qPrintable(describe(x, r)));
            if (x->layout()) {
                // A widget smaller than its layout's minimum size means the layout was squeezed.
                const QSize need = x->layout()->minimumSize();
                QVERIFY2(x->width() >= need.width() && x->height() >= need.height(),
                         qPrintable(describe(x, QRect(QPoint(), need))));
            }
        }
        // After the geometry checks, the whole window's texts are checked once more at the 8-point
        // font.
        const QStringList bad = TextFit::clippedTexts(&w, false);
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QLatin1Char('\n'))));

        w.hide();
    }

    // The disk check of drive D: is offered on Windows only, where it works.
    void diskCheckOnlyOnWindows()
    {
        ProtocolTestWindow w(&m_port);
        // The window is shown in expanded mode, and the visibility checks below are made in that
        // state.
        w.findChild<QCheckBox*>(QStringLiteral("expandCheckBox"))->setChecked(true);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* check = w.findChild<QPushButton*>(QStringLiteral("chkdsk"));
        QVERIFY(check);
#ifdef Q_OS_WIN
        QVERIFY(check->isVisible());
#else
        QVERIFY(!check->isVisible());
        // A visible neighbour shows that the disk check button is hidden on its own, not because
        // the whole group around it is hidden.
        QVERIFY(w.findChild<QPushButton*>(QStringLiteral("screenCalibr"))->isVisible());
#endif
    }

    // The help window's scroll arrows are finger-sized: each arrow area of
    // its scroll bar is at least 40 px square.
    void helpScrollArrowsFitAFinger()
    {
        HelpWindow help;
        QString text;
        // Two hundred paragraphs overflow the help text, so its vertical scroll bar is shown.
        for (int i = 0; i < 200; ++i)
            text += QStringLiteral("<p>строка %1</p>").arg(i);
        help.showHelpText(text);
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        QScrollBar* bar = help.helpText->verticalScrollBar();
        QVERIFY(bar->isVisible());
        // The option is filled from the bar's range, position and steps, as the bar paints itself,
        // so the style returns the arrow areas that are actually drawn.
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        option.subControls = QStyle::SC_All;
        for (QStyle::SubControl arrow : {QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine}) {
            const QRect r = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar);
            QVERIFY2(r.width() >= 40 && r.height() >= 40,
                     qPrintable(QStringLiteral("%1x%2").arg(r.width()).arg(r.height())));
        }
        help.hide();
    }
};

// QTEST_MAIN gives the windows the widget application they need.
QTEST_MAIN(TstUiLayout)
#include "tst_uilayout.moc"
