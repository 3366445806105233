#pragma once
// DoserStateShown: what the large state label of one doser shows. Without
// an active error, the last state text the station announced (the work
// phase); while an error is active, the active alarm's own text (the latest
// reported one) in red, so that the cause is read where the state is read.
// The alarm list keeps its lines as before.
//
// Fed only with the station's signal arguments (never its records).
// Thread affinity: GUI thread. Ownership: a plain value; the label it
// draws on belongs to the window.
#include <QString>
#include <QtGlobal>

class QLabel;

class DoserStateShown
{
public:
    // The red of an active alarm's text.
    static constexpr unsigned kAlarmRgb = 0xc01010;
    // Smallest font an alarm text is shrunk to so that it fits the label.
    static constexpr int kMinPointSize = 11;
    // Error code of a lost link.
    static constexpr qint32 kNoLinkCode = 0;

    void setStateText(const QString& text) { m_state = text; }
    // An alarm reported by the station. Code 0 ("Нет связи", also the
    // device's own report of a lost link) names no cause at the controller:
    // the state area keeps what it shows (the values are marked not current
    // and the alarm group says since when the link is lost).
    void setAlarm(qint32 code, const QString& text)
    {
        if (code == kNoLinkCode)
            return;
        m_alarm = text;
        m_alarmActive = true;
    }
    void clearAlarm()
    {
        m_alarm.clear();
        m_alarmActive = false;
    }

    bool showsAlarm() const { return m_alarmActive; }
    QString text() const { return m_alarmActive ? m_alarm : m_state; }

    // Text and colour onto the label (a value marked not current keeps its
    // grey until it is current again); a text longer than the label gets a
    // smaller font, down to kMinPointSize.
    void applyTo(QLabel* label) const;

private:
    QString m_state;
    QString m_alarm;
    bool m_alarmActive = false;
};
