#pragma once
// The station's look, one place for the program and for whatever shows its
// windows the same way (tests, benchmarks): the application font (14 pt),
// the Fusion style, the pictures of the compiled-in resource, and the main
// window's style sheet (finger-sized check boxes drawn with those pictures).
//
// Thread affinity: GUI thread, after the application object exists.
// Ownership: none (the style belongs to the application).
class QWidget;

namespace StationLook
{
// Font, style and pictures for the whole application.
void applyToApplication();
// The style sheet of the station's main window.
void applyToWindow(QWidget* window);
} // namespace StationLook
