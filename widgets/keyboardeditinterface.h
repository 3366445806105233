#pragma once
// Client side of the on-screen keyboard. A widget that opens a Keyboard with
// openFor() receives the confirmed text through acceptKeyboardText(); the
// keyboard calls it from the enter key's (or Return key's) handler, on the GUI
// thread, before its window closes. Cancelling never calls it.
#include <QString>

class KeyboardEditInterface
{
public:
    virtual ~KeyboardEditInterface() = default;
    virtual void acceptKeyboardText(const QString& text) = 0;
};
