#pragma once
// Role binding of the main screen: a doser widget carries its role number in
// its accessible name and the doser number in its accessible description. The
// lookups read both as decimal integers on every call (no cache), so a widget
// can be re-bound at run time. GUI thread only; nothing is owned.
#include <QList>
#include <QWidget>

enum B358Role {
    B358_DOSER_GROUP = 1,
    B358_WEIGHT_UNIT = 2,
    B358_WEIGHT = 3,
    B358_DOSE_WEIGHT = 4,
    B358_ERROR_INDICATOR = 5,
    B358_WORK_INDICATOR = 6,
    B358_SHOW_DOSER_TAB = 7,
    B358_START_WORK = 8,
    B358_STOP_WORK = 9,
    B358_PRODUCTIVITY = 11,
    B358_UPLOAD_PERIOD = 12,
    B358_STATE = 15,
    B358_MEASURED_PRODUCTIVITY = 16,
    B358_UPLOADED_WEIGHT_TOTAL = 17,
    B358_SHOW_LINE_TAB = 18,
    B358_DOSE_FAULT = 19,
    B358_DOWNLOAD_TEMP = 20,
    B358_UPLOAD_TIME = 21,
    B358_PRODUCTIVITY_CONTROL = 22,
    B358_ALGORITHM = 23,
    B358_SET_ALGORITHM = 24,
    B358_THROUGH_WEIGHT_MODE = 25,
    B358_START_NEW_BATCH = 26,
    B358_UPLOADED_WEIGHT_IN_BATCH = 27
};

namespace DoserRoles
{

// The role of a widget, -1 when its accessible name is no number.
inline int roleOf(const QWidget* w)
{
    bool ok = false;
    const int r = w->accessibleName().trimmed().toInt(&ok);
    return ok ? r : -1;
}

// The doser number of a widget, -1 when its accessible description is none.
inline int doserOf(const QWidget* w)
{
    bool ok = false;
    const int d = w->accessibleDescription().trimmed().toInt(&ok);
    return ok ? d : -1;
}

inline bool matches(const QWidget* w, int role, int doserNumber)
{
    return w && roleOf(w) == role && doserOf(w) == doserNumber;
}

// First widget of the list with the role and doser number, or null.
template <class W> W* first(const QList<W*>& list, int role, int doserNumber)
{
    for (W* w : list)
        if (matches(w, role, doserNumber))
            return w;
    return nullptr;
}

// Every widget of the list with the role and doser number, in list order.
template <class W> QList<W*> all(const QList<W*>& list, int role, int doserNumber)
{
    QList<W*> found;
    for (W* w : list)
        if (matches(w, role, doserNumber))
            found.append(w);
    return found;
}

} // namespace DoserRoles
