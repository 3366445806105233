#include "app/doserstateshown.h"

#include <QColor>
#include <QLabel>
#include <QPalette>

#include "widgets/stalemark.h"

void DoserStateShown::applyTo(QLabel* label) const
{
    if (!label)
        return;
    const QString shown = text();
    if (label->text() != shown)
        label->setText(shown);
    // an empty palette inherits the window's again
    QPalette palette;
    if (m_alarmActive) {
        palette = label->parentWidget() ? label->parentWidget()->palette() : label->palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::WindowText, QColor::fromRgb(kAlarmRgb));
    }
    StaleMark::setPalette(label, palette);
}
