#pragma once
// Fine system timer resolution for the lifetime of the main window. On
// Windows this asks the multimedia timer for 1 ms periods; elsewhere the
// system timers are already fine-grained and both calls do nothing.
namespace TimerResolution {
void begin1ms();
void end1ms();
} // namespace TimerResolution
