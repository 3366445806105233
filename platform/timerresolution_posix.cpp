#include "platform/timerresolution.h"

// Linux high-resolution timers need no request.
namespace TimerResolution {
void begin1ms() {}
void end1ms() {}
} // namespace TimerResolution
