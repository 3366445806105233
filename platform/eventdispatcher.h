#pragma once
// How the GUI thread wakes, chosen before the application object exists.
//
// The event dispatcher: Qt's own Unix dispatcher serves the GUI thread's
// wake-ups (snapshots of the line, repaints, the clock) with fewer system
// calls than the GLib main loop, and nothing in the station needs GLib
// sources. A site that sets QT_NO_GLIB itself (also to an empty value, which
// asks for GLib) keeps its choice.
//
// The way repaints reach an X display: with MIT-SHM, Qt's X backing store
// makes a round trip to the X server before it paints into a region that
// the server may still be reading, i.e. on every repaint of the weight
// field, and the GUI thread sleeps once more per frame for the answer (and
// X's event reader thread wakes for it). The station's repaints are small
// (a field of a few kilobytes), which the X connection carries as cheaply
// without shared memory; so the station asks for none (QT_XCB_NO_MITSHM;
// a value the site set stays as it is, and Qt reads any value as "none").
// Other platforms (linuxfb, offscreen) do not read it.
//
// On Windows there is nothing to choose. Call on the main thread before
// QApplication is constructed.
namespace EventDispatcher
{
void chooseBeforeApplication();
} // namespace EventDispatcher
