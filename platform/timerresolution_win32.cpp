/*
 * Asks Windows for 1 ms timer periods; each begin1ms() needs a matching end1ms().
 */
#include "platform/timerresolution.h"

#include <windows.h>
#include <mmsystem.h>

namespace TimerResolution {
void begin1ms() { timeBeginPeriod(1); }
void end1ms() { timeEndPeriod(1); }
} // namespace TimerResolution
