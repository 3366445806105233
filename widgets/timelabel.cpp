/*
 * Clock labels that show the local time, refreshed by one shared timer, and that start the
 * system's date and time settings program on a left-button release. The timer and the process are
 * created on first need as children of the application object. Their destroyed handlers reset the
 * file-scope pointers, so a later call creates a new one.
 */
#include "widgets/timelabel.h"

#include "storage/accesslevel.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QTimer>

#include <optional>

namespace
{

QTimer* clockTimer = nullptr;
QProcess* settingsProcess = nullptr;
// Empty until setSettingsCommand() is called; from then on it replaces the platform's command for
// every label.
std::optional<DateTimeSettingsCommand> commandOverride;

} // namespace

QTimer* TimeLabel::sharedTimer()
{
    if (!clockTimer) {
        clockTimer = new QTimer(QCoreApplication::instance());
        QObject::connect(clockTimer, &QObject::destroyed, [] { clockTimer = nullptr; });
    }
    return clockTimer;
}

QProcess* TimeLabel::sharedProcess()
{
    if (!settingsProcess) {
        settingsProcess = new QProcess(QCoreApplication::instance());
        // Nobody reads what the settings program prints.
        settingsProcess->setStandardOutputFile(QProcess::nullDevice());
        settingsProcess->setStandardErrorFile(QProcess::nullDevice());
        QObject::connect(settingsProcess, &QObject::destroyed, [] { settingsProcess = nullptr; });
    }
    return settingsProcess;
}

DateTimeSettingsCommand TimeLabel::settingsCommand()
{
    return commandOverride ? *commandOverride : dateTimeSettingsCommand();
}

void TimeLabel::setSettingsCommand(const DateTimeSettingsCommand& command)
{
    commandOverride = command;
}

QString TimeLabel::clockText(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("hh:mm"));
}

QString TimeLabel::dateClockText(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("dd.MM.yyyy  hh:mm"));
}

void TimeLabel::setShowDate(bool on)
{
    withDate = on;
    setCurrentTime();
}

TimeLabel::TimeLabel(QWidget* parent) : QLabel(parent)
{
    QTimer* timer = sharedTimer();
    connect(timer, &QTimer::timeout, this, &TimeLabel::setCurrentTime);
    // Each new label restarts the shared timer; all labels are refreshed on the same ticks.
    timer->start(ClockIntervalMs);
}

void TimeLabel::setCurrentTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString text = withDate ? dateClockText(now) : clockText(now);
    // setText only when the text differs, so with "hh:mm" the label changes about once a minute,
    // not every 500 ms.
    if (text != this->text())
        setText(text);
}

void TimeLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // With the restriction on, levels at or above ACCESS_TECHNOLOGIST are refused; the level
    // starts at 4 until setAccessLevel() is called.
    if (restrictAccess && level >= AccessLevel::ACCESS_TECHNOLOGIST)
        return;
    const DateTimeSettingsCommand command = settingsCommand();
    if (!command.isValid())
        return; // no date and time settings program on this system
    QProcess* process = sharedProcess();
    // An earlier settings program still running is closed first, so only one runs at a time.
    if (process->state() != QProcess::NotRunning)
        process->close();
    process->start(command.program, command.arguments, QIODevice::ReadWrite);
    // Blocks the GUI thread for up to 5000 ms until the program has started; the result is
    // ignored.
    process->waitForStarted(ProcessStartTimeoutMs);
}
