#pragma once
// On-screen keyboard of the touch panel.
//
// Keyboard is a modal dialog with character keys, an entry line and control
// keys. Two layouts exist: a numeric keypad with a caption view
// (NumericKeyboard) and a full keyboard with an English and a Russian layer
// (FullsizeKeyboard). A client (KeyboardEditInterface, normally a
// CommandLineEdit) opens it with openFor(); confirming hands the entry line's
// text to that client, cancelling calls nobody.
//
// Thread affinity: GUI thread only.
// Ownership: the keyboard owns its keys and controls (Qt parents). The shared
// keyboards returned by sharedKeyboard() have no parent and live until the
// program ends; the client is not owned (a client that is destroyed while the
// keyboard is open is simply not called).
#include <QDialog>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QPushButton>

class QLabel;
class QTextBrowser;
class KeyboardEditInterface;
class Keyboard;

// One character key. It carries a character for each mode (indexed by the
// mode value; 5 to 7 are unused and hold 0) and types it on press.
class KeyboardButton : public QPushButton
{
    Q_OBJECT
public:
    KeyboardButton(Keyboard* parent, QChar en, QChar enShift, QChar enCaps, QChar enCapsShift,
                   QChar enAlt, QChar lc, QChar lcShift, QChar lcCaps, QChar lcCapsShift,
                   QChar lcAlt);

    void setCharacters(QChar en, QChar enShift, QChar enCaps, QChar enCapsShift, QChar enAlt,
                       QChar lc, QChar lcShift, QChar lcCaps, QChar lcCapsShift, QChar lcAlt);
    // The button's text becomes its single character for mode.
    void showMode(int mode);
    QChar character(int mode) const;

    static constexpr int ModeCount = 13;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QChar keyCharacters[ModeCount];
    Keyboard* keyboard;
};

class Keyboard : public QDialog
{
    Q_OBJECT
public:
    enum Type { NumericKeyboard = 0, FullsizeKeyboard = 1, None = 2 };
    Q_ENUM(Type)
    // Bits of a mode.
    enum Groups { SHIFT = 1, CAPS = 2, ALT = 4 };
    Q_ENUM(Groups)
    // Bit 8 selects the Russian layer; the low three bits are Groups bits.
    enum Mode {
        EN = 0,
        EN_SHIFT = 1,
        EN_CAPS = 2,
        EN_CAPS_SHIFT = 3,
        EN_ALT = 4,
        EN_UNUSED_MODE_5 = 5,
        EN_UNUSED_MODE_6 = 6,
        EN_UNUSED_MODE_7 = 7,
        LC = 8,
        LC_SHIFT = 9,
        LC_CAPS = 10,
        LC_CAPS_SHIFT = 11,
        LC_ALT = 12
    };
    Q_ENUM(Mode)

    // Geometry of the layouts: every key and control sits on a 13-pixel grid,
    // character keys are 4 x 4 units (52 x 52 pixels).
    static constexpr int GridUnit = 13;
    static constexpr int KeyGap = 0;
    static constexpr int CharactersPerKey = 13;
    static constexpr int FullsizeKeyCount = 47;
    static constexpr int NumericKeyCount = 11;
    static constexpr int KeyFontPointSize = 16;
    // The numeric keypad's caption area and the range line at its foot.
    static constexpr int NumericCaptionWidth = 416;
    static constexpr int NumericCaptionHeight = 260;
    static constexpr int RangeHeight = 78;
    static constexpr int RangeFontPointSize = 14;

    explicit Keyboard(QWidget* parent = nullptr);
    ~Keyboard() override;

    // Class-wide factory: builds a keyboard window of the given layout.
    static Keyboard* createKeyboard(Type type, QWidget* parent = nullptr);
    // The process-wide keyboard of a layout, created on first need and never
    // destroyed; null for None.
    static Keyboard* sharedKeyboard(Type type);

    // Binds client, shows caption (rich text allowed) and text, selects all of
    // the text and shows the modal window. The numeric keypad shows range
    // (plain text, the values the entry may take) under the caption; an empty
    // range hides that line.
    void openFor(KeyboardEditInterface* client, const QString& caption, const QString& text,
                 const QString& range = QString());
    void setEchoMode(QLineEdit::EchoMode mode);
    // Makes mode current, relabels every character key and sets the checked
    // state of shift, caps and alt from the mode's bits.
    void setMode(int mode);
    int mode() const { return currentMode; }
    Type type() const { return keyboardType; }
    // Loads the key characters (full-size layout) and the language key's text,
    // then relabels the keys for the current mode.
    void retranslateKeys();
    // The key-press action of a character key.
    void typeCharacter(QChar c);

    // Assigns characters to the character keys from a layout text: 13
    // characters per key (5 English modes, 3 blanks, 5 Russian modes). Returns
    // false and leaves every key unchanged when the text does not hold exactly
    // one group per key.
    bool loadKeyCharacters(const QString& layout);
    // The full-size layout text (the translated row strings joined) and the
    // numeric one.
    static QString fullsizeLayout();
    static QString numericLayout();
    // EN when the screens are in English, LC (the Russian layer) otherwise.
    static int defaultLayer();

    const QList<KeyboardButton*>& characterKeys() const { return keys; }
    QLineEdit* entryLine() const { return entry; }
    QTextBrowser* captionView() const { return caption; }
    // The line under the caption of the numeric keypad that shows the range.
    QLabel* rangeView() const { return rangeLine; }
    QPushButton* enterButton() const { return enter; }
    QPushButton* escapeButton() const { return escape; }
    QPushButton* backspaceButton() const { return backspace; }
    QPushButton* leftButton() const { return left; }
    QPushButton* rightButton() const { return right; }
    QPushButton* shiftButton() const { return shift; }
    QPushButton* altButton() const { return alt; }
    QPushButton* capsButton() const { return caps; }
    QPushButton* languageButton() const { return language; }
    KeyboardButton* spaceButton() const { return space; }
    KeyboardEditInterface* boundClient() const;

    // The touch-sized vertical scroll bar (40 pixels wide, 40-pixel arrows)
    // used by the caption view and the help window.
    static QString touchScrollBarStyleSheet();

signals:
    void textEntered(QString);

public slots:
    void accept() override;
    void reject() override;
    void shiftReleased();
    void altReleased();
    void capsReleased();
    void languageReleased();
    void backspacePressed();
    void leftListButtonPressed();
    void rightListButtonPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void addKeyRow(int x0, int y, int w, int h, int gap, int unit, int count);
    void layOutFullsize();
    void layOutNumeric();
    void placeNearClient();

    QList<KeyboardButton*> keys;
    int currentMode = LC;
    // The layer (EN or LC) of the screens' language last seen.
    int layerLanguage = LC;
    Type keyboardType = FullsizeKeyboard;
    KeyboardEditInterface* client = nullptr;
    QPointer<QObject> clientObject; // guards a client that is a QObject
    bool clientIsObject = false;
    quint64 openings = 0; // counts openFor calls
    QTextBrowser* caption = nullptr;
    QLabel* rangeLine = nullptr;
    QLineEdit* entry = nullptr;
    QPushButton* left = nullptr;
    QPushButton* right = nullptr;
    QPushButton* enter = nullptr;
    QPushButton* backspace = nullptr;
    QPushButton* escape = nullptr;
    QPushButton* shift = nullptr;
    QPushButton* alt = nullptr;
    QPushButton* caps = nullptr;
    QPushButton* language = nullptr;
    KeyboardButton* space = nullptr;
    QFont keyFont;
};
