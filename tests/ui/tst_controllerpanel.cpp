// The B358 controller panel without a bus: replies are handed to the device
// directly and every request it makes is caught at its requestSignal (the
// link is disconnected), so the tests see exactly what would go to the
// controller.
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTranslator>

#include <QTemporaryDir>

#include <sodium.h>

#include <cmath>
#include <memory>

#include "access/accesssession.h"
#include "bus/serialport.h"
#include "common/modalanswerer.h"
#include "devices/b358.h"
#include "protocol/b358commandtable.h"
#include "protocol/velk21packet.h"
#include "storage/accesspasswords.h"
#include "storage/accessstore.h"
#include "storage/sqlitedatabase.h"
#include "ui/controllerpanel.h"
#include "widgets/commandcombobox.h"
#include "widgets/commandlineedit.h"
#include "widgets/commandpushbutton.h"
#include "widgets/stalemark.h"

namespace
{

// One reply of the controller: code, parameter, integer value, status byte;
// noAnswer makes it the link's no-answer packet (status 0x80, value 0).
struct Reply {
    // Fields are filled positionally as {code, param, value, status, noAnswer} throughout the
    // tests, so their order matters; replyPacket narrows code to the packet's quint8 code byte.
    int code = 0;
    // Stored in the packet's index byte; together with the code it forms the key under which the
    // panel files its widgets.
    int param = 0;
    // Written with Velk21::setIntegerValue; ignored when noAnswer is set.
    quint32 value = 0;
    // Status byte of the reply; the rows below use it for the work and hopper bits, e.g. 0x02
    // where the comments say "working".
    quint8 status = 0;
    bool noAnswer = false;
};

// What a widget of the form must look like after the replies: shown or
// hidden (visible -1: not checked) and, for an option box, the item shown
// (index -1: not checked).
struct Expect {
    // Object name of the widget, looked up with w<QWidget>, which ends the whole run if no such
    // child exists.
    QString name;
    int visible = -1;
    int index = -1;
};

// Builds the data reply that send() hands straight to the device, as if it had come over the link.
VELK21DataPacket replyPacket(const Reply& r)
{
    VELK21DataPacket p;
    p.ao = 1; // the doser at 1.0.0.0, direct addressing
    p.zerobyte = Velk21::DataReply;
    p.code = quint8(r.code);
    p.index = quint8(r.param);
    // A no-answer packet carries no value: only status 0x80 and the no-answer origin are set, and
    // the value bytes keep their defaults.
    if (r.noAnswer) {
        p.status = 0x80;
        p.packetOrigin = Velk21::OriginNoAnswer;
    } else {
        p.status = r.status;
        Velk21::setIntegerValue(p, r.value);
    }
    return p;
}

// Builds a reply whose value is fixed-point with `digits` decimals, as the dose (32) and capacity
// (66) replies need; index stays at its default, so it always answers parameter 0.
VELK21DataPacket fixedReply(int code, double value, int digits)
{
    VELK21DataPacket p;
    p.ao = 1;
    p.zerobyte = Velk21::DataReply;
    p.code = quint8(code);
    Velk21::setFixedValue(p, value, digits);
    return p;
}

// A translator that knows a few texts of the panel, to see the form follow a
// language change.
class TestTranslator : public QTranslator
{
public:
    // Matches context and source text exactly, so the same word can translate differently:
    // "калибровка" becomes "calibration" in the form's context and "CALIBRATION" in the device's.
    // For anything else it returns an empty string, which Qt treats as untranslated, so the source
    // text stays.
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        const QString ctx = QString::fromUtf8(context);
        const QString src = QString::fromUtf8(sourceText);
        if (ctx == "B358UiClass" && src == "калибровка")
            return "calibration";
        if (ctx == "B358UiClass" && src == "способ дозирования")
            return "dosing method";
        if (ctx == "B358" && src == "калибровка")
            return "CALIBRATION";
        if (ctx == "B358" && src == "работа")
            return "WORKING";
        return QString();
    }
    // Reporting itself as non-empty keeps Qt from treating this translator, which loads no file,
    // as empty.
    bool isEmpty() const override { return false; }
};

// The parts of an option box (its pop-up list) are the box's own business.
bool insideOptionBox(const QWidget* widget)
{
    // Walks every ancestor, not only the direct parent, since a combo box's pop-up widgets sit
    // several levels below it.
    for (const QObject* o = widget->parent(); o; o = o->parent())
        if (qobject_cast<const QComboBox*>(o))
            return true;
    return false;
}

} // namespace

// Registered so QList<Reply>, QList<Expect> and the button role can be QTest data columns and
// QFETCH values.
Q_DECLARE_METATYPE(Reply)
Q_DECLARE_METATYPE(Expect)
Q_DECLARE_METATYPE(QMessageBox::ButtonRole)

class TestControllerPanel : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls initTestCase first and wraps every other slot in init and cleanup, whatever the
    // order of declaration here.
    void lineFreshnessDecides();
    void initTestCase();
    void init();
    void cleanup();

    void constructionState();
    void readBackAfterWrite_data();
    void nothingIsSentWhileTheLinkIsLost();
    void readBackAfterWrite();
    void pageHeadersFollowTheName();
    void replyRules_data();
    void replyRules();
    void workAndHopperLabels_data();
    void workAndHopperLabels();
    void handControlFrameTakesTheTouches();
    void stopIsTappableWhileTheDoserWorks_data();
    void stopIsTappableWhileTheDoserWorks();
    void heldBunkerStaysPressedWhenTheDoserWorks();
    void weightUnitLabels();
    void enteredValueIsWrittenAtOnce_data();
    void enteredValueIsWrittenAtOnce();
    void outOfRangeEntryIsRefused_data();
    void outOfRangeEntryIsRefused();
    void entryIsJudgedByItsPhysicalRange_data();
    void entryIsJudgedByItsPhysicalRange();
    void keypadShowsThePanelRange();
    void everyBoundWidgetWritesItsCommand();
    void everyBoundWidgetShowsItsReply();
    void valueReceivedBehindAnotherTabIsShownWithThePanel();
    void displayOnlyFieldsWriteNothing();
    void handModeButtons_data();
    void handModeButtons();
    void bunkerShortPressSendsOnlyStop();
    void bunkerHeldRepeatsUntilReleased();
    void bunkerSendsNothingWhileDeviceNeedsChecking();
    void bunkerStopsWhenConnectionIsLostWhileHeld();
    void bunkerRunEndsWhenTheReleaseIsLost();
    void pagesFollowEachOtherWithoutRecursion();
    void languageChangeRetranslatesTheForm();
    void pagesFitThePanel();
    void notCurrentValuesAreMarked_data();
    void notCurrentValuesAreMarked();
    void workLabelColourComesBackAfterTheMark();
    void auditLineOfAnEntry();
    void auditLineOfAnOption();
    void dosingMethod_data();
    void dosingMethod();
    void pageButtonsShowTheOpenPage_data();
    void pageButtonsShowTheOpenPage();

private:
    // Makes a panel over a fresh B358 on the shared port, with its requests cut off from the link;
    // needsChecking is handed to the device's constructor.
    std::unique_ptr<ControllerPanel> makePanel(bool needsChecking = false);
    // Finds a named child of the current panel; qFatal ends the whole test run on a missing name,
    // so a renamed form widget stops every later test too.
    template <typename T> T* w(const char* name) const
    {
        T* widget = panel->findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    // Hands the reply to the device directly, outside any event loop; the tests check the form
    // right after it returns.
    void send(const Reply& r) { panel->device()->replyPacketReceived(replyPacket(r), 1, 1); }
    // The writes the panel made so far (reads of the device's own polling
    // are left out).
    QList<VELK21DataPacket> writes() const;
    // Answers every request of the device with a reply of the same command
    // (status byte `status`), from the event loop.
    void answerRequests(quint8 status);
    // Runs the device's full update (answered or not) to its end.
    void runFullUpdate();
    // The panel's widgets that show the controller's values.
    QList<QWidget*> valueWidgets() const;

    // Logs the session in at level (the operator needs no password).
    void loginAs(AccessLevelTypes level);

    // Never opened: it only gives each device a port object, and every request is caught by the
    // spy instead.
    SerialPort port;
    // Rebuilt for every test in init; it owns its device.
    std::unique_ptr<ControllerPanel> panel;
    // Records every packet the device emits on requestSignal; writes() filters this list.
    std::unique_ptr<QSignalSpy> requests;
    // Records each auditLine the panel emits; the first argument is the line's text.
    std::unique_ptr<QSignalSpy> audit;
    // The access session the panel asks: a technologist unless a test
    // logs in otherwise.
    QTemporaryDir usersDir;
    // SQLite user database inside the temporary directory, created once in initTestCase.
    std::unique_ptr<SqliteDatabase> users;
    // Password store over that database, shared by every test through the session.
    std::unique_ptr<AccessStore> store;
    // Lives across all tests; each init logs it in again as technologist.
    AccessSession session;
};

// Every level except the operator first gets the password "pw" stored, so the same login call with
// "pw" works for each level.
void TestControllerPanel::loginAs(AccessLevelTypes level)
{
    if (level != AccessLevel::ACCESS_OPERATOR)
        QVERIFY(store->setPassword(level, QStringLiteral("pw")));
    QCOMPARE(session.login(level, QStringLiteral("pw")).outcome, AccessSession::Outcome::Accepted);
}

// Runs once before all tests: sets the font that the layout checks rely on and builds the user
// store that the session uses.
void TestControllerPanel::initTestCase()
{
    QFont font = QApplication::font();
    font.setPointSize(14); // the station's application font
    QApplication::setFont(font);
    // Needed for QSignalSpy to hold requestSignal's packet argument in a QVariant, which writes()
    // reads back with value<VELK21DataPacket>().
    qRegisterMetaType<VELK21DataPacket>("VELK21DataPacket");
    // The minimal libsodium password-hashing limits keep each setPassword call in loginAs cheap.
    AccessPasswords::setHashCostForTests(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
    users = std::make_unique<SqliteDatabase>(usersDir.filePath(QStringLiteral("user.sqlite")));
    store = std::make_unique<AccessStore>(users.get());
    // The store must be prepared before the session can check any password against it.
    QVERIFY(store->prepare());
    session.setStore(store.get());
}

std::unique_ptr<ControllerPanel> TestControllerPanel::makePanel(bool needsChecking)
{
    // The device starts without a parent; the panel built below takes ownership of it.
    auto* device = new B358(&port, 1, 0, 0, 0, false, true, needsChecking, nullptr);
    // No link: the requests stop at the spy.
    QObject::disconnect(device, &VELK21Device::requestSignal, nullptr, nullptr);
    auto p = std::make_unique<ControllerPanel>(device);
    device->setParent(p.get()); // the panel of a test owns its device
    return p;
}

// Each test gets a new panel, spies created after it, and a technologist login; requests emitted
// while the panel was being built are therefore not in the spy.
void TestControllerPanel::init()
{
    panel = makePanel();
    requests = std::make_unique<QSignalSpy>(panel->device(), &VELK21Device::requestSignal);
    audit = std::make_unique<QSignalSpy>(panel.get(), &ControllerPanel::auditLine);
    loginAs(AccessLevel::ACCESS_TECHNOLOGIST);
    panel->setAccessSession(&session);
    // The panel follows the replies while it is on screen.
    panel->show();
}

// The spies go before the panel, since both watch objects that the panel owns.
void TestControllerPanel::cleanup()
{
    audit.reset();
    requests.reset();
    panel.reset();
}

// Each spy entry holds the emitted packet as its first argument; only packets with the DataWrite
// bit set in zerobyte are kept, so the device's reads are left out.
QList<VELK21DataPacket> TestControllerPanel::writes() const
{
    QList<VELK21DataPacket> out;
    for (const QList<QVariant>& args : *requests) {
        const auto p = args.at(0).value<VELK21DataPacket>();
        if (p.zerobyte & Velk21::DataWrite)
            out.append(p);
    }
    return out;
}

// Checks the form as built, before any reply: its size, the device's default name, the tab order
// and which parts start hidden or shown.
void TestControllerPanel::constructionState()
{
    QCOMPARE(panel->size(), QSize(751, 545));
    QCOMPARE(panel->device()->getDeviceName(), QString("Дозатор"));
    QCOMPARE(panel->currentPage(), int(ControllerPanel::PageMain));
    auto* tabs = w<QTabWidget>("tabWidget");
    // Ten pages in a fixed order; these indices are the page numbers that
    // pagesFollowEachOtherWithoutRecursion expects.
    QCOMPARE(tabs->count(), 10);
    const char* pages[] = {"main",
                           "b358_conf",
                           "b358_work_conf",
                           "adc",
                           "b358_hand_mode",
                           "tab",
                           "b358_through_conf",
                           "b358_attivatore_conf",
                           "b358_rough_conf",
                           "b358_tech_oper"};
    for (int i = 0; i < 10; ++i)
        QCOMPARE(tabs->widget(i)->objectName(), QString(pages[i]));

    // Hidden at start; replyRules shows how replies bring some of them up.
    for (const char* hidden : {"b358Service", "b358TechOperationConfiguration",
                               "b358AttivatoreConfiguration", "command6200", "command6200Label"})
        QVERIFY2(w<QWidget>(hidden)->isHidden(), hidden);
    for (const char* shown :
         {"b358Main", "b358WorkParam", "b358Calibration", "b358WorkConfiguration", "command2000",
          "command2100", "command2200", "command0000"})
        QVERIFY2(!w<QWidget>(shown)->isHidden(), shown);

    // The stability criterion is a child of the panel itself, below its
    // visible height.
    auto* criterion = w<CommandLineEdit>("command4B00");
    QCOMPARE(criterion->parentWidget(), panel.get());
    QVERIFY(criterion->geometry().top() >= 545);
    // 75 is 0x4B, the code that the widget's name carries in hex, as command2000 carries 32
    // (0x20).
    QCOMPARE(criterion->property("CommandCode").toUInt(), 75u);

    // Read-only fields do not open a keyboard.
    for (const char* ro :
         {"command0000", "command0000_1", "command0008", "command0101", "command4700"}) {
        auto* f = w<CommandLineEdit>(ro);
        QVERIFY2(f->readOnlyMode(), ro);
        QCOMPARE(f->keyboardType(), Keyboard::None);
    }
    // An editable field, by contrast, gets the numeric keypad.
    QCOMPARE(w<CommandLineEdit>("command2000")->keyboardType(), Keyboard::NumericKeyboard);
    // Building the panel wrote nothing to the controller.
    QVERIFY(writes().isEmpty());
}

// Each page header reads "<device name> - <page title>" and is rebuilt at once when the name
// changes, with no reply needed.
void TestControllerPanel::pageHeadersFollowTheName()
{
    panel->device()->setDeviceName("дозатор 1");
    const QList<QPair<const char*, const char*>> headers = {
        {"doserNameInDoserSet_11", "дозатор 1 - параметры дозирования"},
        {"doserNameInDoserSet_4", "дозатор 1 - конфигурация"},
        {"doserNameInDoserSet_3", "дозатор 1 - параметры работы"},
        {"doserNameInDoserSet_2", "дозатор 1 - калибровка"},
        {"doserNameInDoserSet_10", "дозатор 1 - сервис"},
        {"doserNameInDoserSet_5", "дозатор 1 - параметры шторки"},
        {"doserNameInDoserSet_6", "дозатор 1 - проходные весы"},
        {"doserNameInDoserSet_7", "дозатор 1 - параметры побудителя"},
        {"doserNameInDoserSet_8", "дозатор 1 - грубый набор"},
        {"doserNameInDoserSet_9", "дозатор 1 - технологическая операция"},
    };
    for (const auto& [name, text] : headers)
        QCOMPARE(w<QLabel>(name)->text(), QString(text));
    // A second rename replaces the old name instead of adding to it.
    panel->device()->setDeviceName("дозатор 2");
    QCOMPARE(w<QLabel>("doserNameInDoserSet_2")->text(), QString("дозатор 2 - калибровка"));
}

// Each row is a run of replies {code, param, value} sent in order, and the visibility or shown
// option expected after the last one. Codes 49, 51, 52 and 53 are TRIAC1, 3, 4 and 5, 54 is the
// dosing method and 56 the work order, as the row names here and in readBackAfterWrite_data give
// them.
void TestControllerPanel::replyRules_data()
{
    QTest::addColumn<QList<Reply>>("replies");
    QTest::addColumn<QList<Expect>>("expect");

    // TRIAC4 value 2 brings up the blind page button, while TRIAC5's box (command3500) keeps its
    // index 0.
    QTest::newRow("TRIAC4 шторка while TRIAC5 shows побудитель набора")
        << QList<Reply>{{52, 0, 2}}
        << QList<Expect>{{"b358BlindConfiguration", 1},
                         {"downloadAttivatoreGroupBox", 1}, // TRIAC5 still selects it
                         {"uploadAttivatoreGroupBox", 0},
                         {"b358TechOperationConfiguration", 0},
                         {"label_38", 0},
                         {"command5600", 0},
                         {"command3500", -1, 0}};
    // TRIAC5 value 4 is shown as item 4 of its box; TRIAC4 value 0 then selects the filling
    // agitator.
    QTest::newRow("TRIAC5 тех. операция, then TRIAC4 побудитель набора")
        << QList<Reply>{{53, 0, 4}, {52, 0, 0}}
        << QList<Expect>{{"label_37", 1},
                         {"command5700", 1},
                         {"b358TechOperationConfiguration", 1}, // TRIAC5 box shows item 4
                         {"label_38", 0},
                         {"command5600", 0},
                         {"downloadAttivatoreGroupBox", 1},
                         {"b358AttivatoreConfiguration", 1},
                         {"b358BlindConfiguration", 0},
                         {"command3500", -1, 4},
                         {"command3400", -1, 0}};
    QTest::newRow("TRIAC4 тех. операция")
        << QList<Reply>{{52, 0, 4}}
        << QList<Expect>{
               {"label_38", 1}, {"command5600", 1}, {"b358TechOperationConfiguration", 1}};
    // Both keys report 0: the panel moves TRIAC5's box (command3500) to 1 on the display, so the
    // two keys never both show the filling agitator.
    QTest::newRow("TRIAC4 and TRIAC5 both filling agitator: the other box moves to upload")
        << QList<Reply>{{53, 0, 0}, {52, 0, 0}}
        << QList<Expect>{{"downloadAttivatoreGroupBox", 1},
                         {"b358AttivatoreConfiguration", 1},
                         {"command3400", -1, 0},
                         {"command3500", -1, 1}};
    // The mirror case: TRIAC5 on the upload agitator moves TRIAC4's box (command3400) back to 0.
    QTest::newRow("TRIAC5 upload agitator moves TRIAC4 off it")
        << QList<Reply>{{52, 0, 1}, {53, 0, 1}}
        << QList<Expect>{{"uploadAttivatoreGroupBox", 1},
                         {"b358AttivatoreConfiguration", 1},
                         {"command3500", -1, 1},
                         {"command3400", -1, 0}};
    // Once neither key selects an agitator, the agitator page button and both agitator groups are
    // hidden.
    QTest::newRow("no agitator on either key hides the agitator button")
        << QList<Reply>{{52, 0, 0}, {53, 0, 3}, {52, 0, 3}}
        << QList<Expect>{{"b358AttivatoreConfiguration", 0},
                         {"downloadAttivatoreGroupBox", 0},
                         {"uploadAttivatoreGroupBox", 0}};
    // Work order (56) value 1, then dosing method (54) value 3: the through-weigher page is shown
    // and the work line hidden.
    QTest::newRow("algorithm проходные весы")
        << QList<Reply>{{56, 0, 1}, {54, 0, 3}}
        << QList<Expect>{{"command3800", 1, 0},
                         {"workLineGroupBox", 0},
                         {"b358ThroughWeightConfiguration", 1}};
    QTest::newRow("algorithm back to набор заданного веса")
        << QList<Reply>{{54, 0, 3}, {54, 0, 0}}
        << QList<Expect>{{"workLineGroupBox", 1}, {"b358ThroughWeightConfiguration", 0}};
    // The no-answer reply of 54 is read as value 0, the same result as the previous row's plain 0.
    QTest::newRow("no answer for the algorithm counts as value 0")
        << QList<Reply>{{54, 0, 3}, {54, 0, 0, 0, true}}
        << QList<Expect>{{"workLineGroupBox", 1}, {"b358ThroughWeightConfiguration", 0}};
    QTest::newRow("TRIAC1 вибропитатель shows the filling tempo")
        << QList<Reply>{{49, 0, 2}, {49, 0, 0}}
        << QList<Expect>{{"label_3F00", 1}, {"command3F00", 1}};
    QTest::newRow("TRIAC1 шнек hides the filling tempo")
        << QList<Reply>{{49, 0, 2}} << QList<Expect>{{"label_3F00", 0}, {"command3F00", 0}};
    QTest::newRow("TRIAC3 набор грубо shows the coarse filling page button")
        << QList<Reply>{{51, 0, 1}, {51, 0, 0}}
        << QList<Expect>{{"b358RoughDownloadConfiguration", 1}};
    QTest::newRow("TRIAC3 конец набора hides it")
        << QList<Reply>{{51, 0, 1}} << QList<Expect>{{"b358RoughDownloadConfiguration", 0}};
    // A dose reply (32) leaves the state set by TRIAC4 unchanged.
    QTest::newRow("a reply of another command changes none of these")
        << QList<Reply>{{52, 0, 2}, {32, 0, 4}}
        << QList<Expect>{{"b358BlindConfiguration", 1}, {"uploadAttivatoreGroupBox", 0}};
}

// Widgets are looked up by name after all replies of the row; each check is skipped where the row
// leaves it at -1.
void TestControllerPanel::replyRules()
{
    QFETCH(QList<Reply>, replies);
    QFETCH(QList<Expect>, expect);
    for (const Reply& r : replies)
        send(r);
    for (const Expect& e : expect) {
        QWidget* widget = w<QWidget>(e.name.toLatin1().constData());
        if (e.visible >= 0)
            QVERIFY2(widget->isHidden() == (e.visible == 0), qPrintable(e.name));
        if (e.index >= 0)
            QVERIFY2(qobject_cast<QComboBox*>(widget)->currentIndex() == e.index,
                     qPrintable(e.name));
    }
    // Moving the other key's box only changes the display.
    QVERIFY(writes().isEmpty());
}

// The status byte of a command-0 reply drives both labels: as the rows show, 0x02 gives "работа"
// and 0x10 the empty hopper, and 0x12 carries both. The error reply 0x81 has no 0x02 bit, so the
// doser shows stopped and the hopper full.
void TestControllerPanel::workAndHopperLabels_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("work");
    QTest::addColumn<QColor>("workColor");
    QTest::addColumn<bool>("frameShown");
    QTest::addColumn<QString>("hopper");

    const QString empty = "ГПУ пустое, готов к набору дозы";
    const QString full = "ГПУ с продуктом, разгрузка обязательна";
    QTest::newRow("working, product in the hopper")
        << Reply{0, 0, 0, 0x02} << "работа" << QColor(25, 140, 25) << true << full;
    QTest::newRow("working, hopper empty")
        << Reply{0, 0, 0, 0x12} << "работа" << QColor(25, 140, 25) << true << empty;
    QTest::newRow("stopped, hopper empty")
        << Reply{0, 8, 0, 0x10} << "останов" << QColor(Qt::black) << false << empty;
    QTest::newRow("error reply, not working")
        << Reply{0, 0, 0, 0x81} << "останов" << QColor(Qt::black) << false << full;
    // The no-answer packet (status 0x80) likewise shows stopped with the hopper full.
    QTest::newRow("no answer") << Reply{0, 0, 0, 0, true} << "останов" << QColor(Qt::black) << false
                               << full;
}

void TestControllerPanel::workAndHopperLabels()
{
    QFETCH(Reply, reply);
    QFETCH(QString, work);
    QFETCH(QColor, workColor);
    QFETCH(bool, frameShown);
    QFETCH(QString, hopper);
    // Start from the opposite state so that every field has to change.
    send(Reply{0, 0, 0, quint8(frameShown ? 0x10 : 0x02)});
    send(reply);
    auto* label = w<QLabel>("isworkingLabel");
    QCOMPARE(label->text(), work);
    QCOMPARE(label->palette().color(QPalette::WindowText), workColor);
    // The hand-control frame is shown exactly while the doser works.
    QCOMPARE(!w<QFrame>("handControlFrame")->isHidden(), frameShown);
    QCOMPARE(w<QLabel>("gpuStateLabel")->text(), hopper);
}

// While the doser works, the frame lies over the hand-mode buttons, so the point at the fill
// button's centre hits the frame; once stopped, the button itself is on top and a click writes
// code 36.
void TestControllerPanel::handControlFrameTakesTheTouches()
{
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    auto* fill = w<QPushButton>("fillDoseButton");
    // Mapped into panel coordinates, which childAt expects.
    const QPoint centre = fill->mapTo(panel.get(), fill->rect().center());

    send(Reply{0, 0, 0, 0x02}); // working
    QCOMPARE(panel->childAt(centre), w<QWidget>("handControlFrame"));
    send(Reply{0, 0, 0, 0x00}); // stopped
    QCOMPARE(panel->childAt(centre), static_cast<QWidget*>(fill));
    QTest::mouseClick(fill, Qt::LeftButton);
    bool fillWritten = false;
    // Other writes may come with the click; only the presence of code 36 is checked.
    for (const VELK21DataPacket& p : writes())
        fillWritten = fillWritten || p.code == 36;
    QVERIFY(fillWritten);
    panel->hide();
}

// A tap goes to the window at a point of the panel, as a finger's would:
// the widget on top there takes it.
void TestControllerPanel::stopIsTappableWhileTheDoserWorks_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("working");
    QTest::addColumn<int>("written"); // the code written by the tap, -1 none

    QTest::newRow("стоп, working") << "b358StopButton" << true << 43;
    QTest::newRow("стоп, stopped") << "b358StopButton" << false << 43;
    QTest::newRow("выполнить цикл, working") << "b358DoCycle" << true << -1;
    QTest::newRow("выполнить цикл, stopped") << "b358DoCycle" << false << 40;
    QTest::newRow("набрать, working") << "fillDoseButton" << true << -1;
    QTest::newRow("сброс ошибки, working") << "b358ErrorReset" << true << -1;
    QTest::newRow("сброс ошибки, stopped") << "b358ErrorReset" << false << 17;
}

// The tap goes to the window at panel coordinates rather than to the button object, so a frame or
// any other widget above the button would take it instead.
void TestControllerPanel::stopIsTappableWhileTheDoserWorks()
{
    QFETCH(QString, button);
    QFETCH(bool, working);
    QFETCH(int, written);
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    // From the opposite state, so that the status really changes.
    send(Reply{0, 0, 0, quint8(working ? 0x00 : 0x02)});
    send(Reply{0, 0, 0, quint8(working ? 0x02 : 0x00)});
    auto* target = w<QPushButton>(button.toLatin1().constData());
    // A button that writes nothing is expected to be disabled, one that writes enabled.
    QCOMPARE(target->isEnabled(), written >= 0);
    const QPoint centre = target->mapTo(panel.get(), target->rect().center());
    // Writes caused by the status replies, if any, are dropped before the tap.
    requests->clear();
    QTest::mouseClick(panel->windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
    QList<int> codes;
    for (const VELK21DataPacket& p : writes())
        codes.append(p.code);
    // Exactly the expected code once, or no write at all.
    QCOMPARE(codes, written >= 0 ? QList<int>{written} : QList<int>{});
    panel->hide();
}

// The bunker's own run makes the doser work: the held button stays pressed
// (no stop written) until it is let go, and is disabled only then.
void TestControllerPanel::heldBunkerStaysPressedWhenTheDoserWorks()
{
    // Pressed while stopped; the working status that follows must neither release nor disable the
    // held button, and nothing is written until it is let go.
    auto* bunker = w<QPushButton>("b358UploadBunker");
    send(Reply{0, 0, 0, 0x00}); // stopped
    QTest::mousePress(bunker, Qt::LeftButton);
    requests->clear();
    send(Reply{0, 0, 0, 0x02}); // working: the bunker runs
    QVERIFY(bunker->isDown());
    QVERIFY(bunker->isEnabled());
    QVERIFY(writes().isEmpty());
    // The release writes exactly one packet: code 99 with value 0.
    QTest::mouseRelease(bunker, Qt::LeftButton);
    const QList<VELK21DataPacket> sent = writes();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(int(sent[0].code), 99);
    QCOMPARE(Velk21::integerValue(sent[0]), 0u);
    // After the release the button stays disabled while the doser still reports working, and is
    // enabled again by the stopped reply.
    QVERIFY(!bunker->isEnabled());
    send(Reply{0, 0, 0, 0x00}); // stopped again
    QVERIFY(bunker->isEnabled());
}

// Unit labels are found by accessible name "weight_label", not by object name. Code 65 with param
// 0 is the weight unit: value 1 shows "кг", 2 shows "т", and the form starts with "г".
void TestControllerPanel::weightUnitLabels()
{
    QList<QLabel*> units;
    for (QLabel* label : panel->findChildren<QLabel*>())
        if (label->accessibleName() == "weight_label")
            units.append(label);
    QCOMPARE(units.size(), 9); // page 0, calibration, through weigher, stability criterion
    for (QLabel* u : units)
        QCOMPARE(u->text(), QString("г"));

    send(Reply{65, 0, 1});
    for (QLabel* u : units)
        QCOMPARE(u->text(), QString("кг"));
    QCOMPARE(panel->device()->weightUnit(), 1);

    // The same unit again relabels nothing.
    units.first()->setText("?");
    send(Reply{65, 0, 1});
    QCOMPARE(units.first()->text(), QString("?"));

    // An unknown unit is kept but shown labels stay as they are; the totals
    // unit and the no-answer packet touch no label.
    send(Reply{65, 0, 7});
    QCOMPARE(panel->device()->weightUnit(), 7);
    QCOMPARE(units.last()->text(), QString("кг"));
    // Param 1 is the totals unit: it is stored separately and touches no weight label.
    send(Reply{65, 1, 2});
    QCOMPARE(panel->device()->totalsUnit(), 2);
    QCOMPARE(units.last()->text(), QString("кг"));
    // The no-answer packet keeps the stored unit at 7.
    send(Reply{65, 0, 0, 0, true});
    QCOMPARE(panel->device()->weightUnit(), 7);
    // A known unit after the unknown one relabels every unit label.
    send(Reply{65, 0, 2});
    for (QLabel* u : units)
        QCOMPARE(u->text(), QString("т"));
}

// Worked: "2.5" at 2 decimals is raw 250 and at 3 decimals 2500; with no report, or a report of 4,
// the field uses 0 decimals and 2.5 rounds to 3. Upload time (80) keeps 2 decimals whatever is
// reported; productivity (44) takes the weight's 1, so "12.34" gives 123. Blanks are dropped, so "
// 1 2.5" reads as 12.5.
void TestControllerPanel::enteredValueIsWrittenAtOnce_data()
{
    QTest::addColumn<int>("digitsReply"); // -1: the controller has not reported its digits
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("digits");

    QTest::newRow("dose weight, 2 weight decimals") << 2 << "command2000"
                                                    << "2.5" << 32 << 250 << 2;
    QTest::newRow("dose weight, 3 weight decimals") << 3 << "command2000"
                                                    << "2.5" << 32 << 2500 << 3;
    QTest::newRow("dose weight, no decimals reported") << -1 << "command2000"
                                                       << "2.5" << 32 << 3 << 0;
    QTest::newRow("dose weight, 4 decimals reported") << 4 << "command2000"
                                                      << "2.5" << 32 << 3 << 0;
    QTest::newRow("upload time keeps 2 decimals") << 3 << "command5000"
                                                  << "1.5" << 80 << 150 << 2;
    QTest::newRow("productivity follows the weight") << 1 << "command2C00"
                                                     << "12.34" << 44 << 123 << 1;
    QTest::newRow("blanks are dropped") << 2 << "command2000"
                                        << " 1 2.5" << 32 << 1250 << 2;
}

void TestControllerPanel::enteredValueIsWrittenAtOnce()
{
    QFETCH(int, digitsReply);
    QFETCH(QString, field);
    QFETCH(QString, entry);
    QFETCH(int, code);
    QFETCH(int, raw);
    QFETCH(int, digits);
    // Code 64 reports the weight decimals; skipped when the row leaves them unreported.
    if (digitsReply >= 0)
        send(Reply{64, 0, quint32(digitsReply)});
    auto* edit = w<CommandLineEdit>(field.toLatin1().constData());
    // Remembered to prove that the entry alone does not change the field.
    const QString before = edit->text();

    // Feeds the text as if typed on the keypad and accepted.
    edit->acceptKeyboardText(entry);
    // Written at once, without waiting for any queue or timer.
    const QList<VELK21DataPacket> sent = writes();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(int(sent[0].code), code);
    QCOMPARE(int(sent[0].index), 0);
    // Byte 3 of the packet data carries the number of decimals sent with the value.
    QCOMPARE(int(sent[0].data[3]), digits);
    // The fixed value scaled by 10^digits and rounded must equal raw, e.g. 2.5 at 2 decimals gives
    // 250.
    QCOMPARE(qRound(Velk21::fixedValue(sent[0]) * std::pow(10.0, digits)), raw);
    // The field shows the value only when the controller answers.
    QCOMPARE(edit->text(), before);
    // The controller's answer echoes the written value, e.g. raw 250 at 2 decimals as 2.50.
    panel->device()->replyPacketReceived(fixedReply(code, raw / std::pow(10.0, digits), digits), 1,
                                         1);
    // Shown with exactly `digits` decimals: "2.50", "12.50" or, at 0 decimals, "3".
    QCOMPARE(edit->text(), QString::number(raw / std::pow(10.0, digits), 'f', digits));
}

// An entry beyond what the command's data type carries would wrap in the
// 24-bit data: nothing is written and the operator is told why. (The
// capacity is not read here, so the dose has no physical upper limit.)
void TestControllerPanel::outOfRangeEntryIsRefused_data()
{
    // Worked: 24 signed bits carry -8388608 to 8388607 (±2^23); at 3 decimals that is -8388.608 to
    // 8388.607, so 8388.608 is one step over. A decimal comma is read like a point, while the
    // message quotes the entry as typed.
    QTest::addColumn<int>("digitsReply"); // -1: the controller has not reported its digits
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("message");

    QTest::newRow("dose weight, 3 weight decimals")
        << 3 << "command2000"
        << "20000"
        << "значение 20000 вне допустимого диапазона: от -8388.608 до 8388.607";
    QTest::newRow("dose weight, decimal comma")
        << 3 << "command2000"
        << "8388,608"
        << "значение 8388,608 вне допустимого диапазона: от -8388.608 до 8388.607";
    QTest::newRow("dose weight, no decimals reported")
        << -1 << "command2000"
        << "8388608"
        << "значение 8388608 вне допустимого диапазона: от -8388608 до 8388607";
    QTest::newRow("productivity follows the weight decimals")
        << 3 << "command2C00"
        << "8388.608"
        << "значение 8388.608 вне допустимого диапазона: от -8388.608 до 8388.607";
    // No number: nothing is sent (the station would refuse it) and no audit
    // line claims a change.
    QTest::newRow("no number: a lone comma")
        << 3 << "command2000" << "," << "значение , не является числом: не отправлено";
    QTest::newRow("no number: two decimal separators")
        << 3 << "command2000" << "1,2.3" << "значение 1,2.3 не является числом: не отправлено";
}

void TestControllerPanel::outOfRangeEntryIsRefused()
{
    QFETCH(int, digitsReply);
    QFETCH(QString, field);
    QFETCH(QString, entry);
    QFETCH(QString, message);
    if (digitsReply >= 0)
        send(Reply{64, 0, quint32(digitsReply)});
    auto* edit = w<CommandLineEdit>(field.toLatin1().constData());
    // The answerer's texts() lists each modal message shown while it exists; here that is the
    // warning.
    ModalAnswerer answerer;
    edit->acceptKeyboardText(entry);
    // A refused entry gives neither a write nor an audit line.
    QCOMPARE(writes().size(), 0);
    QCOMPARE(audit->size(), 0);
    QCOMPARE(answerer.texts(), QStringList{message});
    // The panel keeps the warning box, titled "сообщение".
    QVERIFY(panel->entryWarningBox());
    QCOMPARE(panel->entryWarningBox()->windowTitle(), QStringLiteral("сообщение"));
    // A value that fits is written.
    edit->acceptKeyboardText(QStringLiteral("1"));
    QCOMPARE(writes().size(), 1);
}

// The controller has reported 1 weight decimal, kg, a capacity of 50 kg and a
// dose of 10 kg; each entry is refused (a message, nothing written), asked
// about (written only on "да") or written at once.
void TestControllerPanel::entryIsJudgedByItsPhysicalRange_data()
{
    // Worked with the dose at 10 kg: 12 changes it by 2 kg, within half, and is written without a
    // question; 30 changes it by 20 kg, more than the 5 kg half, so it asks. Tolerance +
    // (command2100) may not exceed the dose, tolerance - (command2200) may be 0, the tempo
    // (command3F00) takes whole numbers from 1 to 16 and the upload time (command5000) more than 0
    // up to 3600 s.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QMessageBox::ButtonRole>("answer");
    QTest::addColumn<QString>("message"); // "" none
    QTest::addColumn<int>("written");     // writes made

    const auto yes = QMessageBox::YesRole;
    const auto no = QMessageBox::NoRole;
    const QString doseRange = "больше 0.0 и не больше 50.0 кг";
    QTest::newRow("dose 500") << "command2000" << "500" << yes
                              << "значение 500 вне допустимого диапазона: " + doseRange << 0;
    QTest::newRow("dose 0.0") << "command2000" << "0.0" << yes
                              << "значение 0.0 вне допустимого диапазона: " + doseRange << 0;
    QTest::newRow("dose 12") << "command2000" << "12" << yes << "" << 1;
    QTest::newRow("dose 30, confirmed")
        << "command2000" << "30" << yes
        << "значение меняется больше чем наполовину: с 10.0 кг на 30 кг. Записать?" << 1;
    QTest::newRow("dose 30, not confirmed")
        << "command2000" << "30" << no
        << "значение меняется больше чем наполовину: с 10.0 кг на 30 кг. Записать?" << 0;
    QTest::newRow("tolerance + over the dose")
        << "command2100" << "11" << yes
        << "значение 11 вне допустимого диапазона: от 0.0 до 10.0 кг" << 0;
    QTest::newRow("tolerance - 0") << "command2200" << "0" << yes << "" << 1;
    QTest::newRow("tempo 17") << "command3F00" << "17" << yes
                              << "значение 17 вне допустимого диапазона: от 1 до 16, целое число"
                              << 0;
    QTest::newRow("upload time 0") << "command5000" << "0" << yes
                                   << "значение 0 вне допустимого диапазона: больше 0 и не "
                                      "больше 3600 с"
                                   << 0;
}

void TestControllerPanel::entryIsJudgedByItsPhysicalRange()
{
    QFETCH(QString, field);
    QFETCH(QString, entry);
    QFETCH(QMessageBox::ButtonRole, answer);
    QFETCH(QString, message);
    QFETCH(int, written);
    // Code 64 value 1: one weight decimal; code 65 value 1: kilograms.
    send(Reply{64, 0, 1});
    send(Reply{65, 0, 1});
    // Code 66 carries the capacity, 50.0 kg at 1 decimal, and code 32 the current dose, 10.0 kg.
    panel->device()->replyPacketReceived(fixedReply(66, 50.0, 1), 1, 1);
    panel->device()->replyPacketReceived(fixedReply(32, 10.0, 1), 1, 1);
    // Drops anything the setup replies made the device send.
    requests->clear();
    // The answerer presses the row's button role in a question; a refusal only shows its message.
    ModalAnswerer answerer(answer);
    w<CommandLineEdit>(field.toLatin1().constData())->acceptKeyboardText(entry);
    QCOMPARE(answerer.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
    QCOMPARE(writes().size(), written);
    // Each write leaves exactly one audit line; a refused or declined entry leaves none.
    QCOMPARE(audit->size(), written);
}

// The keypad's range text follows the replies: with 2 decimals and kg, the dose first has only its
// lower bound; the capacity adds the upper one; tolerance + is bounded by the dose, 12.50 kg. A
// display-only field gets no range text.
void TestControllerPanel::keypadShowsThePanelRange()
{
    send(Reply{64, 0, 2});
    send(Reply{65, 0, 1});
    auto* dose = w<CommandLineEdit>("command2000");
    QCOMPARE(dose->rangeText(), QStringLiteral("допустимо: больше 0.00 кг"));
    panel->device()->replyPacketReceived(fixedReply(66, 50.0, 2), 1, 1);
    QCOMPARE(dose->rangeText(), QStringLiteral("допустимо: больше 0.00 и не больше 50.00 кг"));
    panel->device()->replyPacketReceived(fixedReply(32, 12.5, 2), 1, 1);
    QCOMPARE(w<CommandLineEdit>("command2100")->rangeText(),
             QStringLiteral("допустимо: от 0.00 до 12.50 кг"));
    QCOMPARE(w<CommandLineEdit>("command0000")->rangeText(), QString()); // shown only
}

// Each bound widget in turn must write exactly one packet carrying the code and parameter of its
// CommandCode and CommandCodeParam properties.
void TestControllerPanel::everyBoundWidgetWritesItsCommand()
{
    const QStringList displayOnly = {"command0000", "command0000_1", "command0008", "command0101"};
    int checked = 0;
    const auto expectOneWrite = [&](QWidget* widget) {
        const QList<VELK21DataPacket> sent = writes();
        QVERIFY2(sent.size() == 1, qPrintable(widget->objectName()));
        QVERIFY2(sent[0].code == widget->property("CommandCode").toUInt(),
                 qPrintable(widget->objectName()));
        QVERIFY2(sent[0].index == widget->property("CommandCodeParam").toUInt(),
                 qPrintable(widget->objectName()));
        // Cleared after each widget, so one widget's write is never counted for the next.
        requests->clear();
        ++checked;
    };
    for (CommandLineEdit* edit : panel->findChildren<CommandLineEdit*>()) {
        if (displayOnly.contains(edit->objectName()))
            continue;
        // "1" is accepted by every writable field; display-only fields are skipped.
        edit->acceptKeyboardText("1");
        expectOneWrite(edit);
    }
    // The dosing method asks first: yes.
    ModalAnswerer yes(QMessageBox::YesRole);
    int parameters = 0;
    for (CommandLineEdit* edit : panel->findChildren<CommandLineEdit*>()) {
        if (!displayOnly.contains(edit->objectName()))
            ++parameters;
    }
    for (CommandComboBox* box : panel->findChildren<CommandComboBox*>()) {
        ++parameters;
        // Activating item 1 as a touch would; the value written is the item's index, 1.
        box->comboBoxActivated(1);
        // value(0) gives a default packet when nothing was written, so a missing write fails this
        // check instead of reading past the end.
        QVERIFY2(Velk21::integerValue(writes().value(0)) == 1u, qPrintable(box->objectName()));
        expectOneWrite(box);
    }
    // The command buttons write too, but they are not parameters and leave no audit line.
    for (CommandPushButton* button : panel->findChildren<CommandPushButton*>()) {
        button->click();
        expectOneWrite(button);
    }
    // 23 fields, 16 option boxes and 3 command buttons are written.
    QCOMPARE(checked, 42);
    // Every field and option box written leaves one audit line with the
    // session's level; the command buttons are no parameters.
    QCOMPARE(audit->size(), parameters);
    // 39 = 23 fields + 16 option boxes.
    QCOMPARE(parameters, 39);
    // Each line starts with the device name and ends with the session's level, "технолог" after
    // init's login.
    for (const QList<QVariant>& line : std::as_const(*audit))
        QVERIFY2(line.at(0).toString().startsWith(QStringLiteral("Дозатор: ")) &&
                     line.at(0).toString().endsWith(QStringLiteral(" (уровень: технолог)")),
                 qPrintable(line.at(0).toString()));
    // Only one box, the dosing method, asked a question.
    QCOMPARE(yes.texts(), QStringList{QStringLiteral("сменить метод дозирования?")});
}

// The audit line of an entry names the parameter, the value last read from
// the controller and the new one.
void TestControllerPanel::auditLineOfAnEntry()
{
    // With no decimals reported, raw 125 is shown as "125".
    send(Reply{32, 0, 125}); // dose weight, no decimals
    auto* dose = w<CommandLineEdit>("command2000");
    QCOMPARE(dose->text(), QStringLiteral("125"));
    // One write and one audit line "old -> new", the old value being the one last read.
    dose->acceptKeyboardText("150");
    QCOMPARE(writes().size(), 1);
    QCOMPARE(audit->size(), 1);
    QCOMPARE(
        audit->at(0).at(0).toString(),
        QStringLiteral("Дозатор: %1: 125 -> 150 (уровень: технолог)").arg(dose->description()));
}

// An option box's audit line names the options by their texts: the one read
// from the controller and the one chosen.
void TestControllerPanel::auditLineOfAnOption()
{
    // Reply 54 value 1 selects option 1 of the dosing method.
    send(Reply{54, 0, 1}); // the dosing method, option 1
    auto* method = w<CommandComboBox>("command3600");
    QCOMPARE(method->currentIndex(), 1);
    // Set before comboBoxActivated, as a touch does; the audit's old text still comes from the
    // controller's option 1, not from the box's current index.
    method->setCurrentIndex(3);
    ModalAnswerer yes{QMessageBox::YesRole};
    method->comboBoxActivated(3);
    QCOMPARE(writes().size(), 1);
    QCOMPARE(audit->size(), 1);
    // Different texts, so the line really names both options.
    QVERIFY(method->itemText(1) != method->itemText(3));
    const QString line = audit->at(0).at(0).toString();
    QVERIFY2(line.endsWith(QStringLiteral(": %1 -> %2 (уровень: технолог)")
                               .arg(method->itemText(1), method->itemText(3))),
             qPrintable(line));
}

// The dosing method: below the technologist and while the doser works it is
// refused with a message; otherwise it is written only after a yes. A
// refusal or a no puts the list back to the controller's method.
void TestControllerPanel::dosingMethod_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("working");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("written");
    const QString question = QStringLiteral("сменить метод дозирования?");
    QTest::newRow("technologist, yes") << int(AccessLevel::ACCESS_TECHNOLOGIST) << false
                                       << int(QMessageBox::YesRole) << question << true;
    QTest::newRow("adjuster, yes") << int(AccessLevel::ACCESS_ADJUSTER) << false
                                   << int(QMessageBox::YesRole) << question << true;
    QTest::newRow("technologist, no") << int(AccessLevel::ACCESS_TECHNOLOGIST) << false
                                      << int(QMessageBox::NoRole) << question << false;
    QTest::newRow("operator") << int(AccessLevel::ACCESS_OPERATOR) << false
                              << int(QMessageBox::YesRole)
                              << QStringLiteral(
                                     "метод дозирования может сменить только технолог или наладчик")
                              << false;
    QTest::newRow("doser works")
        << int(AccessLevel::ACCESS_TECHNOLOGIST) << true << int(QMessageBox::YesRole)
        << QStringLiteral(
               "метод дозирования нельзя сменить, пока дозатор работает: сначала остановите его")
        << false;
}

// The level is logged in first; the reply for 54 carries status 0x02 when the row wants the doser
// working.
void TestControllerPanel::dosingMethod()
{
    QFETCH(int, level);
    QFETCH(bool, working);
    QFETCH(int, answer);
    QFETCH(QString, message);
    QFETCH(bool, written);
    loginAs(AccessLevelTypes(level));
    // The controller's method, with the work bit of the status as given.
    send(Reply{54, 0, 1, quint8(working ? 0x02 : 0x00)});
    auto* method = w<CommandComboBox>("command3600");
    QCOMPARE(method->currentIndex(), 1);
    method->setCurrentIndex(3); // what a touch on the list does
    ModalAnswerer answerer{QMessageBox::ButtonRole(answer)};
    method->comboBoxActivated(3);
    // Exactly one message: the question or the refusal.
    QCOMPARE(answerer.texts(), QStringList{message});
    QCOMPARE(writes().size(), written ? 1 : 0);
    QCOMPARE(audit->size(), written ? 1 : 0);
    // The written value is the chosen index, 3.
    if (written)
        QCOMPARE(Velk21::integerValue(writes().value(0)), 3u);
    else
        QCOMPARE(method->currentIndex(), 1);
}

// A reply's value goes into the widgets bound to its command and nowhere
// else: line edits show the device's text, option boxes the announced number.
void TestControllerPanel::everyBoundWidgetShowsItsReply()
{
    // valueReceived carries a CommandReading as its first argument.
    QSignalSpy values(panel->device(), &VELK21Device::valueReceived);
    const QList<CommandLineEdit*> edits = panel->findChildren<CommandLineEdit*>();
    // Builds the key from the widget's code and parameter properties; send splits it back as code
    // = key >> 8 and param = key & 0xFF.
    const auto keyOf = [](const QWidget* widget) {
        return commandKey(quint8(widget->property("CommandCode").toUInt()),
                          quint8(widget->property("CommandCodeParam").toUInt()));
    };
    // "-" marks a field that no reply has reached yet.
    for (CommandLineEdit* edit : edits)
        edit->setText("-");
    for (CommandLineEdit* edit : edits) {
        const QByteArray name = edit->objectName().toLatin1();
        const int key = keyOf(edit);
        values.clear();
        // Value 7 for this key only.
        send(Reply{key >> 8, key & 0xFF, 7});
        QVERIFY2(values.size() == 1, name.constData());
        QVERIFY2(edit->text() == values.at(0).at(0).value<CommandReading>().text(),
                 name.constData());
        QVERIFY2(edit->text() != "-", name.constData());
        // The panel lists this field among the fields of its key.
        QCOMPARE(panel->editsFor(key).contains(edit), true);
        // Every field on another key still shows "-": the reply went nowhere else.
        for (const CommandLineEdit* other : edits)
            if (keyOf(other) != key)
                QVERIFY2(other->text() == "-", qPrintable(other->objectName() + " after " + name));
        // Resets every field sharing the key, so the next round's check of the others holds.
        for (CommandLineEdit* same : panel->editsFor(key))
            same->setText("-");
    }
    int boxesShown = 0;
    for (CommandComboBox* box : panel->findChildren<CommandComboBox*>()) {
        const QByteArray name = box->objectName().toLatin1();
        const int key = keyOf(box);
        // Index 0 first, so a shown 1 proves that the reply arrived.
        box->setCurrentIndex(0);
        values.clear();
        send(Reply{key >> 8, key & 0xFF, 1});
        QVERIFY2(values.size() == 1, name.constData());
        // An option box shows the reading's raw number as its index.
        QVERIFY2(box->currentIndex() == int(values.at(0).at(0).value<CommandReading>().raw),
                 name.constData());
        if (box->currentIndex() == 1)
            ++boxesShown;
    }
    // Every option box is bound to a data type 4 command.
    QCOMPARE(boxesShown, 16);
    // Showing values wrote nothing.
    QVERIFY(writes().isEmpty());
}

// On a window on screen, behind another tab, the panel's fields take no
// value; when its tab comes to the front they show the last value of each
// command received meanwhile.
void TestControllerPanel::valueReceivedBehindAnotherTabIsShownWithThePanel()
{
    // The panel goes into the second tab of a local tab widget. The guard is declared after
    // `tabs`, so at scope end it runs first and takes the panel out before `tabs` deletes its
    // pages; the panel then stays owned by the unique_ptr.
    QTabWidget tabs;
    tabs.addTab(new QWidget, "front");
    auto* page = new QWidget;
    panel->setParent(page);
    tabs.addTab(page, "doser");
    const auto giveBack = qScopeGuard([this] { panel->setParent(nullptr); });
    // The front tab is current, so the panel is not visible.
    tabs.setCurrentIndex(0);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    QVERIFY(!panel->isVisible());

    CommandLineEdit* edit = nullptr;
    // The first field whose protocol is not NONE_PROTOCOL is picked.
    for (CommandLineEdit* e : panel->findChildren<CommandLineEdit*>())
        if (e->protocol() != Command_Types::NONE_PROTOCOL) {
            edit = e;
            break;
        }
    QVERIFY(edit);
    CommandComboBox* box = panel->findChildren<CommandComboBox*>().value(0);
    QVERIFY(box);
    const auto keyOf = [](const QWidget* widget) {
        return commandKey(quint8(widget->property("CommandCode").toUInt()),
                          quint8(widget->property("CommandCodeParam").toUInt()));
    };
    const int editKey = keyOf(edit);
    const int boxKey = keyOf(box);
    // Different keys, so the two values cannot overwrite each other.
    QVERIFY(editKey != boxKey);
    edit->setText("-");
    box->setCurrentIndex(0);

    QSignalSpy values(panel->device(), &VELK21Device::valueReceived);
    // Two values for the field: only the second must come up later.
    for (quint32 v : {5u, 9u})
        send(Reply{editKey >> 8, editKey & 0xFF, v});
    send(Reply{boxKey >> 8, boxKey & 0xFF, 1});
    // All three readings are emitted although the panel is hidden.
    QCOMPARE(values.size(), 3);
    // lastText is the text of the second reading (9), which differs from that of the first (5).
    const QString lastText = values.at(1).at(0).value<CommandReading>().text();
    QVERIFY(lastText != values.at(0).at(0).value<CommandReading>().text());
    // While hidden, the fields are untouched.
    QCOMPARE(edit->text(), QString("-"));
    QCOMPARE(box->currentIndex(), 0);

    // Bringing the tab forward fills in the last value of each key.
    tabs.setCurrentIndex(1);
    QVERIFY(panel->isVisible());
    QCOMPARE(edit->text(), lastText);
    QCOMPARE(box->currentIndex(), 1);

    // On screen a value goes in at once, and nothing older comes back on the
    // next show.
    send(Reply{editKey >> 8, editKey & 0xFF, 5});
    // The text of the reading just emitted.
    const QString shownText = values.last().at(0).value<CommandReading>().text();
    QCOMPARE(edit->text(), shownText);
    // Hiding and showing again must not bring back an older value.
    tabs.setCurrentIndex(0);
    tabs.setCurrentIndex(1);
    QCOMPARE(edit->text(), shownText);
    QVERIFY(writes().isEmpty());
}

// Entering into a display-only field sends nothing.
void TestControllerPanel::displayOnlyFieldsWriteNothing()
{
    for (const char* name : {"command0000", "command0000_1", "command0008", "command0101"}) {
        w<CommandLineEdit>(name)->acceptKeyboardText("5");
        QVERIFY2(writes().isEmpty(), name);
    }
}

// Each hand button writes one code, tried with a device that is and one that is not marked as
// needing checking: fill 36, upload 38, cycle 40, stop 43, error reset 17.
void TestControllerPanel::handModeButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("needsChecking");

    for (bool checking : {false, true}) {
        const char* tail = checking ? ", device needs checking" : "";
        QTest::addRow("набрать%s", tail) << "fillDoseButton" << 36 << checking;
        QTest::addRow("разгрузить%s", tail) << "b358UploadDose" << 38 << checking;
        QTest::addRow("выполнить цикл%s", tail) << "b358DoCycle" << 40 << checking;
        QTest::addRow("стоп%s", tail) << "b358StopButton" << 43 << checking;
        QTest::addRow("сброс ошибки%s", tail) << "b358ErrorReset" << 17 << checking;
    }
}

void TestControllerPanel::handModeButtons()
{
    QFETCH(QString, button);
    QFETCH(int, code);
    QFETCH(bool, needsChecking);
    if (needsChecking) {
        // The panel from init is replaced; the requests spy is remade because the old one watched
        // the destroyed device.
        panel = makePanel(true);
        panel->device()->setDeviceNeedToBeChecked(true);
        requests = std::make_unique<QSignalSpy>(panel->device(), &VELK21Device::requestSignal);
    }
    w<QPushButton>(button.toLatin1().constData())->click();
    // One write, at once, outside any queue; the device decides what is sent
    // also while it needs checking.
    const QList<VELK21DataPacket> sent = writes();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(int(sent[0].code), code);
    QCOMPARE(int(sent[0].index), 0);
    // Each hand command carries value 0.
    QCOMPARE(Velk21::integerValue(sent[0]), 0u);
}

// pressed and released are emitted directly, back to back, so the repeat timer never fires; the
// release alone writes 99 with 0, and waiting two intervals shows that no late repeat follows.
void TestControllerPanel::bunkerShortPressSendsOnlyStop()
{
    auto* bunker = w<QPushButton>("b358UploadBunker");
    bunker->pressed();
    bunker->released();
    QTest::qWait(2 * ControllerPanel::bunkerRepeatInterval);
    const QList<VELK21DataPacket> sent = writes();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(int(sent[0].code), 99);
    QCOMPARE(Velk21::integerValue(sent[0]), 0u);
    QVERIFY(!panel->bunkerTimer().isActive());
}

void TestControllerPanel::bunkerHeldRepeatsUntilReleased()
{
    auto* bunker = w<QPushButton>("b358UploadBunker");
    // Pins the 300 ms interval that the waits below are sized from.
    QCOMPARE(ControllerPanel::bunkerRepeatInterval, 300);
    QTest::mousePress(bunker, Qt::LeftButton);
    // The press starts the timer; the first "1" comes only on its first tick.
    QVERIFY(panel->bunkerTimer().isActive());
    QCOMPARE(panel->bunkerTimer().interval(), ControllerPanel::bunkerRepeatInterval);
    QVERIFY(writes().isEmpty()); // nothing before the first repeat
    // Held for three repeat periods: "1" three times.
    QTRY_COMPARE_WITH_TIMEOUT(writes().size(), 3, 10 * ControllerPanel::bunkerRepeatInterval);
    QTest::mouseRelease(bunker, Qt::LeftButton);
    QVERIFY(!panel->bunkerTimer().isActive());
    const QList<VELK21DataPacket> sent = writes();
    // Three "1" writes and then the release's "0", four in all.
    QCOMPARE(sent.size(), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(int(sent[i].code), 99);
        QCOMPARE(Velk21::integerValue(sent[i]), i < 3 ? 1u : 0u);
    }
    // After the release the timer is stopped, so the count stays at 4.
    QTest::qWait(2 * ControllerPanel::bunkerRepeatInterval);
    QCOMPARE(writes().size(), 4);
}

// While the device needs checking, the press does not start the timer, and neither press nor
// release writes.
void TestControllerPanel::bunkerSendsNothingWhileDeviceNeedsChecking()
{
    panel->device()->setDeviceNeedToBeChecked(true);
    requests->clear();
    auto* bunker = w<QPushButton>("b358UploadBunker");
    QTest::mousePress(bunker, Qt::LeftButton);
    QVERIFY(!panel->bunkerTimer().isActive());
    QTest::qWait(3 * ControllerPanel::bunkerRepeatInterval);
    QTest::mouseRelease(bunker, Qt::LeftButton);
    QVERIFY(writes().isEmpty());
}

// After the first "1", marking the device as needing checking stops the timer, and the later
// release sends no "0".
void TestControllerPanel::bunkerStopsWhenConnectionIsLostWhileHeld()
{
    auto* bunker = w<QPushButton>("b358UploadBunker");
    QTest::mousePress(bunker, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(writes().size(), 1, 10 * ControllerPanel::bunkerRepeatInterval);
    panel->device()->setDeviceNeedToBeChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->bunkerTimer().isActive(),
                             10 * ControllerPanel::bunkerRepeatInterval);
    const int sent = writes().size();
    QTest::mouseRelease(bunker, Qt::LeftButton);
    QCOMPARE(writes().size(), sent); // no "0" either: the controller is not reached
    for (const VELK21DataPacket& p : writes())
        QCOMPARE(Velk21::integerValue(p), 1u);
}

// The signal blocker hides the release, so only setDown(false) tells the panel; the run must still
// end: the timer stops, the last write is "0", every earlier one "1", and nothing follows.
void TestControllerPanel::bunkerRunEndsWhenTheReleaseIsLost()
{
    auto* bunker = w<QPushButton>("b358UploadBunker");
    QTest::mousePress(bunker, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(writes().size(), 1, 10 * ControllerPanel::bunkerRepeatInterval);
    // The button comes up without a release signal.
    {
        const QSignalBlocker blocker(bunker);
        bunker->setDown(false);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!panel->bunkerTimer().isActive(),
                             10 * ControllerPanel::bunkerRepeatInterval);
    const QList<VELK21DataPacket> sent = writes();
    // At least one "1" and the closing "0".
    QVERIFY(sent.size() >= 2);
    QCOMPARE(Velk21::integerValue(sent.last()), 0u);
    for (int i = 0; i + 1 < sent.size(); ++i)
        QCOMPARE(Velk21::integerValue(sent[i]), 1u);
    QTest::qWait(2 * ControllerPanel::bunkerRepeatInterval);
    QCOMPARE(writes().size(), sent.size());
}

// Three panels: the four top pages and the service page follow across panels, the sub-pages do
// not. The numbers are tab indices from constructionState: 0 main, 1 b358_conf, 2 b358_work_conf,
// 3 adc, 4 b358_hand_mode, 5 tab, 9 b358_tech_oper.
void TestControllerPanel::pagesFollowEachOtherWithoutRecursion()
{
    auto second = makePanel();
    auto third = makePanel();
    ControllerPanel* all[] = {panel.get(), second.get(), third.get()};
    const auto pages = [&] {
        return QList<int>{panel->currentPage(), second->currentPage(), third->currentPage()};
    };

    // A real click on the first panel's calibration button moves all three panels to page 3.
    QTest::mouseClick(w<QPushButton>("b358Calibration"), Qt::LeftButton);
    QCOMPARE(pages(), (QList<int>{3, 3, 3}));
    second->showB358WorkConf();
    QCOMPARE(pages(), (QList<int>{1, 1, 1}));
    third->showB358WorkParam();
    QCOMPARE(pages(), (QList<int>{2, 2, 2}));
    // Sub-pages switch only their own panel.
    second->showB358BlindConfiguration();
    // The blind page opens only on the second panel; the others stay on page 2.
    QCOMPARE(pages(), (QList<int>{2, 5, 2}));
    panel->showB358TechOperationConfiguration();
    QCOMPARE(pages(), (QList<int>{9, 5, 2}));
    third->showB358Service();
    // The service page moves every panel to page 4, including those on a sub-page.
    QCOMPARE(pages(), (QList<int>{4, 4, 4}));
    panel->showMain();
    QCOMPARE(pages(), (QList<int>{0, 0, 0}));
    // The guard is released after every visit.
    for (ControllerPanel* p : all) {
        p->showB358Calibration();
        QCOMPARE(pages(), (QList<int>{3, 3, 3}));
        p->showMain();
    }
    QCOMPARE(pages(), (QList<int>{0, 0, 0}));
}

void TestControllerPanel::languageChangeRetranslatesTheForm()
{
    panel->device()->setDeviceName("дозатор 1");
    // The kg unit and the working status come first, so the run-time texts exist before the
    // switch.
    send(Reply{65, 0, 1});
    send(Reply{0, 0, 0, 0x02}); // working
    QCOMPARE(w<QLabel>("isworkingLabel")->text(), QString("работа"));
    TestTranslator translator;
    // Installing the translator sends a LanguageChange event to the widgets; processEvents
    // delivers it.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    QCoreApplication::processEvents();
    // The same status again: its text follows the new language.
    send(Reply{0, 0, 0, 0x02});
    // "WORKING" comes from the device's context, "B358".
    QCOMPARE(w<QLabel>("isworkingLabel")->text(), QString("WORKING"));
    QCOMPARE(w<QPushButton>("b358Calibration")->text(), QString("calibration"));
    QCOMPARE(w<QGroupBox>("groupBox_3600")->title(), QString("dosing method"));
    // The header keeps the device name and takes the page title from the B358 context.
    QCOMPARE(w<QLabel>("doserNameInDoserSet_2")->text(), QString("дозатор 1 - CALIBRATION"));
    // Run-time texts survive the form's translation.
    QCOMPARE(w<QLabel>("weight_label")->text(), QString("кг"));
    // The dosing method keeps its four options: none are lost or added by the retranslation.
    QCOMPARE(w<QComboBox>("command3600")->count(), 4);
    // Removing the translator brings back the source texts.
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::processEvents();
    QCOMPARE(w<QPushButton>("b358Calibration")->text(), QString("калибровка"));
    QCOMPARE(w<QLabel>("doserNameInDoserSet_2")->text(), QString("дозатор 1 - калибровка"));
    // A second unit label keeps its run-time unit as well.
    QCOMPARE(w<QLabel>("weight_label_2")->text(), QString("кг"));
}

// Every page with every reply-dependent widget shown: nothing leaves the
// page, no two widgets of one parent overlap (except the frame that lies
// over the hand-mode buttons on purpose) and every caption and button text
// fits its widget with the station's 14-point font.
void TestControllerPanel::pagesFitThePanel()
{
    // A two-digit name and the kg unit make the texts longer than the defaults.
    panel->device()->setDeviceName("дозатор 12");
    send(Reply{65, 0, 1});
    // Shown by hand: these are the widgets that replies would bring up.
    for (const char* name : {"b358TechOperationConfiguration", "b358AttivatoreConfiguration",
                             "command6200", "command6200Label"})
        w<QWidget>(name)->show();
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    auto* tabs = w<QTabWidget>("tabWidget");
    // When LINE_PANEL_SCREENSHOTS names a directory, a picture of each page is saved there as
    // panel-page<N>.png.
    const QByteArray shots = qgetenv("LINE_PANEL_SCREENSHOTS");
    for (int page = 0; page < tabs->count(); ++page) {
        // processEvents lets the page lay out before its geometries are read.
        tabs->setCurrentIndex(page);
        QCoreApplication::processEvents();
        QWidget* pageWidget = tabs->widget(page);
        const QList<QWidget*> all = pageWidget->findChildren<QWidget*>();
        for (QWidget* widget : all) {
            // Hidden or unnamed widgets and the insides of option boxes are skipped.
            if (widget->isHidden() || widget->objectName().isEmpty() || insideOptionBox(widget))
                continue;
            QWidget* parent = widget->parentWidget();
            const QString what = pageWidget->objectName() + "/" + widget->objectName();
            // The geometry is in parent coordinates and the parent's rect starts at the origin, so
            // this tests that the widget stays inside it.
            QVERIFY2(parent->rect().contains(widget->geometry()),
                     qPrintable(what + " leaves its parent"));
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                // An unwrapped label must fit its preferred width; a wrapped one the height its
                // width needs.
                if (!label->wordWrap())
                    QVERIFY2(label->sizeHint().width() <= label->width(),
                             qPrintable(what + " text clipped: " + label->text()));
                else
                    QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
                             qPrintable(what + " text clipped: " + label->text()));
            }
            if (auto* button = qobject_cast<QPushButton*>(widget))
                QVERIFY2(button->sizeHint().width() <= button->width(),
                         qPrintable(QString("%1 text clipped: %2 needs %3 pixels, has %4")
                                        .arg(what, button->text())
                                        .arg(button->sizeHint().width())
                                        .arg(button->width())));
            // Only direct children of the same parent are compared, since their geometries share
            // one coordinate system.
            for (QWidget* sibling : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (sibling == widget || sibling->isHidden() || !sibling->isWidgetType())
                    continue;
                // The hand-control frame may lie over the buttons, and widgets named "qt_" are
                // Qt's own internals.
                if (sibling->objectName() == "handControlFrame" ||
                    widget->objectName() == "handControlFrame")
                    continue;
                if (sibling->objectName().startsWith("qt_") ||
                    widget->objectName().startsWith("qt_"))
                    continue;
                QVERIFY2(!widget->geometry().intersects(sibling->geometry()),
                         qPrintable(what + " overlaps " + sibling->objectName()));
            }
        }
        if (!shots.isEmpty())
            panel->grab().save(QString::fromLocal8Bit(shots) +
                               QString("/panel-page%1.png").arg(page));
    }
    // The top row of page buttons.
    for (const char* name :
         {"b358Main", "b358WorkParam", "b358Calibration", "b358WorkConfiguration"}) {
        auto* b = w<QPushButton>(name);
        QVERIFY2(panel->rect().contains(b->geometry()), name);
        QVERIFY2(b->sizeHint().width() <= b->width(), name);
        QVERIFY2(!b->geometry().intersects(tabs->geometry()), name);
    }
    panel->hide();
}

// Each request is answered with its own code and parameter, value 3 and the given status. The
// reply is queued, so it arrives after the emission returns, as it would over a link. The panel is
// the connection's context, so the connection ends with the panel; each call adds one more
// connection.
void TestControllerPanel::answerRequests(quint8 status)
{
    connect(panel->device(), &VELK21Device::requestSignal, panel.get(),
            [this, status](VELK21DataPacket request) {
                const Reply r{request.code, request.index, 3, status};
                QMetaObject::invokeMethod(
                    panel.get(), [this, r] { send(r); }, Qt::QueuedConnection);
            });
}

void TestControllerPanel::runFullUpdate()
{
    // The update must start; the wait allows ten reply timeouts.
    QVERIFY(panel->device()->startFullUpdate(true));
    // ends on the last answer, or on the first answer that does not come
    QTRY_VERIFY_WITH_TIMEOUT(!panel->device()->fullUpdateRunning(),
                             10 * VELK21Device::deviceReplyTimeout);
}

// Fields and option boxes that the panel has registered under their own key, plus the work and
// hopper labels.
QList<QWidget*> TestControllerPanel::valueWidgets() const
{
    QList<QWidget*> out;
    for (CommandLineEdit* e : panel->findChildren<CommandLineEdit*>())
        if (panel->editsFor(commandKey(quint8(e->commandCode()), quint8(e->commandCodeParam())))
                .contains(e))
            out.append(e);
    for (CommandComboBox* b : panel->findChildren<CommandComboBox*>())
        if (panel->boxesFor(commandKey(quint8(b->commandCode()), quint8(b->commandCodeParam())))
                .contains(b))
            out.append(b);
    out << w<QLabel>("isworkingLabel") << w<QLabel>("gpuStateLabel");
    return out;
}

// The values read from the controller are struck through and greyed from a
// lost connection (or from the start) until the next complete full update,
// and the header row says since when and how old they are. Steps: "lose"
// the no-answer packets that make the device report the loss, "reply" one
// good reply (the controller answers again), "update" a full update that the
// controller answers, "silentupdate" one it does not answer.
void TestControllerPanel::notCurrentValuesAreMarked_data()
{
    // Passed to makePanel, so the device starts confirmed or not.
    QTest::addColumn<bool>("needsChecking"); // the device at construction
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<bool>("lostShown");
    QTest::newRow("not confirmed since start") << true << "" << true << false;
    QTest::newRow("confirmed before the panel came") << false << "" << false << false;
    QTest::newRow("first full update after start") << true << "reply update" << false << false;
    QTest::newRow("connection lost") << false << "lose" << true << true;
    QTest::newRow("loss reported again") << false << "lose lose" << true << true;
    QTest::newRow("answers again, full update not yet done")
        << false << "lose reply" << true << true;
    QTest::newRow("restored, full update incomplete")
        << false << "lose reply silentupdate" << true << true;
    QTest::newRow("restored and full update done")
        << false << "lose reply update" << false << false;
}

void TestControllerPanel::notCurrentValuesAreMarked()
{
    QFETCH(bool, needsChecking);
    QFETCH(QString, steps);
    QFETCH(bool, marked);
    QFETCH(bool, lostShown);
    // The old spy is released before the device it watches is replaced.
    requests.reset();
    panel = makePanel(needsChecking);
    panel->device()->setDeviceName(QStringLiteral("дозатор 1"));
    bool answering = false;
    QDateTime firstLoss;
    for (const QString& s : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (s == QLatin1String("lose")) {
            // noAnswerLimit no-answer packets make the device report the loss.
            for (int i = 0; i < panel->device()->noAnswerLimit(); ++i)
                send(Reply{0, 0, 0, 0, true});
            QVERIFY(panel->device()->needsChecking());
            // Only the first loss is recorded; later losses must not move its date.
            if (!firstLoss.isValid())
                firstLoss = panel->lostSince();
        } else if (s == QLatin1String("reply")) {
            // One good reply to command 0 with status 0.
            send(Reply{0, 0, 7, 0});
        } else if (s == QLatin1String("update") || s == QLatin1String("silentupdate")) {
            // Connected only once; a second connection would answer each request twice.
            if (s == QLatin1String("update") && !answering) {
                answerRequests(0);
                answering = true;
            }
            // A silentupdate has no answerer connected, so it ends through timeouts and the device
            // still needs checking.
            runFullUpdate();
            QCOMPARE(panel->device()->needsChecking(), s != QLatin1String("update"));
        }
        // A failing check inside a helper returns only from the helper; this stops the test at
        // that point.
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(panel->valuesCurrent(), !marked);
    const QList<QWidget*> values = valueWidgets();
    // Guards against the list losing its widgets: over 40 are expected.
    QVERIFY(values.size() > 40);
    for (QWidget* v : values) {
        const QByteArray name = v->objectName().toLatin1();
        QVERIFY2(v->font().strikeOut() == marked, name.constData());
        QVERIFY2(StaleMark::isMarked(v) == marked, name.constData());
        // Labels draw with WindowText, fields and boxes with Text.
        const QPalette::ColorRole role =
            qobject_cast<QLabel*>(v) ? QPalette::WindowText : QPalette::Text;
        QVERIFY2((v->palette().color(QPalette::Active, role) == StaleMark::textColor) == marked,
                 name.constData());
    }
    // The page headers and the buttons are the panel's own: never marked.
    QVERIFY(!w<QLabel>("doserNameInDoserSet_11")->font().strikeOut());
    QVERIFY(!w<QPushButton>("fillDoseButton")->font().strikeOut());

    QLabel* line = panel->freshnessLabel();
    // The freshness line is shown exactly when the values are marked.
    QCOMPARE(line->isHidden(), !marked);
    QCOMPARE(panel->lostSince().isValid(), lostShown);
    if (!marked)
        return;
    const QString format = QStringLiteral("hh:mm:ss");
    QVERIFY2(line->text().startsWith(QStringLiteral("дозатор 1: ")), qPrintable(line->text()));
    QCOMPARE(line->text().contains("нет связи с " + panel->lostSince().toString(format)),
             lostShown);
    // the loss is dated by its first report
    if (lostShown)
        QCOMPARE(panel->lostSince(), firstLoss);
    // The line ends with the time of the last good reading, or with "данные не получены" when
    // there was none.
    QVERIFY2(line->text().endsWith(panel->lastGoodReading().isValid()
                                       ? "данные на " + panel->lastGoodReading().toString(format)
                                       : QStringLiteral("данные не получены")),
             qPrintable(line->text()));
}

// The work label's colour set while the values are marked comes into effect
// when the mark goes.
void TestControllerPanel::workLabelColourComesBackAfterTheMark()
{
    // After the loss, the working reply sets the text while the label still carries the stale
    // colour; the answered full update clears the mark, and the green work colour (25, 140, 25)
    // appears with no strike-out.
    auto* label = w<QLabel>("isworkingLabel");
    for (int i = 0; i < panel->device()->noAnswerLimit(); ++i)
        send(Reply{0, 0, 0, 0, true});
    send(Reply{0, 0, 0, 0x02}); // works, as the controller answers again
    QCOMPARE(label->text(), QStringLiteral("работа"));
    QCOMPARE(label->palette().color(QPalette::Active, QPalette::WindowText), StaleMark::textColor);
    answerRequests(0x02);
    runFullUpdate();
    QVERIFY(panel->valuesCurrent());
    QCOMPARE(label->palette().color(QPalette::Active, QPalette::WindowText), QColor(25, 140, 25));
    QVERIFY(!label->font().strikeOut());
}

// In the station the line's rule marks the values: also values that had no
// fresh reading for the ageing limit, while the device itself still counts
// the connection as good; the panel's own rule no longer acts then.
void TestControllerPanel::lineFreshnessDecides()
{
    const QDateTime wall = QDateTime::currentDateTime();
    // Given a full update finished at 1000 ms on its clock, then checked one ms past staleAfterMs
    // later, which reports it aged; the panel is handed the freshness again after each change.
    DoserFreshness f;
    f.fullUpdateFinished(true, 1000, wall);
    panel->setFreshness(f);
    QVERIFY(panel->valuesCurrent());
    QVERIFY(!panel->freshnessLabel()->isVisible());

    QVERIFY(f.check(1000 + DoserFreshness::staleAfterMs + 1)); // aged, no loss
    panel->setFreshness(f);
    QVERIFY(!panel->valuesCurrent());
    QVERIFY(panel->freshnessLabel()->isVisible());
    QVERIFY2(panel->freshnessLabel()->text().contains(
                 "данные на " + wall.toString(QStringLiteral("hh:mm:ss"))),
             qPrintable(panel->freshnessLabel()->text()));
    QVERIFY(!panel->lostSince().isValid());

    // A full update the device finishes does not make them current: the
    // line says when they are.
    emit panel->device()->fullUpdateFinished(true);
    QVERIFY(!panel->valuesCurrent());
    f.freshReading(5000, wall.addSecs(4));
    panel->setFreshness(f);
    QVERIFY(panel->valuesCurrent());
}

void TestControllerPanel::pageButtonsShowTheOpenPage_data()
{
    // Each row taps page buttons in order and names the one button that must be checked
    // afterwards.
    QTest::addColumn<QStringList>("taps");    // page buttons tapped in turn
    QTest::addColumn<QString>("checked");     // the one button shown checked after
    QTest::newRow("start") << QStringList{} << "b358Main";
    QTest::newRow("calibration") << QStringList{"b358Calibration"} << "b358Calibration";
    QTest::newRow("configuration") << QStringList{"b358WorkConfiguration"} << "b358WorkConfiguration";
    QTest::newRow("work parameters") << QStringList{"b358WorkParam"} << "b358WorkParam";
    QTest::newRow("back to main") << QStringList{"b358Calibration", "b358Main"} << "b358Main";
    QTest::newRow("same button twice") << QStringList{"b358Calibration", "b358Calibration"}
                                       << "b358Calibration";
    QTest::newRow("page opened from work parameters")
        << QStringList{"b358WorkParam", "b358BlindConfiguration"} << "b358WorkParam";
}

// findChild rather than w, so an unknown name fails only this test instead of ending the run.
void TestControllerPanel::pageButtonsShowTheOpenPage()
{
    QFETCH(QStringList, taps);
    QFETCH(QString, checked);
    for (const QString& name : taps) {
        auto* b = panel->findChild<QPushButton*>(name);
        QVERIFY2(b, qPrintable(name));
        b->click();
    }
    // Exactly one of the five page buttons is checked.
    int shown = 0;
    for (const char* name :
         {"b358Main", "b358WorkParam", "b358Calibration", "b358WorkConfiguration", "b358Service"}) {
        auto* b = w<QPushButton>(name);
        QCOMPARE(b->isChecked(), checked == QLatin1String(name));
        shown += b->isChecked();
    }
    QCOMPARE(shown, 1);
}

// What a write from the panel is followed by: the written value itself, and
// after a change that gives the other parameters another meaning, every
// parameter the controller keeps.
void TestControllerPanel::readBackAfterWrite_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("param");
    QTest::addColumn<bool>("everything");
    QTest::addColumn<bool>("nothing");
    QTest::newRow("dose weight") << 32 << 0 << false << false;
    QTest::newRow("work order") << 56 << 0 << false << false;
    QTest::newRow("totals unit") << 65 << 1 << false << false;
    QTest::newRow("dosing method") << 54 << 0 << true << false;
    QTest::newRow("TRIAC1") << 49 << 0 << true << false;
    QTest::newRow("TRIAC3") << 51 << 0 << true << false;
    QTest::newRow("TRIAC4") << 52 << 0 << true << false;
    QTest::newRow("TRIAC5") << 53 << 0 << true << false;
    QTest::newRow("weight decimals") << 64 << 0 << true << false;
    QTest::newRow("weight unit") << 65 << 0 << true << false;
    QTest::newRow("fill, an action") << 36 << 0 << false << true;
    QTest::newRow("stop, an action") << 43 << 0 << false << true;
    QTest::newRow("unknown command") << 200 << 0 << false << true;
}

// `kept` lists, in command-table order, the rows in the full update that are neither actions nor
// KEY_ONLY; an "everything" write must be followed by exactly this list, in this order.
void TestControllerPanel::readBackAfterWrite()
{
    QFETCH(int, code);
    QFETCH(int, param);
    QFETCH(bool, everything);
    QFETCH(bool, nothing);
    const QList<QPair<quint8, quint8>> keys =
        ControllerPanel::readBackAfterWrite(quint8(code), quint8(param));
    QList<QPair<quint8, quint8>> kept;
    for (const B358CommandTable::Row& row : B358CommandTable::rows())
        if (row.fullUpdate && !row.action && row.dataType != B358CommandTable::KEY_ONLY)
            kept.append({row.code, row.param});
    if (nothing)
        QCOMPARE(keys, (QList<QPair<quint8, quint8>>{}));
    else if (everything) {
        QCOMPARE(keys, kept);
        // the order of work follows the method, and the method is among them
        QVERIFY(keys.contains(QPair<quint8, quint8>(56, 0)));
        // The written key itself is among them.
        QVERIFY(keys.contains(QPair<quint8, quint8>(quint8(code), quint8(param))));
        QVERIFY(!keys.contains(QPair<quint8, quint8>(45, 0))); // the start is never sent
    } else
        QCOMPARE(keys, (QList<QPair<quint8, quint8>>{{quint8(code), quint8(param)}}));
}

// While the link is lost an entry and a hand command are refused at once
// and nothing goes out; after the full update they are sent again.
void TestControllerPanel::nothingIsSentWhileTheLinkIsLost()
{
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    // A full update answered first makes the values current with the link good.
    answerRequests(0x00);
    runFullUpdate();
    QVERIFY(panel->valuesCurrent());
    // noAnswerLimit no-answer packets report the loss.
    for (int i = 0; i < panel->device()->noAnswerLimit(); ++i)
        send(Reply{0, 0, 0, 0, true});
    QVERIFY(panel->lostSince().isValid());
    const QString notSent = QStringLiteral("нет связи: команда не отправлена");
    ModalAnswerer answerer(QMessageBox::YesRole);
    requests->clear();
    // The entry is refused with the message; QTRY lets it arrive through the event loop.
    w<CommandLineEdit>("command2000")->acceptKeyboardText("12.5");
    QTRY_COMPARE(answerer.texts(), QStringList{notSent});
    auto* stop = w<QPushButton>("b358StopButton");
    // The stop command is refused in the same way.
    stop->click();
    QTRY_COMPARE(answerer.texts(), (QStringList{notSent, notSent}));
    QCOMPARE(writes().size(), 0);

    answerRequests(0x00);
    runFullUpdate();
    // The answered full update clears the loss.
    QVERIFY(!panel->lostSince().isValid());
    requests->clear();
    // Stop is now written at once, with no further message.
    stop->click();
    QCOMPARE(writes().size(), 1);
    QCOMPARE(answerer.texts().size(), 2);
    panel->hide();
}

// QTEST_MAIN builds the application object and runs every test slot; the .moc include compiles the
// meta-object of the class defined in this file.
QTEST_MAIN(TestControllerPanel)
#include "tst_controllerpanel.moc"
