// Command-bound touch widgets: signal order and contents, the command binding,
// properties by name, confirmation, read-only mode, shared keyboards, tab
// buttons.
#include "widgets/commandcombobox.h"
#include "widgets/commandlineedit.h"
#include "widgets/commandpushbutton.h"
#include "widgets/commandtabbutton.h"
#include "widgets/keyboard.h"

#include <QApplication>
#include <QLabel>
#include <QMetaProperty>
#include <QTest>
#include <QTimer>

namespace
{

// Writes every signal of a widget into one log, in arrival order.
class Recorder : public QObject
{
public:
    // Entries are appended in the order the signals arrive, and the tests compare the whole list,
    // so both the order and the exact wording of each entry matter.
    QStringList log;

    // The data type comes from the widget: the signals carry code, param and
    // the entry only.
    static QString commandText(int code, int param, int dataType)
    {
        // Example: code 44, param 3 and data type 4 give "44/3/t4".
        return QStringLiteral("%1/%2/t%3").arg(code).arg(param).arg(dataType);
    }
    void onCommand(int code, int param, int dataType, const QString& d)
    {
        // Example: code 44, param 3, data type 4 and entry "125" give "command 44/3/t4 [125]".
        log << QStringLiteral("command %1 [%2]").arg(commandText(code, param, dataType), d);
    }
    void onCommand6(int code, int param, int dataType, const QString& d, uint a0, uint a1, uint a2,
                    uint a3)
    {
        log << QStringLiteral("command6 %1 [%2] %3.%4.%5.%6")
                   .arg(commandText(code, param, dataType), d)
                   .arg(a0)
                   .arg(a1)
                   .arg(a2)
                   .arg(a3);
    }
    // commandEntered is overloaded, so qOverload picks each of the two forms. The data type is
    // read from the widget when the signal arrives. Because the recorder is the context object,
    // the connections end when it is destroyed.
    template <class W> void attachCommands(W* w)
    {
        connect(w, qOverload<int, int, QString>(&W::commandEntered), this,
                [this, w](int code, int param, const QString& d) {
                    onCommand(code, param, w->dataType(), d);
                });
        connect(w, qOverload<int, int, QString, uint, uint, uint, uint>(&W::commandEntered), this,
                [this, w](int code, int param, const QString& d, uint a0, uint a1, uint a2,
                          uint a3) { onCommand6(code, param, w->dataType(), d, a0, a1, a2, a3); });
    }
    // In these tests, n and d receive the values set as the widget's accessible name and
    // description. For example, name "3" and description "1" give "text [ 12 5] 3 1".
    void onText(const QString& t, const QString& n, const QString& d)
    {
        log << QStringLiteral("text [%1] %2 %3").arg(t, n, d);
    }

    void attach(CommandLineEdit* w)
    {
        attachCommands(w);
        // textEdited records the raw keyboard text, blanks included, unlike the command signals.
        connect(w, &QLineEdit::textEdited, this,
                [this](const QString& t) { log << QStringLiteral("edited [%1]").arg(t); });
        connect(w, &CommandLineEdit::textEntered, this, &Recorder::onText);
    }
    void attach(CommandComboBox* w)
    {
        attachCommands(w);
        connect(w, &CommandComboBox::textEntered, this, &Recorder::onText);
    }
    void attach(CommandPushButton* w)
    {
        attachCommands(w);
        connect(w, &CommandPushButton::clicked, this, [this](uint a0, uint a1, uint a2, uint a3) {
            log << QStringLiteral("clicked %1.%2.%3.%4").arg(a0).arg(a1).arg(a2).arg(a3);
        });
        // This two-string overload carries the accessible name and description. For example, "30"
        // and "0" give "names 30 0".
        connect(w, qOverload<QString, QString>(&CommandPushButton::commandEntered), this,
                [this](const QString& n, const QString& d) {
                    log << QStringLiteral("names %1 %2").arg(n, d);
                });
    }
};

// Touches the field, replaces the keyboard's text and confirms with the enter
// key, as an operator would.
void enterOnKeyboard(CommandLineEdit* edit, const QString& text)
{
    // The click on the field is what opens its keyboard. A field set to read-only or to
    // Keyboard::None opens nothing, and the next check then fails.
    QTest::mouseClick(edit, Qt::LeftButton);
    Keyboard* kb = edit->keyboard();
    QVERIFY(kb && kb->isVisible());
    // Keyboards are shared between fields, so the bound client identifies which field will receive
    // the entry.
    QCOMPARE(kb->boundClient(), edit);
    // The whole entry line is replaced at once rather than typed key by key, so the text reaches
    // the field exactly as given, blanks and tabs included.
    kb->entryLine()->setText(text);
    QTest::mouseClick(kb->enterButton(), Qt::LeftButton);
    QVERIFY(!kb->isVisible());
}

// Answers the next modal box by clicking the button with the given text, or
// by closing it when text is empty.
void answerNextModal(const QString& text, QStringList* seen)
{
    // The modal box runs its own event loop inside the click that opens it. A zero timer fires
    // inside that loop, so this must be scheduled before the click. If the active modal widget is
    // not a QMessageBox, nothing is done.
    QTimer::singleShot(0, [text, seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Records the title, then the message, then each button's text in the box's order, for the
        // caller to compare.
        if (seen) {
            *seen << box->windowTitle() << box->text();
            for (QAbstractButton* b : box->buttons())
                *seen << b->text();
        }
        // Closing without pressing a button stands for the operator dismissing the box, which the
        // tests expect to emit no signal.
        if (text.isEmpty()) {
            box->close();
            return;
        }
        // Every button whose text matches is clicked. If none matches, the box is left open.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == text)
                QTest::mouseClick(b, Qt::LeftButton);
    });
}

} // namespace

// QTest runs each private slot as a test case. A slot ending in _data supplies the rows for the
// slot of the same name without the suffix.
class TestCommandWidgets : public QObject
{
    Q_OBJECT
private slots:
    void defaults();
    void lineEditSignals_data();
    void lineEditSignals();
    void lineEditKeepsItsText();
    void codeAndParamKeepLowEightBits_data();
    void codeAndParamKeepLowEightBits();
    void addressesAreIndependent();
    void protocolWriteMakesNewCommand();
    void propertiesByName_data();
    void propertiesByName();
    void comboBoxReportsIndex_data();
    void comboBoxReportsIndex();
    void pushButton_data();
    void pushButton();
    void readOnlyMode();
    void keyboardsAreShared();
    void echoModeFollowsEachField();
    void keypadShowsTheRangeOfTheMoment();
    void tabShowButton();
};

void TestCommandWidgets::defaults()
{
    QWidget form;
    CommandLineEdit edit(&form);
    // A new line edit starts on VELK_2_PROTOCOL with the numeric keyboard and takes no focus, so
    // only touches open its keyboard.
    QCOMPARE(edit.protocol(), Command_Types::VELK_2_PROTOCOL);
    QCOMPARE(edit.keyboardType(), Keyboard::NumericKeyboard);
    QCOMPARE(edit.focusPolicy(), Qt::NoFocus);
    QCOMPARE(edit.alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    // A command object exists right after construction, before any property is written, with code
    // 0, data type 4 and an unknown command type.
    QVERIFY(edit.command());
    QCOMPARE(edit.command()->code(), quint8(0));
    QCOMPARE(edit.command()->dataType(), 4);
    QCOMPARE(edit.command()->commandType(), VELK21Command::UNCNOWNCOMANDTYPE);
    CommandPushButton button(&form);
    QCOMPARE(button.datatype(), Command_Types::UNSIGNED_INT32);
    QVERIFY(!button.confirmEnable());
    QCOMPARE(button.confirmationBox()->icon(), QMessageBox::Warning);
    // The confirmation box has no parent, so it is not owned by the button's form.
    QCOMPARE(button.confirmationBox()->parent(), nullptr);
    CommandTabButton tab(&form);
    QCOMPARE(tab.focusPolicy(), Qt::NoFocus);
}

void TestCommandWidgets::lineEditSignals_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("expected");

    // Code 44, param 3, Address0 1, Address2 7, name "3" and description "1" are set by the test.
    // " 12 5" loses its blanks only in the two command signals ("125"). edited and textEntered
    // keep the raw text, and both command signals come before both text signals.
    QTest::newRow("blanks stripped only in command signals")
        << int(Command_Types::VELK_2_PROTOCOL) << " 12 5"
        << QStringList{"command 44/3/t4 [125]", "command6 44/3/t4 [125] 1.0.7.0", "edited [ 12 5]",
                       "text [ 12 5] 3 1"};
    // B358_PROTOCOL produces the same signals as VELK_2_PROTOCOL. A tab and a trailing blank are
    // removed just like inner blanks: "1\t2 3 " becomes "123".
    QTest::newRow("tabs count as blanks")
        << int(Command_Types::B358_PROTOCOL) << "1\t2 3 "
        << QStringList{"command 44/3/t4 [123]", "command6 44/3/t4 [123] 1.0.7.0",
                       "edited [1\t2 3 ]", "text [1\t2 3 ] 3 1"};
    // Under NONE_PROTOCOL, neither command overload is emitted, while both text signals still are.
    QTest::newRow("NONE_PROTOCOL: text signals only")
        << int(Command_Types::NONE_PROTOCOL) << " 12 5"
        << QStringList{"edited [ 12 5]", "text [ 12 5] 3 1"};
    // An empty entry still emits both command signals, with an empty data string.
    QTest::newRow("empty entry") << int(Command_Types::VELK_2_PROTOCOL) << ""
                                 << QStringList{"command 44/3/t4 []", "command6 44/3/t4 [] 1.0.7.0",
                                                "edited []", "text [] 3 1"};
}

void TestCommandWidgets::lineEditSignals()
{
    QFETCH(int, protocol);
    QFETCH(QString, entry);
    QFETCH(QStringList, expected);
    QWidget form;
    auto* edit = new CommandLineEdit(&form);
    // Properties are written by name through the meta-object, the way a form built from a .ui file
    // sets them.
    edit->setProperty("Protocol", protocol);
    edit->setProperty("CommandCode", 44);
    edit->setProperty("CommandCodeParam", 3);
    edit->setProperty("Address0", 1);
    edit->setProperty("Address2", 7);
    edit->setAccessibleName(QStringLiteral("3"));
    edit->setAccessibleDescription(QStringLiteral("1"));
    Recorder rec;
    rec.attach(edit);
    // No data type is set, yet the expected entries carry t4, the fixed data type of line edits.
    enterOnKeyboard(edit, entry);
    QCOMPARE(rec.log, expected);
}

void TestCommandWidgets::lineEditKeepsItsText()
{
    QWidget form;
    auto* edit = new CommandLineEdit(&form);
    edit->setText(QStringLiteral("10"));
    Recorder rec;
    rec.attach(edit);
    enterOnKeyboard(edit, QStringLiteral("20"));
    // The four entries are command, command6, edited and text, since the default protocol is
    // VELK_2_PROTOCOL.
    QCOMPARE(rec.log.size(), 4);
    // Confirming an entry only reports it. The field keeps its old text until its owner writes the
    // value back.
    QCOMPARE(edit->text(), QStringLiteral("10"));
    edit->setText(QStringLiteral("20")); // the owner shows the reported value
    QCOMPARE(edit->text(), QStringLiteral("20"));
}

void TestCommandWidgets::codeAndParamKeepLowEightBits_data()
{
    QTest::addColumn<uint>("written");
    QTest::addColumn<uint>("stored");
    // Only the low eight bits are kept: 300 = 256 + 44 gives 44, 256 gives 0, and 0x1234 gives
    // 0x34.
    QTest::newRow("300 gives 44") << 300u << 44u;
    QTest::newRow("255") << 255u << 255u;
    QTest::newRow("256 gives 0") << 256u << 0u;
    QTest::newRow("0x1234 gives 0x34") << 0x1234u << 0x34u;
}

void TestCommandWidgets::codeAndParamKeepLowEightBits()
{
    QFETCH(uint, written);
    QFETCH(uint, stored);
    CommandLineEdit edit;
    CommandComboBox combo;
    CommandPushButton button;
    // The widgets are accessed as QObject so that every write goes through the meta-object.
    // setProperty returns true only for a declared property, so a misspelt name fails here instead
    // of creating a dynamic property.
    for (QObject* w : {static_cast<QObject*>(&edit), static_cast<QObject*>(&combo),
                       static_cast<QObject*>(&button)}) {
        QVERIFY(w->setProperty("CommandCode", written));
        QVERIFY(w->setProperty("CommandCodeParam", written));
        QCOMPARE(w->property("CommandCode").toUInt(), stored);
        QCOMPARE(w->property("CommandCodeParam").toUInt(), stored);
    }
    // All three widgets share the CommandBinding base, and the masked values reach the command
    // object as well as the property getters.
    for (const CommandBinding* b : {static_cast<CommandBinding*>(&edit),
                                              static_cast<CommandBinding*>(&combo),
                                              static_cast<CommandBinding*>(&button)}) {
        QCOMPARE(uint(b->command()->code()), stored);
        QCOMPARE(uint(b->command()->param()), stored);
        // The key is code * 256 + param. For example, 44 and 44 give 11308, and 255 and 255 give
        // 65535.
        QCOMPARE(b->command()->key(), int(stored * 256 + stored));
    }
}

void TestCommandWidgets::addressesAreIndependent()
{
    QWidget form;
    auto* edit = new CommandLineEdit(&form);
    auto* button = new CommandPushButton(&form);
    auto* combo = new CommandComboBox(&form);
    Recorder rec;
    rec.attach(edit);
    rec.attach(button);
    // The combo box is checked here as well, although it is not attached to the recorder. Address2
    // is written after Address3 to show that each address is stored on its own, whatever the order
    // of writes.
    for (QObject* w : {static_cast<QObject*>(edit), static_cast<QObject*>(button),
                       static_cast<QObject*>(combo)}) {
        w->setProperty("Address0", 1);
        w->setProperty("Address1", 2);
        w->setProperty("Address3", 4);
        w->setProperty("Address2", 7);
        QCOMPARE(w->property("Address0").toUInt(), 1u);
        QCOMPARE(w->property("Address1").toUInt(), 2u);
        QCOMPARE(w->property("Address2").toUInt(), 7u);
        QCOMPARE(w->property("Address3").toUInt(), 4u);
    }
    // The edit reports entry "5" with code and param 0, because neither was set.
    enterOnKeyboard(edit, QStringLiteral("5"));
    // The button has no CommandData set, so its command signals carry an empty entry. Its clicked
    // signal carries the same four addresses.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(rec.log.contains(QStringLiteral("command6 0/0/t4 [5] 1.2.7.4")));
    QVERIFY(rec.log.contains(QStringLiteral("command6 0/0/t4 [] 1.2.7.4")));
    QVERIFY(rec.log.contains(QStringLiteral("clicked 1.2.7.4")));
}

void TestCommandWidgets::protocolWriteMakesNewCommand()
{
    CommandPushButton button;
    button.setProperty("CommandCode", 44);
    button.setProperty("CommandCodeParam", 2);
    button.setProperty("Datatype", 2);
    // Pointers are compared below: a pointer taken before a protocol write is not the current
    // command afterwards, so command() has to be read again.
    const VELK21Command* first = button.command();
    QCOMPARE(first->dataType(), 2);
    button.setProperty("Protocol", int(Command_Types::B358_PROTOCOL));
    const VELK21Command* second = button.command();
    QVERIFY(second != first);
    // Writing the same protocol value again still replaces the command object.
    button.setProperty("Protocol", int(Command_Types::B358_PROTOCOL));
    const VELK21Command* third = button.command();
    QVERIFY(third != second);
    // Code, param and data type carry over into each new command object.
    QCOMPARE(third->code(), quint8(44));
    QCOMPARE(third->param(), quint8(2));
    QCOMPARE(third->dataType(), 2);
    QCOMPARE(third->commandType(), VELK21Command::UNCNOWNCOMANDTYPE);
    QCOMPARE(button.protocol(), Command_Types::B358_PROTOCOL);

    // The command handed out in a signal is the current one.
    int seenCode = -1;
    int seenParam = -1;
    connect(&button, qOverload<int, int, QString>(&CommandPushButton::commandEntered), this,
            [&](int code, int param, const QString&) {
                seenCode = code;
                seenParam = param;
            });
    // Called directly without a mouse click. confirmEnable is off by default, so no box appears
    // and the signal is emitted at once.
    button.clickedSlot();
    QCOMPARE(seenCode, int(third->code()));
    QCOMPARE(seenParam, int(third->param()));

    CommandLineEdit edit;
    const VELK21Command* before = edit.command();
    // VELK_2_PROTOCOL is already the line edit's default, and writing it still makes a new
    // command.
    edit.setProperty("Protocol", int(Command_Types::VELK_2_PROTOCOL));
    QVERIFY(edit.command() != before);
    QCOMPARE(edit.command()->dataType(), 4); // line edits always carry data type 4
}

void TestCommandWidgets::propertiesByName_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");

    // Enumeration values are wrapped with fromValue so that the variant carries the enum type
    // rather than a plain int.
    const QVariant none = QVariant::fromValue(Command_Types::NONE_PROTOCOL);
    for (const char* w : {"CommandLineEdit", "CommandComboBox", "CommandPushButton"}) {
        const QString cls = QString::fromLatin1(w);
        QTest::newRow(qPrintable(cls + ".Protocol")) << cls << "Protocol" << none;
        QTest::newRow(qPrintable(cls + ".CommandCode")) << cls << "CommandCode" << QVariant(12u);
        QTest::newRow(qPrintable(cls + ".CommandCodeParam"))
            << cls << "CommandCodeParam" << QVariant(13u);
        // One row per address, with values 20 to 23 for Address0 to Address3.
        for (int i = 0; i < 4; ++i) {
            const QString name = QStringLiteral("Address%1").arg(i);
            QTest::newRow(qPrintable(cls + "." + name)) << cls << name << QVariant(uint(20 + i));
        }
    }
    QTest::newRow("CommandLineEdit.KeyboardType")
        << "CommandLineEdit"
        << "KeyboardType" << QVariant::fromValue(Keyboard::FullsizeKeyboard);
    QTest::newRow("CommandLineEdit.ReadOnlyMode") << "CommandLineEdit"
                                                  << "ReadOnlyMode" << QVariant(true);
    QTest::newRow("CommandLineEdit.Description")
        << "CommandLineEdit"
        << "Description" << QVariant(QStringLiteral("Доза, кг"));
    QTest::newRow("CommandComboBox.Description")
        << "CommandComboBox"
        << "Description" << QVariant(QStringLiteral("режим"));
    QTest::newRow("CommandPushButton.Datatype")
        << "CommandPushButton"
        << "Datatype" << QVariant::fromValue(Command_Types::FIXED_POINT_3);
    QTest::newRow("CommandPushButton.CommandData")
        << "CommandPushButton"
        << "CommandData" << QVariant(QStringLiteral("1"));
    QTest::newRow("CommandPushButton.confirmEnable") << "CommandPushButton"
                                                     << "confirmEnable" << QVariant(true);
    QTest::newRow("CommandPushButton.confirmMessage")
        << "CommandPushButton"
        << "confirmMessage" << QVariant(QStringLiteral("Сбросить?"));
    QTest::newRow("CommandTabButton.tabWidgetObjectName")
        << "CommandTabButton"
        << "tabWidgetObjectName" << QVariant(QStringLiteral("tabs"));
    QTest::newRow("CommandTabButton.tabNumber") << "CommandTabButton"
                                                << "tabNumber" << QVariant(3u);
}

void TestCommandWidgets::propertiesByName()
{
    QFETCH(QString, widget);
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    std::unique_ptr<QObject> w;
    // Any widget name not matched before falls through to CommandTabButton.
    if (widget == QLatin1String("CommandLineEdit"))
        w.reset(new CommandLineEdit);
    else if (widget == QLatin1String("CommandComboBox"))
        w.reset(new CommandComboBox);
    else if (widget == QLatin1String("CommandPushButton"))
        w.reset(new CommandPushButton);
    else
        w.reset(new CommandTabButton);
    const QMetaObject* mo = w->metaObject();
    const int index = mo->indexOfProperty(qPrintable(property));
    // A missing property gives index -1, which also fails this check. An inherited one has an
    // index below the base class's property count.
    QVERIFY2(index >= mo->superClass()->propertyCount(), "declared by the class itself");
    const QMetaProperty p = mo->property(index);
    // All five flags are checked, since a form editor and the .ui loader rely on them.
    QVERIFY(p.isReadable() && p.isWritable() && p.isDesignable() && p.isScriptable() &&
            p.isStored());
    QVERIFY(w->setProperty(qPrintable(property), value));
    QVariant back = w->property(qPrintable(property));
    // Enumerations are compared as integers so that the check does not depend on which variant
    // type the getter returns.
    if (value.metaType().flags() & QMetaType::IsEnumeration)
        QCOMPARE(back.toInt(), value.toInt());
    else
        QCOMPARE(back, value);
    // Enumerations can also be written as numbers (what a .ui file may hold).
    if (value.metaType().flags() & QMetaType::IsEnumeration) {
        // A plain int 0 must also be accepted for an enumeration property.
        QVERIFY(w->setProperty(qPrintable(property), 0));
        QCOMPARE(w->property(qPrintable(property)).toInt(), 0);
    }
}

void TestCommandWidgets::comboBoxReportsIndex_data()
{
    QTest::addColumn<int>("protocol");
    QTest::newRow("VELK_2_PROTOCOL") << int(Command_Types::VELK_2_PROTOCOL);
    // Both rows expect the same log, so the combo box emits its command signals even under
    // NONE_PROTOCOL, unlike the line edit and the push button.
    QTest::newRow("NONE_PROTOCOL") << int(Command_Types::NONE_PROTOCOL);
}

void TestCommandWidgets::comboBoxReportsIndex()
{
    QFETCH(int, protocol);
    QWidget form;
    auto* combo = new CommandComboBox(&form);
    combo->addItems(
        {QStringLiteral("ручной"), QStringLiteral("автомат"), QStringLiteral("наладка")});
    combo->setProperty("Protocol", protocol);
    combo->setProperty("CommandCode", 50);
    combo->setProperty("Address3", 9);
    combo->setAccessibleName(QStringLiteral("21"));
    combo->setAccessibleDescription(QStringLiteral("0"));
    Recorder rec;
    rec.attach(combo);
    // The user picks the third item.
    emit combo->activated(2);
    QCOMPARE(rec.log,
             (QStringList{"command 50/0/t4 [2]", "command6 50/0/t4 [2] 0.0.0.9", "text [2] 21 0"}));
}

void TestCommandWidgets::pushButton_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QStringList>("expected");

    // Code 33, param 1, Datatype 1 and CommandData "7" give "33/1/t1 [7]". The order is both
    // command signals, then clicked, then the names signal with accessible name "30" and
    // description "0".
    const QStringList all{"command 33/1/t1 [7]", "command6 33/1/t1 [7] 1.0.0.2", "clicked 1.0.0.2",
                          "names 30 0"};
    const int velk = Command_Types::VELK_2_PROTOCOL;
    QTest::newRow("no confirmation") << false << "" << velk << all;
    QTest::newRow("confirmed") << true << "продолжить" << velk << all;
    // A cancelled or closed confirmation suppresses every signal, clicked included.
    QTest::newRow("cancelled") << true << "отмена" << velk << QStringList();
    QTest::newRow("box closed") << true << "" << velk << QStringList();
    // Under NONE_PROTOCOL only clicked and the names signal are emitted.
    QTest::newRow("NONE_PROTOCOL") << false << "" << int(Command_Types::NONE_PROTOCOL)
                                   << QStringList{"clicked 1.0.0.2", "names 30 0"};
}

void TestCommandWidgets::pushButton()
{
    QFETCH(bool, confirm);
    QFETCH(QString, answer);
    QFETCH(int, protocol);
    QFETCH(QStringList, expected);
    QWidget form;
    auto* button = new CommandPushButton(&form);
    button->setProperty("Protocol", protocol);
    button->setProperty("CommandCode", 33);
    button->setProperty("CommandCodeParam", 1);
    button->setProperty("Datatype", 1);
    button->setProperty("CommandData", QStringLiteral("7"));
    button->setProperty("Address0", 1);
    button->setProperty("Address3", 2);
    button->setProperty("confirmEnable", confirm);
    button->setProperty("confirmMessage", QStringLiteral("Начать дозирование?"));
    button->setAccessibleName(QStringLiteral("30"));
    button->setAccessibleDescription(QStringLiteral("0"));
    Recorder rec;
    rec.attach(button);
    QStringList seen;
    // The answer must be scheduled before the click, because the confirmation box blocks inside
    // the click.
    if (confirm)
        answerNextModal(answer, &seen);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(rec.log, expected);
    if (confirm)
        QCOMPARE(seen, (QStringList{" ", "Начать дозирование?", "продолжить", "отмена"}));
}

void TestCommandWidgets::readOnlyMode()
{
    QWidget form;
    auto* edit = new CommandLineEdit(&form);
    const QPalette constructed = edit->palette();
    edit->setProperty("ReadOnlyMode", true);
    // In every colour group the Base brush takes the Window colour of the palette the field had
    // when it was constructed, so the read-only field blends into its background.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        QCOMPARE(edit->palette().brush(group, QPalette::Base).color(),
                 constructed.color(QPalette::Window));
    QCOMPARE(edit->palette().brush(QPalette::Active, QPalette::Base).style(), Qt::SolidPattern);

    // Read-only: touching does not open the keyboard.
    QTest::mouseClick(edit, Qt::LeftButton);
    // A read-only field does not open its keyboard when touched.
    QVERIFY(!edit->keyboard()->isVisible());

    // A palette set in between is forgotten: off restores the construction-time one.
    QPalette other = constructed;
    other.setColor(QPalette::Base, Qt::red);
    edit->setPalette(other);
    edit->setProperty("ReadOnlyMode", false);
    QCOMPARE(edit->palette(), constructed);
    QTest::mouseClick(edit, Qt::LeftButton);
    QVERIFY(edit->keyboard()->isVisible());
    // The numeric keyboard is shared and outlives this test, so it is closed here to avoid leaving
    // it visible for later tests.
    edit->keyboard()->reject();
}

void TestCommandWidgets::keyboardsAreShared()
{
    QWidget form;
    auto* a = new CommandLineEdit(&form);
    auto* b = new CommandLineEdit(&form);
    auto* c = new CommandLineEdit(&form);
    // c selects its keyboard through the property, d through the setter with Keyboard::None.
    c->setProperty("KeyboardType", QVariant::fromValue(Keyboard::FullsizeKeyboard));
    auto* d = new CommandLineEdit(&form);
    d->setKeyboardType(Keyboard::None);
    QVERIFY(a->keyboard());
    QCOMPARE(a->keyboard(), b->keyboard());
    // Fields of the same keyboard type get the one instance returned by sharedKeyboard.
    QCOMPARE(a->keyboard(), Keyboard::sharedKeyboard(Keyboard::NumericKeyboard));
    QCOMPARE(a->keyboard()->type(), Keyboard::NumericKeyboard);
    QVERIFY(c->keyboard() && c->keyboard() != a->keyboard());
    QCOMPARE(c->keyboard()->type(), Keyboard::FullsizeKeyboard);
    // The full-size keyboard has no parent, so it is not owned by the form that created the field.
    QCOMPARE(c->keyboard()->parent(), nullptr);
    // With Keyboard::None the field has no keyboard, and touching it opens nothing.
    QCOMPARE(d->keyboard(), nullptr);
    QTest::mouseClick(d, Qt::LeftButton); // does nothing
    QVERIFY(!a->keyboard()->isVisible() && !c->keyboard()->isVisible());

    // The keyboard opens with the field's caption and text, all selected.
    c->setText(QStringLiteral("Дозатор"));
    c->setDescription(QStringLiteral("Название"));
    QTest::mouseClick(c, Qt::LeftButton);
    Keyboard* kb = c->keyboard();
    QVERIFY(kb->isVisible());
    QCOMPARE(kb->entryLine()->text(), QStringLiteral("Дозатор"));
    // The field's text arrives fully selected.
    QCOMPARE(kb->entryLine()->selectedText(), QStringLiteral("Дозатор"));
    // Escape closes the keyboard and leaves the field's text as it was.
    QTest::mouseClick(kb->escapeButton(), Qt::LeftButton);
    QVERIFY(!kb->isVisible());
    QCOMPARE(c->text(), QStringLiteral("Дозатор"));
}

// The range line is asked for each time the keypad opens: a limit that
// changed meanwhile (a new capacity read) shows at the next opening.
void TestCommandWidgets::keypadShowsTheRangeOfTheMoment()
{
    QWidget form;
    auto* dose = new CommandLineEdit(&form);
    auto* plain = new CommandLineEdit(&form);
    QString limit = QStringLiteral("допустимо: больше 0 и не больше 50 кг");
    // The lambda captures limit by reference and is called again at each opening, so limit must
    // stay alive for as long as dose can open its keypad.
    dose->setRangeSource([&limit] { return limit; });
    QTest::mouseClick(dose, Qt::LeftButton);
    Keyboard* kb = dose->keyboard();
    QCOMPARE(kb->rangeView()->text(), limit);
    QVERIFY(kb->rangeView()->isVisible());
    kb->reject();
    // Only the captured string changes. Nothing is told to the field, yet the next opening shows
    // 60 instead of 50.
    limit = QStringLiteral("допустимо: больше 0 и не больше 60 кг");
    QTest::mouseClick(dose, Qt::LeftButton);
    QCOMPARE(kb->rangeView()->text(), limit);
    kb->reject();
    QTest::mouseClick(plain, Qt::LeftButton);
    // plain uses the same shared numeric keyboard, and a field without a range source hides the
    // range line left over from dose.
    QVERIFY(!kb->rangeView()->isVisible());
    kb->reject();
}

void TestCommandWidgets::echoModeFollowsEachField()
{
    QWidget form;
    auto* password = new CommandLineEdit(&form);
    password->setEchoMode(QLineEdit::Password);
    auto* plain = new CommandLineEdit(&form);
    QTest::mouseClick(password, Qt::LeftButton);
    // The echo mode is taken from the field at each opening. The plain field that follows on the
    // same shared keyboard therefore gets Normal back instead of keeping Password.
    QCOMPARE(password->keyboard()->entryLine()->echoMode(), QLineEdit::Password);
    password->keyboard()->reject();
    QTest::mouseClick(plain, Qt::LeftButton);
    QCOMPARE(plain->keyboard()->entryLine()->echoMode(), QLineEdit::Normal);
    plain->keyboard()->reject();
}

void TestCommandWidgets::tabShowButton()
{
    QWidget window;
    auto* tabs = new QTabWidget(&window);
    tabs->setObjectName(QStringLiteral("mainTabs"));
    for (int i = 0; i < 3; ++i)
        tabs->addTab(new QWidget, QStringLiteral("page %1").arg(i));
    auto* button = new CommandTabButton(&window);
    // tabNumber is written before the name. Setting the name looks up the tab widget at once, as
    // the next check shows.
    button->setProperty("tabNumber", 2u);
    button->setProperty("tabWidgetObjectName", QStringLiteral("mainTabs"));
    QCOMPARE(button->tabWidget(), tabs);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(tabs->currentIndex(), 2);

    // A tab widget in another window, named before it exists: found on release.
    auto* other = new CommandTabButton(&window);
    other->setTabWidgetObjectName(QStringLiteral("laterTabs"));
    QCOMPARE(other->tabWidget(), nullptr);
    other->setTabNumber(1);
    // With no tab widget found, the click changes nothing.
    QTest::mouseClick(other, Qt::LeftButton); // nothing to show yet
    QWidget window2;
    auto* later = new QTabWidget(&window2);
    later->setObjectName(QStringLiteral("laterTabs"));
    later->addTab(new QWidget, QStringLiteral("a"));
    later->addTab(new QWidget, QStringLiteral("b"));
    // The lookup is repeated on release, so it also finds a tab widget created later in another
    // window.
    QTest::mouseClick(other, Qt::LeftButton);
    QCOMPARE(other->tabWidget(), later);
    QCOMPARE(later->currentIndex(), 1);

    // Same name in two windows: the button's own window wins.
    QWidget window3;
    auto* ownTabs = new QTabWidget(&window3);
    ownTabs->setObjectName(QStringLiteral("laterTabs"));
    ownTabs->addTab(new QWidget, QStringLiteral("a"));
    ownTabs->addTab(new QWidget, QStringLiteral("b"));
    auto* own = new CommandTabButton(&window3);
    own->setTabNumber(1);
    own->setTabWidgetObjectName(QStringLiteral("laterTabs"));
    // Both window2 and window3 hold a "laterTabs", and the one in the button's own window,
    // window3, is chosen.
    QCOMPARE(own->tabWidget(), ownTabs);

    // An empty name finds nothing; a deleted tab widget is looked up anew.
    auto* empty = new CommandTabButton(&window);
    empty->setTabWidgetObjectName(QString());
    QCOMPARE(empty->tabWidget(), nullptr);
    delete later;
    // After the tab widget is deleted, tabWidget() returns null rather than the deleted object.
    QCOMPARE(other->tabWidget(), nullptr);
    QTest::mouseClick(other, Qt::LeftButton);
    // The next click looks the name up again and finds ownTabs in window3, even though other lives
    // in window.
    QCOMPARE(other->tabWidget(), ownTabs);

    // A tab widget handed over explicitly is used, whatever else bears its
    // name elsewhere.
    QWidget window4;
    auto* handed = new QTabWidget(&window4);
    handed->setObjectName(QStringLiteral("laterTabs"));
    handed->addTab(new QWidget, QStringLiteral("a"));
    handed->addTab(new QWidget, QStringLiteral("b"));
    auto* bound = new CommandTabButton(&window3);
    bound->setTabNumber(1);
    bound->setTabWidget(handed);
    // Handing over a tab widget also takes over its object name.
    QCOMPARE(bound->tabWidgetObjectName(), QStringLiteral("laterTabs"));
    // ownTabs is reset to 0 so the check below shows that the click did not reach it, despite the
    // shared name.
    ownTabs->setCurrentIndex(0);
    QTest::mouseClick(bound, Qt::LeftButton);
    QCOMPARE(handed->currentIndex(), 1);
    QCOMPARE(ownTabs->currentIndex(), 0);
}

// The class is declared in this .cpp file, so the moc output included next is what provides its
// meta-object.
QTEST_MAIN(TestCommandWidgets)
#include "tst_commandwidgets.moc"
