/*
 * Draws the shown state onto a label. The text is set only when it changed. The font is shrunk one
 * point at a time, from the label's remembered base size, until the text fits the contents width
 * or reaches kMinPointSize. The palette is either empty or, during an alarm, the parent's palette
 * with red window text, and it is applied through StaleMark.
 */
#include "app/doserstateshown.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QVariant>

#include "widgets/stalemark.h"

void DoserStateShown::applyTo(QLabel* label) const
{
    if (!label)
        return;
    const QString shown = text();
    if (label->text() != shown)
        label->setText(shown);
    // the label's own size from the form is kept as the largest
    constexpr const char* basePointSize = "stateBasePointSize";
    // The form's size is stored once in a dynamic property, so a later shrink never lowers the
    // starting size.
    if (!label->property(basePointSize).isValid())
        label->setProperty(basePointSize, label->font().pointSize());
    QFont font = label->font();
    int points = label->property(basePointSize).toInt();
    font.setPointSize(points);
    const int room = label->contentsRect().width();
    // Example: a base of 20 points with a text that first fits at 16 tries 19, 18, 17 and 16, then
    // stops; it never goes below 11.
    while (points > kMinPointSize && QFontMetrics(font).horizontalAdvance(shown) > room)
        font.setPointSize(--points);
    if (font.pointSize() != label->font().pointSize())
        label->setFont(font);
    // an empty palette inherits the window's again
    QPalette palette;
    if (m_alarmActive) {
        palette = label->parentWidget() ? label->parentWidget()->palette() : label->palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::WindowText, QColor::fromRgb(kAlarmRgb));
    }
    StaleMark::setPalette(label, palette);
}
