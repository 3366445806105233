#pragma once
// The GUI thread's event dispatcher, chosen before the application object
// exists. The station wakes up about a hundred times a second (bus replies,
// the poll period, repaints); Qt's own Unix dispatcher serves those wake-ups
// with fewer system calls than the GLib main loop and nothing in the station
// needs GLib sources. A site that sets QT_NO_GLIB itself (also to an empty
// value, which asks for GLib) keeps its choice. On Windows there is nothing
// to choose.
//
// Call on the main thread before QApplication is constructed.
namespace EventDispatcher
{
void chooseBeforeApplication();
} // namespace EventDispatcher
