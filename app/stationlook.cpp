/*
 * Sets the station's common look. applyToApplication registers the line's image resources once,
 * sets the application font to 14 points and selects the Fusion style. applyToWindow gives a
 * window a style sheet that draws check boxes as 32-pixel images from those resources, so the
 * images show only once applyToApplication has run.
 */
#include "app/stationlook.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>
#include <QWidget>

namespace
{
constexpr int kApplicationPointSize = 14;

const char* const checkBoxStyleSheet =
    "QCheckBox::indicator { width: 32px; height: 32px; }"
    "QCheckBox::indicator:unchecked { image: url(:/images/unchecked.png); }"
    "QCheckBox::indicator:unchecked:hover { image: url(:/images/unchecked.png); }"
    "QCheckBox::indicator:unchecked:pressed { image: url(:/images/unchecked.png); }"
    "QCheckBox::indicator:checked { image: url(:/images/check.png); }"
    "QCheckBox::indicator:checked:hover { image: url(:/images/check.png); }"
    "QCheckBox::indicator:checked:pressed { image: url(:/images/check.png); }";
} // namespace

// The pictures live in a static library: registered explicitly, once (the
// resource macro may not stand in a namespace).
static void initLineResources()
{
    // A function-local static is initialised only once, so repeated calls do not register the
    // resources again.
    static const bool done = [] {
        Q_INIT_RESOURCE(line);
        return true;
    }();
    Q_UNUSED(done);
}

void StationLook::applyToApplication()
{
    initLineResources();
    QFont appFont = QApplication::font();
    appFont.setPointSize(kApplicationPointSize);
    QApplication::setFont(appFont);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void StationLook::applyToWindow(QWidget* window)
{
    // A null window is ignored; otherwise the window's existing style sheet is replaced, not
    // extended.
    if (window)
        window->setStyleSheet(QString::fromLatin1(checkBoxStyleSheet));
}
