/*
 * A line edit that opens a shared on-screen keyboard when touched; acceptKeyboardText takes the
 * confirmed text and turns it into command and text signals.
 */
#include "widgets/commandlineedit.h"

#include <QMouseEvent>
#include <QRegularExpression>

CommandLineEdit::CommandLineEdit(QWidget* parent) : QLineEdit(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // Both palettes are copied before the first setPalette call, so normalPalette keeps the
    // construction-time look that turning read-only off restores.
    normalPalette = palette();
    readOnlyPalette = palette();
    const QBrush base(readOnlyPalette.color(QPalette::Window), Qt::SolidPattern);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        readOnlyPalette.setBrush(group, QPalette::Base, base);
    setReadOnlyMode(false);
    setKeyboardType(Keyboard::NumericKeyboard);
}

void CommandLineEdit::setKeyboardType(Keyboard::Type type)
{
    kbType = type;
    // Any other type, such as Keyboard::None, leaves kb null, and mouseReleaseEvent checks for
    // that before opening a keyboard.
    if (type == Keyboard::NumericKeyboard || type == Keyboard::FullsizeKeyboard)
        kb = Keyboard::sharedKeyboard(type);
    else
        kb = nullptr;
}

void CommandLineEdit::setReadOnlyMode(bool on)
{
    readOnly = on;
    setPalette(on ? readOnlyPalette : normalPalette);
}

void CommandLineEdit::mouseReleaseEvent(QMouseEvent*)
{
    // Focus moves to the parent on every release, even when no keyboard opens.
    if (QWidget* parent = parentWidget())
        parent->setFocus(Qt::OtherFocusReason);
    if (readOnly || kbType == Keyboard::None || !kb)
        return;
    kb->setEchoMode(echoMode());
    kb->openFor(this, descriptionText, text(), rangeText());
}

void CommandLineEdit::acceptKeyboardText(const QString& text)
{
    if (protocolType != Command_Types::NONE_PROTOCOL) {
        // The pattern is static so it is compiled only once; "12 5" is sent as "125".
        static const QRegularExpression blanks(QStringLiteral("\\s"));
        QString data = text;
        data.remove(blanks);
        emit commandEntered(int(code), int(param), data);
        emit commandEntered(int(code), int(param), data, addr0, addr1, addr2, addr3);
    }
    emit textEdited(text);
    emit textEntered(text, accessibleName(), accessibleDescription());
}
