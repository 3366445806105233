#pragma once
// StaleMark: the one look of a value that is not current (read before the
// connection to its controller was lost, or too long ago): the value stays
// readable but is struck through and greyed, so that it cannot be taken for
// a live one, and it differs from a merely disabled field by the line. The
// main screen and the controller panel use it alike.
//
// Free functions on the GUI thread; they own nothing. The widget keeps its
// own palette while marked (in a dynamic property) and gets it back when the
// mark goes; setPalette() below changes that kept palette while the widget is
// marked. Each call changes the widget only when the mark changes.
#include <QColor>

class QPalette;
class QWidget;

namespace StaleMark
{

// Text colour of a value that is not current.
inline constexpr QColor textColor{0x80, 0x80, 0x80};

// Marks the widget's value as not current (notCurrent true) or as current.
void apply(QWidget* widget, bool notCurrent);
bool isMarked(const QWidget* widget);
// Sets the widget's own palette; while it is marked the palette is kept and
// comes into effect when the mark goes.
void setPalette(QWidget* widget, const QPalette& palette);

} // namespace StaleMark
