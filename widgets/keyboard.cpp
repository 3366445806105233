/*
 * Implements an on-screen modal keyboard in two layouts, full-size and numeric, whose character
 * keys are KeyboardButtons that insert into an entry line. Each key holds one character per mode.
 * The mode is a combination of the language, Shift, Alt and Caps bits and indexes those characters
 * directly, and setMode relabels every key and the latched mode buttons. A client opens the
 * keyboard with openFor: accept hands the text to that client and to textEntered, reject drops it,
 * and both forget the client and clear the entry. createKeyboard builds a new keyboard, and
 * sharedKeyboard keeps one per type.
 */
#include "widgets/keyboard.h"

#include "platform/uilanguage.h"

#include "widgets/keyboardeditinterface.h"
#include "widgets/widgetresources.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTextBrowser>

// ---------------------------------------------------------------- KeyboardButton

KeyboardButton::KeyboardButton(Keyboard* parent, QChar en, QChar enShift, QChar enCaps,
                               QChar enCapsShift, QChar enAlt, QChar lc, QChar lcShift,
                               QChar lcCaps, QChar lcCapsShift, QChar lcAlt)
    : QPushButton(parent), keyboard(parent)
{
    // Keys never take focus, so the entry line keeps focus and its cursor while keys are pressed.
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
    setCharacters(en, enShift, enCaps, enCapsShift, enAlt, lc, lcShift, lcCaps, lcCapsShift, lcAlt);
}

void KeyboardButton::setCharacters(QChar en, QChar enShift, QChar enCaps, QChar enCapsShift,
                                   QChar enAlt, QChar lc, QChar lcShift, QChar lcCaps,
                                   QChar lcCapsShift, QChar lcAlt)
{
    keyCharacters[Keyboard::EN] = en;
    keyCharacters[Keyboard::EN_SHIFT] = enShift;
    keyCharacters[Keyboard::EN_CAPS] = enCaps;
    keyCharacters[Keyboard::EN_CAPS_SHIFT] = enCapsShift;
    keyCharacters[Keyboard::EN_ALT] = enAlt;
    // The three slots between the two language layers hold a null character, the same value
    // character() returns for a mode out of range.
    keyCharacters[Keyboard::EN_UNUSED_MODE_5] = QChar(0);
    keyCharacters[Keyboard::EN_UNUSED_MODE_6] = QChar(0);
    keyCharacters[Keyboard::EN_UNUSED_MODE_7] = QChar(0);
    keyCharacters[Keyboard::LC] = lc;
    keyCharacters[Keyboard::LC_SHIFT] = lcShift;
    keyCharacters[Keyboard::LC_CAPS] = lcCaps;
    keyCharacters[Keyboard::LC_CAPS_SHIFT] = lcCapsShift;
    keyCharacters[Keyboard::LC_ALT] = lcAlt;
}

QChar KeyboardButton::character(int mode) const
{
    // A mode outside 0 to ModeCount-1 would index past the array, so it yields a null character
    // instead.
    if (mode < 0 || mode >= ModeCount)
        return QChar(0);
    return keyCharacters[mode];
}

void KeyboardButton::showMode(int mode)
{
    setText(QString(character(mode)));
}

void KeyboardButton::mousePressEvent(QMouseEvent* event)
{
    // The character is typed on press, not on release, and only for the left button; the base
    // press handler runs first.
    QPushButton::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && keyboard)
        keyboard->typeCharacter(character(keyboard->mode()));
}

// ---------------------------------------------------------------- Keyboard

namespace
{

// The character keys of the full-size layout, row by row. Each key has 13
// characters: English plain, Shift, Caps, Caps+Shift, Alt; three unused
// blanks; Russian plain, Shift, Caps, Caps+Shift, Alt. A letter gives lower,
// upper, upper, lower, lower; any other key plain, shifted, plain, shifted,
// plain; the Russian soft sign keeps its lower case with Shift alone.
const char* const fullsizeRow1 = QT_TRANSLATE_NOOP(
    "Keyboard", "`~`~`   ёЁЁёё1!1!1   1!1!12@2@2   2\"2\"23#3#3   3№3№34$4$4   "
                "4;4;45%5%5   5%5%56^6^6   6:6:677777   7?7?78*8*8   8*8*89(9(9   "
                "9(9(90)0)0   0)0)0-_-_-   -_-_-=+=+=   =+=+=\\|\\|\\   \\/\\/\\");
const char* const fullsizeRow2 = QT_TRANSLATE_NOOP(
    "Keyboard", "qQQqq   йЙЙййwWWww   цЦЦццeEEee   уУУууrRRrr   кККккtTTtt   "
                "еЕЕееyYYyy   нННннuUUuu   гГГггiIIii   шШШшшoOOoo   щЩЩщщpPPpp   "
                "зЗЗзз[{[{[   хХХхх]}]}]   ъЪЪъъ");
const char* const fullsizeRow3 = QT_TRANSLATE_NOOP(
    "Keyboard", "aAAaa   фФФффsSSss   ыЫЫыыdDDdd   вВВввfFFff   аААааgGGgg   "
                "пППппhHHhh   рРРррjJJjj   оООооkKKkk   лЛЛллlLLll   дДДдд;:;:;   "
                "жЖЖжж'\"'\"'   эЭЭээ");
const char* const fullsizeRow4 = QT_TRANSLATE_NOOP(
    "Keyboard", "zZZzz   яЯЯяяxXXxx   чЧЧччcCCcc   сССссvVVvv   мММммbBBbb   "
                "иИИииnNNnn   тТТттmMMmm   ььЬЬь,<,<,   бББбб.>.>.   юЮЮюю/?/?/   "
                ".,.,.");

// The numeric keypad: 7 8 9 / 4 5 6 / 1 2 3 / 0 / decimal point, the same in
// every mode. Not translated.
const char* const numericRows[] = {
    "77777   7777788888   8888899999   99999", "44444   4444455555   5555566666   66666",
    "11111   1111122222   2222233333   33333", "00000   00000", ".....   ....."};

// One keyboard per type, indexed by the Type value, created on first use by sharedKeyboard and
// kept for later calls.
Keyboard* sharedKeyboards[2] = {nullptr, nullptr};

} // namespace

Keyboard::Keyboard(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::CustomizeWindowHint)
{
    initWidgetResources();

    // Every key and control uses this font, which differs from the application font only in its
    // point size.
    keyFont = QApplication::font();
    keyFont.setPointSize(KeyFontPointSize);
    setFont(keyFont);

    setVisible(false);
    setModal(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral(" "));
    setWindowIcon(QIcon(QStringLiteral(":/misc/notis.png")));

    // Control keys share these settings: they take no focus, so typing stays in the entry line,
    // and they are never made the dialog's default button.
    auto makeButton = [this](const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setFont(keyFont);
        return b;
    };
    enter = makeButton(QString());
    enter->setIcon(QIcon(QStringLiteral(":/misc/enter_button.png")));
    enter->setIconSize(QSize(48, 48));
    escape = makeButton(QStringLiteral("Esc"));
    backspace = makeButton(QStringLiteral("<-"));
    shift = makeButton(QStringLiteral("Shift"));
    // Shift, Alt and Caps are checkable only so that they can show a latched state; setMode sets
    // their checked state from the current mode.
    shift->setCheckable(true);
    alt = makeButton(QStringLiteral("Alt"));
    alt->setCheckable(true);
    caps = makeButton(QStringLiteral("Caps"));
    caps->setCheckable(true);
    // A latched mode key must be seen at a glance from the operator's place.
    for (QPushButton* modeKey : {shift, alt, caps})
        modeKey->setStyleSheet(QStringLiteral(
            "QPushButton:checked { background-color: #f0b400; border: 1px solid #7a5a00; "
            "border-radius: 2px; }"));
    language = makeButton(QString());
    left = makeButton(QString());
    left->setIcon(QIcon(QStringLiteral(":/arrows/white_left.png")));
    left->setIconSize(QSize(32, 32));
    right = makeButton(QString());
    right->setIcon(QIcon(QStringLiteral(":/arrows/white_right.png")));
    right->setIconSize(QSize(32, 32));
    // Space is a KeyboardButton with a blank in every mode, so it types through typeCharacter like
    // any other key and also ends a one-shot Shift or Alt.
    const QChar blank(' ');
    space = new KeyboardButton(this, blank, blank, blank, blank, blank, blank, blank, blank, blank,
                               blank);
    space->setFont(keyFont);

    entry = new QLineEdit(this);
    entry->setFont(keyFont);
    // The entry line alone takes focus, so a physical keyboard also types into it.
    entry->setFocusPolicy(Qt::StrongFocus);
    entry->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    caption = new QTextBrowser(this);
    caption->setFont(keyFont);
    caption->setFocusPolicy(Qt::NoFocus);
    caption->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    caption->setStyleSheet(touchScrollBarStyleSheet());

    // The range line stays hidden until a numeric keyboard is opened with a range.
    rangeLine = new QLabel(this);
    rangeLine->setObjectName(QStringLiteral("keyboardRange"));
    rangeLine->setTextFormat(Qt::PlainText);
    rangeLine->setWordWrap(true);
    rangeLine->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    rangeLine->setMargin(4);
    QFont rangeFont = keyFont;
    rangeFont.setPointSize(RangeFontPointSize);
    rangeFont.setBold(true);
    rangeLine->setFont(rangeFont);
    rangeLine->setAutoFillBackground(true);
    QPalette rangePalette = rangeLine->palette();
    rangePalette.setColor(QPalette::Window, QColor(0xff, 0xf4, 0xc8));
    rangeLine->setPalette(rangePalette);
    rangeLine->hide();

    // Enter, Esc and the mode keys act on release; backspace and the arrows act on press, so they
    // respond at once.
    connect(enter, &QPushButton::released, this, &Keyboard::accept);
    connect(escape, &QPushButton::released, this, &Keyboard::reject);
    connect(backspace, &QPushButton::pressed, this, &Keyboard::backspacePressed);
    connect(shift, &QPushButton::released, this, &Keyboard::shiftReleased);
    connect(alt, &QPushButton::released, this, &Keyboard::altReleased);
    connect(caps, &QPushButton::released, this, &Keyboard::capsReleased);
    connect(language, &QPushButton::released, this, &Keyboard::languageReleased);
    connect(left, &QPushButton::pressed, this, &Keyboard::leftListButtonPressed);
    connect(right, &QPushButton::pressed, this, &Keyboard::rightListButtonPressed);

    // The language layer follows the interface language. No character key exists yet, so this
    // setMode only sets the mode buttons; each layout function calls setMode again after adding
    // keys.
    layerLanguage = defaultLayer();
    setMode(layerLanguage);
}

int Keyboard::defaultLayer()
{
    // Only an English interface selects the EN layer; every other language selects LC.
    return UiLanguage::current() == UiLanguage::Language::English ? EN : LC;
}

Keyboard::~Keyboard()
{
    // The control buttons are children of the dialog, and deleting a child removes it from its
    // parent. The base destructor then deletes the remaining children: the character keys, the
    // entry line, the caption and the range line.
    delete enter;
    delete escape;
    delete backspace;
    delete shift;
    delete alt;
    delete caps;
    delete language;
    delete left;
    delete right;
    delete space;
}

QString Keyboard::touchScrollBarStyleSheet()
{
    // A 40-pixel-wide vertical bar for finger use. Its 41-pixel end margins hold the 40-pixel
    // arrow buttons at the top and bottom, and the handle has no background.
    return QStringLiteral(
        "QScrollBar:vertical { border: 1px solid grey; width: 40px; margin: 41px 0 41px 0px; } "
        "QScrollBar::handle:vertical { background: none; min-height: 40px; } "
        "QScrollBar::add-line:vertical { border: none; background: grey; height: 40px; "
        "subcontrol-position: bottom; subcontrol-origin: margin; } "
        "QScrollBar::sub-line:vertical { border: none; background: grey; height: 40px; "
        "subcontrol-position: top; subcontrol-origin: margin; }"
        "QScrollBar::up-arrow:vertical { image: url(:/arrows/white_up.png); width: 24px; "
        "height: 24px; } "
        "QScrollBar::down-arrow:vertical { image: url(:/arrows/white_down.png); width: 24px; "
        "height: 24px; } "
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: white; }");
}

Keyboard* Keyboard::createKeyboard(Type type, QWidget* parent)
{
    // Any other Type value gives no keyboard.
    if (type != NumericKeyboard && type != FullsizeKeyboard)
        return nullptr;
    auto* keyboard = new Keyboard(parent);
    // Set before laying out, because retranslateKeys checks it; openFor and typeCharacter also
    // branch on it later.
    keyboard->keyboardType = type;
    if (type == FullsizeKeyboard)
        keyboard->layOutFullsize();
    else
        keyboard->layOutNumeric();
    return keyboard;
}

Keyboard* Keyboard::sharedKeyboard(Type type)
{
    if (type != NumericKeyboard && type != FullsizeKeyboard)
        return nullptr;
    // A reference into the array, so a keyboard created here is stored for the next call; it is
    // created without a parent.
    Keyboard*& shared = sharedKeyboards[type];
    if (!shared)
        shared = createKeyboard(type, nullptr);
    return shared;
}

void Keyboard::addKeyRow(int x0, int y, int w, int h, int gap, int unit, int count)
{
    const QChar blank(' ');
    // Keys start blank and are appended in row order, and loadKeyCharacters assigns characters in
    // that same order. Positions are in grid units: key i starts at x0 + i*(w+gap), so with x0 6
    // and w 4 the third key (i 2) starts at unit*(6 + 2*(4+gap)).
    for (int i = 0; i < count; ++i) {
        auto* key = new KeyboardButton(this, blank, blank, blank, blank, blank, blank, blank, blank,
                                       blank, blank);
        key->setFont(keyFont);
        key->setGeometry(unit * (x0 + i * (w + gap)), unit * y, unit * w, unit * h);
        keys.append(key);
    }
}

void Keyboard::layOutFullsize()
{
    caption->hide();
    rangeLine->hide();
    // Four staggered rows of 14, 12, 11 and 10 keys, 47 in all. Each row starts further right and
    // four units lower than the one above, and the layout text must hold exactly 47 key groups.
    addKeyRow(0, 4, 4, 4, KeyGap, GridUnit, 14);
    addKeyRow(6, 8, 4, 4, KeyGap, GridUnit, 12);
    addKeyRow(10, 12, 4, 4, KeyGap, GridUnit, 11);
    addKeyRow(14, 16, 4, 4, KeyGap, GridUnit, 10);

    // The control keys are placed in pixels, not grid units, in the margins around the character
    // rows.
    escape->setGeometry(0, 0, 52, 52);
    entry->setGeometry(52, 0, 624, 52);
    left->setGeometry(676, 0, 52, 52);
    right->setGeometry(728, 0, 52, 52);
    backspace->setGeometry(728, 52, 52, 52);
    enter->setGeometry(702, 104, 78, 156);
    language->setGeometry(0, 104, 78, 52);
    caps->setGeometry(0, 156, 130, 52);
    shift->setGeometry(0, 208, 104, 52);
    alt->setGeometry(104, 208, 78, 52);
    space->setGeometry(0, 260, 780, 52);
    setFixedSize(780, 312);

    retranslateKeys();
}

void Keyboard::layOutNumeric()
{
    caps->hide();
    shift->hide();
    alt->hide();
    language->hide();
    left->hide();
    right->hide();
    space->hide();

    // Three rows of three keys, then a double-width key (w 8) and one normal key on the last row.
    // That makes 11 keys, matched in order by the 11 groups of numericLayout.
    addKeyRow(32, 4, 4, 4, KeyGap, GridUnit, 3);
    addKeyRow(32, 8, 4, 4, KeyGap, GridUnit, 3);
    addKeyRow(32, 12, 4, 4, KeyGap, GridUnit, 3);
    addKeyRow(32, 16, 8, 4, KeyGap, GridUnit, 1);
    addKeyRow(40, 16, 4, 4, KeyGap, GridUnit, 1);

    caption->setGeometry(0, 0, NumericCaptionWidth, NumericCaptionHeight);
    escape->setGeometry(416, 0, 52, 52);
    entry->setGeometry(468, 0, 156, 52);
    entry->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    backspace->setGeometry(572, 52, 52, 52);
    enter->setGeometry(572, 104, 52, 156);
    setFixedSize(624, 260);

    // The numeric characters are not translated, so they are loaded only here; retranslateKeys
    // leaves them alone.
    loadKeyCharacters(numericLayout());
    setMode(currentMode);
}

QString Keyboard::fullsizeLayout()
{
    // Each row passes through tr(), so a translation can replace the key characters. The joined
    // text is accepted by loadKeyCharacters only if it holds exactly one group per key.
    return tr(fullsizeRow1) + tr(fullsizeRow2) + tr(fullsizeRow3) + tr(fullsizeRow4);
}

QString Keyboard::numericLayout()
{
    QString text;
    for (const char* row : numericRows)
        text += QString::fromLatin1(row);
    return text;
}

bool Keyboard::loadKeyCharacters(const QString& layout)
{
    // Rejects a layout whose length is not a whole number of groups, or whose group count differs
    // from the number of keys. The keys then keep their previous characters.
    if (layout.size() % CharactersPerKey != 0 || keys.size() != layout.size() / CharactersPerKey)
        return false;
    for (int k = 0; k < keys.size(); ++k) {
        const QString group = layout.mid(k * CharactersPerKey, CharactersPerKey);
        // Positions 5 to 7 of each group are the unused blanks and are skipped; the other ten fill
        // the modes in setCharacters order.
        keys[k]->setCharacters(group[0], group[1], group[2], group[3], group[4], group[8], group[9],
                               group[10], group[11], group[12]);
    }
    return true;
}

void Keyboard::retranslateKeys()
{
    // Only the full-size keyboard has translated characters and a language key. Both layouts
    // relabel their keys through setMode.
    if (keyboardType == FullsizeKeyboard) {
        loadKeyCharacters(fullsizeLayout());
        language->setText(tr("EN/RU"));
    }
    setMode(currentMode);
}

void Keyboard::setMode(int mode)
{
    currentMode = mode;
    for (KeyboardButton* key : std::as_const(keys))
        key->showMode(mode);
    // Each mode button is checked while its bit is set, so the buttons match currentMode even
    // after a one-shot key clears a bit.
    shift->setChecked(mode & SHIFT);
    alt->setChecked(mode & ALT);
    caps->setChecked(mode & CAPS);
}

void Keyboard::setEchoMode(QLineEdit::EchoMode mode)
{
    entry->setEchoMode(mode);
}

KeyboardEditInterface* Keyboard::boundClient() const
{
    return client;
}

void Keyboard::openFor(KeyboardEditInterface* newClient, const QString& captionText,
                       const QString& text, const QString& range)
{
    // Counts openings so that accept can tell whether the client opened the keyboard again from
    // inside its callback.
    ++openings;
    client = newClient;
    // A client that is also a QObject is held by the guarded pointer, so its deletion can be
    // noticed. clientIsObject records that it was one, because a null guard alone cannot tell a
    // deleted client from a client that never was a QObject.
    clientObject = dynamic_cast<QObject*>(newClient);
    clientIsObject = !clientObject.isNull();
    setWindowTitle(QStringLiteral(" "));
    caption->setText(captionText);
    if (keyboardType == NumericKeyboard) {
        // The caption gives the range line the lower part of its place.
        const bool withRange = !range.isEmpty();
        rangeLine->setText(range);
        rangeLine->setVisible(withRange);
        // With a range, the caption shrinks to NumericCaptionHeight - RangeHeight and the range
        // line fills the bottom RangeHeight pixels of the same column. Without a range, the
        // caption takes the full height.
        caption->setGeometry(0, 0, NumericCaptionWidth,
                             withRange ? NumericCaptionHeight - RangeHeight : NumericCaptionHeight);
        rangeLine->setGeometry(0, NumericCaptionHeight - RangeHeight, NumericCaptionWidth,
                               RangeHeight);
    }
    entry->setText(text);
    // The old text is selected, so the first key typed replaces it, since QLineEdit::insert
    // deletes the selection before inserting.
    entry->selectAll();
    placeNearClient();
    show();
    activateWindow();
    entry->setFocus(Qt::OtherFocusReason);
}

// The keyboard is placed centred horizontally on the client's screen, at the
// bottom when the client sits in the upper half and at the top otherwise, so
// that the field being edited stays visible where the screen allows it.
void Keyboard::placeNearClient()
{
    // qobject_cast of a null guard gives null, so a client that is not a widget, or was deleted,
    // falls back to the primary screen and a centred position.
    auto* clientWidget = qobject_cast<QWidget*>(clientObject.data());
    QScreen* screen = clientWidget ? clientWidget->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const int x = area.x() + qMax(0, (area.width() - width()) / 2);
    int y = area.y() + qMax(0, (area.height() - height()) / 2);
    if (clientWidget && clientWidget->isVisible()) {
        const int clientCentre =
            clientWidget->mapToGlobal(QPoint(0, clientWidget->height() / 2)).y();
        // Example: an area of 1024x768 at the origin and a keyboard of 780x312 give x =
        // (1024-780)/2 = 122. A client centred at y 200, above 384, puts the keyboard at y =
        // 767+1-312 = 456.
        y = clientCentre < area.center().y() ? area.bottom() + 1 - height() : area.y();
        // Keeps the top edge inside the area when the keyboard is taller than the available
        // height.
        y = qMax(area.y(), y);
    }
    move(x, y);
}

void Keyboard::typeCharacter(QChar c)
{
    // A numeric entry takes at most one decimal point; further points are dropped.
    if (c == QLatin1Char('.') && keyboardType == NumericKeyboard &&
        entry->text().contains(QLatin1Char('.')))
        return;
    entry->insert(QString(c));
    // Shift and Alt are one-shot: the first character typed toggles them off again, while Caps
    // stays latched.
    if (currentMode & SHIFT)
        shiftReleased();
    else if (currentMode & ALT)
        altReleased();
}

void Keyboard::accept()
{
    if (!isVisible())
        return; // only an open keyboard confirms (a second Return is ignored)
    const QString text = entry->text();
    // A client widget destroyed while the keyboard was open is not called.
    KeyboardEditInterface* target = client;
    if (target && clientIsObject && clientObject.isNull())
        target = nullptr;
    const quint64 session = openings;
    if (target)
        target->acceptKeyboardText(text);
    // Emitted even when no client is left to receive the text.
    emit textEntered(text);
    if (openings != session)
        return; // the client opened the keyboard again for its next entry
    // Reached only if the callback did not reopen the keyboard. A reopened session keeps its new
    // client and the entry text it set.
    client = nullptr;
    clientObject = nullptr;
    clientIsObject = false;
    entry->clear(); // a password does not stay in the hidden window
    QDialog::accept();
}

void Keyboard::reject()
{
    // Unlike accept, the text goes nowhere: the client is forgotten without being called.
    client = nullptr;
    clientObject = nullptr;
    clientIsObject = false;
    entry->clear();
    QDialog::reject();
}

void Keyboard::shiftReleased()
{
    // Shift and Alt exclude each other: for example, LC|ALT becomes LC|SHIFT, and pressing Shift
    // again turns SHIFT off.
    setMode((currentMode & ~ALT) ^ SHIFT);
}

void Keyboard::altReleased()
{
    // Alt clears Shift and Caps as well: LC|CAPS becomes LC|ALT.
    setMode((currentMode & ~(SHIFT | CAPS)) ^ ALT);
}

void Keyboard::capsReleased()
{
    // Caps clears Alt and keeps Shift, so Caps and Shift together select the Caps+Shift
    // characters.
    setMode((currentMode & ~ALT) ^ CAPS);
}

void Keyboard::languageReleased()
{
    // Flips only the language bit, so Shift, Alt and Caps carry over to the other layer.
    setMode(currentMode ^ LC);
}

void Keyboard::backspacePressed()
{
    entry->backspace();
}

void Keyboard::leftListButtonPressed()
{
    entry->cursorBackward(false, 1);
}

void Keyboard::rightListButtonPressed()
{
    entry->cursorForward(false, 1);
}

void Keyboard::keyPressEvent(QKeyEvent* event)
{
    // QWidget's handler runs instead of QDialog's, so the dialog's own Return and Escape handling
    // does not run. The cases below send those keys to this class's accept and reject.
    QWidget::keyPressEvent(event);
    if (event->type() != QEvent::KeyPress)
        return;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        accept();
        break;
    case Qt::Key_Escape:
        event->accept();
        reject();
        break;
    default:
        break;
    }
}

void Keyboard::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // When the screens change language, the layer of the new language
        // comes up; another translation leaves the chosen layer alone.
        if (const int layer = defaultLayer(); layer != layerLanguage) {
            layerLanguage = layer;
            currentMode = (currentMode & ~LC) | layer;
        }
        // Runs on every language change, so translated key characters and the language key's label
        // are reloaded even when the layer stays the same.
        retranslateKeys();
    }
}
