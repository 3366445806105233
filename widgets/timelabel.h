#pragma once
// Clock label: shows the local time as "hh:mm" (with showDate on: the date
// and the time with seconds, "dd.MM.yyyy  hh:mm:ss"), refreshed by one shared
// 500 ms timer for all clock labels; a left-button touch opens the system's date and
// time settings (one shared process: a second touch replaces the first). With
// restrictDateTimeAccess on, only the access levels 0 and 1 may open them.
// Promotable in forms: header "widgets/timelabel.h", TimeLabel(QWidget* parent).
//
// Thread affinity: GUI thread only. Ownership: owned by its form; the shared
// timer and process are children of the application object, created with the
// first clock label and destroyed with the application.
#include "platform/datetimesettings.h"

#include <QDateTime>
#include <QLabel>

class QProcess;
class QTimer;

class TimeLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(bool restrictDateTimeAccess READ restrictDateTimeAccess WRITE
                   setRestrictDateTimeAccess DESIGNABLE true SCRIPTABLE true STORED true)
public:
    static constexpr int ClockIntervalMs = 500;
    static constexpr int ProcessStartTimeoutMs = 5000;

    explicit TimeLabel(QWidget* parent = nullptr);

    bool restrictDateTimeAccess() const { return restrictAccess; }
    void setRestrictDateTimeAccess(bool on) { restrictAccess = on; }
    bool showDate() const { return withDate; }
    // Takes effect at once, not only at the next tick.
    void setShowDate(bool on);
    int accessLevel() const { return level; }
    // Called by the main window at every login with the new level.
    void setAccessLevel(int newLevel) { level = newLevel; }

    // The text shown for a moment of time.
    static QString clockText(const QDateTime& moment);
    // The text with the date: "dd.MM.yyyy  hh:mm:ss".
    static QString dateClockText(const QDateTime& moment);

    static QTimer* sharedTimer();
    static QProcess* sharedProcess();
    // The settings program started by a touch; the platform's command unless
    // replaced (tests replace it with a harmless program).
    static DateTimeSettingsCommand settingsCommand();
    static void setSettingsCommand(const DateTimeSettingsCommand& command);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private slots:
    void setCurrentTime();

private:
    bool restrictAccess = false;
    bool withDate = false;
    int level = 4; // nobody logged in
};
