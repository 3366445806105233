// On-screen keyboard: mode rules, layouts, editing keys, confirm and cancel,
// relabelling on a language change.
#include "widgets/commandlineedit.h"
#include "widgets/keyboardeditinterface.h"
#include "widgets/keyboard.h"

#include <QFontMetrics>
#include <QSignalSpy>
#include <QLabel>
#include <QTest>
#include <QTextBrowser>
#include <QTranslator>

#include <memory>

namespace
{

// Collects every text the keyboard hands back, in order, so a test can check that cancelling
// delivered nothing and confirming delivered exactly one string.
struct RecordingClient : KeyboardEditInterface {
    QStringList texts;
    void acceptKeyboardText(const QString& text) override { texts << text; }
};

// Wraps the raw pointer from createKeyboard in a unique_ptr, so each test's keyboard is deleted
// when the test function returns, even when a QCOMPARE returns early.
std::unique_ptr<Keyboard> makeKeyboard(Keyboard::Type type)
{
    return std::unique_ptr<Keyboard>(Keyboard::createKeyboard(type));
}

// The character key whose plain English character is c.
KeyboardButton* keyFor(Keyboard* kb, QChar c)
{
    // Linear search in key order; the first key whose English plain character matches wins. Lookup
    // is always by the EN character, so it finds the same physical key whatever mode the keyboard
    // is in.
    for (KeyboardButton* k : kb->characterKeys())
        if (k->character(Keyboard::EN) == c)
            return k;
    // A null result makes run() report the token as unknown.
    return nullptr;
}

void tap(QAbstractButton* b)
{
    // A real mouse click, so the button goes through the same clicked path as a touch.
    QTest::mouseClick(b, Qt::LeftButton);
}

// Runs a blank-separated list of actions: shift, caps, alt, lang, enter, esc,
// bs, left, right, space, or one character naming a key by its plain English
// character.
bool run(Keyboard* kb, const QString& actions)
{
    // SkipEmptyParts makes doubled blanks harmless. All keyword names are longer than one
    // character, so a one-character token can only mean a character key. The first unknown token
    // returns false, but taps made before it have already happened.
    for (const QString& a : actions.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (a == QLatin1String("shift"))
            tap(kb->shiftButton());
        else if (a == QLatin1String("caps"))
            tap(kb->capsButton());
        else if (a == QLatin1String("alt"))
            tap(kb->altButton());
        else if (a == QLatin1String("lang"))
            tap(kb->languageButton());
        else if (a == QLatin1String("enter"))
            tap(kb->enterButton());
        else if (a == QLatin1String("esc"))
            tap(kb->escapeButton());
        else if (a == QLatin1String("bs"))
            tap(kb->backspaceButton());
        else if (a == QLatin1String("left"))
            tap(kb->leftButton());
        else if (a == QLatin1String("right"))
            tap(kb->rightButton());
        else if (a == QLatin1String("space"))
            tap(kb->spaceButton());
        else if (a.size() == 1 && keyFor(kb, a[0]))
            tap(keyFor(kb, a[0]));
        else
            return false;
    }
    // Reached only when every token mapped to a button.
    return true;
}

bool labelsMatchMode(Keyboard* kb)
{
    // Each key's visible label must equal the character it types in the keyboard's current mode,
    // so a mode change that forgets to relabel fails here.
    for (KeyboardButton* k : kb->characterKeys())
        if (k->text() != QString(k->character(kb->mode())))
            return false;
    return true;
}

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT
private slots:
    void enumsAreRegistered();
    void modeRules_data();
    void modeRules();
    void languageRelabelsEveryKey();
    void fullsizeLayoutMatchesKeyTable_data();
    void fullsizeLayoutMatchesKeyTable();
    void fullsizeLayoutFollowsCaseRules();
    void layoutOfWrongLengthLeavesKeysUnchanged();
    void numericKeysAreFixed();
    void geometry_data();
    void geometry();
    void typing_data();
    void typing();
    void confirmAndCancel_data();
    void confirmAndCancel();
    void physicalKeyboardTypesIntoEntryLine();
    void captionIsRichTextAndEchoModeIsApplied();
    void rangeLineUnderTheCaption();
    void clientMayReopenForNextEntry();
    void destroyedClientIsNotCalled();
    void languageChangeRelabels();
};

// Reads the enums through QMetaEnum, which works only if they are registered with the meta-object
// system. The numbers are pinned because modes are combined and tested bitwise below, for example
// endMode & Keyboard::SHIFT.
void TestKeyboard::enumsAreRegistered()
{
    const QMetaEnum type = QMetaEnum::fromType<Keyboard::Type>();
    QCOMPARE(type.keyToValue("FullsizeKeyboard"), 1);
    QCOMPARE(type.keyToValue("None"), 2);
    QCOMPARE(QMetaEnum::fromType<Keyboard::Mode>().keyToValue("LC_CAPS_SHIFT"), 11);
    QCOMPARE(QMetaEnum::fromType<Keyboard::Groups>().keyToValue("ALT"), 4);
}

void TestKeyboard::modeRules_data()
{
    // Each row gives a start mode, the actions, the text the entry line must hold afterwards and
    // the mode afterwards.
    QTest::addColumn<int>("startMode");
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("endMode");

    // Shift is one-shot: "shift a b" types "Ab", and the mode falls back to EN after the first
    // character.
    QTest::newRow("shift acts once") << int(Keyboard::EN) << "shift a b"
                                     << "Ab" << int(Keyboard::EN);
    QTest::newRow("shift pressed twice is off") << int(Keyboard::EN) << "shift shift a"
                                                << "a" << int(Keyboard::EN);
    // Caps is sticky: it uppercases every letter and stays in the mode.
    QTest::newRow("caps stays") << int(Keyboard::EN) << "caps a b"
                                << "AB" << int(Keyboard::EN_CAPS);
    QTest::newRow("caps off again") << int(Keyboard::EN) << "caps caps a"
                                    << "a" << int(Keyboard::EN);
    // Shift on top of caps inverts case for one key: "a" comes out lowercase, then shift drops and
    // "B" is uppercase again, ending in EN_CAPS.
    QTest::newRow("caps with shift") << int(Keyboard::EN) << "caps shift a b"
                                     << "aB" << int(Keyboard::EN_CAPS);
    QTest::newRow("caps on digits") << int(Keyboard::EN) << "caps 2"
                                    << "2" << int(Keyboard::EN_CAPS);
    // With caps on, a digit stays plain ("2"); only shift gives the shifted digit character "@".
    QTest::newRow("caps shift on digits") << int(Keyboard::EN) << "caps shift 2"
                                          << "@" << int(Keyboard::EN_CAPS);
    // No character keys are pressed in these rows, so the typed text is empty. Alt clears both
    // shift and caps, and shift or caps in turn clears alt.
    QTest::newRow("alt clears shift and caps") << int(Keyboard::EN) << "shift caps alt"
                                               << "" << int(Keyboard::EN_ALT);
    QTest::newRow("shift clears alt") << int(Keyboard::EN) << "alt shift"
                                      << "" << int(Keyboard::EN_SHIFT);
    QTest::newRow("caps clears alt") << int(Keyboard::EN) << "alt caps"
                                     << "" << int(Keyboard::EN_CAPS);
    // Alt is one-shot like shift: the second "a" is typed in plain EN.
    QTest::newRow("alt acts once") << int(Keyboard::EN) << "alt a a"
                                   << "aa" << int(Keyboard::EN);
    // The language key flips between EN and LC; the key labelled q types й in LC.
    QTest::newRow("language flips") << int(Keyboard::EN) << "q lang q lang q"
                                    << "qйq" << int(Keyboard::EN);
    // Switching language keeps the caps bit: EN_CAPS becomes LC_CAPS.
    QTest::newRow("language keeps caps") << int(Keyboard::EN_CAPS) << "lang q"
                                         << "Й" << int(Keyboard::LC_CAPS);
    QTest::newRow("russian shift once") << int(Keyboard::LC) << "shift q q"
                                        << "Йй" << int(Keyboard::LC);
    // The soft-sign key (on the English m key) has no uppercase under shift: shift gives ь, and
    // only caps gives Ь.
    QTest::newRow("soft sign with shift") << int(Keyboard::LC) << "shift m"
                                          << "ь" << int(Keyboard::LC);
    QTest::newRow("soft sign with caps") << int(Keyboard::LC) << "caps m"
                                         << "Ь" << int(Keyboard::LC_CAPS);
    QTest::newRow("soft sign with caps and shift") << int(Keyboard::LC) << "caps shift m"
                                                   << "Ь" << int(Keyboard::LC_CAPS);
    // Russian shifted digits differ from English ones: shift+3 is № and shift+4 is ;.
    QTest::newRow("russian digit shift") << int(Keyboard::LC) << "shift 3 shift 4"
                                         << "№;" << int(Keyboard::LC);
    // The English shift layer keeps 7 on the 7 key (see the "english shift" key table row).
    QTest::newRow("english 7 shifted is 7") << int(Keyboard::EN) << "shift 7"
                                            << "7" << int(Keyboard::EN);
    // The space bar types a blank and also ends a one-shot shift, so the following "a" is
    // lowercase.
    QTest::newRow("space types blank and ends shift") << int(Keyboard::EN) << "shift space a"
                                                      << " a" << int(Keyboard::EN);
}

void TestKeyboard::modeRules()
{
    QFETCH(int, startMode);
    QFETCH(QString, actions);
    QFETCH(QString, typed);
    QFETCH(int, endMode);

    auto kb = makeKeyboard(Keyboard::FullsizeKeyboard);
    // A new full-size keyboard starts in LC; setMode then replaces that with the row's start mode
    // before opening.
    QCOMPARE(kb->mode(), int(Keyboard::LC));
    RecordingClient client;
    kb->setMode(startMode);
    // Empty caption and start text, so afterwards the entry line holds exactly the characters
    // typed by the actions.
    kb->openFor(&client, QString(), QString());
    QVERIFY(run(kb.get(), actions));
    QCOMPARE(kb->entryLine()->text(), typed);
    QCOMPARE(kb->mode(), endMode);
    // Each of the three toggle buttons must show checked exactly when its bit is set in the
    // resulting mode.
    QCOMPARE(kb->shiftButton()->isChecked(), bool(endMode & Keyboard::SHIFT));
    QCOMPARE(kb->capsButton()->isChecked(), bool(endMode & Keyboard::CAPS));
    QCOMPARE(kb->altButton()->isChecked(), bool(endMode & Keyboard::ALT));
    QVERIFY(labelsMatchMode(kb.get()));
    // Typing only edits the entry line; the client receives text only on confirmation.
    QVERIFY(client.texts.isEmpty());
    // The mode survives closing and opening again.
    kb->reject();
    kb->openFor(&client, QString(), QString());
    QCOMPARE(kb->mode(), endMode);
    kb->reject();
}

void TestKeyboard::languageRelabelsEveryKey()
{
    auto kb = makeKeyboard(Keyboard::FullsizeKeyboard);
    kb->setMode(Keyboard::EN);
    // q is looked up once and then followed through both language switches, checking that the same
    // button is relabelled rather than replaced.
    KeyboardButton* q = keyFor(kb.get(), QLatin1Char('q'));
    QVERIFY(q);
    QCOMPARE(q->text(), QStringLiteral("q"));
    tap(kb->languageButton());
    QCOMPARE(kb->mode(), int(Keyboard::LC));
    QCOMPARE(q->text(), QStringLiteral("й"));
    QVERIFY(labelsMatchMode(kb.get()));
    tap(kb->languageButton());
    QCOMPARE(q->text(), QStringLiteral("q"));
    QVERIFY(labelsMatchMode(kb.get()));
    // The language key's own label stays "EN/RU" whichever language is active.
    QCOMPARE(kb->languageButton()->text(), QStringLiteral("EN/RU"));
}

void TestKeyboard::fullsizeLayoutMatchesKeyTable_data()
{
    // Each row lists the characters of all keys in the order of characterKeys() for one mode.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("characters");
    // All 47 keys, row by row, in one mode.
    QTest::newRow("english plain")
        << int(Keyboard::EN) << "`1234567890-=\\qwertyuiop[]asdfghjkl;'zxcvbnm,./";
    // The seventh character in the shifted digit row is 7, matching the "english 7 shifted is 7"
    // mode rule.
    QTest::newRow("english shift")
        << int(Keyboard::EN_SHIFT) << "~!@#$%^7*()_+|QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>?";
    QTest::newRow("russian plain")
        << int(Keyboard::LC) << "ё1234567890-=\\йцукенгшщзхъфывапролджэячсмитьбю.";
    // In the Russian shift layer the soft sign stays lowercase (ь) while every other letter is
    // uppercase.
    QTest::newRow("russian shift")
        << int(Keyboard::LC_SHIFT) << "Ё!\"№;%:?*()_+/ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТьБЮ,";
    QTest::newRow("russian caps") << int(Keyboard::LC_CAPS)
                                  << "Ё1234567890-=\\ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ.";
}

void TestKeyboard::fullsizeLayoutMatchesKeyTable()
{
    QFETCH(int, mode);
    QFETCH(QString, characters);
    auto kb = makeKeyboard(Keyboard::FullsizeKeyboard);
    // Both the key list and the expected string must have FullsizeKeyCount entries, so a
    // miscounted data row fails here rather than as a confusing string mismatch.
    QCOMPARE(kb->characterKeys().size(), Keyboard::FullsizeKeyCount);
    QCOMPARE(characters.size(), Keyboard::FullsizeKeyCount);
    QString got;
    // Building one string in key order checks both the characters and the order of the keys.
    for (KeyboardButton* k : kb->characterKeys())
        got += k->character(mode);
    QCOMPARE(got, characters);
    // Rows of 14, 12, 11 and 10 keys.
    const QList<KeyboardButton*>& keys = kb->characterKeys();
    // Rows of 14, 12, 11 and 10 keys put the row starts at indices 0, 14, 26 and 37 (0+14, 14+12,
    // 26+11; 37+10 = 47). Keys 0 and 13 share a row, and each row start lies lower than the key
    // before it.
    QCOMPARE(keys[13]->y(), keys[0]->y());
    QVERIFY(keys[14]->y() > keys[13]->y());
    QVERIFY(keys[26]->y() > keys[25]->y());
    QVERIFY(keys[37]->y() > keys[36]->y());
}

void TestKeyboard::fullsizeLayoutFollowsCaseRules()
{
    const QString layout = Keyboard::fullsizeLayout();
    // The layout holds one 13-character group per key: 47 × 13 = 611.
    QCOMPARE(layout.size(), 611);
    auto kb = makeKeyboard(Keyboard::FullsizeKeyboard);
    for (int k = 0; k < Keyboard::FullsizeKeyCount; ++k) {
        const QString group = layout.mid(k * 13, 13);
        // Characters 5 to 7 of every group are blanks, separating the English part from the
        // Russian part (compare the translator's "zZZzz   яЯЯяя" below).
        QCOMPARE(group.mid(5, 3), QStringLiteral("   "));
        KeyboardButton* key = kb->characterKeys()[k];
        // The same case rules are checked for both language layers, for each of the five
        // shift/caps/alt combinations.
        for (int layer : {int(Keyboard::EN), int(Keyboard::LC)}) {
            const QChar plain = key->character(layer);
            const QChar shifted = key->character(layer | Keyboard::SHIFT);
            const QChar caps = key->character(layer | Keyboard::CAPS);
            const QChar capsShift = key->character(layer | Keyboard::CAPS | Keyboard::SHIFT);
            const QChar alt = key->character(layer | Keyboard::ALT);
            const QString where = QStringLiteral("key %1 layer %2").arg(k).arg(layer);
            // The soft sign (U+044C) stays lowercase under shift and alt, and becomes Ь (U+042C)
            // under caps, with or without shift.
            if (plain == QChar(0x044C)) { // the soft sign
                QVERIFY2(shifted == plain && caps == QChar(0x042C) && capsShift == QChar(0x042C) &&
                             alt == plain,
                         qPrintable(where));
            } else if (plain.isLetter()) {
                // For an ordinary letter: plain is lowercase, shift and caps both give uppercase,
                // caps with shift returns to lowercase, and alt types the plain letter.
                QVERIFY2(plain.isLower() && shifted == plain.toUpper() && caps == shifted &&
                             capsShift == plain && alt == plain,
                         qPrintable(where));
            } else {
                // For a non-letter, caps changes nothing, caps with shift equals shift, and alt
                // equals plain.
                QVERIFY2(caps == plain && capsShift == shifted && alt == plain, qPrintable(where));
            }
        }
        // A mode combination with no column in the layout yields QChar(0) rather than some other
        // layer's character.
        QCOMPARE(key->character(Keyboard::EN_UNUSED_MODE_5), QChar(0));
    }
}

void TestKeyboard::layoutOfWrongLengthLeavesKeysUnchanged()
{
    auto kb = makeKeyboard(Keyboard::FullsizeKeyboard);
    const QString layout = Keyboard::fullsizeLayout();
    // Lengths 612, 598, 624 and 0 are all rejected; the last is the empty layout.
    const QString wrongs[] = {layout + QLatin1Char('x'), layout.left(611 - 13),
                              layout + QString(13, QLatin1Char('x')), QString()};
    for (const QString& wrong : wrongs) {
        // A failed load must report false and leave every key's characters as they were.
        QVERIFY(!kb->loadKeyCharacters(wrong));
        // The first and last keys are checked after each failed load, so a partial overwrite from
        // either end would show.
        QCOMPARE(kb->characterKeys()[0]->character(Keyboard::EN), QLatin1Char('`'));
        QCOMPARE(kb->characterKeys()[46]->character(Keyboard::LC), QLatin1Char('.'));
    }
    // Rotating by one 13-character group keeps the length at 611, so the load is accepted even
    // though the keys no longer match their labels.
    QString shiftedByOne = layout.mid(13) + layout.left(13);
    QVERIFY(kb->loadKeyCharacters(shiftedByOne));
    // After the rotation key 0 carries the second group's characters, so its plain English
    // character becomes '1'.
    QCOMPARE(kb->characterKeys()[0]->character(Keyboard::EN), QLatin1Char('1'));
}

void TestKeyboard::numericKeysAreFixed()
{
    auto kb = makeKeyboard(Keyboard::NumericKeyboard);
    QCOMPARE(kb->characterKeys().size(), Keyboard::NumericKeyCount);
    // The numeric keypad types the same 11 characters in every listed mode, whatever the shift,
    // caps, alt or language bits.
    for (int mode : {0, 1, 2, 3, 4, 8, 9, 10, 11, 12}) {
        QString got;
        for (KeyboardButton* k : kb->characterKeys())
            got += k->character(mode);
        QCOMPARE(got, QStringLiteral("7894561230."));
    }
    // Setting a shifted mode on the numeric keypad must still leave its labels consistent with the
    // mode.
    kb->setMode(Keyboard::EN_SHIFT);
    QVERIFY(labelsMatchMode(kb.get()));
    // The numeric layout uses the same 13 characters per key: 11 × 13 = 143.
    QVERIFY(kb->numericLayout().size() == 11 * 13);
}

void TestKeyboard::geometry_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QRect>("entry");
    QTest::addColumn<QRect>("enter");
    // Sizes are multiples of the 52 px key unit: the full-size window is 15 × 6 units, its entry
    // line starts one unit in and is 12 units wide, and its enter key is 1.5 units wide at x =
    // 702, ending at 780.
    QTest::newRow("full-size") << int(Keyboard::FullsizeKeyboard) << QSize(780, 312)
                               << QRect(52, 0, 624, 52) << QRect(702, 104, 78, 156);
    // The numeric window is 12 × 5 units. Its entry line spans units 9 to 11, and its enter key is
    // one unit wide at unit 11, starting two units down and three units tall.
    QTest::newRow("numeric") << int(Keyboard::NumericKeyboard) << QSize(624, 260)
                             << QRect(468, 0, 156, 52) << QRect(572, 104, 52, 156);
}

void TestKeyboard::geometry()
{
    QFETCH(int, type);
    QFETCH(QSize, window);
    QFETCH(QRect, entry);
    QFETCH(QRect, enter);
    auto kb = makeKeyboard(Keyboard::Type(type));
    RecordingClient client;
    // A non-empty caption is passed so that caption visibility can be compared between the two
    // types.
    kb->openFor(&client, QStringLiteral("caption"), QString());
    QCOMPARE(kb->size(), window);
    QCOMPARE(kb->entryLine()->geometry(), entry);
    QCOMPARE(kb->enterButton()->geometry(), enter);
    // The keyboard's font must have exactly KeyFontPointSize points; the glyph check at the end
    // depends on this font.
    QCOMPARE(kb->font().pointSize(), Keyboard::KeyFontPointSize);
    // Only the numeric keypad shows the caption; only the full-size keyboard shows the space and
    // shift keys.
    QCOMPARE(kb->captionView()->isVisible(), type == Keyboard::NumericKeyboard);
    QCOMPARE(kb->spaceButton()->isVisible(), type == Keyboard::FullsizeKeyboard);
    QCOMPARE(kb->shiftButton()->isVisible(), type == Keyboard::FullsizeKeyboard);

    // Every visible key and control: at least finger size (52 px), inside the
    // window, and no two of them overlap.
    QList<QWidget*> parts;
    for (KeyboardButton* k : kb->characterKeys())
        parts << k;
    const QList<QWidget*> controls{kb->entryLine(),    kb->captionView(),     kb->enterButton(),
                                   kb->escapeButton(), kb->backspaceButton(), kb->leftButton(),
                                   kb->rightButton(),  kb->shiftButton(),     kb->altButton(),
                                   kb->capsButton(),   kb->languageButton(),  kb->spaceButton()};
    // Hidden controls are left out, since the numeric keypad hides some of the full-size controls.
    for (QWidget* w : controls)
        if (w->isVisible())
            parts << w;
    const QRect inside(QPoint(0, 0), window);
    for (int i = 0; i < parts.size(); ++i) {
        const QRect g = parts[i]->geometry();
        QVERIFY2(inside.contains(g), qPrintable(parts[i]->metaObject()->className()));
        QVERIFY(g.width() >= 52 && g.height() >= 52);
        // Only the entry line takes focus. Clicking a NoFocus button leaves focus in the entry
        // line, where physical typing lands.
        QCOMPARE(parts[i]->focusPolicy(),
                 parts[i] == kb->entryLine() ? Qt::StrongFocus : Qt::NoFocus);
        // Each pair is compared once, j > i, so n parts cost n(n−1)/2 comparisons.
        for (int j = i + 1; j < parts.size(); ++j)
            QVERIFY2(!g.intersects(parts[j]->geometry()),
                     qPrintable(QStringLiteral("%1 overlaps %2").arg(i).arg(j)));
    }
    // Every label can be drawn with the keyboard's font (Cyrillic included).
    const QFontMetrics metrics(kb->font());
    // inFont checks that the keyboard's font has a glyph for each character in the four plain and
    // shifted layers of both languages.
    for (KeyboardButton* k : kb->characterKeys())
        for (int mode : {int(Keyboard::EN), int(Keyboard::EN_SHIFT), int(Keyboard::LC),
                         int(Keyboard::LC_SHIFT)})
            QVERIFY2(metrics.inFont(k->character(mode)),
                     qPrintable(QStringLiteral("no glyph for %1").arg(k->character(mode))));
    kb->reject();
}

void TestKeyboard::typing_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QString>("result");

    const int numeric = Keyboard::NumericKeyboard;
    const int full = Keyboard::FullsizeKeyboard;
    // openFor selects the whole start text, so the first key pressed replaces it: "12.5" then "7"
    // gives "7".
    QTest::newRow("first key replaces selection") << numeric << "12.5"
                                                  << "7"
                                                  << "7";
    // "right" clears the selection with the cursor at the end; the numeric keypad then refuses a
    // second decimal point.
    QTest::newRow("numeric: second point ignored") << numeric << "12.5"
                                                   << "right ."
                                                   << "12.5";
    // From empty text, ". 5 . 2" gives ".52": the second point is dropped.
    QTest::newRow("numeric: one point") << numeric << ""
                                        << ". 5 . 2"
                                        << ".52";
    // The point is refused even when the existing point is inside the selection that a keypress
    // would otherwise replace.
    QTest::newRow("numeric: point ignored while the text has one, even selected")
        << numeric << "12.5"
        << "."
        << "12.5";
    // The full-size keyboard puts no limit on points.
    QTest::newRow("full-size: any number of points") << full << "12.5"
                                                     << "right ."
                                                     << "12.5.";
    // With "123" selected and the cursor at the end, "left" puts the cursor before 3, so 9 is
    // inserted there: "1293".
    QTest::newRow("editing keys") << numeric << "123"
                                  << "left 9"
                                  << "1293";
    // Backspace deletes the character before the cursor: "1293" goes back to "123".
    QTest::newRow("backspace") << numeric << "123"
                               << "left 9 bs"
                               << "123";
    // Two lefts put the cursor before 2, one right moves it before 3 without selecting, so 0 is
    // inserted there: "1203".
    QTest::newRow("right moves without marking") << numeric << "123"
                                                 << "left left right 0"
                                                 << "1203";
    // Backspace with the whole text selected deletes all of it.
    QTest::newRow("backspace on selection") << full << "abc"
                                            << "bs"
                                            << "";
}

void TestKeyboard::typing()
{
    QFETCH(int, type);
    QFETCH(QString, start);
    QFETCH(QString, actions);
    QFETCH(QString, result);
    auto kb = makeKeyboard(Keyboard::Type(type));
    // EN mode makes each key type the plain English character that run() looks it up by.
    kb->setMode(Keyboard::EN);
    RecordingClient client;
    kb->openFor(&client, QString(), start);
    // Checks the precondition the rows rely on: the whole start text is selected on opening.
    QCOMPARE(kb->entryLine()->selectedText(), start);
    QVERIFY(run(kb.get(), actions));
    QCOMPARE(kb->entryLine()->text(), result);
    kb->reject();
}

// Rows cover both the on-screen keys and the physical Return, keypad Enter and Escape keys.
void TestKeyboard::confirmAndCancel_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("enter key") << "enter" << true;
    QTest::newRow("escape key") << "esc" << false;
    QTest::newRow("physical Return") << "Return" << true;
    QTest::newRow("physical Enter") << "Enter" << true;
    QTest::newRow("physical Escape") << "Escape" << false;
}

void TestKeyboard::confirmAndCancel()
{
    QFETCH(QString, how);
    QFETCH(bool, confirmed);
    auto kb = makeKeyboard(Keyboard::NumericKeyboard);
    QSignalSpy entered(kb.get(), &Keyboard::textEntered);
    QSignalSpy accepted(kb.get(), &QDialog::accepted);
    QSignalSpy rejected(kb.get(), &QDialog::rejected);
    RecordingClient client;
    // Start text "1"; "right 5" deselects and appends, so the text to confirm is "15".
    kb->openFor(&client, QString(), QStringLiteral("1"));
    QVERIFY(kb->isVisible());
    QVERIFY(kb->isModal());
    // boundClient is the client while the keyboard is open, and null once it has closed.
    QCOMPARE(kb->boundClient(), &client);
    QVERIFY(run(kb.get(), QStringLiteral("right 5")));
    if (how == QLatin1String("Return"))
        QTest::keyClick(kb->entryLine(), Qt::Key_Return);
    else if (how == QLatin1String("Enter"))
        QTest::keyClick(kb->entryLine(), Qt::Key_Enter, Qt::KeypadModifier);
    else if (how == QLatin1String("Escape"))
        QTest::keyClick(kb->entryLine(), Qt::Key_Escape);
    else
        QVERIFY(run(kb.get(), how));
    // Whichever way it closed, the keyboard is hidden, unbound, and its entry line is cleared.
    QVERIFY(!kb->isVisible());
    QCOMPARE(kb->boundClient(), nullptr);
    QVERIFY(kb->entryLine()->text().isEmpty()); // nothing typed stays in the hidden window
    if (confirmed) {
        // A confirmation reaches the client once and emits textEntered once with the same text,
        // plus one accepted signal.
        QCOMPARE(client.texts, QStringList{QStringLiteral("15")});
        QCOMPARE(entered.size(), 1);
        QCOMPARE(entered[0][0].toString(), QStringLiteral("15"));
        QCOMPARE(accepted.size(), 1);
        QCOMPARE(rejected.size(), 0);
    } else {
        // A cancellation delivers no text, emits no textEntered and emits one rejected signal.
        QVERIFY(client.texts.isEmpty());
        QCOMPARE(entered.size(), 0);
        QCOMPARE(rejected.size(), 1);
    }
    // The closed keyboard ignores a late confirmation.
    kb->accept();
    QCOMPARE(client.texts.size(), confirmed ? 1 : 0);
}

void TestKeyboard::physicalKeyboardTypesIntoEntryLine()
{
    auto kb = makeKeyboard(Keyboard::FullsizeKeyboard);
    RecordingClient client;
    // "old" is selected on opening, so the first typed character replaces it.
    kb->openFor(&client, QString(), QStringLiteral("old"));
    // keyClicks sends real key events to the entry line, which is the only widget that takes
    // focus.
    QTest::keyClicks(kb->entryLine(), QStringLiteral("new"));
    QCOMPARE(kb->entryLine()->text(), QStringLiteral("new"));
    // Return from the physical keyboard confirms, sending "new" to the client.
    QTest::keyClick(kb->entryLine(), Qt::Key_Return);
    QCOMPARE(client.texts, QStringList{QStringLiteral("new")});
}

// The numeric keypad shows the values an entry may take under its caption,
// readable in full; a keypad opened without a range has no such line.
void TestKeyboard::rangeLineUnderTheCaption()
{
    auto kb = makeKeyboard(Keyboard::NumericKeyboard);
    RecordingClient client;
    const QString range = QStringLiteral("допустимо: больше 0.000 и не больше 50.000 кг/мин");
    // The four-argument openFor adds the range text under the caption.
    kb->openFor(&client, QStringLiteral("масса дозы"), QStringLiteral("10"), range);
    QLabel* line = kb->rangeView();
    QVERIFY(line->isVisible());
    QCOMPARE(line->text(), range);
    // The range line must lie inside the window and must not overlap the caption or the entry
    // line.
    QVERIFY(QRect(QPoint(0, 0), kb->size()).contains(line->geometry()));
    QVERIFY(!line->geometry().intersects(kb->captionView()->geometry()));
    QVERIFY(!line->geometry().intersects(kb->entryLine()->geometry()));
    // The height the label needs for its width, with word wrapping, must fit its actual height, so
    // no wrapped line is cut off.
    QVERIFY(line->heightForWidth(line->width()) <= line->height());
    kb->reject();

    // Opened without a range, the line is hidden and the caption gets back its full
    // NumericCaptionHeight.
    kb->openFor(&client, QStringLiteral("масса дозы"), QStringLiteral("10"));
    QVERIFY(!kb->rangeView()->isVisible());
    QCOMPARE(kb->captionView()->height(), Keyboard::NumericCaptionHeight);
    kb->reject();
}

void TestKeyboard::captionIsRichTextAndEchoModeIsApplied()
{
    auto kb = makeKeyboard(Keyboard::NumericKeyboard);
    RecordingClient client;
    // The echo mode is set before openFor and is applied to the entry line when the keyboard
    // opens.
    kb->setEchoMode(QLineEdit::Password);
    kb->openFor(&client, QStringLiteral("<b>Доза</b><br>кг"), QStringLiteral("42"));
    // The caption is shown as rich text: the <b> tags disappear and <br> becomes a line break in
    // the plain text.
    QCOMPARE(kb->captionView()->toPlainText(), QStringLiteral("Доза\nкг"));
    QCOMPARE(kb->entryLine()->echoMode(), QLineEdit::Password);
    // In password mode "42" shows as two copies of one mask character; the test reads that
    // character from the display instead of assuming which one the style uses.
    QCOMPARE(kb->entryLine()->displayText(), QString(2, kb->entryLine()->displayText().at(0)));
    QVERIFY(kb->entryLine()->displayText() != QStringLiteral("42"));
    // The window title is a single blank.
    QCOMPARE(kb->windowTitle(), QStringLiteral(" "));
    kb->reject();
}

namespace
{
// Asks for a second entry from within the first one (a new password twice).
struct TwiceClient : KeyboardEditInterface {
    // Set by the test before the first openFor; it is not owned by this client.
    Keyboard* kb = nullptr;
    QStringList texts;
    void acceptKeyboardText(const QString& text) override
    {
        texts << text;
        // Only the first text triggers a reopen, so the second confirmation closes the keyboard
        // normally.
        if (texts.size() == 1)
            kb->openFor(this, QStringLiteral("again"), QString());
    }
};
} // namespace

void TestKeyboard::clientMayReopenForNextEntry()
{
    // The keyboard must stay open, bound to the client, with an empty entry line after the first
    // Enter. Closing or unbinding once the callback has returned would undo the reopen done inside
    // it.
    auto kb = makeKeyboard(Keyboard::FullsizeKeyboard);
    TwiceClient client;
    client.kb = kb.get();
    kb->openFor(&client, QStringLiteral("new"), QString());
    // Text is set directly on the entry line, bypassing the keys, to keep the test about
    // reopening.
    kb->entryLine()->setText(QStringLiteral("abc"));
    tap(kb->enterButton());
    QVERIFY(kb->isVisible());
    QCOMPARE(kb->boundClient(), &client);
    QCOMPARE(kb->entryLine()->text(), QString());
    kb->entryLine()->setText(QStringLiteral("abd"));
    tap(kb->enterButton());
    QVERIFY(!kb->isVisible());
    QCOMPARE(client.texts, (QStringList{"abc", "abd"}));
}

void TestKeyboard::destroyedClientIsNotCalled()
{
    auto kb = makeKeyboard(Keyboard::NumericKeyboard);
    QSignalSpy entered(kb.get(), &Keyboard::textEntered);
    // The edit is deleted while still bound to the keyboard.
    auto* edit = new CommandLineEdit;
    QSignalSpy editEntered(edit, &CommandLineEdit::textEntered);
    kb->openFor(edit, QString(), QStringLiteral("3"));
    delete edit;
    // Enter after the client is gone must not call it. The keyboard still emits textEntered once
    // and closes.
    tap(kb->enterButton());
    QCOMPARE(entered.size(), 1);
    QVERIFY(!kb->isVisible());
}

namespace
{
// Translates the keyboard's texts: the language key, and row 2 of the layout
// (either with its first key turned into z/я, or with one character too many).
class KeyboardTranslator : public QTranslator
{
public:
    // Text returned for the "EN/RU" source string of the language key.
    QString language;
    // When set, the translated row gets one extra character, so its length is wrong.
    bool wrongLength = false;
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // Returning a null QString means no translation, so Qt falls back to the source text for
        // every other context and string.
        if (qstrcmp(context, "Keyboard") != 0)
            return QString();
        const QString s = QString::fromUtf8(source);
        if (s == QLatin1String("EN/RU"))
            return language;
        // The source row that begins with the q key's group "qQQqq" gets its first 13-character
        // group replaced, with the rest of the row kept by mid(13).
        if (s.startsWith(QLatin1String("qQQqq"))) {
            QString row = QStringLiteral("zZZzz   яЯЯяя") + s.mid(13);
            return wrongLength ? row + QLatin1Char('x') : row;
        }
        return QString();
    }
    // Qt does not treat an empty translator as installed (installTranslator then returns false and
    // sends no language-change event), so this override is what lets it take effect.
    bool isEmpty() const override { return false; }
};
} // namespace

void TestKeyboard::languageChangeRelabels()
{
    auto full = makeKeyboard(Keyboard::FullsizeKeyboard);
    auto numeric = makeKeyboard(Keyboard::NumericKeyboard);
    full->setMode(Keyboard::EN);
    // Index 14 is the first key of the second row, the q key.
    KeyboardButton* q = full->characterKeys()[14];
    QCOMPARE(q->text(), QStringLiteral("q"));

    KeyboardTranslator translator;
    translator.language = QStringLiteral("ENG/РУС");
    translator.wrongLength = true;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // QTRY_COMPARE polls while the event loop runs, so the test does not depend on exactly when
    // the widgets handle the language change.
    QTRY_COMPARE(full->languageButton()->text(), QStringLiteral("ENG/РУС"));
    // The too-long row is rejected as a whole, so q keeps its character, although the language
    // key's label is still translated. The numeric keypad's keys are not touched by the
    // translation.
    QCOMPARE(q->text(), QStringLiteral("q")); // wrong length: keys unchanged
    QCOMPARE(numeric->characterKeys()[0]->text(), QStringLiteral("7"));
    // The translator is removed before being changed and installed again, so the second install
    // sends a fresh language change.
    QVERIFY(QCoreApplication::removeTranslator(&translator));

    translator.language = QStringLiteral("A/Б");
    translator.wrongLength = false;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    QTRY_COMPARE(full->languageButton()->text(), QStringLiteral("A/Б"));
    // With a row of the right length, the q key types z in EN and я in LC, and relabelling does
    // not change the mode.
    QCOMPARE(q->text(), QStringLiteral("z"));
    QCOMPARE(full->mode(), int(Keyboard::EN));
    tap(full->languageButton());
    QCOMPARE(q->text(), QStringLiteral("я"));
    QCOMPARE(numeric->characterKeys()[0]->text(), QStringLiteral("7"));
    QVERIFY(QCoreApplication::removeTranslator(&translator));
    // After removal the built-in layout comes back; the keyboard is now in LC, so the q key shows
    // й.
    QTRY_COMPARE(q->text(), QStringLiteral("й"));
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
