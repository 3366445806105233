/*
 * Marks a widget's value as not current by striking its font through and greying its text colours.
 * The widget's own palette is kept in a dynamic property while it is marked and put back when the
 * mark goes. The marked state itself is a second dynamic property.
 */
#include "widgets/stalemark.h"

#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace
{
constexpr const char* markedProperty = "staleMarked";
constexpr const char* keptPaletteProperty = "staleKeptPalette";
} // namespace

namespace StaleMark
{

bool isMarked(const QWidget* widget)
{
    return widget && widget->property(markedProperty).toBool();
}

void apply(QWidget* widget, bool notCurrent)
{
    // An unchanged mark returns at once, so a repeated apply(widget, true) cannot overwrite the
    // kept palette with the grey one.
    if (!widget || isMarked(widget) == notCurrent)
        return;
    QFont font = widget->font();
    font.setStrikeOut(notCurrent);
    widget->setFont(font);
    if (notCurrent) {
        // Saved before greying, so that unmarking restores the palette the widget had, not the
        // grey copy.
        widget->setProperty(keptPaletteProperty, QVariant::fromValue(widget->palette()));
        QPalette grey = widget->palette();
        // Only the active and inactive groups are greyed; the disabled group keeps its own
        // colours.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            grey.setColor(group, QPalette::Text, textColor);
            grey.setColor(group, QPalette::WindowText, textColor);
            grey.setColor(group, QPalette::ButtonText, textColor);
        }
        widget->setPalette(grey);
    } else {
        widget->setPalette(widget->property(keptPaletteProperty).value<QPalette>());
        widget->setProperty(keptPaletteProperty, QVariant());
    }
    widget->setProperty(markedProperty, notCurrent);
}

void setPalette(QWidget* widget, const QPalette& palette)
{
    if (!widget)
        return;
    // While marked, the new palette only replaces the kept one, so the grey look stays until the
    // mark goes.
    if (isMarked(widget))
        widget->setProperty(keptPaletteProperty, QVariant::fromValue(palette));
    else
        widget->setPalette(palette);
}

} // namespace StaleMark
