// No text of the station's windows is clipped, in Russian or in English:
// every label, button, check box, group box title and tab text of the
// reports window, the access dialogs, the protocol test window, the
// controller panel (all pages), the help window and both keyboards is
// measured against the room its widget gives it, at the station's 14-point
// font and style.
#include <QApplication>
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
#include "widgets/helpwindow.h"
#include "widgets/keyboard.h"

using UiLanguage::Language;

class TstUiLayout : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    SerialPort m_port;
    std::unique_ptr<SqliteDatabase> m_history;
    std::unique_ptr<SqliteDatabase> m_events;
    std::unique_ptr<SqliteDatabase> m_users;
    std::unique_ptr<AccessButton> m_access;

    // Builds the window, shows it (offscreen) and lists its clipped texts.
    QStringList clipped(const QString& window, bool combos)
    {
        std::unique_ptr<QWidget> owned;
        QWidget* w = nullptr;
        if (window == "reports") {
            owned = std::make_unique<Reports>(m_history.get(), m_events.get());
        } else if (window == "test window") {
            owned = std::make_unique<ProtocolTestWindow>(&m_port);
        } else if (window == "controller panel") {
            auto* device = new B358(&m_port, 1, 0, 0, 0, false, true, false, nullptr);
            QObject::disconnect(device, &VELK21Device::requestSignal, nullptr, nullptr);
            owned = std::make_unique<ControllerPanel>(device);
            device->setParent(owned.get());
        } else if (window == "help window") {
            auto help = std::make_unique<HelpWindow>();
            help->helpText->setHtml(QStringLiteral("<b>x</b>"));
            owned = std::move(help);
        } else if (window == "login dialog") {
            w = m_access->loginDialog();
        } else if (window == "password dialog") {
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
        if (!w)
            return {QStringLiteral("no window ") + window};
        w->show();
        if (!QTest::qWaitForWindowExposed(w))
            return {QStringLiteral("not shown: ") + window};
        const QStringList result = TextFit::clippedTexts(w, combos);
        w->hide();
        return result;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("LINE_STATION_HOME", m_home.path().toLocal8Bit());
        QVERIFY(HomePaths::ensureDir(HomePaths::dataDir()));
        QFont font = QApplication::font();
        font.setPointSize(14); // the station's application font
        QApplication::setFont(font);
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        m_history = std::make_unique<SqliteDatabase>(HomePaths::dataDir() + "data.sqlite");
        m_events = std::make_unique<SqliteDatabase>(HomePaths::dataDir() + "log.sqlite");
        m_users = std::make_unique<SqliteDatabase>(HomePaths::dataDir() + "user.sqlite");
        m_access = std::make_unique<AccessButton>();
        QVERIFY(m_access->InitDB(m_users.get()));
    }

    void cleanupTestCase()
    {
        UiLanguage::apply(Language::Russian);
        m_access.reset();
    }

    void textsFit_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("combos"); // the combo box items instead of the other texts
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
        QCoreApplication::processEvents();
        const QStringList bad = clipped(window, combos);
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TstUiLayout)
#include "tst_uilayout.moc"
